/*
 * Serves three buttons with one click method: isAcceptBtn is tested first and wins over isLink,
 * and with neither set the click declines.
 */
#include "navigation/accept_consent_btn.hpp"

#include "state/pref_keys.hpp"

namespace game {

void AcceptConsentBtn::ClickMeBtnEvent() {
  if (isAcceptBtn) {
    keys::consent_accepted.set(1);
    engine::world().load_scene("P-Splash");
  } else if (isLink) {
    if (privacyPolicyUrl.empty()) {
      engine::log().write("AcceptConsentBtn on " + object().path() +
                          ": no privacy-policy address is set");
      return;
    }
    engine::world().services().open_url(privacyPolicyUrl);
  } else {
    // With 0 stored, PotraitKroScreneko shows the consent panel again at its next enable with
    // isConsent set.
    keys::consent_accepted.set(0);
    engine::world().quit();
  }
}

void AcceptConsentBtn::describe(engine::ClassBuilder<AcceptConsentBtn>& c) {
  c.field("isAcceptBtn", &AcceptConsentBtn::isAcceptBtn)
      .field("isLink", &AcceptConsentBtn::isLink)
      .field("privacyPolicyUrl", &AcceptConsentBtn::privacyPolicyUrl)
      .method("ClickMeBtnEvent", &AcceptConsentBtn::ClickMeBtnEvent);
}

}  // namespace game

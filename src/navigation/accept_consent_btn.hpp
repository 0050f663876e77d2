#pragma once
// The three buttons of the consent panel: accept, the privacy-policy link,
// decline.
#include "platform/api.hpp"

namespace game {

class AcceptConsentBtn : public engine::Script {
 public:
  bool isAcceptBtn = false;
  bool isLink = false;
  // The privacy-policy page: a deployment setting
  // ("AcceptConsentBtn.privacyPolicyUrl"), opened through the platform's
  // URL opener only.
  std::string privacyPolicyUrl;

  void ClickMeBtnEvent();
  static void describe(engine::ClassBuilder<AcceptConsentBtn>& c);
};

}  // namespace game

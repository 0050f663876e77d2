#pragma once
// The deployment settings of the device services (docs/services.md), read
// from the same file as the scene settings under the service's name
// ("GrownUpsGate.enabled"). The defaults are those of a build for children.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

struct ServiceSettings {
  // Every way out of the game first passes the grown-ups' gate.
  bool grown_ups_gate = true;
  // The ad network's frequency cap for interstitials (0 turns each rule off):
  double interstitial_gap_seconds = 180;    // of play between one's close and the next
  int interstitial_after_levels = 3;        // asks refused first (the game asks once per level)
  double interstitial_grace_seconds = 120;  // none in a run's first seconds
};

// Sets the field named by `key` ("AdNetwork.interstitialGapSeconds").
// False with `err` empty when no service has that setting; false with `err`
// set when the value is of the wrong type or out of range.
bool set_service_setting(ServiceSettings& s, std::string_view key, const nlohmann::json& value,
                         std::string& err);

}  // namespace engine

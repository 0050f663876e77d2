/*
 * Checks one deployment setting and stores it in the field its dotted key names. A value is
 * checked in full before the field is written, so a refusal leaves the settings as they were.
 */
#include "platform/core/service_settings.hpp"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

// A whole day of seconds is already more than any run.
constexpr double kMaxSeconds = 86400;
constexpr int kMaxLevels = 10000;

// Both ends are allowed, and `out` is written only on success.
bool number_in(const nlohmann::json& v, double max, double& out, std::string& err) {
  if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > max) {
    err = "must be a number from 0 to " + std::to_string(static_cast<long long>(max));
    return false;
  }
  out = v.get<double>();
  return true;
}

}  // namespace

bool set_service_setting(ServiceSettings& s, std::string_view key, const nlohmann::json& v,
                         std::string& err) {
  // Cleared first, because an unknown key falls through to the last return and is told from a bad
  // value only by the empty `err`.
  err.clear();
  double n = 0;
  if (key == "GrownUpsGate.enabled") {
    if (!v.is_boolean()) {
      err = "must be true or false";
      return false;
    }
    s.grown_ups_gate = v.get<bool>();
    return true;
  }
  if (key == "AdNetwork.interstitialGapSeconds") {
    if (!number_in(v, kMaxSeconds, n, err)) return false;
    s.interstitial_gap_seconds = n;
    return true;
  }
  if (key == "AdNetwork.interstitialGraceSeconds") {
    if (!number_in(v, kMaxSeconds, n, err)) return false;
    s.interstitial_grace_seconds = n;
    return true;
  }
  if (key == "AdNetwork.interstitialAfterLevels") {
    // The integer test is needed because number_in() would let 2.5 through and the cast below
    // would cut it to 2.
    if (!v.is_number_integer() || !number_in(v, kMaxLevels, n, err)) {
      err = "must be a whole number from 0 to " + std::to_string(kMaxLevels);
      return false;
    }
    s.interstitial_after_levels = static_cast<int>(n);
    return true;
  }
  return false;
}

}  // namespace engine

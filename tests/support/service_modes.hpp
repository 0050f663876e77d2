#pragma once
// The device services as the game's scripts were first written against:
// no grown-ups' gate, no frequency cap on interstitials. The tests of the
// scripts' own behaviour run so; the gate and the cap have their own tests.
#include "platform/core/service_settings.hpp"

namespace testsupport {

inline engine::ServiceSettings without_child_guards() {
  engine::ServiceSettings s;
  s.grown_ups_gate = false;
  s.interstitial_gap_seconds = 0;
  s.interstitial_after_levels = 0;
  s.interstitial_grace_seconds = 0;
  return s;
}

}  // namespace testsupport

#pragma once
// The grown-ups' gate (services/gate.hpp) over everything, the ad overlay
// included, on the canvas the ad overlay uses: the question, the digits
// typed so far, the number pad and the close control, where gate_layout()
// puts them (so a press lands on what is drawn). No SDL here.
#include <array>
#include <cstdint>
#include <string>

#include "platform/desktop/notice_overlay.hpp"

namespace engine {

class GrownUpsGate;

class GatePainter {
 public:
  // Text-cache keys: after the note's, never a real object's.
  static constexpr std::uint64_t kFirstLabel = kNoticeLabel + 1;

  // Draws nothing while the gate is closed; keeps its words, so a steady
  // frame builds no strings.
  void draw(const GrownUpsGate& gate, int screen_w, int screen_h, AdOverlayCanvas& canvas);

 private:
  enum Label : std::uint64_t { kTitle = kFirstLabel, kPrompt, kTyped, kHint, kKeys };
  const std::string title_ = "For grown-ups";
  const std::array<std::string, 12> key_words_ = {"0", "1", "2", "3", "4",     "5",
                                                  "6", "7", "8", "9", "Erase", "OK"};
  std::string prompt_, typed_shown_, typed_text_ = "?", hint_;
  int hint_for_ = -1;
};

}  // namespace engine

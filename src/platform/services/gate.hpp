#pragma once
// The grown-ups' gate: in a build for children every way out of the game (a
// store or web page, an ad's click-through) first asks a question that an
// adult answers in a few seconds and a child who cannot read yet cannot: a
// number written in words to type on a number pad ("forty-seven"), or a
// small multiplication written in words ("six times seven"). The question is
// drawn at random each time, only shown (never spoken). A right answer runs
// what was asked; a cancel or the third wrong answer closes the gate and
// runs nothing, so the game goes on where it was.
//
// The gate sits between the scripts and the device (Services::open_url and
// the ad network's click); the scripts never see it. The log says that it
// was shown and how it ended, never the answer. It is drawn over everything
// by the frame renderer (platform/desktop/gate_overlay.hpp) and takes every
// press while it is up (Input's PressGuard); the driver reads and answers it
// with `gate …` (docs/services.md).
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "platform/core/input.hpp"
#include "platform/core/math.hpp"

namespace engine {

struct Screen;

class GrownUpsGate : public PressGuard {
 public:
  enum class Kind { NumberInWords, Multiplication };
  static constexpr int kMaxWrong = 3;   // the third wrong answer closes the gate
  static constexpr int kMaxDigits = 3;  // every answer has at most two digits

  // Presses are placed on `screen`, the engine's.
  explicit GrownUpsGate(const Screen& screen, std::uint64_t seed = std::random_device{}());

  // Off (a deployment not meant for children): ask() runs `pass` at once.
  void set_enabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }

  // Shows a new question; `pass` runs once a grown-up answers it. `what`
  // names the way out for the log ("store page market://…"). While a gate
  // is up a second ask is refused (a log line) and its `pass` never runs.
  void ask(std::string what, std::function<void()> pass);

  bool showing() const { return showing_; }
  Kind kind() const { return kind_; }
  const std::string& prompt() const { return prompt_; }  // "Type forty-seven"
  const std::string& typed() const { return typed_; }    // the digits so far
  int wrong() const { return wrong_; }

  // The number pad: a digit, erase the last one, check the answer, close.
  void press_digit(int digit);
  void erase();
  void submit();
  void cancel();
  // The driver's shortcut: types the right answer and submits it.
  void solve();

  // PressGuard: while the gate is up every press is its own (a key of the
  // pad, the close control, or nothing); the back key cancels it.
  bool take_press(Vec2 screen_px) override;  // on the running engine's screen
  bool take_back_key() override;
  bool press_at(Vec2 screen_px, int screen_w, int screen_h);

  // The question for a seed of the generator, for tests of the two kinds.
  struct Question {
    Kind kind;
    std::string prompt;
    int answer;
  };
  static Question make_question(std::mt19937& rng);
  // 0..99 in words: "seven", "fourteen", "forty-seven".
  static std::string in_words(int n);

 private:
  void close(const char* how);

  bool enabled_ = true;
  bool showing_ = false;
  Kind kind_ = Kind::NumberInWords;
  std::string prompt_;
  int answer_ = 0;
  std::string typed_;
  int wrong_ = 0;
  std::string what_;
  std::function<void()> pass_;
  std::mt19937 rng_;
  const Screen& screen_;
};

// Where the gate's parts sit on a screen of that size (pixels, origin
// bottom-left), shared by the painter and by take_press so that a press
// lands on what is drawn. Every key is at least kFingerShare of the screen's
// short side: on a landscape screen with the game's camera (10 world units
// tall) that is 1.25 world units, 48 CSS px on a 844x390 phone.
struct GateLayout {
  static constexpr float kFingerShare = 0.125f;
  enum Key { kDigit0 = 0, kErase = 10, kOk = 11, kKeyCount = 12 };
  Rect panel;
  Rect title, prompt, typed, hint;
  Rect keys[kKeyCount];
  Rect close;
  // The key under `p`, or -1.
  int key_at(Vec2 p) const;
};
GateLayout gate_layout(int screen_w, int screen_h);

}  // namespace engine

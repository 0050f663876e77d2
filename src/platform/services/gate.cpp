/*
 * Holds back an action until someone answers a question made of number words, by typing the result
 * on an on-screen pad. ask() stores the action and shows a question; presses go through
 * press_at(), which looks up the key in the layout and edits the typed digits or submits them. A
 * right answer closes the gate and runs the action; cancelling or too many wrong answers drops it.
 * One question is up at a time, and while none is, the input methods do nothing. The layout is
 * computed afresh from the screen size on each press, so it follows a turned screen.
 */
#include "platform/services/gate.hpp"

#include <algorithm>
#include <array>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace engine {

namespace {

constexpr std::array<const char*, 20> kOnes = {
    "zero",     "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// The two empty entries are never read: in_words() takes numbers below 20 from kOnes.
constexpr std::array<const char*, 10> kTens = {"",      "",      "twenty",  "thirty", "forty",
                                               "fifty", "sixty", "seventy", "eighty", "ninety"};

const char* kind_name(GrownUpsGate::Kind k) {
  return k == GrownUpsGate::Kind::NumberInWords ? "number in words" : "multiplication";
}

}  // namespace

// Out-of-range input is clamped, not refused: 120 reads "ninety-nine". 42 gives "forty" plus
// "-two"; 80 has no remainder and stays "eighty".
std::string GrownUpsGate::in_words(int n) {
  n = std::clamp(n, 0, 99);
  if (n < 20) return kOnes[static_cast<size_t>(n)];
  std::string s = kTens[static_cast<size_t>(n / 10)];
  if (n % 10) s += std::string("-") + kOnes[static_cast<size_t>(n % 10)];
  return s;
}

GrownUpsGate::Question GrownUpsGate::make_question(std::mt19937& rng) {
  // Numbers a reader of five or six would not guess from the digits: two
  // digits, not a round ten; factors from 3 (2 x 4 is counted on fingers).
  if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
    int n = 0;
    do n = std::uniform_int_distribution<int>(21, 99)(rng);
    while (n % 10 == 0);
    return {Kind::NumberInWords, "Type " + in_words(n), n};
  }
  const int a = std::uniform_int_distribution<int>(3, 9)(rng);
  const int b = std::uniform_int_distribution<int>(3, 9)(rng);
  return {Kind::Multiplication, "What is " + in_words(a) + " times " + in_words(b) + "?", a * b};
}

GrownUpsGate::GrownUpsGate(const Screen& screen, std::uint64_t seed)
    : rng_(static_cast<std::mt19937::result_type>(seed)), screen_(screen) {}

void GrownUpsGate::ask(std::string what, std::function<void()> pass) {
  if (!enabled_) {
    if (pass) pass();
    return;
  }
  // A second request is dropped and its action never runs; the question on screen keeps its own
  // action and tries.
  if (showing_) {
    log().write("gate: already asking; not opened: " + what);
    return;
  }
  Question q = make_question(rng_);
  kind_ = q.kind;
  prompt_ = std::move(q.prompt);
  answer_ = q.answer;
  typed_.clear();
  wrong_ = 0;
  what_ = std::move(what);
  pass_ = std::move(pass);
  showing_ = true;
  log().write(std::string("gate: shown (") + kind_name(kind_) + ") before " + what_);
}

// Only digits get into typed_, so submit() can parse it. A leading zero does no harm: "09" matches
// 9.
void GrownUpsGate::press_digit(int digit) {
  if (!showing_ || digit < 0 || digit > 9 || typed_.size() >= kMaxDigits) return;
  typed_ += static_cast<char>('0' + digit);
}

void GrownUpsGate::erase() {
  if (showing_ && !typed_.empty()) typed_.pop_back();
}

void GrownUpsGate::submit() {
  // An empty answer costs no try, and std::stoi would throw on it.
  if (!showing_ || typed_.empty()) return;
  if (std::stoi(typed_) == answer_) {
    // Taken out first because close() clears pass_. It runs after closing, so an action that calls
    // ask() again gets a new question instead of "already asking".
    std::function<void()> pass = std::move(pass_);
    close("passed");
    if (pass) pass();
    return;
  }
  typed_.clear();
  // The same question stays up after a wrong answer; the count restarts only with the next ask().
  if (++wrong_ >= kMaxWrong) {
    close("closed after three wrong answers");
    return;
  }
  log().write("gate: wrong answer " + std::to_string(wrong_) + " of " + std::to_string(kMaxWrong));
}

void GrownUpsGate::cancel() {
  if (showing_) close("cancelled");
}

void GrownUpsGate::solve() {
  if (!showing_) return;
  typed_ = std::to_string(answer_);
  submit();
}

// The exact word "passed" selects the "opening" wording in the log; any other text logs "not
// opened".
void GrownUpsGate::close(const char* how) {
  log().write(std::string("gate: ") + how + "; " +
              (std::string_view(how) == "passed" ? "opening " : "not opened: ") + what_);
  showing_ = false;
  pass_ = nullptr;
  typed_.clear();
}

bool GrownUpsGate::take_press(Vec2 p) {
  if (!showing_) return false;
  return press_at(p, screen_.width, screen_.height);
}

bool GrownUpsGate::press_at(Vec2 p, int screen_w, int screen_h) {
  if (!showing_) return false;
  const GateLayout l = gate_layout(screen_w, screen_h);
  if (l.close.contains(p)) {
    cancel();
    return true;
  }
  const int key = l.key_at(p);
  if (key == GateLayout::kErase)
    erase();
  else if (key == GateLayout::kOk)
    submit();
  else if (key >= 0)
    press_digit(key);
  // A press between the keys is also reported as taken, so the caller can keep it from what lies
  // beneath.
  return true;
}

bool GrownUpsGate::take_back_key() {
  if (!showing_) return false;
  cancel();
  return true;
}

// --- layout --------------------------------------------------------------------------

int GateLayout::key_at(Vec2 p) const {
  for (int k = 0; k < kKeyCount; ++k)
    if (keys[k].contains(p)) return k;
  return -1;
}

// y grows upwards: the first row of keys gets the largest y, and the texts stack above the pad.
GateLayout gate_layout(int screen_w, int screen_h) {
  const float W = static_cast<float>(std::max(screen_w, 1));
  const float H = static_cast<float>(std::max(screen_h, 1));
  const bool wide = W >= H;
  // The pad: 1 2 3 4 5 6 / 7 8 9 0 erase OK across a wide screen; three
  // columns (a phone's pad) on a tall one.
  const int cols = wide ? 6 : 3;
  const int rows = GateLayout::kKeyCount / cols;
  const float gap = H * 0.02f;
  // The width limit matters on nearly square screens: 1280x720 gives keys of 115.2, but 720x720
  // gives 98.4 so that six columns fit.
  const float side =
      std::min(std::min(W, H) * 0.16f,
               (W * 0.92f - gap * static_cast<float>(cols - 1)) / static_cast<float>(cols));
  GateLayout l;
  l.panel = {0, 0, W, H};
  const float pad_w = side * static_cast<float>(cols) + gap * static_cast<float>(cols - 1);
  const float x0 = (W - pad_w) / 2;
  const float y0 = H * 0.05f;
  static constexpr int kOrder[GateLayout::kKeyCount] = {
      1, 2, 3, 4, 5, 6, 7, 8, 9, 0, GateLayout::kErase, GateLayout::kOk};
  static constexpr int kOrderTall[GateLayout::kKeyCount] = {
      1, 2, 3, 4, 5, 6, 7, 8, 9, GateLayout::kErase, 0, GateLayout::kOk};
  for (int i = 0; i < GateLayout::kKeyCount; ++i) {
    const int row = i / cols, col = i % cols;
    const int key = wide ? kOrder[i] : kOrderTall[i];
    // Stored under the key's meaning, not its place, so key_at() returns the digit itself. On a
    // wide screen i = 9 is row 1, column 3, and fills keys[0].
    l.keys[key] = {x0 + static_cast<float>(col) * (side + gap),
                   y0 + static_cast<float>(rows - 1 - row) * (side + gap), side, side};
  }
  const float pad_top = y0 + static_cast<float>(rows) * (side + gap);
  const float line = H * (wide ? 0.11f : 0.06f);
  l.typed = {x0, pad_top + gap, pad_w, line};
  l.hint = {0, pad_top + gap + line, W, line * 0.7f};
  l.prompt = {0, l.hint.y + l.hint.h, W, line};
  l.title = {0, l.prompt.y + l.prompt.h, W, line * 0.8f};
  const float close_side = std::max(side, H * GateLayout::kFingerShare);
  const float margin = std::min(W, H) * 0.03f;
  l.close = {W - close_side - margin, H - close_side - margin, close_side, close_side};
  return l;
}

}  // namespace engine

/*
 * Keeps score of a level's answers and pays for the right one. wrong() and right() change the
 * tally; thinking() and stars() are worked out from it on demand. Every `now` must come from one
 * clock, since these times are compared.
 */
#include "level/answer_tally.hpp"

#include <algorithm>
#include <cmath>

#include "level/level_support.hpp"
#include "state/app_state.hpp"
#include "state/pref_keys.hpp"

namespace game {

namespace {
constexpr float kPulseHertz = 2.0f;    // the hint button's beat while answers wait
constexpr float kPulseGrowth = 0.15f;  // how much bigger it gets at the top of a beat
constexpr int kRightAnswerCoins = 15;
}  // namespace

bool AnswerTally::wrong(double now) {
  ++wrong_;
  if (recent_count_ == kQuickWrongAnswers) {
    std::copy(recent_ + 1, recent_ + kQuickWrongAnswers, recent_);
    --recent_count_;
  }
  recent_[recent_count_++] = now;
  // Wrong answers at 10, 13 and 16 span 6 s and return false; another at 17 pushes out the 10,
  // spans 4 s and sets think_until_ to 19.
  if (recent_count_ < kQuickWrongAnswers || now - recent_[0] > kQuickWindow) return false;
  think_until_ = now + kThinkSeconds;
  recent_count_ = 0;  // the next moment needs three fresh wrong answers
  return true;
}

bool AnswerTally::right() {
  if (answered_) return false;
  answered_ = true;
  return true;
}

bool AnswerTally::thinking(double now) const { return now < think_until_; }

// Five wrong answers would give -2, so the floor keeps one star.
int AnswerTally::stars() const { return std::max(1, kMaxStars - wrong_); }

bool reward_right_answer(AnswerTally& tally) {
  if (!tally.right()) return false;
  const int stars = tally.stars();
  AppController::starCounter = stars;
  const std::string name = keys::stars_name(keys::level_name(AppController::levelNum));
  const IntPref best = keys::stars(name);
  // A replay with fewer stars leaves the stored best alone.
  if (best.get() < stars) best.set(stars);
  level::add_coins(kRightAnswerCoins);
  return true;
}

void show_think_moment(const AnswerTally& tally, engine::SceneObject* banner,
                       engine::SceneObject* hint, double now) {
  const bool on = tally.thinking(now);
  if (banner && banner->active_self() != on) banner->set_active(on);
  if (!hint) return;
  const float beat = on ? kPulseGrowth * 0.5f *
                              (1.0f - std::cos(static_cast<float>(now) * kPulseHertz * 6.2831853f))
                        : 0.0f;
  // With `on` false the beat is 0, so one call after the moment ends restores normal size.
  hint->set_local_scale({1 + beat, 1 + beat, 1});
}

}  // namespace game

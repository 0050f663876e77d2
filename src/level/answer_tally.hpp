#pragma once
// What the player's answers on the level on show have earned. A wrong answer
// (a wrong piece or a wrong answer button; empty background is no answer)
// takes a star away; three wrong answers in quick succession call a short,
// calm moment to think, in which answers are not taken; and the right answer
// pays once, however often it is pressed before the win dialog opens. The
// level scene's manager holds the one of the level on show (a fresh one
// with every load of the scene).
#include "platform/api.hpp"

namespace game {

class AnswerTally {
 public:
  static constexpr int kMaxStars = 3;
  static constexpr int kQuickWrongAnswers = 3;  // this many wrong answers ...
  static constexpr float kQuickWindow = 5.0f;   // ... within this many seconds ...
  static constexpr float kThinkSeconds = 2.0f;  // ... and answers wait this long

  // A wrong answer at game time `now` (seconds); true when it starts the
  // moment to think.
  bool wrong(double now);
  // The right answer: true the first time (it pays and opens the win dialog),
  // false for every press after it.
  bool right();
  // Answers are not taken now: the moment to think is on.
  bool thinking(double now) const;
  // The stars the answers so far earn: 3 with no wrong answer, 2 after one,
  // 1 after more.
  int stars() const;
  bool answered() const { return answered_; }

 private:
  int wrong_ = 0;
  bool answered_ = false;
  // Game times of the latest wrong answers, newest last.
  double recent_[kQuickWrongAnswers] = {};
  int recent_count_ = 0;
  double think_until_ = -1;
};

// The right answer's reward, the first time `tally` hears of it: the stars go
// to AppController::starCounter for the win dialog, the level's best stars
// are kept, and 15 coins are paid. False (and nothing done) for a later press.
bool reward_right_answer(AnswerTally& tally);

// The moment to think, as the player sees it: "Let's think!" shows and the
// hint button pulses while answers wait; once a frame.
void show_think_moment(const AnswerTally& tally, engine::SceneObject* banner,
                       engine::SceneObject* hint, double now);

}  // namespace game

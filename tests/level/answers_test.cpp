// Answer checking: tapped objects (GameplayController) and submitted
// numbers and texts (LevelController).
#include "level/game_play_manager.hpp"
#include "level/gameplay_controller.hpp"
#include "level/level_controller.hpp"
#include "level/level_world.hpp"

namespace leveltest {
namespace {

using game::AppController;
using game::LevelController;

constexpr int kTwoSeconds = 120;  // frames
constexpr int kHalfSecond = 30;

// Covers both ways of answering: a touch at a world position, judged by a GameplayController
// piece, and a value handed to LevelController by a button click or a direct Submit. Each way
// leaves coins, log lines, sounds, marks and dialogs to compare.
class Answers : public LevelWorld {
 protected:
  // Takes two frames, since each touch runs one, and the press is judged in the first. Tests that
  // wait for an exact frame have to count both.
  void tap(engine::Vec2 world) {
    touch(engine::TouchPhase::Began, world);
    touch(engine::TouchPhase::Ended, world);
  }
  // Matches the whole name, so callers include the "(Clone)" ending. A destroyed copy can still be
  // among the roots and is passed over; the result is null when no live copy is left.
  engine::SceneObject* first_copy(std::string_view name) {
    for (auto* r : game->roots())
      if (r->name == name && !r->destroyed()) return r;
    return nullptr;
  }
  LevelController& levels() { return get<LevelController>("/Levels"); }
};

// Counters at the end of the int range stay there instead of wrapping (a
// signed overflow before): a right tap near the top, a text hint at the bottom.
TEST_F(Answers, CountersAtTheIntLimitStayThereWithOneLine) {
  play(kTap);
  // The balance is 2147483642, so the 15 coins of a right answer would go 10 past the largest int.
  prefs().set_int("coins", 2147483647 - 5);
  touch(engine::TouchPhase::Began, {-3, 0});
  EXPECT_EQ(coins(), 2147483647);
  EXPECT_EQ(logged("coins: 2147483642 + 15 is past the counter's limit, kept at 2147483647"), 1);

  fresh();
  launch(kTap);
  // Written as a subtraction because 2147483648 on its own does not fit an int. Using a hint adds
  // -1, which would go below this smallest value.
  prefs().set_int("hints", -2147483647 - 1);
  step(3);
  game::GamePlayManager::Instance->HintUse();
  EXPECT_EQ(prefs().get_int("hints"), -2147483647 - 1);
  EXPECT_EQ(logged("hints: -2147483648 + -1 is past the counter's limit, kept at -2147483648"), 1);
}

TEST_F(Answers, StartShowsOnlyTheCurrentLevelAndTypesItsQuestion) {
  // Both tables are indexed by the number passed to play(), so their order has to follow the level
  // constants. A level added without an entry here would leave a null pointer, which std::string
  // cannot take.
  const char* names[kLevelCount] = {"Tap", "Number", "Word", "Drag", "Tools", "Drip", "Wide"};
  const char* first[kLevelCount] = {"W", "S", "W", "P", "C", "W", "F"};
  for (int level = 0; level < kLevelCount; ++level) {
    SCOPED_TRACE(names[level]);
    fresh();
    play(level);
    for (int k = 0; k < kLevelCount; ++k)
      EXPECT_EQ(active(std::string("/Levels/") + names[k]), k == level) << names[k];
    EXPECT_EQ(text(std::string("/Levels/") + names[level] + "/Question/Text"), first[level]);
  }
}

TEST_F(Answers, TheRightTapPaysFifteenOnceAndOpensTheWinDialogTwoSecondsLater) {
  play(kTap);
  touch(engine::TouchPhase::Began, {-3, 0});
  EXPECT_EQ(coins(), 15);
  EXPECT_EQ(logged("Right answer!"), 1);
  EXPECT_TRUE(has_line("15"));  // the new balance
  EXPECT_TRUE(active("/Particles"));
  EXPECT_TRUE(get<engine::Animator>("/Levels/Tap/Pieces").enabled());
  EXPECT_EQ(sounds("/Particles", "sounds/cheer.wav"), 1);
  EXPECT_EQ(sounds("/GamePlayManager", "sounds/right.wav"), 1);
  engine::SceneObject* tick = first_copy("Tick(Clone)");
  ASSERT_NE(tick, nullptr);
  EXPECT_EQ(tick->position(), engine::Vec3(-3, 0, 0));  // under the finger

  touch(engine::TouchPhase::Ended, {-3, 0});
  tap({-3, 0});  // answered: ignored
  EXPECT_EQ(coins(), 15);
  EXPECT_EQ(logged("Right answer!"), 1);
  EXPECT_EQ(copies_of("Tick"), 1);

  // Counted from the paying press: the lift and the second tap used 3 frames, and these 116 make
  // 119, with the dialog still closed. The next step is frame 120, when the dialog opens and the
  // particles and the tick go together.
  step(kTwoSeconds - 4);
  EXPECT_FALSE(active("/Dialogs/Win"));
  EXPECT_EQ(copies_of("Tick"), 1);
  step();
  EXPECT_TRUE(active("/Dialogs/Win"));
  EXPECT_FALSE(active("/Particles"));
  EXPECT_EQ(copies_of("Tick"), 0);
}

TEST_F(Answers, WrongTapsRepeatWithSoundAndAHalfSecondCross) {
  play(kTap);
  tap({3, 0});
  tap({3.5f, 0.5f});
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(logged("Wrong answer!"), 2);
  EXPECT_EQ(sounds("/GamePlayManager", "sounds/wrong.wav"), 2);
  EXPECT_EQ(copies_of("Cross"), 2);
  EXPECT_FALSE(active("/Particles"));
  // Reaches frame 29 after the first cross, which goes at frame 30. The second press came 2 frames
  // after the first, so its cross lasts until frame 32.
  step(kHalfSecond - 4);  // the first cross came 3 frames ago
  EXPECT_EQ(copies_of("Cross"), 2);
  step();
  EXPECT_EQ(copies_of("Cross"), 1);
  step(2);
  EXPECT_EQ(copies_of("Cross"), 0);
  EXPECT_FALSE(active("/Dialogs/LoseBomb"));
  tap({0, -3});  // a wrong object that names its lose dialog
  EXPECT_TRUE(active("/Dialogs/LoseBomb"));
}

TEST_F(Answers, TapsDoNothingWhileADialogIsShown) {
  play(kTap);
  AppController::isDialogue = true;
  tap({-3, 0});
  tap({3, 0});
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(copies_of("Tick") + copies_of("Cross"), 0);
  EXPECT_EQ(logged("answer!"), 0);
  AppController::isDialogue = false;
  // The same spot pays once the flag is cleared, so it was the flag that held the earlier tap
  // back, and that tap did not use up the answer.
  tap({-3, 0});
  EXPECT_EQ(coins(), 15);
}

TEST_F(Answers, WithMusicOffAnswersAreSilentButPayAndMark) {
  launch(kTap);
  // A stored 1 means off. It is written before the step that follows launch, because the last
  // check wants a recording with no event from any source.
  prefs().set_int("music", 1);
  step();
  tap({3, 0});
  tap({-3, 0});
  EXPECT_EQ(coins(), 15);
  EXPECT_EQ(copies_of("Tick"), 1);
  EXPECT_EQ(copies_of("Cross"), 1);
  EXPECT_TRUE(audio().empty());
}

TEST_F(Answers, ANumberIsRightWhenItEqualsTheFieldReadAsAnInteger) {
  // The whole field has to read as one int, with blanks around it and a sign allowed; otherwise it
  // counts as 0. So 0 is right for "abc" and for "99999999999", which is past the int range, and
  // "12x" is not read as 12.
  struct Case {
    const char* field;
    int submitted;
    bool right;
  } cases[] = {{"42", 42, true},         {"42", 4, false}, {"abc", 0, true},
               {" -7 ", -7, true},       {"+5", 5, true},  {"4 2", 42, false},
               {"99999999999", 0, true}, {"", 0, true},    {"12x", 12, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    fresh();
    play(kNumber);
    get<engine::UiText>("/Levels/Number/Answer/Field/Shown").set_text(c.field);
    levels().Submit(c.submitted);
    EXPECT_EQ(coins(), c.right ? 15 : 0);
    EXPECT_EQ(logged("right answer!"), c.right ? 1 : 0);
    EXPECT_EQ(logged("wrong answer!"), c.right ? 0 : 1);
    EXPECT_EQ(active("/Particles"), c.right);
    const char* mark = c.right ? "Tick(Clone)" : "Cross(Clone)";
    ASSERT_NE(first_copy(mark), nullptr);
    // No button was pressed (the call came straight in): the mark shows under the pointer.
    const engine::Vec2 pointer = game->input().pointer_position();
    EXPECT_EQ(first_copy(mark)->position(),
              game->main_camera()->screen_to_world({pointer.x, pointer.y, 0}));
    // Submit ran between frames, so the full length is waited here, unlike after a tap, which uses
    // up frames itself. A tick lasts until the win dialog at frame 120, a cross 30 frames.
    step(c.right ? kTwoSeconds : kHalfSecond);
    EXPECT_EQ(first_copy(mark), nullptr);
    EXPECT_EQ(active("/Dialogs/Win"), c.right);
  }
}

TEST_F(Answers, SubmitButtonsPassTheirBoundNumber) {
  play(kNumber);
  click("/Levels/Number/Keys/B4");
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(sounds("/Levels", "sounds/wrong.wav"), 1);
  EXPECT_EQ(sounds("/Particles", "sounds/cheer.wav"), 0);  // the particles are hidden: silent
  click("/Levels/Number/Keys/B42");
  EXPECT_EQ(coins(), 15);
  EXPECT_EQ(sounds("/Levels", "sounds/right.wav"), 1);
  EXPECT_EQ(sounds("/Particles", "sounds/cheer.wav"), 1);
}

TEST_F(Answers, ATextIsRightWhenItEqualsTheFieldInCapitals) {
  // The field is put in capitals but the submitted text is compared as it comes. With "cat" in the
  // field, "cat" therefore fails although it equals what is shown, and so does "CAT " with its
  // trailing space.
  struct Case {
    const char* field;
    const char* submitted;
    bool right;
  } cases[] = {{"cat", "CAT", true},
               {"cat", "cat", false},
               {"Cat", "CAT", true},
               {"CAT", "cat", false},
               {"cat", "CAT ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " / " + c.submitted);
    fresh();
    play(kWord);
    get<engine::UiText>("/Levels/Word/Answer/Field/Shown").set_text(c.field);
    levels().Submit(std::string(c.submitted));
    EXPECT_EQ(coins(), c.right ? 15 : 0);
    EXPECT_EQ(logged("right answer!"), c.right ? 1 : 0);
    EXPECT_EQ(logged("wrong answer!"), c.right ? 0 : 1);
  }
}

// One answer pays once: the right button pressed again before the win
// dialog opens pays nothing and marks nothing (it paid again before).
TEST_F(Answers, TheRightSubmitPaysOnceHoweverOftenItIsPressed) {
  play(kWord);
  for (int i = 0; i < 3; ++i) click("/Levels/Word/Board/Keys/Upper");
  EXPECT_EQ(coins(), 15);
  EXPECT_EQ(copies_of("Tick"), 1);
  EXPECT_EQ(logged("right answer!"), 1);
  step(kTwoSeconds);
  EXPECT_TRUE(active("/Dialogs/Win"));
  step(kTwoSeconds);
  EXPECT_TRUE(active("/Dialogs/Win"));
}

TEST_F(Answers, ARightTextWithTheAnswerAnimationHidesTheKeysAndPlaysTheReveal) {
  play(kWord);
  // Has to come before the click: it turns on the answer animation, and the right submit then
  // hides the keys and enables the reveal.
  levels().playAnimMethod(true);
  click("/Levels/Word/Board/Keys/Upper");  // the pressed button: its parent hides
  EXPECT_FALSE(active("/Levels/Word/Board/Keys"));
  EXPECT_TRUE(get<engine::Animator>("/Levels/Word/Board/Reveal").enabled());
  EXPECT_EQ(logged("inside"), 1);
  EXPECT_EQ(coins(), 15);
  // Shown again by hand, so that a repeated answer would be noticed by the keys hiding once more.
  obj("/Levels/Word/Board/Keys").set_active(true);
  click("/Levels/Word/Board/Keys/Upper");  // answered: nothing more happens
  EXPECT_TRUE(active("/Levels/Word/Board/Keys"));
  EXPECT_EQ(logged("inside"), 1);
  EXPECT_EQ(coins(), 15);
}

TEST_F(Answers, ALevelWithoutAnAnswerFieldIgnoresSubmit) {
  play(kTap);  // child 2 is the pieces, not an answer node
  // A field that is no number counts as 0, so this submit would pay if a missing field were
  // treated like an unreadable one.
  levels().Submit(0);
  levels().Submit(std::string(""));
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(logged("answer!"), 0);
  EXPECT_EQ(copies_of("Tick") + copies_of("Cross"), 0);
}

}  // namespace
}  // namespace leveltest

// The level countdown bar: 0.005 s steps on the class-wide countdown, the
// wrong-click penalty and the end of the time.
#include "level/level_world.hpp"
#include "level/timer_controller.hpp"

namespace leveltest {
namespace {

using game::GameManager;

constexpr const char* kBar = "/HUD/Timer";

class Countdown : public LevelWorld {
 protected:
  float fill() { return get<engine::UiImage>(kBar).fillAmount; }
  game::TimerController& bar() { return get<game::TimerController>(kBar); }
  static int steps() { return logged("Game Prob : inside set filler end"); }
};

TEST_F(Countdown, AsShippedTheCountdownEndsAtItsFirstStep) {
  play();  // nothing gives SecondsToEnd a start value: it is 0
  EXPECT_FALSE(GameManager::IsGameOver);
  step();  // the first wait ends with the next frame
  EXPECT_TRUE(GameManager::IsGameOver);
  EXPECT_EQ(logged("Game Prob : inside check timer"), 1);
  EXPECT_EQ(steps(), 0);
  EXPECT_EQ(fill(), 1.0f);
  step(30);
  EXPECT_EQ(logged("Game Prob : inside check timer"), 1);
}

TEST_F(Countdown, EachFrameTakesOneStepOffAndRedrawsTheBar) {
  struct Case {
    float total;
    float fill_after_ten;                         // 0.95 s left
  } cases[] = {{2, 0.475f}, {0.95f, 1}, {0, 0}};  // no length: an empty bar, not 0/0
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    fresh();
    GameManager::SecondsToEnd = 1;
    GameManager::TotalSeconds = c.total;
    GameManager::IsGameOver = false;
    play();
    step(10);
    EXPECT_NEAR(GameManager::SecondsToEnd, 0.95f, 1e-5);
    EXPECT_NEAR(fill(), c.fill_after_ten, 1e-5);
    EXPECT_EQ(steps(), 10);
    EXPECT_EQ(logged("Game Prob : inside set filler"), 20);  // with its end line
    EXPECT_FALSE(GameManager::IsGameOver);
  }
}

TEST_F(Countdown, TheCountdownHoldsWhileTheClockStands) {
  GameManager::SecondsToEnd = 1;
  GameManager::TotalSeconds = 1;
  play();
  step(4);
  game->set_time_scale(0);
  step(60);
  EXPECT_EQ(steps(), 4);
  game->set_time_scale(1);
  step();
  EXPECT_EQ(steps(), 5);
}

TEST_F(Countdown, AWrongClickTakesAQuarterSecondOffAlsoBelowZeroAndTheNextStepEndsTheGame) {
  GameManager::SecondsToEnd = 0.4f;
  GameManager::TotalSeconds = 1;
  play();
  step(2);  // two steps: 0.39 s left
  bar().WrongClickTimer();
  EXPECT_NEAR(GameManager::SecondsToEnd, 0.14f, 1e-6);
  EXPECT_NEAR(fill(), 0.14f, 1e-6);
  bar().WrongClickTimer();
  EXPECT_NEAR(GameManager::SecondsToEnd, -0.11f, 1e-6);
  EXPECT_NEAR(fill(), -0.11f, 1e-6);
  EXPECT_EQ(steps(), 4);
  step();
  EXPECT_TRUE(GameManager::IsGameOver);
  EXPECT_EQ(steps(), 4);
  bar().WrongClickTimer();  // the penalty still applies after the end
  EXPECT_NEAR(GameManager::SecondsToEnd, -0.36f, 1e-6);
}

TEST_F(Countdown, TheTimeRunsOutAfterItsLastStep) {
  GameManager::SecondsToEnd = 0.012f;
  GameManager::TotalSeconds = 1;
  play();
  step(2);  // 0.007, then 0.002 left
  EXPECT_FALSE(GameManager::IsGameOver);
  step();  // one more step goes below 0 ...
  EXPECT_FALSE(GameManager::IsGameOver);
  step();  // ... and the check of the next one ends the game
  EXPECT_TRUE(GameManager::IsGameOver);
  EXPECT_EQ(steps(), 3);
}

TEST_F(Countdown, AnEndedCountdownStartsNoNewOneUntilTheStateIsReset) {
  GameManager::SecondsToEnd = 1;
  GameManager::TotalSeconds = 1;
  GameManager::IsGameOver = true;
  play();
  step(10);
  EXPECT_EQ(GameManager::SecondsToEnd, 1.0f);
  EXPECT_EQ(steps(), 0);
  EXPECT_EQ(logged("Game Prob"), 0);
}

TEST_F(Countdown, ASceneBindingOfStartCountDownBeginsACountdownOnTheBar) {
  play();
  step();  // the shipped countdown is over
  GameManager::ResetSetting();
  GameManager::SecondsToEnd = 1;
  GameManager::TotalSeconds = 4;
  const engine::MethodInfo* start =
      engine::Registry::instance().find("TimerController")->method("StartCountDown");
  ASSERT_NE(start, nullptr);
  start->call(&bar(), {});
  step(4);
  EXPECT_EQ(steps(), 4);
  EXPECT_NEAR(fill(), 0.245f, 1e-6);
}

TEST_F(Countdown, SetFillerWithAValueSetsTheBarSilently) {
  play();
  engine::log().clear();
  bar().SetFiller(0.3f);
  EXPECT_EQ(fill(), 0.3f);
  EXPECT_TRUE(engine::log().lines().empty());
}

}  // namespace
}  // namespace leveltest

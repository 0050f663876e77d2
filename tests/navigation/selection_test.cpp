// The level selection screen: starting hints, lock overlays, opening a
// level, buying one, the other buttons; and the escape script on the same screen.
#include "navigation/nav_world.hpp"
#include "platform/headless/recording_audio.hpp"
#include "state/app_state.hpp"

namespace navtest {
namespace {

class Selection : public World {
 protected:
  // Values the start code should find, such as hints or level keys, have to be preset before this
  // call. Calling it again without new_phone() in between is a second visit with the same stored
  // keys.
  engine::Engine& open_selection() {
    engine::Engine& e = launch("Selection");
    e.step();  // starts run
    return e;
  }
  // Counts over all the events recorded so far, so a test that clicks twice sees the sum. The cast
  // relies on the game running with the recording audio backend.
  size_t audible_clicks() {
    size_t n = 0;
    for (const auto& ev : static_cast<engine::RecordingAudio&>(game->audio()).events())
      if (ev.source == "/Canvas/Screen" && ev.kind == "play" && ev.audible) ++n;
    return n;
  }
};

TEST_F(Selection, StartingHintsAreGivenOnlyWhenTheKeyIsAbsent) {
  struct Case {
    std::optional<int> stored;
    int expected;
  } cases[] = {{std::nullopt, 5}, {0, 0}, {3, 3}, {-2, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
    // A clean phone for each row, so that hints stored by one row cannot be found by the next.
    new_phone();
    if (c.stored) preset_int("hints", *c.stored);
    open_selection();
    // The fallback 99 equals none of the expected values, so a key that was never written shows up
    // as 99 and fails.
    EXPECT_EQ(prefs().get_int("hints", 99), c.expected);
  }
}

TEST_F(Selection, LockOverlaysFollowTheLevelKeys) {
  preset_int("3", 2);  // any value above 0 unlocks
  open_selection();
  EXPECT_EQ(prefs().get_int("1"), 1);  // marked free in the scene
  EXPECT_FALSE(active("/Canvas/Levels/1/Lock"));
  EXPECT_TRUE(active("/Canvas/Levels/2/Lock"));
  EXPECT_FALSE(active("/Canvas/Levels/3/Lock"));
  // Showing a locked level must not create its key; level 1 differs because its key is written as
  // 1 on the first visit.
  EXPECT_FALSE(prefs().has_key("2"));
}

TEST_F(Selection, CoinTextShowsTheBalanceEveryFrame) {
  preset_int("coins", 42);
  open_selection();
  EXPECT_EQ(obj("/Canvas/Coins").require<engine::UiText>().text, "42");
  // The balance is changed directly in the prefs, and a single frame has to be enough for the text
  // to follow.
  prefs().set_int("coins", 7);
  game->step();
  EXPECT_EQ(obj("/Canvas/Coins").require<engine::UiText>().text, "7");
}

TEST_F(Selection, AFreshPhoneShowsZeroCoins) {
  open_selection();
  EXPECT_EQ(obj("/Canvas/Coins").require<engine::UiText>().text, "0");
}

TEST_F(Selection, AnUnlockedLevelOpensGameplayHalfASecondLaterAtItsIndex) {
  preset_int("3", 2);
  engine::Engine& e = open_selection();
  click("/Canvas/Levels/3");
  // The index counts from 0 while the objects are named from 1, so level "3" gives 2.
  EXPECT_EQ(game::AppController::levelNum, 2);
  EXPECT_EQ(audible_clicks(), 1u);
  EXPECT_FALSE(active("/Canvas/Buy"));
  // One frame short of the half second the old scene must still be there; two more frames take the
  // count one past it.
  e.run_frames(frames_for(0.5) - 1);
  EXPECT_EQ(e.scene_name(), "Selection");
  e.run_frames(2);
  EXPECT_EQ(e.scene_name(), "gameplay");
  EXPECT_EQ(game::AppController::levelNum, 2);
}

TEST_F(Selection, ALockedLevelOpensTheBuyDialogAndIsRemembered) {
  engine::Engine& e = open_selection();
  click("/Canvas/Levels/2");
  EXPECT_TRUE(active("/Canvas/Buy"));
  // Compares addresses: the remembered object is the clicked scene object itself, which the
  // purchase later unlocks.
  EXPECT_EQ(game::AppController::UnlockObject.get(), &obj("/Canvas/Levels/2"));
  // The index stays at 0, because a click on a locked level must not select it.
  EXPECT_EQ(game::AppController::levelNum, 0);
  EXPECT_EQ(audible_clicks(), 0u);
  // A full second is twice the opening delay, so a load started by mistake would have happened by
  // now.
  e.run_frames(frames_for(1));
  EXPECT_EQ(e.scene_name(), "Selection");
}

TEST_F(Selection, BuyingCostsOneHundredCoinsOrOffersAVideo) {
  // 100 is the exact price and leaves 0, while 99 is one short and leaves the balance alone. 250
  // leaves 150, so the price is subtracted and the balance is not simply cleared.
  struct Case {
    int coins;
    int coins_after;
    bool bought;
  } cases[] = {{100, 0, true}, {99, 99, false}, {250, 150, true}, {0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coins);
    new_phone();
    preset_int("coins", c.coins);
    open_selection();
    click("/Canvas/Levels/2");
    click("/Canvas/Buy/Panel/BuyButton");
    EXPECT_EQ(prefs().get_int("coins"), c.coins_after);
    // A purchase stores 1 under the level's name; after a refusal the read still gives 0.
    EXPECT_EQ(prefs().get_int("2"), c.bought ? 1 : 0);
    EXPECT_EQ(active("/Canvas/Levels/2/Lock"), !c.bought);
    EXPECT_FALSE(active("/Canvas/Buy"));
    EXPECT_EQ(active("/Canvas/VideoOffer"), !c.bought);
    // Buying does not start the level.
    game->run_frames(frames_for(1));
    EXPECT_EQ(game->scene_name(), "Selection");
  }
}

TEST_F(Selection, ABoughtLevelStaysUnlockedOnTheNextVisit) {
  preset_int("coins", 120);
  open_selection();
  click("/Canvas/Levels/3");
  click("/Canvas/Buy/Panel/BuyButton");
  // The same phone is opened again, so the lock state now comes from the stored key. The balance
  // is 120 - 100 = 20, and the last click opens the level instead of offering it for sale.
  open_selection();
  EXPECT_FALSE(active("/Canvas/Levels/3/Lock"));
  EXPECT_TRUE(active("/Canvas/Levels/2/Lock"));
  EXPECT_EQ(prefs().get_int("coins"), 20);
  click("/Canvas/Levels/3");
  EXPECT_EQ(game::AppController::levelNum, 2);
  EXPECT_FALSE(active("/Canvas/Buy"));
}

TEST_F(Selection, WithMusicOffTheScreenIsSilent) {
  // The stored value 1 means music off; the tests that hear clicks leave this key absent.
  preset_int("music", 1);
  engine::Engine& e = open_selection();
  click("/Canvas/Levels/1");
  click("/Canvas/Pop");
  EXPECT_EQ(audible_clicks(), 0u);
  e.run_frames(frames_for(0.5) + 1);
  EXPECT_EQ(e.scene_name(), "gameplay");  // silent, but it still moves on
}

TEST_F(Selection, PlayadClicksOnlyWithMusicOn) {
  open_selection();
  click("/Canvas/Pop");
  EXPECT_EQ(audible_clicks(), 1u);
  game->step();
  EXPECT_EQ(game->scene_name(), "Selection");
}

TEST_F(Selection, ChangeSceneClicksAndLoadsTheNamedSceneAfterHalfASecond) {
  engine::Engine& e = open_selection();
  click("/Canvas/Back");
  EXPECT_EQ(audible_clicks(), 1u);
  e.run_frames(frames_for(0.5) - 1);
  EXPECT_EQ(e.scene_name(), "Selection");
  e.run_frames(2);
  EXPECT_EQ(e.scene_name(), "01 Meniu");
}

TEST_F(Selection, BackKeyTogglesTheEscapeDialogFrameByFrame) {
  open_selection();
  // The dialog starts hidden, so the three presses give shown, hidden, shown, each within the
  // frame of its press.
  for (bool expected : {true, false, true}) {
    game->input().press_key(engine::Key::Back);
    game->step();
    EXPECT_EQ(active("/Canvas/Leave"), expected);
  }
  game->step();  // no key: no change
  EXPECT_TRUE(active("/Canvas/Leave"));
}

}  // namespace
}  // namespace navtest

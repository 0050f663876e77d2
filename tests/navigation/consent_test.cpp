/*
 * Boots the consent scene on a temporary phone folder and checks what each button, stored
 * preference and screen size leads to. A test presets preferences or the settings path, calls
 * launch, then clicks or runs frames, and reads the result from the preferences, the scene name
 * and the engine's services. Presets and settings must come before launch, because booting is what
 * takes them in. The aspect-ratio table calls its function directly and needs no engine.
 */
#include <fstream>

#include "navigation/aspect_ratio.hpp"
#include "navigation/nav_world.hpp"
#include "platform/services/every_service.hpp"

namespace navtest {
namespace {

class Consent : public World {};

TEST_F(Consent, FirstStartShowsThePanelAndStoresStimeAtOnce) {
  engine::Engine& e = launch("Consent");
  // The fallback of -1 keeps a missing key apart from a stored value; the same trick is used for
  // "Accepted" below.
  EXPECT_EQ(prefs().get_int("stime", -1), 1);
  EXPECT_FALSE(prefs().has_key("Accepted"));
  EXPECT_TRUE(active("/Canvas/Consent"));
  EXPECT_FALSE(active("/Canvas/Welcome"));
  EXPECT_EQ(e.screen().sleepTimeout, -1);
  EXPECT_EQ(e.screen().targetFrameRate, 60);
  // The first start is on disk before anything else happens.
  EXPECT_EQ(engine::PrefStore(phone() / "prefs.db").get_int("stime"), 1);
  // Nothing moves on until a button is pressed.
  e.run_frames(frames_for(3));
  // That was 180 frames, three times the second after which given consent moves on.
  EXPECT_EQ(e.scene_name(), "Consent");
}

TEST_F(Consent, AnEarlierStartIsLeftAsStored) {
  // preset_int opens its own store and closes it on return, so the game opens the file afterwards.
  preset_int("stime", 7);
  launch("Consent");
  EXPECT_EQ(prefs().get_int("stime"), 7);
}

TEST_F(Consent, GivenConsentHidesThePanelAndLoadsTheSplashAfterOneSecond) {
  preset_int("Accepted", 1);
  engine::Engine& e = launch("Consent");
  EXPECT_FALSE(active("/Canvas/Consent"));
  EXPECT_TRUE(active("/Canvas/Welcome"));
  // The load is pinned to a narrow window: after 59 frames the old scene must still be there, and
  // after 61 the splash must have replaced it.
  e.run_frames(frames_for(1) - 1);
  EXPECT_EQ(e.scene_name(), "Consent");
  e.run_frames(2);
  EXPECT_EQ(e.scene_name(), "P-Splash");
}

TEST_F(Consent, DeclinedBeforeAsksAgain) {
  // The value decides, not the presence of the key: a stored 0 counts as no consent, so even two
  // seconds of frames load nothing.
  preset_int("Accepted", 0);
  engine::Engine& e = launch("Consent");
  EXPECT_TRUE(active("/Canvas/Consent"));
  e.run_frames(frames_for(2));
  EXPECT_EQ(e.scene_name(), "Consent");
}

TEST_F(Consent, TheCheckBoxEnablesAcceptAndTwoPressesRestoreBoth) {
  engine::Engine& e = launch("Consent");
  auto& accept = obj("/Canvas/Consent/Accept").require<engine::UiButton>();
  click("/Canvas/Consent/Accept");  // not pressable yet
  // A scene change shows only after a step, so without this one the scene check below would pass
  // even if the press had worked.
  e.step();
  EXPECT_FALSE(prefs().has_key("Accepted"));
  EXPECT_EQ(e.scene_name(), "Consent");

  click("/Canvas/Consent/Agree");
  EXPECT_TRUE(active("/Canvas/Consent/Agree/Check"));
  EXPECT_TRUE(accept.interactable);
  click("/Canvas/Consent/Agree");
  EXPECT_FALSE(active("/Canvas/Consent/Agree/Check"));
  EXPECT_FALSE(accept.interactable);
}

TEST_F(Consent, AcceptStoresConsentAndLoadsTheSplash) {
  engine::Engine& e = launch("Consent");
  click("/Canvas/Consent/Agree");
  click("/Canvas/Consent/Accept");
  // Read before the step: consent is stored within the click itself, while the scene changes in
  // the next frame.
  EXPECT_EQ(prefs().get_int("Accepted", -1), 1);
  e.step();
  EXPECT_EQ(e.scene_name(), "P-Splash");
  EXPECT_FALSE(e.quit_requested());
}

TEST_F(Consent, DeclineStoresZeroAndQuits) {
  engine::Engine& e = launch("Consent");
  click("/Canvas/Consent/Decline");
  // With the fallback of -1, a result of 0 can only be a stored refusal.
  EXPECT_EQ(prefs().get_int("Accepted", -1), 0);
  EXPECT_TRUE(prefs().has_key("Accepted"));
  EXPECT_TRUE(e.quit_requested());
}

TEST_F(Consent, PolicyLinkOpensTheSceneAddressThroughThePlatform) {
  engine::Engine& e = launch("Consent");
  click("/Canvas/Consent/Policy");
  e.step();
  const auto& opened = e.services().urls().opened();
  // An ASSERT, since indexing an empty list below would be undefined.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://example.org/privacy");
  EXPECT_FALSE(prefs().has_key("Accepted"));
  EXPECT_FALSE(e.quit_requested());
  EXPECT_EQ(e.scene_name(), "Consent");
}

TEST_F(Consent, DeploymentSettingsOverrideThePolicyAddress) {
  const fs::path file = phone() / "deployment.json";
  // The temporary stream closes at the end of this statement, so the text is on disk before launch
  // reads it.
  std::ofstream(file)
      << R"({"AcceptConsentBtn.privacyPolicyUrl": "https://example.net/kids-policy"})";
  settings = file;
  engine::Engine& e = launch("Consent");
  click("/Canvas/Consent/Policy");
  ASSERT_EQ(e.services().urls().opened().size(), 1u);
  EXPECT_EQ(e.services().urls().opened()[0], "https://example.net/kids-policy");
}

TEST_F(Consent, AnUnsetPolicyAddressOpensNothingAndSaysSo) {
  const fs::path file = phone() / "deployment.json";
  std::ofstream(file) << R"({"AcceptConsentBtn.privacyPolicyUrl": ""})";
  settings = file;
  engine::Engine& e = launch("Consent");
  click("/Canvas/Consent/Policy");
  EXPECT_TRUE(e.services().urls().opened().empty());
  // SetUp cleared the log, so the message comes from this test's own launch or click.
  EXPECT_TRUE(engine::log().contains("no privacy-policy address is set"));
}

struct ScreenCase {
  int width, height;
  float aspect;
};

TEST_F(Consent, CameraAspectFollowsTheScreenRatio) {
  const ScreenCase cases[] = {{1280, 720, 16.0f / 9.0f},
                              {1080, 1920, 9.0f / 16.0f},
                              {1000, 1000, 1.0f},
                              {2560, 1600, 8.0f / 5.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // Each launch destroys the previous engine, so the reference must be taken anew in every
    // round.
    engine::Engine& e = launch("Consent", c.width, c.height);
    ASSERT_NE(e.main_camera(), nullptr);
    EXPECT_FLOAT_EQ(e.main_camera()->aspect, c.aspect);
  }
}

struct RatioCase {
  int x, y;
  engine::Vec2 expected;
};

TEST(AspectRatioTable, SmallestMultipleNearAWholeNumber) {
  // The answers are not always the fully reduced fraction. 1366x768 reduces to 683:384, but
  // 1366/768 * 131 = 233.003 is already close enough to whole, so 233:131 is expected.
  const RatioCase cases[] = {
      {1920, 1080, {16, 9}},
      {1280, 720, {16, 9}},
      {1080, 1920, {9, 16}},
      {2560, 1600, {8, 5}},
      {800, 480, {5, 3}},
      {1366, 768, {233, 131}},
      {854, 480, {137, 77}},
      {2340, 1080, {13, 6}},
      {720, 720, {1, 1}},
      {3, 1, {3, 1}},
      {1, 3, {1, 3}},
      // A minimised window reports 0; nonsense sizes answer 1:1 instead of looping.
      {0, 0, {1, 1}},
      {1920, 0, {1, 1}},
      {0, 1080, {1, 1}},
      {-1280, 720, {1, 1}},
      {1280, -720, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "x" + std::to_string(c.y));
    const engine::Vec2 r = game::AspectRatio::GetAspectRatio(c.x, c.y);
    // Exact comparison works because the expected parts are small whole numbers, which a float
    // holds exactly.
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
  }
}

TEST_F(Consent, AZeroSizedScreenGivesASquareCamera) {
  engine::Engine& e = launch("Consent", 0, 0);
  EXPECT_FLOAT_EQ(e.main_camera()->aspect, 1.0f);
}

}  // namespace
}  // namespace navtest

// The grown-ups' gate on the shipped game, through the headless driver as a
// test or a demo meets it: the menu's rate button opens nothing until the
// gate is answered; a wrong or cancelled gate leaves the menu as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/menu_driver.hpp"
#include "platform/services/gate.hpp"
#include "platform/services/every_service.hpp"

namespace {

constexpr const char* kRatePage = "market://details?id=com.qelt.pocketriddles";

class GateOnTheMenu : public menutest::MenuDriver {
 protected:
  void SetUp() override { launch(844, 390); }
  // What is active in the scene, object by object: the scene "as it was".
  std::vector<std::string> active_objects() {
    std::vector<std::string> out;
    for (auto* root : game->roots()) collect(*root, "", out);
    return out;
  }
  void collect(engine::SceneObject& o, const std::string& at, std::vector<std::string>& out) {
    const std::string path = at + "/" + o.name;
    if (o.active_in_hierarchy()) out.push_back(path);
    for (auto* c : o.children()) collect(*c, path, out);
  }
  // The answer a grown-up reads from the prompt ("Type forty-seven", "What is six times seven?").
  static int read_prompt(const std::string& state) {
    static const std::map<std::string, int> kWords = [] {
      std::map<std::string, int> m;
      for (int n = 0; n < 100; ++n) m[engine::GrownUpsGate::in_words(n)] = n;
      return m;
    }();
    const size_t q = state.find("prompt=\"") + 8;
    const std::string prompt = state.substr(q, state.find('"', q) - q);
    if (prompt.rfind("Type ", 0) == 0) return kWords.at(prompt.substr(5));
    const size_t times = prompt.find(" times ");
    const std::string a = prompt.substr(8, times - 8);
    const std::string b = prompt.substr(times + 7, prompt.size() - times - 8);
    return kWords.at(a) * kWords.at(b);
  }
  void tap_key(char key) { ask("tap " + strip(ask(std::string("gate where ") + key))); }
  static std::string strip(std::string point) {  // "(x, y)" -> "x y"
    std::string out;
    for (char c : point)
      if (c != '(' && c != ')' && c != ',') out += c;
    return out;
  }
};

TEST_F(GateOnTheMenu, RateOpensNothingUntilAGrownUpAnswersByTouch) {
  ask("tap-object /Canvas/Rate");
  ASSERT_EQ(ask("device urls"), "[]");
  const std::string state = ask("gate state");
  ASSERT_EQ(state.rfind("showing=true", 0), 0u) << state;
  // Typed but not yet confirmed: still nothing.
  const std::string answer = std::to_string(read_prompt(state));
  for (char digit : answer) tap_key(digit);
  EXPECT_NE(ask("gate state").find("typed=\"" + answer + "\""), std::string::npos);
  EXPECT_EQ(ask("device urls"), "[]");
}

TEST_F(GateOnTheMenu, ARightAnswerOpensThePage) {
  ask("tap-object /Canvas/Rate");
  const int answer = read_prompt(ask("gate state"));
  for (char digit : std::to_string(answer)) tap_key(digit);
  ask("tap " + strip(ask("gate where ok")));
  EXPECT_EQ(ask("gate state"), "showing=false enabled=true");
  EXPECT_EQ(ask("device urls"), std::string("[\"") + kRatePage + "\"]");
  EXPECT_EQ(ask("scene"), "01 Meniu");
}

TEST_F(GateOnTheMenu, WrongOrCancelledOpensNothingAndTheMenuIsAsItWas) {
  const std::vector<std::string> before = active_objects();
  for (const char* end : {"wrong", "back", "close"}) {
    ask("tap-object /Canvas/Rate");
    ASSERT_EQ(ask("gate state").rfind("showing=true", 0), 0u) << end;
    if (std::string(end) == "wrong") {
      for (int i = 0; i < engine::GrownUpsGate::kMaxWrong; ++i) ask("gate answer 100");
    } else if (std::string(end) == "back") {
      ask("key back");  // the back key closes the gate, not the menu
    } else {
      ask("tap " + strip(ask("gate where close")));
    }
    ask("frames 3");
    EXPECT_EQ(ask("gate state"), "showing=false enabled=true") << end;
    EXPECT_EQ(ask("device urls"), "[]") << end;
    EXPECT_EQ(ask("scene"), "01 Meniu") << end;
    EXPECT_EQ(active_objects(), before) << end;
  }
}

TEST_F(GateOnTheMenu, TheAdsClickThroughLeavesOnlyPastTheGate) {
  auto& ads = game->services().ads();
  ads.set_interstitial_cap({});  // this test's ad goes up at once
  auto inter = ads.create_interstitial("stand-in");
  int left = 0;
  inter->OnAdLeavingApplication = [&left] { ++left; };
  inter->load(engine::AdRequest().set_child_directed(true));
  ask("advance 2");
  inter->show();
  ask("frames 2");
  ask("ads click");
  ask("frames 2");
  EXPECT_EQ(left, 0);
  ask("gate cancel");
  ask("frames 2");
  EXPECT_EQ(left, 0) << "a cancelled gate leaves nothing";
  EXPECT_NE(ask("ads state").find("showing=interstitial"), std::string::npos) << "still up";
  ask("ads click");
  ask("gate solve");
  ask("frames 2");
  EXPECT_EQ(left, 1);
}

TEST_F(GateOnTheMenu, ADeploymentNotMeantForChildrenTurnsItOff) {
  settings = phone.path() / "grown-ups.json";
  std::ofstream(*settings) << R"({"GrownUpsGate.enabled": false})";
  launch(844, 390);
  ask("tap-object /Canvas/Rate");
  EXPECT_EQ(ask("gate state"), "showing=false enabled=false");
  EXPECT_EQ(ask("device urls"), std::string("[\"") + kRatePage + "\"]");
}

TEST_F(GateOnTheMenu, TheDriverSaysWhenThereIsNoGate) {
  for (const char* line : {"gate solve", "gate cancel", "gate answer 12", "gate press 4"})
    EXPECT_THROW(ask(line), engine::DriverError) << line;
  EXPECT_THROW(ask("gate where 12"), engine::DriverError);
  EXPECT_EQ(ask("gate state"), "showing=false enabled=true");
}

}  // namespace

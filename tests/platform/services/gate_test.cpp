// The grown-ups' gate in front of every way out, and the ad network's
// frequency cap on interstitials (docs/services.md).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/services/gate.hpp"
#include "platform/services/every_service.hpp"
#include "platform/services/services_world.hpp"

namespace {

using engine::GateLayout;
using engine::GrownUpsGate;
using servicestest::World;

// Passed as World's second argument by the tests that want the gate in place. The cap tests leave
// it out and set their own limits.
constexpr bool kChildGuards = true;

std::vector<std::string> gate_lines() {
  std::vector<std::string> out;
  // The search is pinned to position 0, so a line counts if it starts with the prefix and not if
  // it merely mentions the gate.
  for (const auto& l : engine::log().lines())
    if (l.rfind("gate: ", 0) == 0) out.push_back(l);
  return out;
}

class GateTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::log().clear(); }
};

TEST_F(GateTest, NumbersAreWrittenInWords) {
  // The values cover each way a number is put together: single words up to the teens, a round ten
  // without a hyphen, and a ten joined to a unit, up to the largest answer of 99.
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "zero"},        {7, "seven"},        {13, "thirteen"}, {20, "twenty"},
      {21, "twenty-one"}, {47, "forty-seven"}, {90, "ninety"},   {99, "ninety-nine"}};
  for (const auto& [n, words] : cases) EXPECT_EQ(GrownUpsGate::in_words(n), words) << n;
}

TEST_F(GateTest, QuestionsAreOfBothKindsInWordsOnlyWithTwoDigitAnswers) {
  // A fixed seed gives the same questions on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::set<GrownUpsGate::Kind> kinds;
  std::set<int> answers;
  // With two kinds and at most 91 answers, 400 draws are plenty to meet both kinds and more than
  // 40 different answers.
  for (int i = 0; i < 400; ++i) {
    const GrownUpsGate::Question q = GrownUpsGate::make_question(rng);
    kinds.insert(q.kind);
    answers.insert(q.answer);
    // Nothing a child who knows the digits could copy onto the pad.
    EXPECT_EQ(q.prompt.find_first_of("0123456789"), std::string::npos) << q.prompt;
    // Both bounds are inclusive. The upper one also matters to the wrong-answer test below, which
    // types 100 and relies on it never being right.
    EXPECT_GE(q.answer, 9) << q.prompt;
    EXPECT_LE(q.answer, 99) << q.prompt;
    if (q.kind == GrownUpsGate::Kind::NumberInWords) {
      EXPECT_EQ(q.prompt, "Type " + GrownUpsGate::in_words(q.answer));
    }
  }
  EXPECT_EQ(kinds.size(), 2u);
  EXPECT_GT(answers.size(), 40u);  // drawn at random, not a handful to learn by heart
}

TEST_F(GateTest, EveryKeyIsFingerSizedAndInsideTheScreen) {
  // Each shape is tried both ways round. The finger size comes from the shorter side, so it is the
  // same for 844x390 and 390x844, while the keys have to be arranged differently to fit.
  for (auto [w, h] : {std::pair{844, 390}, {390, 844}, {1280, 720}, {720, 1280}}) {
    const GateLayout l = engine::gate_layout(w, h);
    const float finger = GateLayout::kFingerShare * static_cast<float>(std::min(w, h));
    std::vector<engine::Rect> targets(std::begin(l.keys), std::end(l.keys));
    // The close button joins the keys so that it is held to the same size, stays on the screen and
    // keeps clear of them.
    targets.push_back(l.close);
    for (size_t i = 0; i < targets.size(); ++i) {
      const engine::Rect& r = targets[i];
      EXPECT_GE(std::min(r.w, r.h), finger) << w << "x" << h << " key " << i;
      EXPECT_GE(r.x, 0) << i;
      EXPECT_GE(r.y, 0) << i;
      EXPECT_LE(r.x + r.w, static_cast<float>(w)) << i;
      EXPECT_LE(r.y + r.h, static_cast<float>(h)) << i;
      for (size_t j = i + 1; j < targets.size(); ++j) {
        const engine::Rect& o = targets[j];
        // The comparisons are strict, so keys that merely touch fail. One ending at 50 and the
        // next starting at 50 are not apart; there has to be a gap that a finger can miss into.
        const bool apart = r.x + r.w < o.x || o.x + o.w < r.x || r.y + r.h < o.y || o.y + o.h < r.y;
        EXPECT_TRUE(apart) << w << "x" << h << " keys " << i << " and " << j;
      }
    }
  }
  // 48 CSS px on the 844x390 phone.
  EXPECT_GE(engine::gate_layout(844, 390).keys[0].w, 48.0f);
}

TEST_F(GateTest, AUrlOpensOnlyAfterTheRightAnswer) {
  World w(std::nullopt, kChildGuards);
  // True means that the address was taken, not that it was opened: nothing is recorded while the
  // question is up.
  EXPECT_TRUE(w.services().open_url("https://maker.example/help"));
  EXPECT_TRUE(w.services().urls().opened().empty());
  ASSERT_TRUE(w.services().gate().showing());
  // Stands in for typing the right answer, so the test need not read the question.
  w.services().gate().solve();
  EXPECT_FALSE(w.services().gate().showing());
  EXPECT_EQ(w.services().urls().opened(), (std::vector<std::string>{"https://maker.example/help"}));
}

TEST_F(GateTest, ACancelOrThreeWrongAnswersOpenNothingAndNeverLogTheAnswer) {
  World w(std::nullopt, kChildGuards);
  GrownUpsGate& gate = w.services().gate();
  w.services().open_url("market://details?id=com.maker.game");
  // Cancelling drops the waiting address. The same address is asked for again below and raises a
  // new question with its wrong count back at zero.
  gate.cancel();
  EXPECT_FALSE(gate.showing());

  w.services().open_url("market://details?id=com.maker.game");
  std::set<std::string> answers_seen;
  // The count is checked before each attempt, so i is both the number of wrong answers so far and
  // the value that the gate has to report.
  for (int i = 0; i < GrownUpsGate::kMaxWrong; ++i) {
    ASSERT_TRUE(gate.showing()) << "closed after " << i << " wrong answers";
    EXPECT_EQ(gate.wrong(), i);
    for (char c : std::string("100")) gate.press_digit(c - '0');  // no answer is 100
    gate.submit();
  }
  EXPECT_FALSE(gate.showing());
  EXPECT_TRUE(w.services().urls().opened().empty());
  const std::vector<std::string> lines = gate_lines();
  // Two lines come from the cancelled question and four from the failed one, which puts the
  // cancellation at index 1 and the closing at index 5.
  ASSERT_EQ(lines.size(), 6u);  // shown, cancelled; shown, wrong 1, wrong 2, closed
  EXPECT_NE(lines[1].find("cancelled; not opened: store page"), std::string::npos);
  EXPECT_NE(lines[5].find("closed after three wrong answers; not opened"), std::string::npos);
  // The only numbers the gate writes are the wrong answers' count.
  for (const auto& l : lines)
    if (l.find("wrong answer") == std::string::npos) {
      EXPECT_EQ(l.find_first_of("0123456789"), std::string::npos) << l;
    }
}

TEST_F(GateTest, TheBackKeyCancelsAndTouchesGoToThePadNotTheGame) {
  World w(std::nullopt, kChildGuards);
  GrownUpsGate& gate = w.services().gate();
  w.services().open_url("https://maker.example/");
  const auto& s = w.engine().screen();
  // Computed from the World's own screen, so that the taps land where the gate has its keys.
  const GateLayout l = engine::gate_layout(s.width, s.height);
  // Presses and releases at the middle of a key, with a frame after each because input is handled
  // as frames run. The game must see no finger in either half: a lone release would be as wrong as
  // a lone press.
  auto tap = [&](engine::Rect r) {
    const engine::Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
    w.engine().input().set_finger(0, engine::TouchPhase::Began, c);
    w.frames(1);
    EXPECT_EQ(w.engine().input().touch_count(), 0) << "the game saw the gate's finger";
    w.engine().input().set_finger(0, engine::TouchPhase::Ended, c);
    w.frames(1);
    EXPECT_EQ(w.engine().input().touch_count(), 0);
  };
  // The digit keys are indexed by their digit, so keys 4 and 2 type "42". Erase sits in the same
  // array under its own index and takes off the last digit.
  tap(l.keys[4]);
  tap(l.keys[2]);
  EXPECT_EQ(gate.typed(), "42");
  tap(l.keys[GateLayout::kErase]);
  EXPECT_EQ(gate.typed(), "4");
  w.engine().input().press_key(engine::Key::Back);
  w.frames(1);
  // The key is used up by the gate. If it were still visible here, the game would also act on it
  // and go back a step of its own.
  EXPECT_FALSE(w.engine().input().key_down(engine::Key::Back));
  EXPECT_FALSE(gate.showing());
  EXPECT_TRUE(w.services().urls().opened().empty());
  // Closed: the next finger is the game's again.
  w.engine().input().set_finger(0, engine::TouchPhase::Began, {10, 10});
  w.frames(1);
  EXPECT_EQ(w.engine().input().touch_count(), 1);
}

TEST_F(GateTest, AnAdsClickThroughWaitsForTheGate) {
  World w(R"({"ads": {"load_delay": 0}})", kChildGuards);
  auto& ads = w.services().ads();
  // Lifts the cap so that the very first ask shows. Under a cap such as the children's row in the
  // table below, the first three asks would be refused and there would be no ad to click.
  ads.set_interstitial_cap({});
  auto inter = ads.create_interstitial("unit");
  std::vector<std::string> events;
  inter->OnAdLeavingApplication = [&] { events.push_back("leaving"); };
  inter->load(engine::AdRequest().set_child_directed(true));
  w.frames(2);
  inter->show();
  w.frames(2);
  ASSERT_TRUE(ads.click());
  // Callbacks arrive as frames run, so frames have to pass before the empty list proves that the
  // event is being held and is not just late.
  w.frames(2);
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(w.services().gate().showing());
  w.services().gate().solve();
  // The event is delivered in the frame after the answer, not from inside solve.
  w.frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"leaving"}));
}

TEST_F(GateTest, OffItOpensAtOnce) {
  World w(std::nullopt, kChildGuards);
  engine::ServiceSettings off;
  off.grown_ups_gate = false;
  w.services().configure(off);
  w.services().open_url("https://maker.example/");
  EXPECT_FALSE(w.services().gate().showing());
  EXPECT_EQ(w.services().urls().opened().size(), 1u);
  // Not one line: with the gate off the question is never raised, rather than raised and passed at
  // once.
  EXPECT_TRUE(gate_lines().empty());
}

// --- the frequency cap -----------------------------------------------------------------

struct CapCase {
  const char* name;
  // In order: the least gap between two ads in seconds, the number of first asks that never show,
  // and the seconds from the start during which none show. Zero turns a limit off.
  engine::InterstitialCap cap;
  int asks;  // one every `every` seconds, each closed at once
  double every;
  int expected_shown;
};

// Has no SetUp, since nothing here reads the log.
class CapTest : public ::testing::TestWithParam<CapCase> {};

TEST_P(CapTest, ShowsOnlyWhatTheCapAllows) {
  const CapCase& c = GetParam();
  World w(R"({"ads": {"load_delay": 0}})");
  auto& ads = w.services().ads();
  ads.set_interstitial_cap(c.cap);
  auto inter = ads.create_interstitial("unit");
  for (int i = 0; i < c.asks; ++i) {
    // Time moves before the ask, so the first falls at one full interval and not at zero. The
    // table below counts on that.
    w.advance(c.every);
    // Loaded anew in each round, so that an ask is turned down by the cap and not for want of a
    // loaded ad.
    inter->load(engine::AdRequest().set_child_directed(true));
    w.frames(2);
    inter->show();
    ads.close();
  }
  EXPECT_EQ(ads.interstitials_shown(), c.expected_shown);
}

// In the grace row the asks fall at 20, 40 and so on up to 200 s, and those from 120 onwards show,
// which makes 5. In the gap row they fall at 60 to 540 s, and those at 60, 240 and 420 show, which
// makes 3. Refused asks do not restart the gap, or the later ones would never show.
INSTANTIATE_TEST_SUITE_P(Interstitials, CapTest,
                         ::testing::Values(
                             // Off: every ask shows, as the scripts were written.
                             CapCase{"off", {0, 0, 0}, 10, 5, 10},
                             // The first three asks never show, nor any in the first two minutes.
                             CapCase{"afterLevels", {0, 3, 0}, 10, 5, 7},
                             CapCase{"grace", {0, 0, 120}, 10, 20, 5},
                             // 60 s apart with a 180 s gap: every third ask.
                             CapCase{"gap", {180, 0, 0}, 9, 60, 3},
                             // The children's defaults over a 20-minute run of a level a minute:
                             // 0..5 min none, then 4, 7, 10, … minutes.
                             CapCase{"children", {180, 3, 120}, 20, 60, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceSettingsTest, KeysAreCheckedLikeSceneSettings) {
  // There are three outcomes: true when the value was set, false with a message when the key is
  // known but the value is bad, and false with an empty message when the key belongs to someone
  // else.
  engine::ServiceSettings s;
  std::string err;
  EXPECT_TRUE(engine::set_service_setting(s, "GrownUpsGate.enabled", false, err));
  EXPECT_FALSE(s.grown_ups_gate);
  EXPECT_TRUE(engine::set_service_setting(s, "AdNetwork.interstitialGapSeconds", 0, err));
  EXPECT_EQ(s.interstitial_gap_seconds, 0);
  EXPECT_FALSE(engine::set_service_setting(s, "GrownUpsGate.enabled", "yes", err));
  EXPECT_EQ(err, "must be true or false");
  // Levels are counted whole, so a fraction is refused and not rounded.
  EXPECT_FALSE(engine::set_service_setting(s, "AdNetwork.interstitialAfterLevels", 2.5, err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(engine::set_service_setting(s, "AdNetwork.interstitialGraceSeconds", -1, err));
  EXPECT_FALSE(err.empty());
  // The message still holds the text of the previous failure, so finding it empty afterwards
  // proves that the call clears it. A caller could not tell a foreign key from a bad value
  // otherwise.
  EXPECT_FALSE(engine::set_service_setting(s, "AdNetwork.unitId", "x", err));
  EXPECT_TRUE(err.empty());  // not a service setting: the scene settings' turn
}

}  // namespace

// Objects in the world: activation rules beyond the transcripts, finding
// objects, destroy edge cases and the failure policy.
#include <algorithm>

#include "support/engine_probe.hpp"

namespace coretest {
namespace {

using Events = std::vector<std::string>;

TEST_F(CoreWorld, FindTakesTheFirstActiveObjectAcrossSceneAndSurvivors) {
  load(R"({"name": "t", "objects": [
    {"name": "Box", "active": false, "components": [{"type": "Probe"}]},
    {"name": "Shelf", "children": [{"name": "Box", "tag": "Item"}]},
    {"name": "Keeper", "components": [{"type": "Probe"}], "children": [{"name": "Pet"}]}]})");
  EXPECT_EQ(eng->find("Box"), &obj("/Shelf/Box"));  // the inactive first one is skipped
  EXPECT_EQ(eng->find("Nothing"), nullptr);
  comp<Probe>("/Keeper").Keep();
  load(R"({"name": "u", "objects": [{"name": "Other"}]})");
  ASSERT_NE(eng->find("Pet"), nullptr);
  EXPECT_EQ(eng->find("Pet")->path(), "/Keeper/Pet");
  EXPECT_EQ(eng->find("Box"), nullptr);
  obj("/Keeper/Pet").set_active(false);
  EXPECT_EQ(eng->find("Pet"), nullptr);
}

TEST_F(CoreWorld, FindPathTakesTheFirstMatchInSiblingOrder) {
  load(R"({"name": "t", "objects": [
    {"name": "A", "children": [{"name": "X"}]},
    {"name": "A", "active": false, "children": [{"name": "B", "children": [{"name": "C"}]}]},
    {"name": "A", "children": [{"name": "B", "tag": "late"}]}]})");
  struct Row {
    const char* path;
    const char* tag;  // of the object found; nullptr for none
  };
  // A first "A" without a "B" does not hide a later one; inactive objects
  // are found by path.
  for (const Row& r : {Row{"/A/B", "Untagged"}, Row{"/A/B/C", "Untagged"}, Row{"/A/X", "Untagged"},
                       Row{"/A/Y", nullptr}, Row{"/", nullptr}, Row{"", nullptr}, Row{"A", nullptr},
                       Row{"/A/", nullptr}, Row{"//A", nullptr}}) {
    engine::SceneObject* o = eng->find_path(r.path);
    if (!r.tag) {
      EXPECT_EQ(o, nullptr) << r.path;
    } else {
      ASSERT_NE(o, nullptr) << r.path;
      EXPECT_EQ(o->tag, r.tag) << r.path;
    }
  }
  EXPECT_FALSE(eng->find_path("/A/B")->active_in_hierarchy());
  eng->find_path("/A")->set_active(false);  // the first A: now /A/X is inactive too
  EXPECT_FALSE(eng->find_path("/A/X")->active_in_hierarchy());
}

// Moving an object under an inactive parent deactivates it, as set_active
// would; moving it back activates it again.
TEST_F(CoreWorld, ReparentingFollowsTheNewParentsActivity) {
  load(R"({"name": "t", "objects": [
    {"name": "Off", "active": false},
    {"name": "M", "components": [{"type": "Probe"}], "children": [{"name": "K", "components": [{"type": "Probe"}]}]}]})");
  eng->step();
  take();
  engine::SceneObject& m = obj("/M");
  m.set_parent(&obj("/Off"));
  EXPECT_FALSE(m.active_in_hierarchy());
  EXPECT_EQ(take(), (Events{"f1 M.disable", "f1 K.disable"}));
  m.set_parent(nullptr);
  EXPECT_TRUE(obj("/M/K").active_in_hierarchy());
  EXPECT_EQ(take(), (Events{"f1 M.enable", "f1 K.enable"}));
  EXPECT_EQ(m.sibling_index(), 1);
}

// An awake call that deactivates its own object: the object's other scripts
// wake with its next activation, not while it is inactive.
TEST_F(CoreWorld, AwakeThatDeactivatesItsObjectHoldsBackTheRest) {
  load(R"({"name": "t", "objects": [
    {"name": "X", "components": [{"type": "Probe", "deactivateOnAwake": true}, {"type": "Probe", "updates": true}],
     "children": [{"name": "Y", "components": [{"type": "Probe"}]}]}]})");
  EXPECT_EQ(take(), (Events{"f0 X.awake"}));
  eng->step();
  EXPECT_EQ(take(), Events{});
  obj("/X").set_active(true);
  eng->step();
  EXPECT_EQ(take(), (Events{"f1 X.enable", "f1 X.awake", "f1 X.enable", "f1 Y.awake", "f1 Y.enable",
                            "f2 X.start", "f2 X.start", "f2 Y.start", "f2 X.update"}));
}

// A script added at run time to an active object wakes and enables at once;
// on an inactive object it waits for the activation.
TEST_F(CoreWorld, ScriptsAddedAtRunTimeFollowTheirObject) {
  load(R"({"name": "t", "objects": [{"name": "On"}, {"name": "Off", "active": false}]})");
  obj("/On").add<Probe>();
  obj("/Off").add<Probe>();
  EXPECT_EQ(take(), (Events{"f0 On.awake", "f0 On.enable"}));
  obj("/Off").set_active(true);
  eng->step();
  EXPECT_EQ(take(), (Events{"f0 Off.awake", "f0 Off.enable", "f1 On.start", "f1 Off.start"}));
}

// A disable call that destroys another object of the batch being destroyed
// (here its child): the child goes with the batch, and nothing is freed twice.
TEST_F(CoreWorld, DestroyAskedForDuringATeardownIsSafe) {
  load(R"({"name": "t", "objects": [
    {"name": "P", "components": [{"type": "Probe", "destroyOtherOnDisable": true, "other": "/P/C"}],
     "children": [{"name": "C", "components": [{"type": "Probe"}]}]},
    {"name": "Q", "components": [{"type": "Probe", "destroyOtherOnDisable": true, "other": "/Q/C"}],
     "children": [{"name": "C", "components": [{"type": "Probe"}]}]}]})");
  eng->step();
  take();
  eng->destroy(obj("/P"));
  eng->step();
  EXPECT_EQ(take(), (Events{"f2 P.disable", "f2 C.disable", "f2 P.destroy", "f2 C.destroy"}));
  load(R"({"name": "u", "objects": []})");  // Q ends with its scene
  eng->run_frames(2);
  EXPECT_EQ(take(), (Events{"f2 Q.disable", "f2 C.disable", "f2 Q.destroy", "f2 C.destroy"}));
  EXPECT_TRUE(eng->roots().empty());
}

TEST_F(CoreWorld, TagsAndChildrenByIndex) {
  load(R"({"name": "t", "objects": [
    {"name": "R", "components": [{"type": "Probe"}], "children": [{"name": "a", "tag": "Star"}, {"name": "b", "tag": "Star"}]},
    {"name": "S", "tag": "Star", "active": false}]})");
  auto stars = eng->find_with_tag("Star");
  ASSERT_EQ(stars.size(), 2u);
  EXPECT_EQ(stars[1]->path(), "/R/b");
  EXPECT_EQ(&obj("/R").child(1), &obj("/R/b"));
  // Out of range: NullReference, which the failure policy makes one log line.
  auto& probe = comp<Probe>("/R");
  eng->guarded(&probe, "update", [&] { obj("/R").child(2).set_active(false); });
  ASSERT_EQ(engine::log().lines().size(), 1u);
  EXPECT_EQ(engine::log().lines()[0],
            "Exception in Probe.update on /R: child 2 of /R does not exist (2 children)");
}

// The failure policy, call by call: a call that throws is logged as one line
// naming the script and the call and ends only that call. Every other call
// of the same run happens as in a run where nothing throws, and the object
// after the failing one still gets its updates.
class FailurePolicy : public CoreWorld, public ::testing::WithParamInterface<const char*> {
 protected:
  Events run(const std::string& fail_in) {
    eng.reset();
    Probe::events.clear();
    engine::log().clear();
    load(R"({"name": "t", "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "X", "components": [{"type": "Probe", "updates": true, "failIn": ")" +
         fail_in + R"("},
                                   {"type": "BoxCollider", "size": [2, 2]}]},
      {"name": "Y", "components": [{"type": "Probe", "updates": true}]}]})");
    eng->run_frames(2);
    eng->input().set_finger(0, engine::TouchPhase::Began, {640, 360});
    eng->step();
    eng->input().set_finger(0, engine::TouchPhase::Ended, {640, 360});
    eng->step();
    obj("/X").set_active(false);
    obj("/X").set_active(true);
    eng->destroy(obj("/X"));
    eng->run_frames(2);
    return take();
  }
};

TEST_P(FailurePolicy, OneLinePerFailingCallAndTheRestGoesOn) {
  const std::string call = GetParam();
  const Events baseline = run("");
  ASSERT_TRUE(engine::log().lines().empty());
  const Events with_failure = run(call);
  EXPECT_EQ(with_failure, baseline);
  const std::string suffix = "X." + call;
  const auto calls = std::count_if(baseline.begin(), baseline.end(), [&](const std::string& e) {
    return e.size() > suffix.size() &&
           e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0;
  });
  ASSERT_GT(calls, 0);
  EXPECT_EQ(static_cast<long>(engine::log().lines().size()), calls);
  EXPECT_EQ(
      static_cast<long>(log_count("Exception in Probe." + call + " on /X: probe fails in " + call)),
      calls);
}

INSTANTIATE_TEST_SUITE_P(Core, FailurePolicy,
                         ::testing::Values("awake", "enable", "start", "update", "press", "release",
                                           "disable", "destroy"));

// Timed calls and bound calls that throw: one line each, and the next call
// (the next timed call, the next binding of the button) still runs.
TEST_F(CoreWorld, FailingTimedAndBoundCallsAreLoggedAndTheNextRuns) {
  load(R"({"name": "t", "objects": [
    {"name": "P", "components": [{"type": "Probe"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Go", "components": [{"type": "Button", "onClick": [
        {"target": "/P", "call": "Probe.Boom"},
        {"target": "/P", "call": "Probe.Say", "arg": "after"}]}]}]}]})");
  eng->step();
  take();
  auto& p = comp<Probe>("/P");
  p.Later("Boom", 0);
  p.Later("Ping", 0);
  eng->step();
  comp<engine::UiButton>("/Canvas/Go").click();
  EXPECT_EQ(take(), (Events{"f2 P.ping", "f2 P.say after"}));
  EXPECT_EQ(engine::log().lines(),
            (std::vector<std::string>{"Exception in Probe.Boom on /P: boom",
                                      "Exception in Probe.Boom on /P: boom"}));
}

}  // namespace
}  // namespace coretest

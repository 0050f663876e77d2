// Engine rules at the edges of a scene's life: objects made while a scene
// ends, what a waking object can see, timed calls cancelled in the frame
// they are due, the order of find and paths, and load errors of objects
// without a name.
#include "platform/scene/assets.hpp"
#include "support/engine_probe.hpp"

namespace coretest {
namespace {

// Makes a root object "Made" (with a Probe) from on_disable or on_destroy.
class Maker : public engine::Script {
 public:
  std::string makeIn;  // "disable" or "destroy"
  void make() {
    engine::SceneObject& o = engine::world().create_object("Made");
    o.add<Probe>();
  }
  void on_disable() override {
    if (makeIn == "disable") make();
  }
  void on_destroy() override {
    if (makeIn == "destroy") make();
  }
  static void describe(engine::ClassBuilder<Maker>& c) { c.field("makeIn", &Maker::makeIn); }
};

// Looks around in awake and records what it sees.
class Looker : public engine::Script {
 public:
  static inline std::vector<std::string> seen;
  std::string find;  // a name for find()
  std::string path;  // a path for find_path()
  void awake() override {
    engine::SceneObject* f = engine::world().find(find);
    engine::SceneObject* p = engine::world().find_path(path);
    const bool child_active =
        !object().children().empty() && object().children().front()->active_in_hierarchy();
    seen.push_back(std::string(f && !f->surviving() ? "found" : "missed") + " " +
                   (p && !p->surviving() ? "path" : "no path") + " " +
                   (child_active ? "child active" : "child inactive"));
  }
  static void describe(engine::ClassBuilder<Looker>& c) {
    c.field("find", &Looker::find).field("path", &Looker::path);
  }
};

// Two timed calls due in the same frame: the first cancels the second.
class Canceller : public engine::Script {
 public:
  engine::Ref<Canceller> other;
  int pings = 0;
  bool sawPending = false;
  void Ping() { ++pings; }
  void CancelOther() {
    sawPending = other->is_invoking("Ping");
    other->cancel_invoke("Ping");
  }
  void Arm(float seconds) { invoke_later("CancelOther", seconds); }
  void Expect(float seconds) { invoke_later("Ping", seconds); }
  static void describe(engine::ClassBuilder<Canceller>& c) {
    c.field("other", &Canceller::other)
        .method("Ping", &Canceller::Ping)
        .method("CancelOther", &Canceller::CancelOther);
  }
};

class RulesTest : public CoreWorld {
 protected:
  void SetUp() override {
    CoreWorld::SetUp();
    static bool registered = false;
    if (!registered) {
      engine::register_class<Maker>("Maker");
      engine::register_class<Looker>("Looker");
      engine::register_class<Canceller>("Canceller");
      registered = true;
    }
    Looker::seen.clear();
  }
  engine::Engine& load_text(const std::string& json) {
    eng->load_scene_now(engine::parse_scene_text(json, "rules", eng->assets()));
    return *eng;
  }
};

constexpr const char* kEmpty = R"({"name": "empty", "objects": []})";

// An object made during a scene's teardown belongs to the next scene: it is
// found, and the change after that ends it like the scene's own objects.
TEST_F(RulesTest, ObjectsMadeDuringTeardownJoinTheIncomingScene) {
  for (const char* call : {"disable", "destroy"}) {
    SCOPED_TRACE(call);
    make();
    load_text(std::string(R"({"name": "one", "objects": [{"name": "M", "components": [)") +
              R"({"type": "Maker", "makeIn": ")" + call + R"("}]}]})");
    load_text(R"({"name": "two", "objects": [{"name": "Two"}]})");
    engine::SceneObject* made = eng->find("Made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(eng->find_path("/Made"), made);
    EXPECT_EQ(eng->roots().front()->name, "Two");  // after the new scene's own roots
    eng->step();
    take();
    load_text(kEmpty);
    EXPECT_EQ(eng->find("Made"), nullptr);
    EXPECT_EQ(eng->find_path("/Made"), nullptr);
    const auto events = take();
    EXPECT_NE(std::find(events.begin(), events.end(), "f1 Made.destroy"), events.end());
  }
}

// From awake, a scene's objects see its later roots and their own children
// as active, not a survivor of the same name; likewise in a template copy.
TEST_F(RulesTest, WakingObjectsSeeTheWholeLoadedTree) {
  TempDir assets;
  assets.write("looker.json", R"({"name": "Copy", "objects": [{"name": "Copy", "components": [)"
                              R"({"type": "Looker", "find": "Kid", "path": "/Copy(Clone)/Kid"}],)"
                              R"( "children": [{"name": "Kid"}]}]})");
  make(assets.path());
  // A survivor named like the later root and its child.
  engine::SceneObject& old = eng->create_object("Later");
  eng->create_object("Child", &old);
  eng->keep_across_scenes(old);
  load_text(R"({"name": "s", "objects": [
      {"name": "First", "components": [{"type": "Looker", "find": "Child", "path": "/Later/Child"}],
       "children": [{"name": "Own"}]},
      {"name": "Later", "children": [{"name": "Child"}]}]})");
  ASSERT_EQ(Looker::seen.size(), 1u);
  EXPECT_EQ(Looker::seen[0], "found path child active");
  engine::TemplateRef tmpl;
  tmpl.parsed = eng->assets().load_template("looker.json");
  ASSERT_NE(eng->instantiate(tmpl, {0, 0, 0}), nullptr);
  ASSERT_EQ(Looker::seen.size(), 2u);
  EXPECT_EQ(Looker::seen[1], "found path child active");
}

// A timed call cancelled by an earlier call of the same frame never runs,
// and until then is_invoking reports it.
TEST_F(RulesTest, ACallCancelledInTheFrameItIsDueNeverRuns) {
  make();
  load_text(kEmpty);
  auto& a = eng->create_object("A").add<Canceller>();
  auto& b = eng->create_object("B").add<Canceller>();
  a.other = &b;
  a.Arm(0.1f);
  b.Expect(0.1f);  // same due time, asked for later: runs after a's call
  EXPECT_TRUE(b.is_invoking("Ping"));
  eng->run_frames(12);
  EXPECT_TRUE(a.sawPending);
  EXPECT_EQ(b.pings, 0);
  EXPECT_FALSE(b.is_invoking("Ping"));
}

// find and paths look at the current scene's roots before the survivors',
// also for roots made after the survivors were kept.
TEST_F(RulesTest, CurrentSceneComesBeforeSurvivors) {
  make();
  load_text(kEmpty);
  for (const char* name : {"Twin", "Dup"}) eng->keep_across_scenes(eng->create_object(name));
  load_text(R"({"name": "s", "objects": [{"name": "Dup"}]})");
  engine::SceneObject& twin = eng->create_object("Twin");
  EXPECT_EQ(eng->find("Twin"), &twin);
  EXPECT_EQ(eng->find_path("/Twin"), &twin);
  EXPECT_FALSE(eng->find("Dup")->surviving());
  EXPECT_FALSE(eng->find_path("/Dup")->surviving());
}

// A load error of an object without a usable name says where it is.
TEST_F(RulesTest, NamelessObjectErrorsGiveTheirPlace) {
  make();
  struct Row {
    const char* objects;
    const char* place;
  };
  for (const Row r :
       {Row{R"([{"name": "A"}, {"components": []}])", "rules: root object 1: "},
        Row{R"([{"name": ""}])", "rules: root object 0: "}, Row{R"([3])", "rules: root object 0: "},
        Row{R"([{"name": "A", "children": [{"name": "B"}, {}]}])", "rules: /A: child 1: "}}) {
    SCOPED_TRACE(r.objects);
    try {
      engine::parse_scene_text(std::string(R"({"name": "s", "objects": )") + r.objects + "}",
                               "rules", eng->assets());
      ADD_FAILURE() << "no error";
    } catch (const engine::SceneError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(r.place, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace coretest

// Objects whose children live in a file of their own ("contents"): built the
// first time the object is active in the hierarchy, with the scene's paths,
// and a bad file costs one log line and leaves the object empty.
#include <algorithm>

#include "platform/core/log.hpp"
#include "support/engine_probe.hpp"

namespace coretest {
namespace {

// Child 0 names an object of its own file, the scene's holder, and its slot.
constexpr const char* kSlotFile = R"({"name": "Slot", "objects": [{"name": "Slot", "children": [
    {"name": "A", "components": [{"type": "Probe"},
        {"type": "Values", "target": "/Holder/Slot/B", "items": ["/Holder", "/Holder/Slot"]}]},
    {"name": "B", "components": [{"type": "Probe"}]}]}]})";

std::string scene_with_slot(bool holder_active, bool slot_active) {
  return std::string(R"({"name": "s", "objects": [{"name": "Holder", "active": )") +
         (holder_active ? "true" : "false") + R"(, "children": [
      {"name": "Before"},
      {"name": "Slot", "active": )" +
         (slot_active ? "true" : "false") + R"(, "contents": "parts/slot.json"},
      {"name": "After"}]}]})";
}

class ContentsTest : public CoreWorld {
 protected:
  void with_file(const std::string& text) {
    assets.write("parts/slot.json", text);
    make(assets.path());
  }
  bool saw(const std::vector<std::string>& events, const std::string& e) {
    return std::find(events.begin(), events.end(), e) != events.end();
  }
  TempDir assets;
};

TEST_F(ContentsTest, BuiltTheFirstTimeTheObjectIsShownAndOnlyThen) {
  with_file(kSlotFile);
  load(scene_with_slot(true, false));
  engine::SceneObject& slot = obj("/Holder/Slot");
  EXPECT_EQ(slot.child_count(), 0) << "nothing is built while the object is hidden";
  EXPECT_EQ(obj("/Holder").child(2).name, "After") << "the object keeps its place";
  take();

  slot.set_active(true);
  ASSERT_EQ(slot.child_count(), 2);
  EXPECT_EQ(slot.child(0).name, "A");  // in file order
  EXPECT_EQ(slot.child(1).name, "B");
  EXPECT_EQ(take(),
            (std::vector<std::string>{"f0 A.awake", "f0 A.enable", "f0 B.awake", "f0 B.enable"}));
  auto& values = comp<Values>("/Holder/Slot/A");
  EXPECT_EQ(values.target.get(), &obj("/Holder/Slot/B")) << "a path inside the file";
  ASSERT_EQ(values.items.size(), 2u);
  EXPECT_EQ(values.items[0].get(), &obj("/Holder")) << "a path elsewhere in the scene";
  EXPECT_EQ(values.items[1].get(), &slot);
  eng->step();
  EXPECT_TRUE(saw(take(), "f1 A.start"));

  slot.set_active(false);
  slot.set_active(true);
  EXPECT_EQ(slot.child_count(), 2) << "built once";
  EXPECT_EQ(take(), (std::vector<std::string>{"f1 A.disable", "f1 B.disable", "f1 A.enable",
                                              "f1 B.enable"}));
  EXPECT_TRUE(engine::log().lines().empty());
}

// Shown by an ancestor, or shown already when the scene loads.
TEST_F(ContentsTest, BuiltWhenAnAncestorOrTheSceneShowsIt) {
  with_file(kSlotFile);
  load(scene_with_slot(false, true));
  EXPECT_EQ(obj("/Holder/Slot").child_count(), 0);
  obj("/Holder").set_active(true);
  EXPECT_EQ(obj("/Holder/Slot").child_count(), 2);

  load(scene_with_slot(true, true));
  EXPECT_EQ(obj("/Holder/Slot").child_count(), 2);
  EXPECT_TRUE(saw(take(), "f0 B.enable"));
  EXPECT_EQ(comp<Values>("/Holder/Slot/A").target.get(), &obj("/Holder/Slot/B"));
  EXPECT_TRUE(engine::log().lines().empty());
}

// A bad file: one line naming the object and what is wrong; the object
// stays as the scene has it and the game goes on.
TEST_F(ContentsTest, ABadFileLeavesTheObjectEmptyWithOneLogLine) {
  const struct {
    const char* what;
    const char* file;  // nullptr: no file
    const char* logged;
    int children;
  } cases[] = {
      {"no file", nullptr, "template not found: parts/slot.json", 0},
      {"a syntax error", R"({"name": "Slot", "objects": [)", "syntax error", 0},
      {"a root of another name", R"({"objects": [{"name": "Other", "children": [{"name": "A"}]}]})",
       "must be named \"Slot\"", 0},
      {"a root with components",
       R"({"objects": [{"name": "Slot", "components": [{"type": "Probe"}]}]})", "no components", 0},
      {"two roots", R"({"objects": [{"name": "Slot"}, {"name": "Slot"}]})", "exactly one root", 0},
      {"a path below the object to nothing",
       R"({"objects": [{"name": "Slot", "children": [{"name": "A", "components": [
          {"type": "Values", "target": "/Holder/Slot/Z"}]}]}]})",
       "no object at path \"/Holder/Slot/Z\"", 0},
      // Elsewhere in the scene is looked up when built: the field stays empty.
      {"a path elsewhere to nothing",
       R"({"objects": [{"name": "Slot", "children": [{"name": "A", "components": [
          {"type": "Values", "target": "/Nowhere"}]}]}]})",
       "no object at path \"/Nowhere\"", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    if (c.file) folder.write("parts/slot.json", c.file);
    make(folder.path());
    load(scene_with_slot(true, false));
    engine::log().clear();
    obj("/Holder/Slot").set_active(true);
    EXPECT_EQ(obj("/Holder/Slot").child_count(), c.children);
    ASSERT_EQ(engine::log().lines().size(), 1u);
    EXPECT_NE(engine::log().lines()[0].find(c.logged), std::string::npos)
        << engine::log().lines()[0];
    obj("/Holder/Slot").set_active(false);
    obj("/Holder/Slot").set_active(true);
    EXPECT_EQ(engine::log().lines().size(), 1u) << "tried once";
    eng->step();
  }
}

// A contents file that comes after the start (the browser's level packs):
// asked for while missing, arrived once it is there or once built.
TEST_F(ContentsTest, ArrivedOnceTheFileIsThereAndAskedForUntilThen) {
  make(assets.path());
  std::vector<std::string> asked;
  eng->request_asset = [&](const std::string& path) { asked.push_back(path); };
  load(scene_with_slot(true, false));
  engine::SceneObject& slot = obj("/Holder/Slot");
  EXPECT_TRUE(eng->contents_arrived(obj("/Holder/Before"))) << "an object that waits for nothing";
  EXPECT_FALSE(eng->contents_arrived(slot));
  EXPECT_FALSE(eng->contents_arrived(slot));
  EXPECT_EQ(asked, (std::vector<std::string>{"parts/slot.json", "parts/slot.json"}))
      << "asked again while it is missing";

  assets.write("parts/slot.json", kSlotFile);
  EXPECT_TRUE(eng->contents_arrived(slot));
  slot.set_active(true);
  EXPECT_EQ(slot.child_count(), 2);
  EXPECT_TRUE(eng->contents_arrived(slot)) << "built: nothing to wait for";
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(engine::log().lines().empty());
}

TEST_F(ContentsTest, TheSceneFileNamesContentsAsATemplatePathAndNoChildren) {
  make();
  const struct {
    const char* object;
    const char* error;
  } cases[] = {
      {R"({"name": "Slot", "contents": 5})", "/Slot: \"contents\" must be a template path"},
      {R"({"name": "Slot", "contents": ""})", "/Slot: \"contents\" must be a template path"},
      {R"({"name": "Slot", "contents": "parts/slot.json", "children": [{"name": "A"}]})",
       "/Slot: an object with \"contents\" has no \"children\" of its own"},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(R"({"name": "s", "objects": [)") + c.object + "]}";
    try {
      engine::parse_scene_text(text, "test-scene", eng->assets());
      ADD_FAILURE() << c.object << " was accepted";
    } catch (const engine::SceneError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("test-scene: ") + c.error);
    }
  }
}

}  // namespace
}  // namespace coretest

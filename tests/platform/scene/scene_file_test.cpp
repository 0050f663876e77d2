// Scene, template, build-list and settings files: what a good file sets up,
// and what a bad one does (one error naming file, object path and field;
// nothing loaded; the driver exits with status 2).
#include <map>

#include "support/engine_probe.hpp"

namespace coretest {
namespace {

using Files = std::map<std::string, std::string>;

// A level button that would write its key to the store as soon as it starts:
// if any part of a bad game ran, the store would show it.
constexpr const char* kWriter =
    R"({"name": "1", "components": [{"type": "PrefController", "IsUnlocked": true}], "children": [{"name": "Lock"}]})";

std::string scene(const std::string& objects, const std::string& name = "menu") {
  return R"({"name": ")" + name + R"(", "objects": [)" + std::string(kWriter) + ", " + objects +
         "]}";
}

struct BadRow {
  const char* what;
  Files files;                        // besides build.json -> scene.json, unless given
  std::vector<std::string> mentions;  // in the error: the file, the object path, the field
};

class BadFiles : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadFiles, OneErrorAndTheDriverExitsWith2) {
  const BadRow& r = GetParam();
  TempDir assets, device, scratch;
  Files files = r.files;
  files.try_emplace("build.json", R"({"scenes": ["scene.json"]})");
  for (auto& [name, text] : files) assets.write(name, text);
  const ExeRun run = run_driver_exe({"--assets", assets.path().string(), "--device-root",
                                     device.path().string(), "--script", "-"},
                                    "frames 2\npref 1\n", scratch);
  EXPECT_EQ(run.status, 2) << r.what;
  EXPECT_EQ(run.out, "") << r.what;  // no command ran
  const auto err_lines = split_lines(run.err);
  ASSERT_EQ(err_lines.size(), 1u) << r.what << "\n" << run.err;
  EXPECT_EQ(err_lines[0].rfind("error: ", 0), 0u) << err_lines[0];
  for (auto& m : r.mentions)
    EXPECT_NE(err_lines[0].find(m), std::string::npos) << r.what << ": no '" << m << "' in\n"
                                                       << err_lines[0];
  engine::PrefStore store(device.path() / "prefs.db");
  EXPECT_FALSE(store.has_key("1")) << r.what;
}

INSTANTIATE_TEST_SUITE_P(
    Core, BadFiles,
    ::testing::Values(
        BadRow{"syntax error",
               {{"scene.json", R"({"name": "menu", "objects": [{"name": "A",, }]})"}},
               {"scene.json", "syntax error", "line 1, column 43"}},
        BadRow{
            "unknown component type",
            {{"scene.json",
              scene(
                  R"({"name": "Root", "children": [{"name": "Kid", "components": [{"type": "Sprite"}]}]})")}},
            {"scene.json", "/Root/Kid", "unknown component type \"Sprite\""}},
        BadRow{
            "unknown field",
            {{"scene.json",
              scene(
                  R"({"name": "Root", "components": [{"type": "SpriteRenderer", "colour": [1, 0, 0]}]})")}},
            {"scene.json", "/Root", "SpriteRenderer.colour", "unknown field"}},
        BadRow{"unknown object key",
               {{"scene.json", scene(R"({"name": "Root", "positon": [1, 2]})")}},
               {"scene.json", "/Root", "unknown key \"positon\""}},
        BadRow{
            "wrong value type",
            {{"scene.json",
              scene(
                  R"({"name": "Cam", "components": [{"type": "Camera", "orthographicSize": "big"}]})")}},
            {"scene.json", "/Cam", "Camera.orthographicSize", "expected a number, got a string"}},
        BadRow{"an unknown scene shape",
               {{"scene.json", R"({"name": "menu", "shape": "round", "objects": []})"}},
               {"scene.json", "\"shape\" must be"}},
        BadRow{"wrong type of an object key",
               {{"scene.json", scene(R"({"name": "Root", "active": "yes"})")}},
               {"scene.json", "/Root", "\"active\" must be true or false"}},
        BadRow{
            "malformed sprite options",
            {{"scene.json",
              scene(
                  R"({"name": "Pic", "components": [{"type": "SpriteRenderer", "sprite": {"path": "a.png", "pivot": ["left", 0]}}]})")}},
            {"scene.json", "/Pic", "SpriteRenderer.sprite", "pivot"}},
        BadRow{"a reference to nothing",
               {{"scene.json",
                 scene(R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                   {"name": "Go", "components": [{"type": "Button", "onClick": [{"target": "/Nope", "call": "SceneObject.SetActive", "arg": true}]}]}]})")}},
               {"scene.json", "/Canvas/Go", "Button.onClick", "no object at path \"/Nope\""}},
        BadRow{
            "a reference to an object without the component",
            {{"scene.json",
              scene(
                  R"({"name": "X"}, {"name": "Go", "components": [{"type": "Button", "onClick": [{"target": "/X", "call": "AudioSource.Play"}]}]})")}},
            {"scene.json", "/Go", "Button.onClick", "\"/X\" has no AudioSource"}},
        BadRow{
            "a bound call with an argument of the wrong type",
            {{"scene.json",
              scene(
                  R"({"name": "Go", "components": [{"type": "Button", "onClick": [{"target": "/Go", "call": "SceneObject.SetActive", "arg": "no"}]}]})")}},
            {"scene.json", "/Go", "Button.onClick", "SceneObject.SetActive", "expected a boolean"}},
        BadRow{"a duplicate name in the build list",
               {{"build.json", R"({"scenes": ["a.json", "b.json"]})"},
                {"a.json", scene("{\"name\": \"X\"}")},
                {"b.json", scene("{\"name\": \"Y\"}")}},
               {"build.json", "duplicate scene name \"menu\""}},
        BadRow{"a build list naming a missing scene",
               {{"build.json", R"({"scenes": ["gone.json"]})"}},
               {"gone.json", "cannot be read"}},
        BadRow{"a build list giving a missing scene a name",
               {{"build.json", R"({"scenes": [{"name": "Gone", "file": "gone.json"}]})"}},
               {"build.json", "no scene file gone.json"}},
        BadRow{"a build list entry without its file",
               {{"build.json", R"({"scenes": [{"name": "X"}]})"}},
               {"build.json", "a list of scene files, or of {\"name\""}},
        BadRow{"a build list entry with a number for a name",
               {{"build.json", R"({"scenes": [{"name": 3, "file": "scene.json"}]})"},
                {"scene.json", scene("{\"name\": \"X\"}")}},
               {"build.json", "a list of scene files, or of {\"name\""}},
        BadRow{"settings: an unknown field",
               {{"scene.json", scene("{\"name\": \"X\"}")},
                {"deployment.json", R"({"Camera.size": 3})"}},
               {"deployment.json", "\"Camera.size\"", "unknown field"}},
        BadRow{"settings: an unknown class",
               {{"scene.json", scene("{\"name\": \"X\"}")},
                {"deployment.json", R"({"Kamera.orthographicSize": 3})"}},
               {"deployment.json", "\"Kamera.orthographicSize\"", "unknown class"}},
        BadRow{"settings: a wrong value type",
               {{"scene.json", scene("{\"name\": \"X\"}")},
                {"deployment.json", R"({"PrefController.IsUnlocked": 1})"}},
               {"deployment.json", "\"PrefController.IsUnlocked\"", "expected a boolean"}},
        BadRow{"settings: a service's setting out of range",
               {{"scene.json", scene("{\"name\": \"X\"}")},
                {"deployment.json", R"({"AdNetwork.interstitialGapSeconds": -5})"}},
               {"deployment.json", "\"AdNetwork.interstitialGapSeconds\"", "from 0 to"}},
        BadRow{"settings: a service's setting of the wrong type",
               {{"scene.json", scene("{\"name\": \"X\"}")},
                {"deployment.json", R"({"GrownUpsGate.enabled": "no"})"}},
               {"deployment.json", "\"GrownUpsGate.enabled\"", "must be true or false"}},
        BadRow{"settings: a syntax error",
               {{"scene.json", scene("{\"name\": \"X\"}")},
                {"deployment.json", "{\"Camera.aspect\": }"}},
               {"deployment.json", "syntax error"}}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// The same kinds of fault in templates, read when the scene that refers to
// them is read: the error names the scene's object and field, then the
// template's file, object and field.
TEST_F(CoreWorld, BadTemplatesFailTheSceneThatNamesThem) {
  TempDir assets;
  assets.write("t/two.json", R"({"objects": [{"name": "A"}, {"name": "B"}]})");
  assets.write(
      "t/field.json",
      R"({"objects": [{"name": "T", "children": [{"name": "U", "components": [{"type": "Camera", "aspect": true}]}]}]})");
  assets.write(
      "t/loop.json",
      R"({"objects": [{"name": "L", "components": [{"type": "Probe", "spawn": "t/loop.json"}]}]})");
  make(assets.path());
  struct Row {
    const char* tmpl;
    std::vector<std::string> mentions;
  };
  for (const Row& r :
       {Row{"t/two.json", {"exactly one root object, found 2"}},
        Row{"t/field.json", {"field.json", "/T/U", "Camera.aspect", "expected a number"}},
        Row{"t/missing.json", {"template not found: t/missing.json"}},
        Row{"t/loop.json", {"refers to itself"}}, Row{"../outside.json", {"template not found"}}}) {
    const std::string text =
        R"({"name": "s", "objects": [{"name": "Spawner", "components": [{"type": "Probe", "spawn": ")" +
        std::string(r.tmpl) + R"("}]}]})";
    try {
      engine::parse_scene_text(text, "spawner.json", eng->assets());
      ADD_FAILURE() << r.tmpl << ": no error";
    } catch (const engine::SceneError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.rfind("spawner.json: /Spawner: Probe.spawn: ", 0), 0u) << msg;
      for (auto& m : r.mentions) EXPECT_NE(msg.find(m), std::string::npos) << r.tmpl << ": " << msg;
    }
  }
}

// A bad scene asked for while another runs changes nothing: the running
// scene keeps its objects and no object of the bad file ever wakes.
TEST_F(CoreWorld, ABadSceneLeavesTheRunningOneAsItWas) {
  load(R"({"name": "good", "objects": [{"name": "G", "components": [{"type": "Probe"}]}]})");
  eng->step();
  take();
  EXPECT_THROW(load(R"({"name": "bad", "objects": [{"name": "B", "components": [{"type": "Probe"}]},
                                                   {"name": "C", "components": [{"type": "Probe", "updates": 3}]}]})"),
               engine::SceneError);
  eng->step();
  EXPECT_EQ(eng->scene_name(), "good");
  EXPECT_EQ(eng->find_path("/B"), nullptr);
  EXPECT_TRUE(obj("/G").active_in_hierarchy());
  EXPECT_EQ(take(), std::vector<std::string>{});
}

TEST_F(CoreWorld, SettingsOverrideEverySceneAndTemplate) {
  TempDir assets;
  assets.write("build.json", R"({"scenes": ["a.json"]})");
  assets.write("a.json", R"({"name": "a", "objects": [
    {"name": "Cam", "components": [{"type": "Camera", "orthographicSize": 3, "aspect": 1.5}]},
    {"name": "Spawner", "components": [{"type": "Probe", "spawn": "t.json"}]}]})");
  assets.write(
      "t.json",
      R"({"objects": [{"name": "T", "components": [{"type": "Camera", "orthographicSize": 4}]}]})");
  const fs::path settings = assets.write(
      "deploy.json",
      R"({"comment": "phone build", "Camera.orthographicSize": 7, "Probe.updates": true})");
  app::Options o;
  o.assets = assets.path();
  o.device_root = device.path();
  o.settings = settings;
  std::string error;
  eng = app::boot(o, error);
  ASSERT_TRUE(eng) << error;
  EXPECT_EQ(comp<engine::Camera>("/Cam").orthographicSize, 7);
  EXPECT_EQ(comp<engine::Camera>("/Cam").aspect, 1.5f);  // fields not named keep the file's value
  EXPECT_TRUE(comp<Probe>("/Spawner").updates);
  ASSERT_EQ(comp<Probe>("/Spawner").Spawn(0), "/T(Clone)");
  EXPECT_EQ(comp<engine::Camera>("/T(Clone)").orthographicSize, 7);
}

// A collider without a size takes its sprite's box, pivot included, whatever
// the order of the components; sprite options cut and scale the picture.
TEST_F(CoreWorld, CollidersFitTheirSpriteWhenTheyHaveNoSize) {
  load(R"({"name": "t", "objects": [
    {"name": "Plain", "components": [{"type": "BoxCollider"}, {"type": "SpriteRenderer", "sprite": "sprites/box.png"}]},
    {"name": "Cut", "components": [{"type": "SpriteRenderer", "sprite": {"path": "sprites/box.png", "rect": [0, 0, 10, 20], "pixelsPerUnit": 10, "pivot": [0, 0]}},
                                   {"type": "BoxCollider"}]},
    {"name": "Sized", "components": [{"type": "SpriteRenderer", "sprite": "sprites/box.png"}, {"type": "BoxCollider", "size": [3, 3]}]}]})");
  // 40x20 pixels at 100 pixels a unit, centred.
  EXPECT_EQ(comp<engine::BoxCollider>("/Plain").bounds(), (engine::Rect{-0.2f, -0.1f, 0.4f, 0.2f}));
  // 10x20 pixels at 10 a unit, pivot bottom-left: the box sits up and right of the position.
  EXPECT_EQ(comp<engine::BoxCollider>("/Cut").bounds(), (engine::Rect{0, 0, 1, 2}));
  EXPECT_EQ(comp<engine::BoxCollider>("/Sized").size(), (engine::Vec2{3, 3}));
}

// What a scene file sets on the objects it makes.
TEST_F(CoreWorld, ObjectKeysReachTheObjects) {
  load(R"({"name": "keys", "comment": "any text", "objects": [
    {"name": "R", "tag": "Player", "position": [1, 2, 3], "scale": [2, 4], "rotation": 45, "size": [30, 40], "anchor": [0, 1],
     "children": [{"name": "K", "position": [1, 1], "scale": 3}]}]})");
  const engine::SceneObject& r = obj("/R");
  EXPECT_EQ(r.tag, "Player");
  EXPECT_EQ(r.transform().local_position, (engine::Vec3{1, 2, 3}));
  EXPECT_EQ(r.transform().local_scale, (engine::Vec3{2, 4, 1}));
  EXPECT_EQ(r.transform().local_rotation, 45);
  EXPECT_EQ(r.transform().size, (engine::Vec2{30, 40}));
  EXPECT_EQ(r.transform().anchor, (engine::Vec2{0, 1}));
  EXPECT_EQ(obj("/R/K").position(),
            (engine::Vec3{3, 6, 3}));  // world = parent + local × parent scale
  EXPECT_EQ(obj("/R/K").world_scale(), (engine::Vec3{6, 12, 1}));
  EXPECT_EQ(eng->scene_name(), "keys");
}

// Field values of every kind the loader keeps (scalars, texts, short lists
// of numbers, anything else as a tree) reach their fields as written, in
// every root of a file read root by root; a type name written with escapes
// is the same type in each.
TEST_F(CoreWorld, FieldValuesOfEveryKindReachTheirFields) {
  load(R"({"name": "kinds", "objects": [
    {"name": "Cam", "components": [{"type": "Camera", "orthographicSize": 3, "aspect": 1.25}]},
    {"name": "A", "components": [{"type": "Sprite\u0052enderer", "color": [1, 0.5, 0], "sortingOrder": -2},
                                 {"type": "BoxCollider", "size": [3, 0.25], "offset": [-1, 2]}]},
    {"name": "B", "components": [{"type": "Sprite\u0052enderer", "color": "#336699", "flipX": true}]},
    {"name": "T", "components": [{"type": "Text", "text": "say \"hi\"\u00e9", "alignment": "Right",
                                  "fontSize": 31}]},
    {"name": "Go", "components": [{"type": "Button", "onClick": [{"target": "/B", "call": "SceneObject.SetActive", "arg": false}]}]}]})");
  EXPECT_EQ(comp<engine::Camera>("/Cam").orthographicSize, 3);
  EXPECT_EQ(comp<engine::Camera>("/Cam").aspect, 1.25f);
  const auto& a = comp<engine::SpriteRenderer>("/A");
  EXPECT_EQ(a.color.r, 1);
  EXPECT_EQ(a.color.g, 0.5f);
  EXPECT_EQ(a.color.b, 0);
  EXPECT_EQ(a.color.a, 1);
  EXPECT_EQ(a.sortingOrder, -2);
  EXPECT_EQ(comp<engine::BoxCollider>("/A").size(), (engine::Vec2{3, 0.25f}));
  EXPECT_EQ(comp<engine::BoxCollider>("/A").offset(), (engine::Vec2{-1, 2}));
  const auto& b = comp<engine::SpriteRenderer>("/B");
  EXPECT_NEAR(b.color.g, 0x66 / 255.0f, 1e-6f);
  EXPECT_TRUE(b.flipX);
  EXPECT_EQ(comp<engine::UiText>("/T").text, "say \"hi\"\xc3\xa9");
  EXPECT_EQ(comp<engine::UiText>("/T").alignment, engine::UiText::Align::Right);
  EXPECT_EQ(comp<engine::UiText>("/T").fontSize, 31);
  comp<engine::UiButton>("/Go").click();
  EXPECT_FALSE(obj("/B").active_self());
}

// Objects are read while the file is, but a file's errors are still
// reported in file order, a syntax error anywhere first.
TEST_F(CoreWorld, ErrorsOfAFileReadRootByRootComeInFileOrder) {
  struct Row {
    const char* what;
    const char* text;
    const char* error;
  };
  const Row rows[] = {
      {"a bad object, then a syntax error", R"({"objects": [{"nam": "A"}, {"name": "B",, }]})",
       "syntax error at line 1, column 41"},
      {"an unknown key, then a bad object", R"({"bogus": 1, "objects": [{"nam": "A"}]})",
       "unknown key \"bogus\""},
      {"a bad object, then an unknown key",
       R"({"objects": [{"name": "A"}, {"nam": "B"}], "bogus": 1})",
       "root object 1: an object needs a \"name\" text"},
      {"two bad objects", R"({"objects": [{"name": "A", "x": 1}, {"nam": "B"}]})",
       "/A: unknown key \"x\""},
  };
  make();
  for (const Row& r : rows) {
    try {
      engine::parse_scene_text(r.text, "f.json", eng->assets());
      ADD_FAILURE() << r.what << ": accepted";
    } catch (const engine::SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(r.error), std::string::npos)
          << r.what << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace coretest

namespace coretest {
namespace {

// The examples of docs/scene_format.md are real: the complete scene loads
// and wakes, and the settings example reads.
TEST_F(CoreWorld, TheFormatDocsExamplesLoad) {
  std::ifstream in(fs::path(PR_TESTS_DIR).parent_path() / "docs" / "scene_format.md");
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> blocks;
  for (size_t at = doc.find("```json\n"); at != std::string::npos; at = doc.find("```json\n", at)) {
    at += 8;
    const size_t end = doc.find("```", at);
    blocks.push_back(doc.substr(at, end - at));
    at = end + 3;
  }
  ASSERT_GE(blocks.size(), 5u);
  load(blocks.front());
  eng->step();
  EXPECT_EQ(eng->scene_name(), "example");
  EXPECT_EQ(comp<engine::Animator>("/Star").defaultState, "Spin");
  comp<engine::UiButton>("/Canvas/Next").click();
  EXPECT_TRUE(obj("/Star").active_in_hierarchy());
  EXPECT_EQ(comp<engine::Animator>("/Star").state, "Fade");
  // Settings name game classes: the game is registered by the fixture.
  const engine::Settings s =
      engine::parse_settings_text(blocks.back(), "settings example", eng->assets());
  EXPECT_EQ(s.overrides.size(), 2u);
}

// Start-up reads only the names of the build list's scenes: a bad later
// scene fails its own load (one log line, the running scene stays), not the
// start-up.
TEST_F(CoreWorld, ABadLaterSceneFailsItsFirstLoadNotTheStart) {
  TempDir assets;
  assets.write("good.json", R"({"name": "good", "objects": [{"name": "G"}]})");
  assets.write("bad.json",
               R"({"name": "bad", "objects": [{"name": "B", "components": [{"type": "Nope"}]}]})");
  assets.write("build.json", R"({"scenes": ["good.json", "bad.json"]})");
  make(assets.path());
  auto list = engine::load_build_list(assets.path() / "build.json", eng->assets());
  EXPECT_EQ(list->index_of("bad"), 1);
  eng->set_build_list(list);
  eng->load_scene_now(list->scene(0));
  eng->load_scene(1);
  eng->step();
  EXPECT_EQ(eng->scene_name(), "good");
  EXPECT_NE(eng->find("G"), nullptr);
  EXPECT_EQ(log_count("Scene with build index 1 couldn't be loaded: "), 1u);
  EXPECT_EQ(log_count("unknown component type \"Nope\""), 1u);
}

// A build list that names its scenes: start-up reads none of their files;
// a scene is read at its first load, which checks it names itself alike.
TEST_F(CoreWorld, NamesGivenByTheBuildListLeaveTheFilesForTheirFirstLoad) {
  TempDir assets;
  assets.write("first.json", R"({"name": "first", "objects": [{"name": "F"}]})");
  assets.write("unread.json", "not even JSON");
  assets.write("other.json", R"({"name": "other name", "objects": []})");
  assets.write("build.json", R"({"scenes": [{"name": "first", "file": "first.json"},
      {"name": "unread", "file": "unread.json"}, {"name": "other", "file": "other.json"}]})");
  make(assets.path());
  auto list = engine::load_build_list(assets.path() / "build.json", eng->assets());
  EXPECT_EQ(list->names, (std::vector<std::string>{"first", "unread", "other"}));
  std::string err;
  EXPECT_NE(list->scene_at(0, err), nullptr) << err;
  EXPECT_EQ(list->scene_at(1, err), nullptr);
  EXPECT_NE(err.find("unread.json"), std::string::npos) << err;
  EXPECT_EQ(list->scene_at(2, err), nullptr);
  EXPECT_NE(err.find("names itself \"other name\", the build list read \"other\""),
            std::string::npos)
      << err;
}

// What start-up no longer does, once for the shipped game: every scene of its
// build list reads and checks in full, under the name the list gave it.
TEST_F(CoreWorld, EveryShippedSceneReadsAndChecks) {
  const fs::path shipped = fs::path(PR_TESTS_DIR).parent_path() / "assets";
  make(shipped);
  auto list = engine::load_build_list(shipped / "build.json", eng->assets());
  ASSERT_GT(list->scene_count(), 0);
  for (int i = 0; i < list->scene_count(); ++i) {
    std::string err;
    EXPECT_NE(list->scene_at(i, err), nullptr)
        << list->names[static_cast<size_t>(i)] << ": " << err;
  }
}

}  // namespace
}  // namespace coretest

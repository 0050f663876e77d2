// Colliders, rigid bodies, the camera, UI layout and buttons, audio.
#include "platform/headless/recording_audio.hpp"
#include "support/engine_probe.hpp"

namespace coretest {
namespace {

using Events = std::vector<std::string>;

// Builds a scene around a ready orthographic camera. The argument is pasted after a comma, so it
// must hold at least one JSON object and no comma at either end; an empty string would leave a
// trailing comma in the list.
std::string scene_of(const std::string& objects) {
  return R"({"name": "t", "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 5}]}, )" +
         objects + "]}";
}

// One row is a scene, a point in world units and the collider expected there. The objects text
// goes through scene_of, so its rule on commas holds here too.
struct PointRow {
  const char* what;
  const char* objects;
  engine::Vec2 point;
  const char* hit;  // object name, or "" for none
};

class PointQuery : public CoreWorld, public ::testing::WithParamInterface<PointRow> {};

// The point query reports one collider: the top one in draw order (sorting
// layer, then order in layer, then the nearest z).
TEST_P(PointQuery, ReportsTheTopColliderInDrawOrder) {
  const PointRow r = GetParam();
  // The engine has to exist before the scene, since the list that names the layer "Front" is set
  // on it before load reads the row's objects. The order of names in that list is the draw order:
  // "Front" comes after "Default" and so lies on top.
  make();
  auto list = std::make_shared<engine::ParsedBuildList>();
  list->sorting_layers = {"Default", "Front"};
  eng->set_build_list(list);
  load(scene_of(r.objects));
  engine::BoxCollider* c = eng->collider_at(r.point);
  // A miss returns null, which is turned into an empty string so that rows expecting no hit
  // compare in the same way as the others.
  EXPECT_EQ(c ? c->object().name : std::string(), r.hit) << r.what;
}

// Makes the JSON of a 2x2 box, which reaches from -1 to 1 around its object's position. The pieces
// join as adjacent string literals, so both arguments must be literals, and the text has a comma
// on each side of extra, so extra needs at least one key. That is why rows with nothing special to
// set pass a tag.
#define BOX(name, extra)              \
  R"({"name": ")" name R"(", )" extra \
  R"(, "components": [{"type": "BoxCollider", "size": [2, 2]}]})"
// As BOX, with a SpriteRenderer ahead of the collider to give it a layer and an order. The
// renderer text follows a comma as well and must not be empty.
#define SPRITE_BOX(name, extra, renderer)                                                        \
  R"({"name": ")" name R"(", )" extra R"(, "components": [{"type": "SpriteRenderer", )" renderer \
  R"(}, {"type": "BoxCollider", "size": [2, 2]}]})"

// In the scale rows the object sits at x = 2 with scale 2: the offset 0.5 becomes 1 and the width
// 1 becomes 2, so the box covers x from 2 to 4, with 3.9 inside and 1.9 outside. If only the size
// were scaled it would cover 1.5 to 3.5 and both rows would fail. For the z row, the camera at -10
// is 9 away from B and 11 from A. Tests are named by index because the descriptions hold spaces,
// which test names can't.
INSTANTIATE_TEST_SUITE_P(
    Core, PointQuery,
    ::testing::Values(
        PointRow{"higher order wins",
                 SPRITE_BOX("A", R"("tag": "a")", R"("sortingOrder": 0)") "," SPRITE_BOX(
                     "B", R"("tag": "b")", R"("sortingOrder": 1)"),
                 {0, 0},
                 "B"},
        PointRow{"a later layer wins over order",
                 SPRITE_BOX("A", R"("tag": "a")", R"("sortingLayer": "Front")") "," SPRITE_BOX(
                     "B", R"("tag": "b")", R"("sortingOrder": 5)"),
                 {0, 0},
                 "A"},
        PointRow{"same layer and order: the nearer z",
                 BOX("A", R"("position": [0, 0, 1])") "," BOX("B", R"("position": [0, 0, -1])"),
                 {0, 0},
                 "B"},
        PointRow{"the edge counts", BOX("A", R"("tag": "a")"), {1, 1}, "A"},
        PointRow{"just outside", BOX("A", R"("tag": "a")"), {1.001f, 0}, ""},
        PointRow{"an inactive object is not hit",
                 SPRITE_BOX("A", R"("tag": "a")", R"("sortingOrder": 0)") "," SPRITE_BOX(
                     "B", R"("active": false)", R"("sortingOrder": 1)"),
                 {0, 0},
                 "A"},
        PointRow{
            "a disabled collider is not hit",
            BOX("A",
                R"("tag": "a")") R"(, {"name": "B", "components": [{"type": "SpriteRenderer", "sortingOrder": 3},
                   {"type": "BoxCollider", "size": [2, 2], "enabled": false}]})",
            {0, 0},
            "A"},
        PointRow{
            "no renderer: Default layer, order 0",
            BOX("A", R"("tag": "a")") "," SPRITE_BOX("B", R"("tag": "b")", R"("sortingOrder": -1)"),
            {0, 0},
            "A"},
        PointRow{
            "offset and size follow the scale",
            R"({"name": "A", "position": [2, 0], "scale": 2, "components": [{"type": "BoxCollider", "size": [1, 1], "offset": [0.5, 0]}]})",
            {3.9f, 0},
            "A"},
        PointRow{
            "offset and size follow the scale (outside)",
            R"({"name": "A", "position": [2, 0], "scale": 2, "components": [{"type": "BoxCollider", "size": [1, 1], "offset": [0.5, 0]}]})",
            {1.9f, 0},
            ""}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// The four vectors share one type, so a row with position and size swapped still compiles; keep to
// the order position, size for A, then for B. The scale is applied to A alone, on x and y.
struct OverlapRow {
  const char* what;
  engine::Vec2 a_pos, a_size, b_pos, b_size;
  float a_scale;
  bool overlap;
};

class Overlap : public CoreWorld, public ::testing::WithParamInterface<OverlapRow> {};

// One scene serves all the rows: the boxes load without a size, and each row then places and sizes
// them through the setters, so the result also depends on overlap seeing changes made after the
// load.
TEST_P(Overlap, BoxesThatOnlyTouchOverlap) {
  const OverlapRow r = GetParam();
  load(R"({"name": "t", "objects": [{"name": "A", "components": [{"type": "BoxCollider"}]},
                                    {"name": "B", "components": [{"type": "BoxCollider"}]}]})");
  auto& a = comp<engine::BoxCollider>("/A");
  auto& b = comp<engine::BoxCollider>("/B");
  obj("/A").set_local_position(r.a_pos);
  obj("/A").set_local_scale({r.a_scale, r.a_scale, 1});
  a.set_size(r.a_size);
  obj("/B").set_local_position(r.b_pos);
  b.set_size(r.b_size);
  // Asked both ways round, because the answer must not depend on which box comes first, even when
  // only A is scaled or mirrored.
  EXPECT_EQ(engine::BoxCollider::overlap(a, b), r.overlap) << r.what;
  EXPECT_EQ(engine::BoxCollider::overlap(b, a), r.overlap) << r.what;
}

// Unit boxes at 0 and 1 share the line x = 0.5 and count as overlapping; at 1.01 the second starts
// at 0.51 and is clear. With scale -1 the half width must stay 0.5 and not turn into -0.5, or the
// touching sides would be missed. With scale 2, A reaches x = 1 and meets B, which starts at 0.9;
// unscaled it would end at 0.5.
INSTANTIATE_TEST_SUITE_P(
    Core, Overlap,
    ::testing::Values(
        OverlapRow{"apart", {0, 0}, {1, 1}, {2, 0}, {1, 1}, 1, false},
        OverlapRow{"sides touch", {0, 0}, {1, 1}, {1, 0}, {1, 1}, 1, true},
        OverlapRow{"corners touch", {0, 0}, {1, 1}, {1, 1}, {1, 1}, 1, true},
        OverlapRow{"just apart", {0, 0}, {1, 1}, {1.01f, 0}, {1, 1}, 1, false},
        OverlapRow{"overlapping", {0, 0}, {1, 1}, {0.5f, 0.5f}, {1, 1}, 1, true},
        OverlapRow{"one inside the other", {0, 0}, {4, 4}, {0.5f, 0}, {1, 1}, 1, true},
        OverlapRow{"a mirrored box keeps its size", {0, 0}, {1, 1}, {1, 0}, {1, 1}, -1, true},
        OverlapRow{"a scaled box grows", {0, 0}, {1, 1}, {1.4f, 0}, {1, 1}, 2, true}));

// g > 0 falls with g × 9.81 units/s²; none, a negative scale or a kinematic
// body stays where it is.
TEST_F(CoreWorld, RigidBodiesFallWithTheirGravityScale) {
  load(R"({"name": "t", "objects": [
    {"name": "Two", "position": [0, 10], "components": [{"type": "RigidBody", "gravityScale": 2}]},
    {"name": "Zero", "position": [0, 10], "components": [{"type": "RigidBody"}]},
    {"name": "Negative", "position": [0, 10], "components": [{"type": "RigidBody", "gravityScale": -1}]},
    {"name": "Kinematic", "position": [0, 10], "components": [{"type": "RigidBody", "gravityScale": 1, "isKinematic": true}]}]})");
  // Sixty frames of 1/60 s make the one second that t stands for below.
  eng->run_frames(60);
  // With a = 19.62 the speed after one second is -19.62 and the exact height is 10 - 9.81 = 0.19.
  // The height may differ from that by a * t * dt, about 0.33, because stepping frame by frame
  // doesn't give the exact curve.
  const float t = 1, a = 2 * 9.81f, dt = 1.0f / 60;
  EXPECT_NEAR(comp<engine::RigidBody>("/Two").velocity.y, -a * t, 1e-3);
  // Integrated per frame: within one frame's step of the exact fall.
  EXPECT_NEAR(obj("/Two").position().y, 10 - a * t * t / 2, a * t * dt);
  // Compared exactly, without a tolerance: these bodies must not be moved at all, not merely by
  // little. "Zero" leaves gravityScale out, so this also checks that the default is not to fall.
  for (const char* still : {"/Zero", "/Negative", "/Kinematic"})
    EXPECT_EQ(obj(still).position().y, 10) << still;
  // By now the body has a large downward speed, so the height stays equal only if a time scale of
  // 0 stops the movement itself and not just the pull of gravity.
  eng->set_time_scale(0);
  const float y = obj("/Two").position().y;
  eng->run_frames(10);
  EXPECT_EQ(obj("/Two").position().y, y);
}

// The size is half the height of the view, and an aspect of 0 asks for the screen's own. The
// screen point and the world point name the same spot, so each row checks both directions.
struct CameraRow {
  engine::Vec3 camera;
  float size, aspect;
  engine::Vec2 screen, world;
};

class CameraConversions : public CoreWorld, public ::testing::WithParamInterface<CameraRow> {};

// 1280x720 pixels, origin bottom-left; an orthographic view 2 × size high
// and aspect × that wide (the screen's aspect when 0).
TEST_P(CameraConversions, ScreenAndWorldMeet) {
  const CameraRow r = GetParam();
  load(scene_of(R"({"name": "X"})"));
  engine::Camera* cam = eng->main_camera();
  ASSERT_NE(cam, nullptr);
  // The row's values replace those from scene_of after the load, so the conversions must read the
  // camera's current position, size and aspect on each call.
  obj("/Main Camera").set_local_position(r.camera);
  cam->orthographicSize = r.size;
  cam->aspect = r.aspect;
  const engine::Vec3 w = cam->screen_to_world(engine::Vec3(r.screen));
  EXPECT_NEAR(w.x, r.world.x, 1e-4);
  EXPECT_NEAR(w.y, r.world.y, 1e-4);
  // Converts the computed point back, not the row's expected one, so this is a true round trip.
  // The tolerance is in pixels and therefore wider: at size 5 one unit is 720 / 10 = 72 pixels,
  // and an error of 1e-4 units is already 0.007 pixels.
  const engine::Vec3 s = cam->world_to_screen(w);
  EXPECT_NEAR(s.x, r.screen.x, 1e-2);
  EXPECT_NEAR(s.y, r.screen.y, 1e-2);
  // The viewport runs from 0 to 1 across the screen and depends on the pixels alone, so the
  // camera's place, size and aspect must leave it unchanged.
  const engine::Vec3 v = cam->screen_to_viewport(engine::Vec3(r.screen));
  EXPECT_NEAR(v.x, r.screen.x / 1280, 1e-6);
  EXPECT_NEAR(v.y, r.screen.y / 720, 1e-6);
}

// At size 5 the view is 10 high and 10 * 1280 / 720 = 160 / 9 wide, so the right edge lies at 80 /
// 9. In the last row an aspect of 2 makes it 20 wide; pixel (960, 540) is halfway from the centre
// to the top-right corner, which gives (5, 2.5).
INSTANTIATE_TEST_SUITE_P(Core, CameraConversions,
                         ::testing::Values(CameraRow{{0, 0, -10}, 5, 0, {640, 360}, {0, 0}},
                                           CameraRow{
                                               {0, 0, -10}, 5, 0, {1280, 720}, {80.0f / 9, 5}},
                                           CameraRow{{0, 0, -10}, 5, 0, {0, 0}, {-80.0f / 9, -5}},
                                           CameraRow{{3, -2, -10}, 5, 0, {640, 360}, {3, -2}},
                                           CameraRow{{0, 0, -10}, 2, 1, {1280, 0}, {2, -2}},
                                           CameraRow{{0, 0, -10}, 5, 2, {960, 540}, {5, 2.5f}}));

// The scene puts two wrong answers ahead of the right one: a camera that is active but has no tag,
// and one that has the tag but is inactive.
TEST_F(CoreWorld, MainCameraIsTheTaggedActiveOne) {
  load(R"({"name": "t", "objects": [
    {"name": "Plain", "components": [{"type": "Camera"}]},
    {"name": "Off", "tag": "MainCamera", "active": false, "components": [{"type": "Camera"}]},
    {"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})");
  EXPECT_EQ(&eng->main_camera()->object(), &obj("/Main"));
  obj("/Main").set_active(false);
  EXPECT_EQ(&eng->main_camera()->object(), &obj("/Plain"));  // no tagged one: the first active
  obj("/Off").set_active(true);
  // "Main" is still inactive here, so the tagged "Off" has to win over "Plain", which is active
  // and stands earlier in the scene.
  EXPECT_EQ(&eng->main_camera()->object(), &obj("/Off"));
}

// The element text is pasted between the name and the children of E, with a comma on each side, so
// it needs at least one key and no comma of its own at the ends.
struct LayoutRow {
  const char* what;
  int screen_w, screen_h;
  const char* element;    // keys of the element under the canvas
  engine::Rect expected;  // pixels, origin bottom-left
};

class CanvasLayout : public CoreWorld, public ::testing::WithParamInterface<LayoutRow> {};

// The canvas fills the screen and scales its reference resolution (1280x720)
// to fit inside it; an element's position is measured from its anchor, a
// point of the parent's rectangle, to its own centre.
TEST_P(CanvasLayout, PlacesRectsOnTheScreen) {
  const LayoutRow r = GetParam();
  // The engine is made first so that the screen has the row's size before the canvas is loaded.
  make();
  eng->screen().width = r.screen_w;
  eng->screen().height = r.screen_h;
  // Inner is centred on E's top-right corner and sticks out by 10 and 5 units. The expected
  // rectangles are those of E alone, so a child must not widen its parent.
  load(std::string(
           R"({"name": "t", "objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "E", )") +
       r.element + R"(, "children": [{"name": "Inner", "anchor": [1, 1], "size": [20, 10]}]}]}]})");
  const engine::Rect got = comp<engine::Canvas>("/Canvas").screen_rect_of(obj("/Canvas/E"));
  EXPECT_EQ(got, r.expected) << r.what << ": got " << got.x << " " << got.y << " " << got.w << " "
                             << got.h;
}

// First row: the screen's centre (640, 360) moved down by 200 is (640, 160), and taking off half
// the size gives the corner (540, 120). On the 1280x1440 screen the scale is the smaller of 1 and
// 2, so 1; the anchor is the bottom of the whole screen, which puts the centre at y = -200 and the
// lower edge at -240, off the screen. Fitting the reference area into the middle instead would
// start it at y = 360.
INSTANTIATE_TEST_SUITE_P(
    Core, CanvasLayout,
    ::testing::Values(LayoutRow{"centred",
                                1280,
                                720,
                                R"("position": [0, -200], "size": [200, 80])",
                                {540, 120, 200, 80}},
                      LayoutRow{"bottom-left anchor",
                                1280,
                                720,
                                R"("position": [100, 50], "size": [200, 80], "anchor": [0, 0])",
                                {0, 10, 200, 80}},
                      LayoutRow{"top-right anchor",
                                1280,
                                720,
                                R"("position": [-100, -40], "size": [200, 80], "anchor": [1, 1])",
                                {1080, 640, 200, 80}},
                      LayoutRow{"twice the reference: everything doubles",
                                2560,
                                1440,
                                R"("position": [0, -200], "size": [200, 80])",
                                {1080, 240, 400, 160}},
                      LayoutRow{"a taller screen: scaled by the width, more room above and below",
                                1280,
                                1440,
                                R"("position": [0, -200], "size": [200, 80], "anchor": [0.5, 0])",
                                {540, -240, 200, 80}},
                      LayoutRow{"the element's scale",
                                1280,
                                720,
                                R"("size": [200, 80], "scale": 0.5)",
                                {590, 340, 100, 40}}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// The child must anchor to the panel's rectangle after scaling. Unscaled, the panel's corner would
// be (840, 460) and the result far off.
TEST_F(CoreWorld, NestedRectsAnchorToTheirParentsRect) {
  load(
      R"({"name": "t", "objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "size": [400, 200], "scale": 2, "children": [
      {"name": "Corner", "anchor": [1, 1], "position": [-10, -10], "size": [20, 10]}]}]}]})");
  // Panel: 800x400 around the screen's centre, top-right corner (1040, 560);
  // Corner's centre 20 px (10 scaled by 2) left and down from it: (1020, 540);
  // its size scaled by 2 as well.
  EXPECT_EQ(comp<engine::Canvas>("/Canvas").screen_rect_of(obj("/Canvas/Panel/Corner")),
            (engine::Rect{1000, 530, 40, 20}));
}

// A button takes a click on its own rect: pressed and released there. The
// top canvas wins; the clicked button is the selected element while its
// calls run, which run in order with their argument.
TEST_F(CoreWorld, ButtonsClickOnTheirRect) {
  load(R"({"name": "t", "objects": [
    {"name": "P", "components": [{"type": "Probe"}]},
    {"name": "Back", "components": [{"type": "Canvas", "sortingOrder": 0}], "children": [
      {"name": "Wide", "size": [1280, 720], "components": [{"type": "Button", "onClick": [{"target": "/P", "call": "Probe.Say", "arg": "wide"}]}]}]},
    {"name": "Front", "components": [{"type": "Canvas", "sortingOrder": 2}], "children": [
      {"name": "Go", "position": [0, -200], "size": [200, 80], "components": [{"type": "Image"}, {"type": "Button", "onClick": [
        {"target": "/P", "call": "Probe.Say", "arg": "one"},
        {"target": "/Front/Go", "call": "SceneObject.SetActive", "arg": false},
        {"target": "/P", "call": "Probe.Say", "arg": "two"}]}]}]}]})");
  // The first frame gets the probe's waking and starting calls out of the way. Each tap then takes
  // two frames, so the four taps release in frames 3, 5, 7 and 9, which is where f7 and f9 below
  // come from.
  eng->step();
  take();
  // Press and release are set in separate frames, each followed by a step, because setting both on
  // the same finger before one step would overwrite the press.
  auto tap = [&](engine::Vec2 down, engine::Vec2 up) {
    eng->input().set_finger(0, engine::TouchPhase::Began, down);
    eng->step();
    eng->input().set_finger(0, engine::TouchPhase::Ended, up);
    eng->step();
  };
  // The release at (900, 600) is still inside Wide, which fills the screen. Nothing is said, so
  // Wide must not take a release whose press landed on Go.
  tap({640, 160}, {900, 600});  // lifted off the button: no click
  EXPECT_EQ(take(), Events{});
  // A button that is not interactable still covers what lies below it: the tap must not fall
  // through to Wide.
  comp<engine::UiButton>("/Front/Go").interactable = false;
  tap({640, 160}, {640, 160});
  EXPECT_EQ(take(), Events{});
  comp<engine::UiButton>("/Front/Go").interactable = true;
  // Go covers x from 540 to 740 and y from 120 to 200, so both points are inside though far apart;
  // the finger may move between press and release. The second binding deactivates Go in the middle
  // of its own click, and the third must run all the same.
  tap({545, 125}, {735, 195});  // inside, corner to corner; the click comes with the release
  EXPECT_EQ(take(), (Events{"f7 P.say one", "f7 P.say two"}));
  // Go stays the selected element after the click, even though it is inactive by then.
  EXPECT_EQ(eng->selected_ui(), &obj("/Front/Go"));
  EXPECT_FALSE(obj("/Front/Go").active_in_hierarchy());
  tap({640, 160}, {640, 160});  // Go is gone: the wide button under it
  EXPECT_EQ(take(), (Events{"f9 P.say wide"}));
}

TEST_F(CoreWorld, AudioIsRecordedAndSilentWhereItMustBe) {
  load(R"({"name": "t", "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
    {"name": "S", "components": [{"type": "AudioSource", "clip": "sounds/none.wav", "loop": true, "volume": 0.5}]},
    {"name": "Off", "components": [{"type": "AudioSource", "clip": "sounds/none.wav", "enabled": false}]}]})");
  // The cast is unchecked and relies on the fixture giving the engine a RecordingAudio.
  auto& audio = static_cast<engine::RecordingAudio&>(eng->audio());
  auto& s = comp<engine::AudioSource>("/S");
  s.play();
  EXPECT_TRUE(s.is_playing());
  // The source is disabled, so this play leaves no event; the count of 3 below would be 4
  // otherwise.
  comp<engine::AudioSource>("/Off").play();
  // Switched off only after the first play, so that one is recorded as audible and the one-shot as
  // not. Without a listener a sound is still recorded, unlike one from a disabled source.
  comp<engine::Camera>("/Main Camera").listenerEnabled = false;
  s.play_one_shot(s.clip, 0.5f);
  s.stop();
  EXPECT_FALSE(s.is_playing());
  ASSERT_EQ(audio.events().size(), 3u);
  EXPECT_EQ(audio.events()[0].kind, "play");
  EXPECT_TRUE(audio.events()[0].audible);
  EXPECT_EQ(audio.events()[1].kind, "oneshot");
  EXPECT_FALSE(audio.events()[1].audible);  // the listener is off
  // The source's volume times that of the call: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(audio.events()[1].volume, 0.25f);
  EXPECT_EQ(audio.events()[2].kind, "stop");
  obj("/S").set_active(false);
  s.play();  // on an inactive object: silent, nothing recorded
  EXPECT_EQ(audio.events().size(), 3u);
}

// What plays goes silent when its source is disabled or its object
// deactivated; a playOnAwake source starts again when it comes back.
TEST_F(CoreWorld, AudioStopsWithItsSourceAndComesBackOnAwake) {
  load(R"({"name": "t", "objects": [
    {"name": "Music", "components": [{"type": "AudioSource", "clip": "sounds/none.wav", "loop": true, "playOnAwake": true}]},
    {"name": "Loop", "components": [{"type": "AudioSource", "clip": "sounds/none.wav", "loop": true}]}]})");
  auto& audio = static_cast<engine::RecordingAudio&>(eng->audio());
  auto& music = comp<engine::AudioSource>("/Music");
  auto& loop = comp<engine::AudioSource>("/Loop");
  // Music has already started during the load, so its event comes before this one in the list
  // checked at the end.
  loop.play();
  EXPECT_TRUE(music.is_playing());  // played on awake
  // The two ways to go silent, one for each source: through the object and through the component.
  obj("/Music").set_active(false);
  loop.set_enabled(false);
  EXPECT_FALSE(music.is_playing());
  EXPECT_FALSE(loop.is_playing());
  obj("/Music").set_active(true);
  loop.set_enabled(true);
  EXPECT_TRUE(music.is_playing());
  EXPECT_FALSE(loop.is_playing());  // not playOnAwake: stays off
  std::string kinds;
  // Joins all events in order, so a doubled stop or an unwanted restart of Loop would show up as
  // well as a missing event.
  for (auto& ev : audio.events()) kinds += ev.source + " " + ev.kind + "; ";
  EXPECT_EQ(kinds, "/Music play; /Loop play; /Music stop; /Loop stop; /Music play; ");
}

TEST_F(CoreWorld, AnimatorPlaysNamedStatesWhileEnabled) {
  // A position key is time, x, y and a scale key is time, scale. Grow gives no length, so its
  // cycle ends with its last key at 0.5 s.
  load(R"({"name": "t", "objects": [{"name": "A", "components": [{"type": "Animator", "states": [
    {"name": "Slide", "length": 1, "tracks": [{"property": "position", "keys": [[0, 0, 0], [1, 10, 0]]}]},
    {"name": "Grow", "loop": true, "tracks": [{"property": "scale", "keys": [[0, 1], [0.5, 3]]}]}]}]}]})");
  auto& an = comp<engine::Animator>("/A");
  an.play("Slide");
  // Half a second into a slide of 10 units in one second: x = 5. Had the ten disabled frames below
  // counted, x would be near 6.7.
  eng->run_frames(30);
  EXPECT_NEAR(obj("/A").transform().local_position.x, 5, 1e-3);
  an.set_enabled(false);
  eng->run_frames(10);
  EXPECT_NEAR(obj("/A").transform().local_position.x, 5, 1e-3);
  an.set_enabled(true);
  an.play("Grow");
  eng->run_frames(15);  // a quarter into a looping half second... and round again
  EXPECT_NEAR(obj("/A").transform().local_scale.x, 2, 1e-3);
  // Another 30 frames are one full cycle: 0.75 s wraps round to 0.25 s and the scale is 2 again,
  // where a state that didn't loop would have stopped at 3.
  eng->run_frames(30);
  EXPECT_NEAR(obj("/A").transform().local_scale.x, 2, 1e-3);
  // Counts the two calls of play; neither the enabling nor the loop starting over adds to it.
  EXPECT_EQ(an.plays, 2);
}

}  // namespace
}  // namespace coretest

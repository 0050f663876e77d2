// Frames rendered headless by the software painter, checked at sample points
// (no golden images): what is drawn, where, in which order and colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/boot.hpp"
#include "platform/desktop/ad_overlay.hpp"
#include "platform/desktop/notice_overlay.hpp"
#include "platform/desktop/render_caches.hpp"
#include "platform/desktop/surface_painter.hpp"
#include "platform/services/services.hpp"
#include "platform/services/every_service.hpp"
#include "platform/desktop/desktop_world.hpp"

namespace desktoptest {
namespace {

// Builds small scenes from JSON text, renders them without a window and checks colours at chosen
// points of the picture. A test usually calls scene() to load, render() to draw into the shared
// picture, and then samples it or measures its ink; time passes only when the engine is stepped or
// run for some frames. Points count from the bottom left, and on the 1280 x 720 screen one world
// unit is 72 pixels, with the world's origin at (640, 360). Engine, frame, picture and temporary
// files belong to the fixture, so cases within a test share caches, counters and log unless they
// replace or clear them.
struct Sample {
  int x, y;
  Rgb want;
};

// Reads the picture of the last render, so render() must come first. Colours are compared with
// near(), which leaves room for rounding, and a miss does not stop the remaining samples.
void expect_samples(DesktopWorld& w, const std::vector<Sample>& samples, const std::string& label) {
  for (const Sample& s : samples) {
    const Rgb got = at(w.picture, s.x, s.y);
    EXPECT_TRUE(near(got, s.want))
        << label << ": at (" << s.x << ", " << s.y << ") got " << got << ", want " << s.want;
  }
}

class RenderTest : public DesktopWorld {};

// --- world sprites ---------------------------------------------------------------

struct ColourCase {
  const char* name;
  const char* picture;
  // JSON text pasted into the scene, so values outside 0..1 reach the loader unchanged.
  const char* color;
  Rgb centre;
};

TEST_F(RenderTest, SpriteColourAtItsCentreAndAlphaClampedOnlyWhenDrawn) {
  const ColourCase cases[] = {
      {"white as drawn", "white", "[1, 1, 1, 1]", kWhite},
      {"tinted", "white", "[0, 0, 1, 1]", kBlue},
      {"half transparent over the sky", "red", "[1, 1, 1, 0.5]", {153, 51, 77}},
      {"alpha above one draws opaque", "red", "[1, 1, 1, 2]", kRed},
      {"alpha below zero draws nothing", "red", "[1, 1, 1, -1]", kSky},
  };
  for (const ColourCase& c : cases) {
    scene(R"({"name": "S", "scale": [2, 2], "components": [{"type": "SpriteRenderer", "sprite": )" +
          pic(c.picture) + R"(, "color": )" + c.color + "}]}");
    render();
    // At scale 2 the sprite is 144 pixels wide and reaches 72 from the centre: 60 away is still
    // inside, 80 away is sky.
    expect_samples(*this,
                   {{640, 360, c.centre}, {640 + 60, 360 - 60, c.centre}, {640 + 80, 360, kSky}},
                   c.name);
  }
  // The stored alpha is what the scene wrote.
  EXPECT_FLOAT_EQ(e->find_path("/S")->get<engine::SpriteRenderer>()->color.a, -1.0f);
}

struct OrderCase {
  const char* name;
  const char* red;  // extra fields of the red sprite's renderer / position z
  float red_z;
  const char* green;  // the green sprite comes later in the scene
  float green_z;
  // The colour wanted at the centre, where the two sprites overlap completely.
  Rgb top;
};

TEST_F(RenderTest, SortingLayerThenOrderThenNearestZ) {
  auto list = std::make_shared<engine::ParsedBuildList>();
  // The position in this list is the rank: Back is drawn first and Front last.
  list->sorting_layers = {"Back", "Default", "Front"};
  e->set_build_list(list);
  // Smaller z is nearer the camera. Each stronger key is set against a weaker one that favours the
  // other sprite: red in Front with order 0 must beat green with order 9, and red in Back loses in
  // spite of its order 9.
  const OrderCase cases[] = {
      {"nearer z on top", "", 0, "", -1, kGreen},
      {"farther z below", "", -1, "", 0, kRed},
      {"order beats z", R"(, "sortingOrder": 1)", 0, "", -5, kRed},
      {"layer beats order", R"(, "sortingLayer": "Front")", 0, R"(, "sortingOrder": 9)", 0, kRed},
      {"back layer below default", R"(, "sortingLayer": "Back", "sortingOrder": 9)", 0, "", 0,
       kGreen},
      {"full tie keeps the scene's order", "", 0, "", 0, kGreen},
  };
  for (const OrderCase& c : cases) {
    // Green follows Red in the scene, so green wins a full tie, and wherever red shows, a sorting
    // key must have put it there.
    scene(R"({"name": "Red", "position": [0, 0, )" + std::to_string(c.red_z) +
          R"(], "components": [{"type": "SpriteRenderer", "sprite": )" + pic("red") + c.red +
          R"(}]},
             {"name": "Green", "position": [0, 0, )" +
          std::to_string(c.green_z) + R"(], "components": [{"type": "SpriteRenderer", "sprite": )" +
          pic("green") + c.green + "}]}");
    render();
    expect_samples(*this, {{640, 360, c.top}}, c.name);
  }
}

struct PlaceCase {
  const char* name;
  std::string object;  // fields of the object besides its renderer
  // The value of "sprite" and whatever renderer fields follow it. The UI cases further down use
  // this field for whole canvas objects instead and leave object empty.
  std::string renderer;
  std::vector<Sample> samples;
};

TEST_F(RenderTest, PositionScalePivotFlipsAndRotation) {
  // Sprites here are one unit, 72 pixels, wide, so 18 from the centre is the middle of a half.
  // Position [2, 1] moves the centre by 144 and 72 pixels. A quarter turn counter-clockwise brings
  // the red top to the left, and pivot [0, 0] puts the lower left corner at the origin, so the
  // picture's middle is 36 up and 36 right.
  const PlaceCase cases[] = {
      {"position in world units",
       R"("position": [2, 1])",
       pic("red"),
       {{640 + 144, 360 + 72, kRed}, {640, 360, kSky}}},
      {"flipX mirrors",
       "",
       pic("halves") + R"(, "flipX": true)",
       {{640 - 18, 360, kGreen}, {640 + 18, 360, kRed}}},
      {"negative scale mirrors",
       R"("scale": [-1, 1])",
       pic("halves"),
       {{640 - 18, 360, kGreen}, {640 + 18, 360, kRed}}},
      {"flip and negative scale cancel",
       R"("scale": [-1, 1])",
       pic("halves") + R"(, "flipX": true)",
       {{640 - 18, 360, kRed}, {640 + 18, 360, kGreen}}},
      {"flipY mirrors up and down",
       "",
       pic("topred") + R"(, "flipY": true)",
       {{640, 360 + 18, kGreen}, {640, 360 - 18, kRed}}},
      {"rotation turns counter-clockwise",
       R"("rotation": 90)",
       pic("topred"),
       {{640 - 18, 360, kRed}, {640 + 18, 360, kGreen}}},
      {"pivot sits at the position",
       "",
       R"({"path": "sprites/red.png", "pixelsPerUnit": 8, "pivot": [0, 0]})",
       {{640 + 36, 360 + 36, kRed}, {640 - 36, 360 - 36, kSky}}},
  };
  for (const PlaceCase& c : cases) {
    // The comma goes in only with extra fields; an empty object would otherwise leave two commas
    // in a row and break the JSON.
    scene(R"({"name": "S")" + (c.object.empty() ? std::string() : ", " + c.object) +
          R"(, "components": [{"type": "SpriteRenderer", "sprite": )" + c.renderer + "}]}");
    render();
    expect_samples(*this, c.samples, c.name);
  }
}

TEST_F(RenderTest, HiddenAndBrokenSpritesDrawNothing) {
  const std::pair<const char*, std::string> cases[] = {
      {"disabled renderer",
       R"({"name": "S", "components": [{"type": "SpriteRenderer", "sprite": )" + pic("red") +
           R"(, "enabled": false}]})"},
      {"inactive object",
       R"({"name": "S", "active": false, "components": [{"type": "SpriteRenderer", "sprite": )" +
           pic("red") + "}]}"},
      {"inactive parent",
       R"({"name": "P", "active": false, "children": [{"name": "S", "components": [
                                {"type": "SpriteRenderer", "sprite": )" +
           pic("red") + "}]}]}"},
      {"no sprite", R"({"name": "S", "components": [{"type": "SpriteRenderer"}]})"},
      {"missing picture file",
       R"({"name": "S", "components": [{"type": "SpriteRenderer", "sprite": "sprites/nope.png"}]})"},
  };
  for (const auto& [name, object] : cases) {
    // Each case is rendered twice, so that the log count after the loop also shows that a missing
    // picture is not reported anew in the second frame.
    scene(object);
    render();
    render();
    expect_samples(*this, {{640, 360, kSky}}, name);
  }
  int lines = 0;
  for (const std::string& l : engine::log().lines())
    lines += l.find("sprites/nope.png") != std::string::npos;
  EXPECT_EQ(lines, 1) << "one log line names the missing picture";
}

TEST_F(RenderTest, UndecodablePictureIsSkippedAndNotRetriedEveryFrame) {
  {
    // The inner block closes the stream, so the bytes are in the file before the scene asks for
    // it.
    std::ofstream bad(root / "assets" / "sprites" / "broken.png", std::ios::binary);
    // A PNG signature and a header claiming 8x8, then nothing: the size reads, the pixels don't.
    const unsigned char head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0,
                                  0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 8,
                                  0,    0,   0,   8,   8,    2,    0,    0,    0};
    bad.write(reinterpret_cast<const char*>(head), sizeof head);
  }
  scene(
      R"({"name": "Bad", "components": [{"type": "SpriteRenderer", "sprite": "sprites/broken.png"}]},
           {"name": "Good", "position": [3, 0], "components": [{"type": "SpriteRenderer", "sprite": )" +
      pic("red") + "}]}");
  // Counts the log lines that name the broken file. The test compares counts instead of fixing a
  // number, as one failure may log more than one line.
  auto naming = [] {
    int n = 0;
    for (const std::string& l : engine::log().lines())
      n += l.find("broken.png") != std::string::npos;
    return n;
  };
  render();
  const int after_first = naming();
  EXPECT_GE(after_first, 1) << "the log names the file";
  render();
  render();
  EXPECT_EQ(naming(), after_first) << "later frames neither retry nor log again";
  // The good sprite stands at x = 3, which is 216 pixels right of the centre; a picture that fails
  // must not stop the ones after it.
  expect_samples(*this, {{640, 360, kSky}, {640 + 216, 360, kRed}}, "broken beside good");
}

// --- UI ---------------------------------------------------------------------------

std::string canvas(const std::string& name, int order, const std::string& children) {
  // The reference resolution equals the screen's size, so one canvas unit is one pixel in these
  // tests.
  return R"({"name": ")" + name + R"(", "components": [{"type": "Canvas", "sortingOrder": )" +
         std::to_string(order) + R"(, "referenceResolution": [1280, 720]}], "children": [)" +
         children + "]}";
}
// fields is pasted after the type and must not start with a comma. The position is the offset of
// the image's middle from the canvas centre, so the default 100 x 100 image covers 590..690 by
// 310..410.
std::string image(const std::string& name, const std::string& fields, int w = 100, int h = 100,
                  const std::string& position = "[0, 0]") {
  return R"({"name": ")" + name + R"(", "position": )" + position + R"(, "size": [)" +
         std::to_string(w) + ", " + std::to_string(h) + R"(], "components": [{"type": "Image")" +
         (fields.empty() ? "" : ", " + fields) + "}]}";
}

TEST_F(RenderTest, UiDrawsAboveTheWorldInCanvasOrder) {
  // Behind each canvas lies a red sprite 216 pixels wide. An image reaches 50 pixels from the
  // centre, so at 80 the sprite shows. In the sibling case the upper image reaches only 25, so at
  // 40 the lower one is seen.
  const PlaceCase cases[] = {
      {"an image above a sprite",
       "",
       canvas("C", 0, image("I", R"("color": [0, 0, 1, 1])")),
       {{640, 360, kBlue}, {640 + 80, 360, kRed}}},
      {"higher canvas order on top, whatever the scene order",
       "",
       canvas("A", 2, image("I", R"("color": [0, 1, 0, 1])")) + ", " +
           canvas("B", 1, image("I", R"("color": [0, 0, 1, 1])")),
       {{640, 360, kGreen}}},
      {"later sibling on top",
       "",
       canvas("C", 0,
              image("I1", R"("color": [0, 1, 0, 1])") + ", " +
                  image("I2", R"("color": [0, 0, 1, 1])", 50, 50)),
       {{640, 360, kBlue}, {640 + 40, 360, kGreen}}},
      {"an image shows its sprite",
       "",
       canvas("C", 0, image("I", R"("sprite": )" + pic("halves"))),
       {{640 - 30, 360, kRed}, {640 + 30, 360, kGreen}}},
      {"override sprite wins",
       "",
       canvas("C", 0,
              image("I", R"("sprite": )" + pic("green") + R"(, "overrideSprite": )" + pic("blue"))),
       {{640, 360, kBlue}}},
      {"disabled image is skipped",
       "",
       canvas("C", 0, image("I", R"("color": [0, 0, 1, 1], "enabled": false)")),
       {{640, 360, kRed}}},
      {"a button is drawn by its image",
       "",
       canvas(
           "C", 0,
           R"({"name": "B", "size": [100, 100], "components": [{"type": "Image", "color": [0, 1, 0, 1]},
                                                                         {"type": "Button"}]})"),
       {{640, 360, kGreen}}},
  };
  for (const PlaceCase& c : cases) {
    scene(R"({"name": "S", "scale": [3, 3], "components": [{"type": "SpriteRenderer", "sprite": )" +
          pic("red") + "}]}, " + c.renderer);
    render();
    expect_samples(*this, c.samples, c.name);
  }
}

struct FillCase {
  const char* name;
  const char* method;
  // The share to draw, from 0 for nothing to 1 for the whole image.
  float amount;
  std::vector<Sample> samples;
};

TEST_F(RenderTest, FillAmountCoversItsShare) {
  // A 200 x 200 white image centred on the screen: x 540..740, y 260..460.
  const FillCase cases[] = {
      {"horizontal half: left",
       "Horizontal",
       0.5f,
       {{590, 360, kWhite}, {690, 360, kSky}, {638, 300, kWhite}}},
      {"vertical half: bottom", "Vertical", 0.5f, {{640, 310, kWhite}, {640, 410, kSky}}},
      {"radial half: clockwise from the top",
       "Radial",
       0.5f,
       {{690, 410, kWhite}, {690, 310, kWhite}, {590, 310, kSky}, {590, 410, kSky}}},
      {"radial quarter", "Radial", 0.25f, {{690, 410, kWhite}, {690, 310, kSky}, {590, 410, kSky}}},
      {"radial three quarters", "Radial", 0.75f, {{590, 310, kWhite}, {590, 410, kSky}}},
      {"empty", "Horizontal", 0.0f, {{560, 360, kSky}, {720, 360, kSky}}},
      {"full", "Radial", 1.0f, {{560, 400, kWhite}, {720, 300, kWhite}}},
  };
  for (const FillCase& c : cases) {
    scene(canvas("C", 0,
                 image("I",
                       std::string(R"("fillMethod": ")") + c.method + R"(", "fillAmount": )" +
                           std::to_string(c.amount),
                       200, 200)));
    render();
    expect_samples(*this, c.samples, c.name);
  }
}

TEST_F(RenderTest, PartialFillCropsThePictureInsteadOfSqueezingIt) {
  // Half of the left-red/right-green picture: only red shows, at its own scale.
  scene(canvas("C", 0,
               image("I", R"("sprite": )" + pic("halves") + R"(, "fillAmount": 0.5)", 200, 200)));
  render();
  // The filled half spans 540..640. Squeezing the whole picture into it would put green from 590
  // on, so the sample at 630 tells cropping from squeezing.
  expect_samples(*this, {{550, 360, kRed}, {630, 360, kRed}, {660, 360, kSky}}, "horizontal crop");
}

// --- text -------------------------------------------------------------------------

struct Ink {
  int count = 0;
  // Starts as an empty box turned inside out, so the first inked pixel sets all four edges.
  // Without ink x1 and y1 stay at -1, which is why the tests check count before they trust the
  // edges.
  int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
};
// Ink is whatever differs from the sky by more than a tolerance of 24, which leaves out the
// faintest edge pixels. The area excludes x1 and y1 and is cut to the picture, while the returned
// edges are the outermost inked pixels themselves.
Ink ink_in(const engine::Texture& t, int x0, int y0, int x1, int y1) {
  Ink k;
  for (int y = std::max(0, y0); y < std::min(t.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(t.width, x1); ++x)
      if (!near(at(t, x, y), kSky, 24)) {
        ++k.count;
        k.x0 = std::min(k.x0, x), k.x1 = std::max(k.x1, x), k.y0 = std::min(k.y0, y),
        k.y1 = std::max(k.y1, y);
      }
  return k;
}

// dump() quotes and escapes the text, so a line break or quotation mark in it still gives valid
// JSON. As in image(), fields must come without a leading comma.
std::string text_object(const std::string& text, const std::string& fields, int w = 400,
                        int h = 100) {
  return R"({"name": "T", "size": [)" + std::to_string(w) + ", " + std::to_string(h) +
         R"(], "components": [{"type": "Text", "text": )" + nlohmann::json(text).dump() +
         R"(, "fontSize": 40, "color": [1, 1, 1, 1])" + (fields.empty() ? "" : ", " + fields) +
         "}]}";
}

TEST_F(RenderTest, TextInkStaysInsideItsRectAndFollowsAlignment) {
  struct Case {
    const char* name;
    const char* align;
    int lo, hi;  // where the ink's left (Left), right (Right) or middle (Center) edge must fall
  };
  // The rect is 400 x 100 around the centre: x 440..840, y 310..410.
  const Case cases[] = {
      {"left", "Left", 440, 470}, {"right", "Right", 810, 840}, {"centre", "Center", 620, 660}};
  for (const Case& c : cases) {
    scene(canvas("C", 0, text_object("Riddle", std::string(R"("alignment": ")") + c.align + "\"")));
    render();
    const Ink in = ink_in(picture, 440, 310, 840, 410);
    // The same area widened by 100 pixels on each side; equal counts mean that no ink lies in that
    // margin.
    const Ink around = ink_in(picture, 340, 210, 940, 510);
    ASSERT_GT(in.count, 100) << c.name << ": the text leaves ink";
    EXPECT_EQ(around.count, in.count) << c.name << ": no ink outside the rect";
    // The side that the alignment pins down: the first inked column, the last, or the middle
    // between them, which should fall near 640.
    const int edge = std::string(c.align) == "Left"    ? in.x0
                     : std::string(c.align) == "Right" ? in.x1
                                                       : (in.x0 + in.x1) / 2;
    EXPECT_GE(edge, c.lo) << c.name;
    EXPECT_LE(edge, c.hi) << c.name;
  }
}

TEST_F(RenderTest, TextBreaksLinesAndWrapsInsideItsWidth) {
  // Two lines by "\n": a blank band between two inked bands.
  scene(canvas("C", 0, text_object("Ab\nCd", "", 400, 200)));
  render();
  const Ink all = ink_in(picture, 440, 260, 840, 460);
  ASSERT_GT(all.count, 100);
  int blank_rows = 0;
  // Each pass looks at a strip one pixel high. Only rows between the first and last ink are tried,
  // so blank rows there can come only from gaps within the text.
  for (int y = all.y0; y <= all.y1; ++y)
    blank_rows += ink_in(picture, 440, y, 840, y + 1).count == 0;
  EXPECT_GT(blank_rows, 2) << "a gap between the lines";

  // Too long for 200 units: wrapped onto several lines, never past the sides.
  scene(canvas("C", 0, text_object("one two three four five six", "", 200, 400)));
  render();
  // Searches the whole screen, not just the rect, so ink that ran past the sides would widen the
  // box and fail the checks against 540 and 740.
  const Ink wrapped = ink_in(picture, 0, 0, 1280, 720);
  ASSERT_GT(wrapped.count, 100);
  EXPECT_GE(wrapped.x0, 540);
  EXPECT_LE(wrapped.x1, 740);
  // Three times the font size of 40, more than one line could fill.
  EXPECT_GT(wrapped.y1 - wrapped.y0, 120) << "several lines tall";
}

TEST_F(RenderTest, TextIsRasterisedOnlyWhenItChanges) {
  scene(canvas("C", 0, text_object("Täst", "")));
  render();
  const std::uint64_t first = frame.stats().text_rasters;
  // The counter runs on across frames, so the later checks compare it with this first value.
  ASSERT_EQ(first, 1u);
  render();
  EXPECT_EQ(frame.stats().text_rasters, first) << "same text, same raster";

  auto* t = e->find_path("/C/T")->get<engine::UiText>();
  // Set directly on the component: colour is applied when the raster is drawn and is not part of
  // it, unlike the text and the font size changed below.
  t->color = {0, 0, 1, 1};
  render();
  EXPECT_EQ(frame.stats().text_rasters, first) << "a colour change tints the same raster";
  const Ink blue = ink_in(picture, 440, 310, 840, 410);
  ASSERT_GT(blue.count, 0);

  t->set_text("Other");
  render();
  EXPECT_EQ(frame.stats().text_rasters, first + 1);
  t->fontSize = 20;
  render();
  EXPECT_EQ(frame.stats().text_rasters, first + 2);
}

// A text whose font is missing draws in the system's sans font (found
// through fontconfig), so a number level stays playable; only where the
// system has no font either does it draw nothing. One line either way.
TEST_F(RenderTest, MissingFontFallsBackToTheSystemsSansFontWithOneLine) {
  // A configuration that lists no font folders stands for a system without fonts. The path must
  // outlive the cases, which keep a pointer into it.
  const fs::path no_fonts = root / "no-fonts.conf";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // fontconfig reads it.
  std::ofstream(no_fonts) << "<?xml version=\"1.0\"?><fontconfig></fontconfig>\n";
  struct Case {
    const char* name;
    const char* fontconfig_file;  // nullptr: the system's own configuration
    bool lost_draws;
    const char* line;
  };
  // The first case relies on the machine that runs the test having a sans font.
  const Case cases[] = {
      {"the system has a sans font", nullptr, true, "; using the system's sans font "},
      {"the system has no font", no_fonts.c_str(), false,
       "; no system font to use instead, its texts draw nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fontconfig_file) setenv("FONTCONFIG_FILE", c.fontconfig_file, 1);
    engine::log().clear();
    engine::SoftwareFrame fresh;  // a rasteriser that has not met the font yet
    scene(canvas("C", 0,
                 text_object("Lost", R"("font": "fonts/none.ttf")") + ", " +
                     R"({"name": "U", "position": [0, -200], "size": [400, 100],
                               "components": [{"type": "Text", "text": "Found", "color": [1, 1, 1, 1]}]})"));
    ASSERT_TRUE(fresh.render(*e));
    // The second frame must not log the missing font again; the count below expects one line after
    // both.
    ASSERT_TRUE(fresh.render(*e));
    fresh.read(picture);
    // Taken back before the ink is checked, so the setting does not carry over into what runs
    // next.
    unsetenv("FONTCONFIG_FILE");
    if (c.lost_draws)
      EXPECT_GT(ink_in(picture, 440, 310, 840, 410).count, 50);
    else
      EXPECT_EQ(ink_in(picture, 440, 310, 840, 410).count, 0);
    // The second text names no font and sits 200 lower, at y 110..210. It must show in both cases,
    // so losing one font does not affect texts in another.
    EXPECT_GT(ink_in(picture, 440, 110, 840, 210).count, 50);
    int lines = 0;
    for (const std::string& l : engine::log().lines())
      lines += l.find("fonts/none.ttf") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // The wanted text stops before the name of the substitute, which differs between systems.
    EXPECT_TRUE(
        engine::log().contains(std::string("text: font not found: fonts/none.ttf") + c.line));
  }
}

// --- caches -------------------------------------------------------------------------

TEST_F(RenderTest, PicturesUploadOnceAndAgainOnlyWhenTheirPixelsChange) {
  scene(R"({"name": "S", "components": [{"type": "SpriteRenderer"}]})");
  auto tex = engine::Texture::make(4, 4);
  // Sets red and alpha in each group of four bytes, giving an opaque red picture.
  for (size_t i = 0; i < tex->rgba.size(); i += 4) tex->rgba[i] = 255, tex->rgba[i + 3] = 255;
  tex->touch();
  // 4 pixels at 4 per unit make a sprite one unit wide, centred on the screen by its middle pivot.
  e->find_path("/S")->get<engine::SpriteRenderer>()->sprite =
      engine::Sprite::create(tex, {0, 0, 4, 4}, {0.5f, 0.5f}, 4);
  render();
  EXPECT_TRUE(near(pixel(640, 360), kRed));
  const std::uint64_t uploads = frame.stats().texture_uploads;
  render();
  EXPECT_EQ(frame.stats().texture_uploads, uploads);
  for (size_t i = 0; i < tex->rgba.size(); i += 4) tex->rgba[i] = 0, tex->rgba[i + 2] = 255;
  // touch() marks the pixels as changed after they were written in place; the next frame then
  // uploads the same texture once more.
  tex->touch();
  render();
  EXPECT_EQ(frame.stats().texture_uploads, uploads + 1);
  EXPECT_TRUE(near(pixel(640, 360), kBlue));
}

// A bundled picture not drawn for 1 s (60 frames) leaves the cache, so the
// pictures of a scene left behind do not pile up on the next one's; drawn
// again, it is read from its file and uploaded again.
TEST_F(RenderTest, BundledPicturesUndrawnForASecondAreReleased) {
  scene(R"({"name": "S", "scale": [3, 3], "components": [{"type": "SpriteRenderer", "sprite": )" +
        pic("red") + "}]}");
  engine::SceneObject* s = e->find_path("/S");
  render();
  const std::uint64_t uploads = frame.stats().texture_uploads;
  // The two sides of the limit: after 60 frames the picture is still held, after 61 it is gone.
  // The first pass uploads nothing, so the count taken before the loop serves both.
  for (const auto& [undrawn, released] : {std::pair{60, false}, std::pair{61, true}}) {
    s->set_active(false);
    e->run_frames(undrawn);
    // A frame is rendered while the sprite is hidden, after the wait, and another once it is back;
    // the upload count is read after both.
    render();
    s->set_active(true);
    render();
    EXPECT_EQ(frame.stats().texture_uploads, uploads + (released ? 1 : 0))
        << undrawn << " frames undrawn";
    EXPECT_TRUE(near(pixel(640, 360), kRed));
  }
}

// A bundled picture goes from its file into the painter's texture a band
// of rows at a time: it is drawn, and its texture never holds the decoded
// pixels (the painter's copy is the only one). A file replaced by one of
// another size draws nothing, with one line, rather than the wrong picture.
TEST_F(RenderTest, BundledPicturesAreHeldOnlyByThePainter) {
  write_picture("tall", 8, 40, [](int, int y) {  // more than one band of rows
    return y < 20 ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                  : std::array<std::uint8_t, 4>{0, 0, 255, 255};
  });
  scene(R"({"name": "S", "components": [{"type": "SpriteRenderer", "sprite": )"
        R"({"path": "sprites/tall.png", "pixelsPerUnit": 8}}]})");
  render();
  // 1 x 5 world units, 72 x 360 px about the screen's centre: red above it, blue below.
  EXPECT_TRUE(near(pixel(640, 360 + 100), kRed)) << pixel(640, 360 + 100);
  EXPECT_TRUE(near(pixel(640, 360 - 100), kBlue)) << pixel(640, 360 - 100);
  const auto tex = e->find_path("/S")->get<engine::SpriteRenderer>()->sprite->texture;
  // The texture still serves to draw the sprite although its own pixel buffer is empty.
  EXPECT_TRUE(tex->rgba.empty());

  // Replaced by a picture of another size, and read again once released.
  write_picture("tall", 8, 8, [](int, int) { return std::array<std::uint8_t, 4>{0, 255, 0, 255}; });
  engine::SceneObject* s = e->find_path("/S");
  s->set_active(false);
  // One frame past the limit tested above, so the next drawing has to read the replaced file.
  e->run_frames(61);
  render();
  s->set_active(true);
  // Emptied here so that the line count below covers just the failed reload. Two frames are then
  // drawn, and a retry in the second would add lines.
  engine::log().clear();
  render();
  render();
  EXPECT_TRUE(near(pixel(640, 360), kSky)) << pixel(640, 360);
  ASSERT_EQ(engine::log().lines().size(), 2u);  // the renderer's, then the decoder's
  EXPECT_NE(engine::log().lines()[0].find("picture is 8x8 now, not 8x40"), std::string::npos)
      << engine::log().lines()[0];
}

// Counts the rows of each upload on their way to a software painter.
class BandCounter : public engine::SurfacePainter {
 public:
  std::vector<int> uploads;  // rows per call
  bool upload_rgba_rows(engine::PaintTexture* t, int y, int count, const std::uint8_t* rgba,
                        std::size_t pitch) override {
    // Notes the row count, then lets the real painter do the upload, so the cache sees the usual
    // result.
    uploads.push_back(count);
    return SurfacePainter::upload_rgba_rows(t, y, count, rgba, pitch);
  }
};

// No whole decoded copy of a bundled picture is made on its way to the
// painter: its rows arrive in bands, as the decoder reads them.
TEST_F(RenderTest, BundledPicturesReachThePainterABandAtATime) {
  write_picture("tall", 8, 40, [](int, int) { return std::array<std::uint8_t, 4>{9, 9, 9, 255}; });
  // No target is set, as the cache only fills a texture and nothing is drawn. The painter is
  // declared before the cache that refers to it and so outlives it.
  BandCounter painter;
  engine::PictureCache cache(painter);
  engine::RenderStats stats;
  ASSERT_NE(cache.get(e->assets().texture("sprites/tall.png"), 1, stats), nullptr);
  // More than one call, each with fewer than 40 rows, and 40 in total: the picture came in parts,
  // with no row missing or sent twice over.
  ASSERT_GT(painter.uploads.size(), 1u);
  int rows = 0;
  for (int n : painter.uploads) {
    EXPECT_LT(n, 40);
    rows += n;
  }
  EXPECT_EQ(rows, 40);
}

// --- particles ------------------------------------------------------------------------

TEST_F(RenderTest, ParticlesDrawDeterministicallyWhilePlaying) {
  const std::string sparks =
      R"({"name": "Sparks", "components": [{"type": "ParticleSystem", "playOnAwake": true, "looping": true,
           "rate": 40, "lifetime": 1, "speed": 1, "size": 0.3, "color": [1, 0, 0, 1]}]})";
  scene(sparks);
  // 30 frames are half a second, in which a rate of 40 gives about 20 particles, moved at most
  // half a unit, or 36 pixels, from the emitter.
  e->run_frames(30);
  render();
  const Ink near_origin = ink_in(picture, 640 - 100, 360 - 100, 640 + 100, 360 + 100);
  const Ink everywhere = ink_in(picture, 0, 0, 1280, 720);
  EXPECT_GT(near_origin.count, 50) << "particles around the emitter";
  // The box around the emitter holds as much ink as the whole screen, so no particle has strayed
  // outside it.
  EXPECT_EQ(everywhere.count, near_origin.count) << "half a second at speed 1 stays within 72 px";
  EXPECT_GT(frame.stats().particles, 0);
  // A copy of the pixels, needed because the later render() writes into the same picture.
  const std::vector<std::uint8_t> first = picture.rgba;

  // The same scene run the same way in a new engine draws the same picture.
  e.reset();
  // The first engine is already gone, and the second gets the same asset and device folders, so
  // both runs start from the same files.
  engine::EngineConfig cfg;
  cfg.assets_root = root / "assets";
  cfg.device_root = root / "device";
  e = app::make_engine(cfg);
  scene(sparks);
  e->run_frames(30);
  render();
  // Compared byte for byte with no tolerance: particle positions must not depend on the clock or
  // on an unseeded random source.
  EXPECT_TRUE(picture.rgba == first);

  e->find_path("/Sparks")->get<engine::ParticleSystem>()->stop();
  render();
  // stop() is followed by a render with no step between, so particles already in flight must
  // vanish at once.
  EXPECT_EQ(ink_in(picture, 0, 0, 1280, 720).count, 0);
}

// --- screen size -----------------------------------------------------------------------

TEST_F(RenderTest, PictureHasTheScreensSizeAndTheCameraFollowsIt) {
  const struct { int w, h; } sizes[] = {{640, 360}, {720, 1280}, {1000, 1000}};
  for (auto s : sizes) {
    // The size is set before the scene is loaded and drawn, and both the picture and the camera's
    // view have to take it up.
    e->screen().width = s.w;
    e->screen().height = s.h;
    scene(R"({"name": "S", "components": [{"type": "SpriteRenderer", "sprite": )" + pic("red") +
          "}]}");
    render();
    ASSERT_EQ(picture.width, s.w);
    ASSERT_EQ(picture.height, s.h);
    // For heights 360, 1280 and 1000 this is 36, 128 and 100 pixels. The sprite is one unit wide,
    // so a whole unit from its middle is sky in all three.
    const int unit = s.h / 10;  // the camera shows 10 units of height
    expect_samples(*this, {{s.w / 2, s.h / 2, kRed}, {s.w / 2 + unit, s.h / 2, kSky}},
                   std::to_string(s.w) + "x" + std::to_string(s.h));
  }
}

// --- the emulated ad overlay --------------------------------------------------------------

TEST_F(RenderTest, AdOverlayShowsTheBannerStripAndFullScreenAds) {
  scene(R"({"name": "S", "scale": [3, 3], "components": [{"type": "SpriteRenderer", "sprite": )" +
        pic("red") + "}]}");
  auto& ads = e->services().ads();
  auto banner =
      ads.create_banner("banner-unit", engine::AdSize::SmartBanner, engine::AdPosition::Bottom);
  banner->load(engine::AdRequest());
  // Loading takes engine steps, so the loop goes on until the banner shows, for at most 180 of
  // them; the assertion after it reports a banner that never came.
  for (int i = 0; i < 180 && !ads.overlay().banner_visible; ++i) e->step();
  ASSERT_TRUE(ads.overlay().banner_visible);
  render();
  EXPECT_TRUE(near(pixel(640, 4), {41, 43, 51}, 10)) << "the strip at the bottom";
  EXPECT_TRUE(near(pixel(640, 360), kRed)) << "the game above it";

  auto inter = ads.create_interstitial("inter-unit");
  inter->load(engine::AdRequest());
  for (int i = 0; i < 180 && !inter->is_loaded(); ++i) e->step();
  ASSERT_TRUE(inter->is_loaded());
  inter->show();
  // The overlay's state is read one step after show(), and again one step after close() below.
  e->step();
  ASSERT_NE(ads.overlay().full, engine::AdOverlay::Full::None);
  render();
  // The wide tolerance of 60 means the ad must be clearly different from the red game, not just a
  // shade of it.
  EXPECT_FALSE(near(pixel(640, 360), kRed, 60)) << "the ad covers the game";
  const engine::AdOverlayLayout l = engine::ad_overlay_layout(1280, 720);
  // The close control is a fingertip wide on a 844x390 phone too (48 CSS px).
  const engine::AdOverlayLayout phone = engine::ad_overlay_layout(844, 390);
  EXPECT_GE(std::min(phone.close.w, phone.close.h), 48.0f);
  // Three pixels in from the corner, to hit the control's background and not its mark or its edge.
  const Rgb close = pixel(static_cast<int>(l.close.x + 3), static_cast<int>(l.close.y + 3));
  EXPECT_TRUE(near(close, {64, 64, 71}, 10)) << "the close control, got " << close;
  ads.close();
  e->step();
  render();
  EXPECT_TRUE(near(pixel(640, 360), kRed)) << "closed: the game shows again";
}

// --- the phone's note and the camera's flash --------------------------------------------

TEST_F(RenderTest, NoteShowsOnItsBoxAndTheFlashFadesOverTheGame) {
  // At scale 30 the sprite is 2160 pixels wide and high and fills the screen, so a pixel that is
  // not red was changed by the note or the flash.
  scene(R"({"name": "S", "scale": [30, 30], "components": [{"type": "SpriteRenderer", "sprite": )" +
        pic("red") + "}]}");
  e->step();
  const engine::Rect box = engine::notice_box(1280, 720);
  // Four pixels inside the box's left edge at half its height, where the box shows without the
  // text.
  const int edge_x = static_cast<int>(box.x + 4), mid_y = static_cast<int>(box.y + box.h / 2);
  e->services().show_note("Photo saved: Zarnoth0.png");
  e->services().camera_flash();
  render();
  // White at 85 percent over red: green and blue rise from 0 to 0.85 * 255 = 217, and red stays at
  // 255.
  EXPECT_TRUE(near(pixel(640, 100), {255, 217, 217}, 12)) << "the flash veils the game";
  e->run_frames(20);  // a third of a second: the flash is gone, the note stays
  render();
  EXPECT_TRUE(near(pixel(640, 100), kRed)) << "the flash has faded";
  EXPECT_TRUE(near(pixel(edge_x, mid_y), {53, 20, 27}, 15)) << "the note's dark box";
  EXPECT_TRUE(near(pixel(edge_x, static_cast<int>(box.y - 3)), kRed)) << "only its box";
  // With the 20 frames before, 200 have passed, about 3.3 seconds.
  e->run_frames(180);
  render();
  EXPECT_TRUE(near(pixel(edge_x, mid_y), kRed)) << "the note is gone after 3 s";
}

}  // namespace
}  // namespace desktoptest

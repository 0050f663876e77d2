// Texts fit their boxes: the layout rules on a measure we control, and every
// text of every shipped scene and level, laid out and rasterised as the
// renderer does, keeps its ink inside its rectangle at its own size or a
// shrunk one no smaller than the floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "app/boot.hpp"
#include "level/type_writer_effect.hpp"
#include "platform/api.hpp"
#include "platform/core/registry.hpp"
#include "platform/desktop/text_layout.hpp"
#include "platform/desktop/text_raster.hpp"
#include "platform/scene/scene_file.hpp"
#include "state/app_state.hpp"
#include "support/temp_dir.hpp"

namespace {

// Every byte is 10 px wide at 10 px (scaled with px); a line is px tall and
// baselines px * 1.2 apart.
struct MonoMeasure : engine::TextMeasure {
  float width(std::string_view s, int px) override {
    return static_cast<float>(s.size()) * static_cast<float>(px);
  }
  float line_skip(int px) override { return static_cast<float>(px) * 1.2f; }
  float line_height(int px) override { return static_cast<float>(px); }
};

std::vector<std::string> lines_of(const std::string& text, const engine::TextLayout& l) {
  std::vector<std::string> out;
  for (const auto& line : l.lines) out.push_back(text.substr(line.begin, line.end - line.begin));
  return out;
}

TEST(TextLayout, WrapsBalancedShrinksAndSaysWhenNothingFits) {
  const struct {
    const char* what;
    std::string text;
    float box_w, box_h;
    int px;
    std::vector<std::string> lines;
    int want_px;  // 0: any size below px
    bool fits;
  } cases[] = {
      {"one line at its size", "Tap the king!", 200, 20, 10, {"Tap the king!"}, 10, true},
      {"balanced, not greedy",
       "Tap the biggest animal now",
       200,
       40,
       10,
       {"Tap the biggest", "animal now"},
       10,
       true},
      {"explicit breaks kept", "One\nTwo words", 200, 40, 10, {"One", "Two words"}, 10, true},
      {"too tall: shrinks onto one line", "aa bb", 45, 12, 10, {"aa bb"}, 9, true},
      {"a word too wide even at the floor", "Kangarooooooooooo", 40, 40, 10, {}, 8, false},
  };
  MonoMeasure m;
  for (const auto& c : cases) {
    engine::TextLayout l;
    engine::layout_text(c.text, c.box_w, c.box_h, c.px, m, l);
    EXPECT_EQ(l.fits, c.fits) << c.what;
    if (!c.lines.empty()) {
      EXPECT_EQ(lines_of(c.text, l), c.lines) << c.what;
    }
    if (c.want_px) {
      EXPECT_EQ(l.px, c.want_px) << c.what;
    } else {
      EXPECT_LT(l.px, c.px) << c.what;
    }
    if (c.fits) {
      EXPECT_LE(l.width, c.box_w) << c.what;
      EXPECT_LE(l.height, c.box_h) << c.what;
    }
  }
}

// Widths as a hinting font gives them: each glyph's advance rounded to a
// whole pixel at each size (so not proportional to the size), and a few
// glyphs wider than others. Counts the words it measures.
struct RoundingMeasure : engine::TextMeasure {
  int widths = 0;
  float width(std::string_view s, int px) override {
    ++widths;
    float w = 0;
    for (char c : s)
      w += std::round(static_cast<float>(px) * (c == 'm' || c == 'w' ? 0.83f : 0.47f));
    return w;
  }
  float line_skip(int px) override { return std::round(static_cast<float>(px) * 1.25f); }
  float line_height(int px) override { return std::round(static_cast<float>(px) * 1.1f); }
};

// The size chosen is the first of the shrink steps at which the text fits
// (a size is tried alone by asking for it as the wanted size), however few
// of them are measured on the way.
TEST(TextLayout, ShrinkingPicksTheFirstStepThatFits) {
  const std::string texts[] = {
      "Which one is the heaviest?",
      "How many legs do three ducks and a cow have together?",
      "Tap the smallest window\nthen the biggest one",
      "Wow mmm www",
  };
  for (const std::string& text : texts) {
    for (float box_w : {90.0f, 160.0f, 300.0f, 620.0f}) {
      for (float box_h : {40.0f, 90.0f, 200.0f}) {
        SCOPED_TRACE(text + " in " + std::to_string(box_w) + "x" + std::to_string(box_h));
        const int wanted = 48, floor_px = engine::min_text_px(wanted);
        RoundingMeasure m;
        engine::TextLayout got;
        engine::layout_text(text, box_w, box_h, wanted, m, got);
        int want = floor_px;
        for (int px = wanted; px > floor_px;
             px = std::max(floor_px, px - std::max(1, static_cast<int>(std::lround(px * 0.04))))) {
          engine::TextLayout l;
          engine::layout_text(text, box_w, box_h, px, m, l);
          if (l.fits && l.px == px) {
            want = px;
            break;
          }
        }
        EXPECT_EQ(got.px, want);
      }
    }
  }
}

// Far from fitting, the words are measured once at the wanted size and the
// sizes that surely fail are passed over: a text that only fits near the
// floor is measured at a few sizes, not at each of the fifteen steps.
TEST(TextLayout, SizesThatSurelyFailAreNotMeasured) {
  const std::string text = "How many legs do three ducks and a cow have together?";
  const int words = 11;
  RoundingMeasure m;
  engine::TextLayout l;
  engine::layout_text(text, 300, 100, 48, m, l);
  EXPECT_LT(l.px, 30);
  EXPECT_TRUE(l.fits);
  // Per size: the space, each word, each line.
  EXPECT_LE(m.widths, 4 * (1 + words + 4)) << m.widths;
}

// --- the shipped game ---------------------------------------------------------

// A level's words (its question, hint, answer labels and why-it-was-right
// sentence) are never set smaller than this at 1280x720: fewer words, or a
// bigger panel, before a smaller size.
constexpr int kLevelWordsMinPx = 28;

bool is_level_words(const std::string& where) {
  for (const char* part :
       {"/Question/Text", "/Hint/Panel/Text", "/Answer/Buttons/A", "/Win/Explain"})
    if (where.find(part) != std::string::npos) return true;
  return false;
}

struct InkCheck {
  engine::TextRasteriser raster;
  std::vector<std::string> faults;

  // Lays the text out in its box, places it as the renderer does and checks
  // that it fitted and that every inked pixel lies inside the box.
  void check(engine::Engine& e, const engine::Canvas& cv, const engine::SceneObject& o,
             const engine::UiText& t, const std::string& text, const std::string& where) {
    if (text.empty()) return;
    const engine::Rect box = cv.screen_rect_of(o);
    const int px = std::clamp(
        static_cast<int>(std::lround(static_cast<float>(t.fontSize) * cv.scale_factor())), 1, 512);
    const auto align = t.alignment == engine::UiText::Align::Left    ? engine::TextAlign::Left
                       : t.alignment == engine::UiText::Align::Right ? engine::TextAlign::Right
                                                                     : engine::TextAlign::Center;
    engine::TextPicture pic;
    if (!raster.render(e.assets(), t.font, text, px, std::floor(box.w), std::floor(box.h), align,
                       pic)) {
      faults.push_back(where + ": not rendered");
      return;
    }
    const std::string label = where + " \"" + text + "\" (" + std::to_string(px) + " px)";
    if (!pic.layout.fits) {
      faults.push_back(label + ": does not fit its " + std::to_string(int(box.w)) + "x" +
                       std::to_string(int(box.h)) + " box even at " +
                       std::to_string(pic.layout.px) + " px");
      return;
    }
    if (e.screen().width == 1280 && e.screen().height == 720 && is_level_words(where) &&
        pic.layout.px < kLevelWordsMinPx) {
      faults.push_back(label + ": set at " + std::to_string(pic.layout.px) + " px, below " +
                       std::to_string(kLevelWordsMinPx));
      return;
    }
    float x = box.x + (box.w - static_cast<float>(pic.width)) / 2;
    if (align == engine::TextAlign::Left) x = box.x;
    if (align == engine::TextAlign::Right) x = box.x + box.w - static_cast<float>(pic.width);
    const float y = box.y + (box.h - static_cast<float>(pic.height)) / 2;  // screen y is up
    for (int r = 0; r < pic.height; ++r)
      for (int c = 0; c < pic.width; ++c)
        if ((pic.argb[static_cast<size_t>(r) * pic.width + c] >> 24) > 8) {
          const float px_x = std::round(x) + static_cast<float>(c),
                      px_y = std::round(y) + static_cast<float>(pic.height - 1 - r);
          if (px_x < box.x - 0.5f || px_x > box.x + box.w - 0.5f || px_y < box.y - 0.5f ||
              px_y > box.y + box.h - 0.5f) {
            faults.push_back(label + ": ink outside its box");
            return;
          }
        }
  }

  // Every text under a canvas: the words its typewriter will type, else what
  // it shows now. Inactive objects too (dialogs, hints, other levels).
  void walk(engine::Engine& e, const engine::Canvas* cv, const engine::SceneObject& o,
            const std::string& scene) {
    if (const auto* c = o.get<engine::Canvas>()) cv = c;
    const auto* t = o.get<engine::UiText>();
    if (cv && t) {
      std::string text = t->text;
      if (const auto* tw = o.get<game::TypeWriterEffect>()) {
        text = tw->StringText;
        std::replace(text.begin(), text.end(), '/', '\n');
      }
      check(e, *cv, o, *t, text, scene + " " + o.path());
    }
    for (const engine::SceneObject* ch : o.children()) walk(e, cv, *ch, scene);
  }
};

TEST(ShippedTexts, EveryTextOfEverySceneAndLevelStaysInsideItsBox) {
  InkCheck ink;
  testsupport::TempDir phone;
  engine::Registry::instance().reset_statics();
  app::Options o;
  o.device_root = phone.path();
  std::string error;
  auto e = app::boot(o, error);
  ASSERT_TRUE(e) << error;
  const auto& list = static_cast<const engine::ParsedBuildList&>(*e->build_list());
  for (size_t i = 0; i < list.names.size(); ++i) {
    const auto scene = list.scene(i);
    e->load_scene_now(scene);
    for (const engine::SceneObject* r : e->roots()) ink.walk(*e, nullptr, *r, scene->name);
  }
  // What scripts write at run time: each level's label and question once it
  // has opened (the question typed out in full), and the win dialog's
  // why-it-was-right sentence of that level.
  e->load_scene("gameplay");
  e->run_frames(2);
  const engine::SceneObject* levels = e->find_path("/Levels");
  ASSERT_NE(levels, nullptr);
  const int count = levels->child_count();
  for (int level = 1; level <= count; ++level) {
    game::AppController::levelNum = level - 1;
    e->load_scene("gameplay");
    e->run_frames(60 * 6);
    if (engine::SceneObject* win = e->find_path("/WinCanvas/Win")) win->set_active(true);
    for (const engine::SceneObject* r : e->roots())
      ink.walk(*e, nullptr, *r, "level " + std::to_string(level));
  }
  std::string all;
  for (const auto& f : ink.faults) all += f + "\n";
  EXPECT_TRUE(ink.faults.empty()) << ink.faults.size() << " texts leave their boxes:\n" << all;
}

}  // namespace

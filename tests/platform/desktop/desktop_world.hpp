#pragma once
// A fresh engine over a small assets folder of solid-colour pictures (and the
// bundled font), and helpers to read a rendered frame at screen points.
//
// Pictures, 8x8 pixels at 8 pixels per unit (so one world unit square):
//   sprites/red.png  sprites/green.png  sprites/blue.png  sprites/white.png
//   sprites/halves.png  left half red, right half green
//   sprites/topred.png  top half red, bottom half green
// The camera of scene() sees 10 units of height on a 1280x720 screen: 72
// screen pixels per unit, world (0, 0) at screen (640, 360).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/core/registry.hpp"
#include "platform/desktop/software_frame.hpp"
#include "platform/image/decode.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/scene_file.hpp"
#include "support/service_modes.hpp"
#include "support/temp_dir.hpp"

namespace desktoptest {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};
inline constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};
// The scene's camera background.
inline constexpr Rgb kSky{51, 102, 153};

inline std::ostream& operator<<(std::ostream& o, Rgb c) {
  return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline bool near(Rgb a, Rgb b, int tol = 6) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// A sprite field of one of the fixture pictures, one world unit square.
inline std::string pic(const std::string& name) {
  return R"({"path": "sprites/)" + name + R"(.png", "pixelsPerUnit": 8})";
}

// Pixel at screen point (x, y), origin bottom-left, as the engine counts.
inline Rgb at(const engine::Texture& t, int x, int y) {
  const int row = t.height - 1 - y;
  const std::uint8_t* p =
      &t.rgba[(static_cast<size_t>(row) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) *
              4];
  return {p[0], p[1], p[2]};
}

// A mono 16-bit WAV of `seconds` of a quiet square wave.
inline void write_wav(const fs::path& file, float seconds) {
  const int rate = 22050;
  const int n = static_cast<int>(seconds * rate);
  std::ofstream o(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  o.write("RIFF", 4);
  u32(36 + static_cast<std::uint32_t>(n) * 2);
  o.write("WAVEfmt ", 8);
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  o.write("data", 4);
  u32(static_cast<std::uint32_t>(n) * 2);
  for (int i = 0; i < n; ++i) u16(static_cast<std::uint16_t>((i / 50) % 2 ? 2000 : -2000));
}

class DesktopWorld : public ::testing::Test {
 public:
  std::unique_ptr<testsupport::TempDir> tmp;
  fs::path root;
  std::unique_ptr<engine::Engine> e;
  engine::SoftwareFrame frame;
  engine::Texture picture;

  void SetUp() override {
    app::register_game();
    engine::Registry::instance().reset_statics();
    engine::log().clear();
    tmp = std::make_unique<testsupport::TempDir>("pr-desktop");
    root = tmp->path();
    fs::create_directories(root / "assets" / "sprites");
    fs::create_directories(root / "assets" / "fonts");
    fs::create_directories(root / "device");
    solid("red", {255, 0, 0, 255});
    solid("green", {0, 255, 0, 255});
    solid("blue", {0, 0, 255, 255});
    solid("white", {255, 255, 255, 255});
    split("halves", true);
    split("topred", false);
    const fs::path font = fs::path(PR_SOURCE_ASSETS_DIR) / "fonts" / "Andika-Regular.ttf";
    std::error_code ec;
    fs::copy_file(font, root / "assets" / "fonts" / "Andika-Regular.ttf", ec);
    engine::EngineConfig cfg;
    cfg.assets_root = root / "assets";
    cfg.device_root = root / "device";
    e = app::make_engine(cfg);
    e->services().configure(testsupport::without_child_guards());
  }

  void TearDown() override {
    e.reset();
    tmp.reset();
  }

  void write_picture(const std::string& name, int w, int h, auto pixel) {
    engine::Texture t;
    t.width = w;
    t.height = h;
    t.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::array<std::uint8_t, 4> c = pixel(x, y);
        std::copy(
            c.begin(), c.end(),
            &t.rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                    4]);
      }
    ASSERT_TRUE(engine::write_png(root / "assets" / "sprites" / (name + ".png"), t));
  }
  void solid(const std::string& name, std::array<std::uint8_t, 4> c) {
    write_picture(name, 8, 8, [c](int, int) { return c; });
  }
  // Row 0 of a texture is its top row.
  void split(const std::string& name, bool left_right) {
    write_picture(name, 8, 8, [left_right](int x, int y) {
      const bool first = left_right ? x < 4 : y < 4;
      return first ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                   : std::array<std::uint8_t, 4>{0, 255, 0, 255};
    });
  }

  // A scene with the camera and background above plus `objects` (JSON
  // objects, comma separated).
  void scene(const std::string& objects) {
    const std::string text =
        R"({"name": "fixture", "objects": [
          {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
           "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": [0.2, 0.4, 0.6, 1]}]})" +
        (objects.empty() ? std::string() : ", " + objects) + "]}";
    e->load_scene_now(engine::parse_scene_text(text, "fixture.json", e->assets()));
    e->step();
  }

  const engine::Texture& render() {
    EXPECT_TRUE(frame.render(*e));
    frame.read(picture);
    return picture;
  }
  Rgb pixel(int x, int y) { return at(picture, x, y); }
};

}  // namespace desktoptest

/*
 * Feeds generated PNG and JPEG bytes to the decoders and compares size, pixels, revision, source
 * and log output with what the fixtures predict. Decoding runs either into a whole texture or
 * through a row reader that receives bands, and the two results are compared with each other. A
 * failure is usually checked by noting the length of the shared log, running the call, then
 * expecting a false or null result, untouched output and exactly one new log line. The last tests
 * take pixels through files on disk and cut sprites out of a texture.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "platform/core/log.hpp"
#include "platform/image/decode.hpp"
#include "support/image_fixtures.hpp"

namespace {

using engine::Texture;
using testsupport::PngLayout;
namespace fs = std::filesystem;

// A texture in a known state, to show that a failed decode leaves it alone.
Texture marked_texture() {
  // The fields get values that a freshly created or zeroed texture would not have, so a reset
  // field shows.
  Texture t;
  t.width = 1;
  t.height = 1;
  t.rgba = {1, 2, 3, 4};
  t.source = "before";
  t.touch();
  return t;
}

// The revision is compared as well as the pixels, because a failed decode must not mark the
// texture as changed.
void expect_unchanged(const Texture& t, const Texture& before) {
  EXPECT_EQ(t.width, before.width);
  EXPECT_EQ(t.height, before.height);
  EXPECT_EQ(t.rgba, before.rgba);
  EXPECT_EQ(t.revision, before.revision);
  EXPECT_EQ(t.source, before.source);
}

// Copies the log lines added after `mark`, the line count taken before the call under test. The
// log must not be cleared in between, or the start would lie past the end.
std::vector<std::string> log_since(std::size_t mark) {
  const auto& lines = engine::log().lines();
  return {lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end()};
}

// Rows are packed without padding, four bytes to a pixel: in a texture 13 wide, pixel (2, 1)
// starts at byte (1 * 13 + 2) * 4 = 60. Nothing is bounds-checked, so callers assert the size
// first.
std::array<std::uint8_t, 4> pixel_at(const Texture& t, int x, int y) {
  const auto* p = t.rgba.data() + (static_cast<std::size_t>(y) * t.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(DecodeImage, EveryPngLayoutBecomesTheSameRgba) {
  const PngLayout layouts[] = {PngLayout::gray1,         PngLayout::gray8, PngLayout::gray_alpha8,
                               PngLayout::rgb8,          PngLayout::rgba8, PngLayout::palette_trns,
                               PngLayout::palette2_trns, PngLayout::rgb16, PngLayout::rgba16};
  for (PngLayout layout : layouts) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(to_string(layout) + (interlaced ? " interlaced" : ""));
      // Odd sizes: partial bytes in 1-bit rows and empty interlace passes.
      const int w = 13, h = 7;
      auto png = testsupport::make_png(w, h, layout, interlaced);
      Texture t;
      const auto before = t.revision;
      // This and the size checks are fatal because the loop below indexes the pixels by w and h.
      ASSERT_TRUE(engine::decode_image(png, t, "fixture.png"));
      ASSERT_EQ(t.width, w);
      ASSERT_EQ(t.height, h);
      ASSERT_EQ(t.rgba.size(), static_cast<std::size_t>(w * h * 4));
      EXPECT_NE(t.revision, before);
      EXPECT_EQ(t.source, "fixture.png");
      // Wrong pixels are counted, so a broken layout gives one failure instead of up to 13 * 7 =
      // 91.
      int wrong = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (pixel_at(t, x, y) != testsupport::png_pixel(layout, x, y)) ++wrong;
      EXPECT_EQ(wrong, 0) << "first row: " << int(t.rgba[0]) << "," << int(t.rgba[1]) << ","
                          << int(t.rgba[2]) << "," << int(t.rgba[3]);
    }
  }
}

TEST(DecodeImage, JpegsDecodeToOpaqueRgbaCloseToTheOriginal) {
  struct Case {
    const char* name;
    int w, h;
    bool colour, progressive, cmyk;
  } cases[] = {
      {"colour baseline, sizes off the block grid", 37, 21, true, false, false},
      {"colour progressive", 37, 21, true, true, false},
      {"grey baseline", 16, 16, false, false, false},
      {"grey progressive", 40, 24, false, true, false},
      {"single pixel", 1, 1, true, false, false},
      {"inverted CMYK", 24, 16, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The CMYK case still has `colour` set, since that flag also selects the expected pixels from
    // jpeg_pixel().
    auto jpeg = c.cmyk ? testsupport::make_cmyk_jpeg(c.w, c.h)
                       : testsupport::make_jpeg(c.w, c.h, c.colour, c.progressive);
    Texture t;
    ASSERT_TRUE(engine::decode_image(jpeg, t, "fixture.jpg"));
    ASSERT_EQ(t.width, c.w);
    ASSERT_EQ(t.height, c.h);
    int worst = 0;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        auto got = pixel_at(t, x, y);
        auto want = testsupport::jpeg_pixel(c.colour, c.w, c.h, x, y);
        ASSERT_EQ(got[3], 255);
        // The bytes are promoted to int before the subtraction, so 10 - 13 gives -3 and a distance
        // of 3, not a wrapped value.
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(got[k] - want[k]));
      }
    }
    // Quality 95 on smooth gradients; chroma subsampling costs a few levels.
    EXPECT_LE(worst, 12);
  }
}

TEST(DecodeImage, SizesUpToTheLimitDecode) {
  // One side at the limit and the other at 1 keeps the picture small; 4096 by 4096 would need 64
  // MiB of RGBA.
  for (auto [w, h] : {std::pair{4096, 1}, std::pair{1, 4096}}) {
    Texture t;
    EXPECT_TRUE(engine::decode_image(testsupport::make_png(w, h, PngLayout::gray8), t, "edge"));
    EXPECT_EQ(t.width, w);
    EXPECT_EQ(t.height, h);
  }
}

// A caller's pixel budget is checked from the header: up to it the image
// decodes, one pixel over it the texture stays as it was, with one line.
TEST(DecodeImage, ACallersPixelBudgetIsCheckedFromTheHeader) {
  const auto png = testsupport::make_png(30, 20, PngLayout::rgba8);
  const auto jpeg = testsupport::make_jpeg(30, 20, true, false);
  for (const auto* bytes : {&png, &jpeg}) {
    // 30 * 20 is 600 pixels, so the first budget fits exactly and the second is one short.
    for (std::size_t budget : {std::size_t{600}, std::size_t{599}}) {
      SCOPED_TRACE(budget);
      engine::log().clear();
      Texture t;
      const bool ok = engine::decode_image(*bytes, t, "budgeted", budget);
      EXPECT_EQ(ok, budget == 600);
      EXPECT_EQ(t.width, ok ? 30 : 0);
      if (!ok) {
        EXPECT_EQ(engine::log().lines(),
                  std::vector<std::string>{"image budgeted: 30x20 pixels is more than the 599 "
                                           "pixels left in its memory budget"});
      }
    }
  }
}

// Records what a decoder hands over a band at a time, and can stop it.
class RecordedRows : public engine::ImageRows {
 public:
  int stop_at_band = -1;  // rows() of this band (0 = the first) refuses; -1 never
  bool refuse_size = false;
  int width = 0, height = 0, begins = 0;
  std::vector<std::pair<int, int>> bands;  // (first row, count) in the order they came
  std::vector<std::uint8_t> rgba;

  // Must come before rows(): it makes room for the whole picture, filled with zeros, which the
  // bands then overwrite in place. The size is recorded even when it is refused.
  bool begin(int w, int h) override {
    ++begins;
    width = w;
    height = h;
    rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    return !refuse_size;
  }
  bool rows(int y, int count, const std::uint8_t* px, std::size_t pitch) override {
    // The number of bands kept so far is the index of this one. A refused band is not recorded,
    // and a negative stop_at_band never matches.
    if (static_cast<int>(bands.size()) == stop_at_band) return false;
    bands.emplace_back(y, count);
    // Source rows lie `pitch` bytes apart, which may be more than a row needs; only width * 4
    // bytes of each are kept. At width 21 a row is 84 bytes, so a band starting at row 16 lands at
    // byte 1344.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int i = 0; i < count; ++i)
      std::copy(px + static_cast<std::size_t>(i) * pitch,
                px + static_cast<std::size_t>(i) * pitch + row,
                rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + i) * row));
    return true;
  }
};

// The rows come top to bottom, each once, in bands (one band when the
// picture is interlaced: it is only whole after its last pass), and make
// the same picture as decode_image.
TEST(DecodeImageRows, BandsComeInOrderAndMakeTheWholePicture) {
  const int w = 21, h = 37;  // two whole bands of 16 rows and a short one
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool one_band;
  } cases[] = {
      {"palette", testsupport::make_png(w, h, PngLayout::palette_trns), false},
      {"2-bit palette", testsupport::make_png(w, h, PngLayout::palette2_trns), false},
      {"rgba", testsupport::make_png(w, h, PngLayout::rgba8), false},
      {"interlaced palette", testsupport::make_png(w, h, PngLayout::palette_trns, true), true},
      {"jpeg", testsupport::make_jpeg(w, h, true, false), false},
      {"progressive jpeg", testsupport::make_jpeg(w, h, true, true), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedRows got;
    // The limit of 1048576 is far above what a picture of 21 * 37 = 777 pixels needs, so it plays
    // no part here.
    ASSERT_TRUE(engine::decode_image_rows(c.bytes, got, "rows", std::size_t{1} << 20));
    EXPECT_EQ(got.begins, 1);
    EXPECT_EQ(got.width, w);
    EXPECT_EQ(got.height, h);
    // Holds the row the next band must start at, so a gap, an overlap or a repeat fails; ending at
    // h shows that no row is missing. Bands of 16, 16 and 5 rows start at 0, 16 and 32.
    int next = 0;
    for (auto [y, n] : got.bands) {
      EXPECT_EQ(y, next);
      EXPECT_GT(n, 0);
      next = y + n;
    }
    EXPECT_EQ(next, h);
    if (c.one_band)
      EXPECT_EQ(got.bands.size(), 1u);
    else
      EXPECT_GT(got.bands.size(), 2u);
    Texture whole;
    ASSERT_TRUE(engine::decode_image(c.bytes, whole, "whole"));
    EXPECT_EQ(got.rgba, whole.rgba);
  }
}

// A reader may refuse the picture's size or stop after some rows: the decode
// then fails with one log line naming the picture, and hands over nothing more.
TEST(DecodeImageRows, AReaderThatStopsEndsTheDecodeWithOneLine) {
  const auto png = testsupport::make_png(8, 40, PngLayout::palette_trns);
  const auto jpeg = testsupport::make_jpeg(8, 40, true, false);
  for (const auto* bytes : {&png, &jpeg}) {
    for (int stop : {-2, 0, 1}) {  // -2: the size is refused
      SCOPED_TRACE(stop);
      engine::log().clear();
      RecordedRows reader;
      reader.refuse_size = stop == -2;
      reader.stop_at_band = stop;
      EXPECT_FALSE(engine::decode_image_rows(*bytes, reader, "sprites/cut.png", 1u << 20));
      // Stopping at band 0 keeps nothing and at band 1 keeps the first band; max() maps the
      // refused size to 0 bands.
      EXPECT_EQ(reader.bands.size(), static_cast<std::size_t>(std::max(stop, 0)));
      ASSERT_EQ(engine::log().lines().size(), 1u);
      EXPECT_NE(engine::log().lines()[0].find("image sprites/cut.png: "), std::string::npos)
          << engine::log().lines()[0];
    }
  }
}

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Works on a copy, so the same image can serve the other cases undamaged.
std::vector<std::uint8_t> damaged_idat(std::vector<std::uint8_t> png) {
  auto it = std::search(png.begin(), png.end(), std::begin("IDAT"), std::end("IDAT") - 1);
  it[6] ^= 0x55;  // inside the compressed data: the chunk's checksum no longer matches
  return png;
}

std::vector<std::uint8_t> prefix(const std::vector<std::uint8_t>& b, std::size_t n) {
  return {b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)};
}

TEST(DecodeImage, BadInputLeavesTheTextureAsItWasWithOneLogLine) {
  const auto png = testsupport::make_png(8, 8, PngLayout::rgba8);
  const auto jpeg = testsupport::make_jpeg(64, 64, true, false);
  const auto progressive = testsupport::make_jpeg(64, 64, true, true);
  // One byte over the limit. The copied PNG signature makes the data look like an image, so the
  // size has to be what gets it refused.
  std::vector<std::uint8_t> huge(engine::kMaxImageBytes + 1, 0);
  std::copy(png.begin(), png.begin() + 8, huge.begin());
  // Images with a claimed size keep the small body they were made with, so the refusal must come
  // from the header: room for 65535 by 65535 RGBA pixels would be about 17 GB.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* log;  // expected part of the log line
  } cases[] = {
      {"nothing", {}, "no data"},
      {"an error page", bytes_of("<html><body>Not Found</body></html>"),
       "not a PNG or JPEG image (starts with 3c 68 74 6d)"},
      {"PNG claiming 65535x65535", testsupport::with_png_size(png, 65535, 65535),
       "65535x65535 pixels exceeds the limit of 4096x4096"},
      {"PNG one pixel too wide", testsupport::with_png_size(png, 4097, 1),
       "4097x1 pixels exceeds the limit"},
      {"PNG one pixel too tall", testsupport::with_png_size(png, 1, 4097),
       "1x4097 pixels exceeds the limit"},
      {"PNG of width 0", testsupport::with_png_size(png, 0, 8), "bad PNG"},
      {"PNG signature only", prefix(png, 8), "bad PNG: file is truncated"},
      {"PNG cut inside the pixel data", prefix(png, png.size() - 30), "bad PNG"},
      {"PNG with a damaged chunk", damaged_idat(png), "bad PNG"},
      {"truncated JPEG", prefix(jpeg, jpeg.size() / 2), "truncated or damaged JPEG"},
      {"truncated progressive JPEG", prefix(progressive, progressive.size() / 2),
       "truncated or damaged JPEG"},
      {"JPEG claiming 65500x65500", testsupport::with_jpeg_size(jpeg, 65500, 65500),
       "65500x65500 pixels exceeds the limit"},
      {"JPEG markers only", {0xFF, 0xD8, 0xFF, 0xD9}, "bad JPEG"},
      {"more bytes than the body limit", huge, "16777217 bytes exceeds the limit of 16777216"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Texture t = marked_texture();
    const Texture before = t;
    const std::size_t mark = engine::log().lines().size();
    EXPECT_FALSE(engine::decode_image(c.bytes, t, "promo/icon0"));
    expect_unchanged(t, before);
    auto lines = log_since(mark);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("promo/icon0"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.log), std::string::npos) << lines[0];
  }
}

// Every prefix and every single-byte change of small images: the decoder
// either produces the whole image or leaves the texture alone with one log
// line. Each input sits in a buffer of exactly its size, so a read past the
// end is caught by AddressSanitizer.
TEST(DecodeImage, TruncatedOrDamagedBytesNeverReadPastTheBuffer) {
  // The images are tiny because each byte leads to two more decodes, one cut short before it and
  // one with it flipped. Between them they cover an interlaced and a palette PNG, and a baseline
  // and a progressive JPEG.
  const std::vector<std::vector<std::uint8_t>> images = {
      testsupport::make_png(9, 9, PngLayout::rgba8, true),
      testsupport::make_png(9, 5, PngLayout::palette_trns),
      testsupport::make_jpeg(24, 24, true, false),
      testsupport::make_jpeg(24, 24, true, true),
  };
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto& full = images[i];
    // The undamaged image must decode, otherwise failures of its variants would prove nothing.
    Texture reference;
    ASSERT_TRUE(engine::decode_image(full, reference, "full"));
    std::vector<std::vector<std::uint8_t>> variants;
    for (std::size_t n = 0; n < full.size(); ++n) variants.push_back(prefix(full, n));
    for (std::size_t at = 0; at < full.size(); ++at) {
      auto v = full;
      // Flipping all eight bits guarantees a different value: 0x00 becomes 0xFF, 0x41 becomes
      // 0xBE.
      v[at] ^= 0xFF;
      variants.push_back(std::move(v));
    }
    int failures_badly_reported = 0, bad_successes = 0;
    for (const auto& v : variants) {
      // A length of 0 still gives a valid pointer, with no byte behind it that may be read.
      auto exact = std::make_unique<std::uint8_t[]>(v.size());
      std::copy(v.begin(), v.end(), exact.get());
      Texture t = marked_texture();
      const Texture before = t;
      const std::size_t mark = engine::log().lines().size();
      if (engine::decode_image({exact.get(), v.size()}, t, "variant")) {
        // A flipped byte in a JPEG may still decode (to other pixels).
        bool sane = t.width > 0 && t.height > 0 && t.width <= engine::kMaxImageSide &&
                    t.height <= engine::kMaxImageSide &&
                    t.rgba.size() == static_cast<std::size_t>(t.width) * t.height * 4;
        if (!sane) ++bad_successes;
      } else {
        if (log_since(mark).size() != 1 || t.rgba != before.rgba || t.revision != before.revision)
          ++failures_badly_reported;
      }
    }
    EXPECT_EQ(failures_badly_reported, 0) << "image " << i;
    EXPECT_EQ(bad_successes, 0) << "image " << i;
  }
}

// Gives each test its own folder, named after the process and the test, so test programs running
// at the same time do not share files. Remains of an earlier run with the same process number are
// removed first.
class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("pr-image-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ImageFileTest, WrittenPngReadsBackIdentical) {
  auto t = Texture::make(17, 9);
  // The pattern wraps at 256 (byte 9 is 286, stored as 30) and gives varied alpha values, such as
  // 100 in the first pixel, so a lost or forced alpha would show.
  for (std::size_t i = 0; i < t->rgba.size(); ++i)
    t->rgba[i] = static_cast<std::uint8_t>(i * 31 + 7);
  const fs::path file = dir_ / "shot.png";
  ASSERT_TRUE(engine::write_png(file, *t));
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path(), file) << "a temporary file was left behind";
  auto back = engine::load_texture_file(file);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width, 17);
  EXPECT_EQ(back->height, 9);
  EXPECT_EQ(back->rgba, t->rgba);
  EXPECT_EQ(back->source, file.string());
}

TEST_F(ImageFileTest, FailuresGiveOneLogLineAndNoFile) {
  auto bad_size = Texture::make(4, 4);
  // Leaves 63 bytes where 4 * 4 * 4 = 64 are needed.
  bad_size->rgba.pop_back();
  auto good = Texture::make(4, 4);
  std::ofstream(dir_ / "not-an-image.png") << "hello";
  fs::create_directory(dir_ / "taken");
  // With a file inside, the folder shows below whether a failed write emptied or replaced it.
  std::ofstream(dir_ / "taken" / "inside") << "kept";
  struct Case {
    const char* name;
    // Returns true on success, so that every case is expected to give false.
    std::function<bool()> act;
    // Must not exist afterwards; an empty path skips that check.
    fs::path leaves_no;
  } cases[] = {
      {"write: pixels do not match the size",
       [&] { return engine::write_png(dir_ / "a.png", *bad_size); }, dir_ / "a.png"},
      {"write: folder missing",
       [&] { return engine::write_png(dir_ / "missing" / "b.png", *good); }, dir_ / "missing"},
      {"write: a folder where the picture goes is kept",
       [&] { return engine::write_png(dir_ / "taken", *good); }, fs::path()},
      {"load: missing file",
       [&] { return engine::load_texture_file(dir_ / "none.png") != nullptr; }, dir_ / "none.png"},
      {"load: not an image",
       [&] { return engine::load_texture_file(dir_ / "not-an-image.png") != nullptr; }, fs::path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t mark = engine::log().lines().size();
    EXPECT_FALSE(c.act());
    EXPECT_EQ(log_since(mark).size(), 1u);
    if (!c.leaves_no.empty()) {
      EXPECT_FALSE(fs::exists(c.leaves_no));
    }
  }
  std::ifstream kept(dir_ / "taken" / "inside");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

TEST(MakeSprite, RectanglesAreClippedToTheTexture) {
  auto tex = Texture::make(64, 32);
  struct Case {
    const char* name;
    // `in` is cut to the 64 by 32 texture: from x = 48 a width of 32 would end at 80 and becomes
    // 16, and from x = -10 a width of 20 keeps the 10 inside. A rectangle fully outside still
    // gives a sprite, with size 0 at the far corner. A changed rectangle costs one log line.
    engine::Rect in, out;
    std::size_t log_lines;
  } cases[] = {
      {"whole texture", {0, 0, 64, 32}, {0, 0, 64, 32}, 0},
      {"inner part", {8, 4, 16, 8}, {8, 4, 16, 8}, 0},
      {"past the right and top", {48, 16, 32, 32}, {48, 16, 16, 16}, 1},
      {"left of the texture", {-10, 0, 20, 32}, {0, 0, 10, 32}, 1},
      {"entirely outside", {100, 100, 5, 5}, {64, 32, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t mark = engine::log().lines().size();
    auto s = engine::make_sprite(tex, c.in, {0.5f, 0.5f}, 100.0f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->rect, c.out);
    EXPECT_EQ(s->texture, tex);
    EXPECT_EQ(log_since(mark).size(), c.log_lines);
  }
  const std::size_t mark = engine::log().lines().size();
  EXPECT_EQ(engine::make_sprite(nullptr, {0, 0, 1, 1}, {0.5f, 0.5f}, 100.0f), nullptr);
  EXPECT_EQ(log_since(mark).size(), 1u);
}

}  // namespace

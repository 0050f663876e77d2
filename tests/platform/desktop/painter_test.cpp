// The software painter's pixel rules on tiny targets: blending arithmetic,
// the same on every pixel of a span (four-wide and one-at-a-time paths alike),
// coverage by pixel centres, and triangles sharing an edge drawing it once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/desktop/surface_painter.hpp"

namespace {

using engine::Rect;
using engine::Rgba8;

// Draws into small pixel buffers in memory and compares the results with values worked out by hand
// or by formula. Each case makes a fresh canvas filled with a known colour, lets the painter fill,
// draw a texture or draw triangles into it, and reads single pixels back. The painter is given the
// address of the pixel vector once, at construction, and draws there from then on, so the vector
// must not be resized and a canvas must not be copied and then drawn on.
struct Canvas16 {
  std::vector<std::uint32_t> px;
  engine::SurfacePainter p;
  int w, h;
  Canvas16(int width, int height, std::uint32_t fill)
      : px(static_cast<size_t>(width * height), fill), w(width), h(height) {
    p.set_target({px.data(), width, height, width});
  }
  std::uint32_t at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

// Target pixels are 0xAARRGGBB, so shift 24 is alpha, 16 red, 8 green and 0 blue. Uploaded texels
// are bytes in the order r, g, b, a instead.
int channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 255); }

TEST(SurfacePainter, TranslucentFillsAndImagesBlendAlikeOnEveryPixel) {
  const std::uint32_t under = 0xff3366ccu;
  const Rgba8 c{200, 100, 50, 128};
  // Straight-alpha "over" by the book.
  auto expect = [&](int shift, int src) {
    // For red: a = 128 / 255 = 0.502, so 200 * 0.502 + 51 * 0.498 = 125.8, which rounds to 126.
    const double a = c.a / 255.0;
    return static_cast<int>(std::lround(src * a + channel(under, shift) * (1 - a)));
  };
  // Widths below four, exactly four, and four or twelve with a remainder (7 = 4 + 3, 13 = 12 + 1),
  // so both paths and the seam between them are met.
  for (int width : {1, 3, 4, 7, 13}) {
    Canvas16 fill(16, 1, under);
    fill.p.fill({0, 0, static_cast<float>(width), 1}, c);
    Canvas16 image(16, 1, under);
    engine::PaintTexture* t = image.p.create_texture(1, 1);
    const std::uint8_t texel[4] = {c.r, c.g, c.b, c.a};
    image.p.upload_rgba(t, texel, 4);
    // One texel stretched over the whole span under a white tint must give the same result as a
    // plain fill of that colour.
    image.p.image(t, {0, 0, 1, 1}, {0, 0, static_cast<float>(width), 1}, {255, 255, 255, 255},
                  false, false, 0, {});
    image.p.destroy_texture(t);
    for (const Canvas16* k : {&fill, &image}) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t v = k->at(x, 0);
        // Pixels of a span must be equal to the bit, while the formula below allows a difference
        // of 1 for rounding.
        EXPECT_EQ(v, k->at(0, 0)) << "width " << width << " pixel " << x;
        EXPECT_NEAR(channel(v, 16), expect(16, c.r), 1) << "width " << width;
        EXPECT_NEAR(channel(v, 8), expect(8, c.g), 1) << "width " << width;
        EXPECT_NEAR(channel(v, 0), expect(0, c.b), 1) << "width " << width;
        EXPECT_EQ(v >> 24, 255u) << "the target stays opaque";
      }
      EXPECT_EQ(k->at(width, 0), under) << "nothing past the span";
    }
  }
}

// Texels uploaded four at a time where four in a row are opaque or clear,
// one at a time otherwise: each lands where it belongs with its own colour,
// drawn 1:1 over a grey target ("over" by the book), whatever its group.
TEST(SurfacePainter, UploadedTexelsKeepTheirColourInEveryGroupOfFour) {
  const std::uint32_t under = 0xff808080u;
  for (int width : {3, 4, 9, 13}) {
    std::vector<std::uint8_t> texels;
    for (int x = 0; x < width; ++x) {
      // Groups: opaque, clear, mixed, then whatever the width leaves.
      const int group = x / 4;
      // Mixed alphas run 60, 100, 140, 180 for texels 8 to 11, and texel 12 starts again at 60.
      // The clear texels 4 to 7 keep a non-zero colour, which must not show.
      const auto a = static_cast<std::uint8_t>(group == 0   ? 255
                                               : group == 1 ? 0
                                                            : 40 * (x % 4) + 60);
      texels.insert(texels.end(),
                    {static_cast<std::uint8_t>(20 * x), static_cast<std::uint8_t>(200 - 10 * x),
                     static_cast<std::uint8_t>(7 * x + 1), a});
    }
    Canvas16 k(16, 1, under);
    engine::PaintTexture* t = k.p.create_texture(width, 1);
    ASSERT_TRUE(k.p.upload_rgba(t, texels.data(), width * 4));
    k.p.image(t, {0, 0, static_cast<float>(width), 1}, {0, 0, static_cast<float>(width), 1},
              {255, 255, 255, 255}, false, false, 0, {});
    k.p.destroy_texture(t);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* c = &texels[static_cast<size_t>(x) * 4];
      const double a = c[3] / 255.0;
      const std::uint32_t v = k.at(x, 0);
      for (auto [shift, src] : {std::pair{16, c[0]}, std::pair{8, c[1]}, std::pair{0, c[2]}})
        EXPECT_NEAR(channel(v, shift), std::lround(src * a + 128 * (1 - a)), 1)
            << "width " << width << " texel " << x << " shift " << shift;
    }
    EXPECT_EQ(k.at(width, 0), under);
  }
}

TEST(SurfacePainter, CoverageFollowsPixelCentresAndClip) {
  struct Case {
    const char* name;
    Rect r;
    int first, last;  // covered pixels of row 0
  };
  // A pixel is covered when its centre x + 0.5 lies in [left, right). The rectangle from 1.5 to
  // 4.5 takes pixel 1 (centre 1.5) but not pixel 4 (centre 4.5); the one from 1.6 to 4.4 takes 2
  // and 3.
  const Case cases[] = {
      {"whole pixels", {2, 0, 3, 1}, 2, 4},
      {"a near edge on a centre takes it, a far edge on one does not", {1.5f, 0, 3, 1}, 1, 3},
      {"just short of a centre misses it", {1.6f, 0, 2.8f, 1}, 2, 3},
      {"clipped at the right", {12, 0, 10, 1}, 12, 13},
  };
  for (const Case& c : cases) {
    Canvas16 k(16, 1, 0xff000000u);
    k.p.set_clip({0, 0, 14, 1});
    k.p.fill(c.r, {255, 255, 255, 255});
    int first = -1, last = -1;
    for (int x = 0; x < 16; ++x)
      if (k.at(x, 0) == 0xffffffffu) {
        if (first < 0) first = x;
        last = x;
      }
    EXPECT_EQ(first, c.first) << c.name;
    EXPECT_EQ(last, c.last) << c.name;
  }
}

TEST(SurfacePainter, TransparentMarginsAreSkippedAndFlipsMirrorTheRest) {
  // Texels 1..3 of an 8-wide row are red, the rest fully transparent.
  std::uint8_t texels[8 * 4] = {};
  for (int x = 1; x <= 3; ++x) texels[x * 4] = 255, texels[x * 4 + 3] = 255;
  struct Case {
    const char* name;
    bool flip;
    float scale;
    int first, last;
  };
  // Mirroring sends texel x to 7 - x, so 1..3 become 4..6. At twice the width texel x covers
  // pixels 2x and 2x + 1, so 1..3 cover 2..7, and mirrored in 16 pixels 8..13.
  const Case cases[] = {{"as is", false, 1, 1, 3},
                        {"mirrored", true, 1, 4, 6},
                        {"twice as wide", false, 2, 2, 7},
                        {"twice as wide, mirrored", true, 2, 8, 13}};
  for (const Case& c : cases) {
    Canvas16 k(16, 1, 0xff0000ffu);
    engine::PaintTexture* t = k.p.create_texture(8, 1);
    k.p.upload_rgba(t, texels, 8 * 4);
    k.p.image(t, {0, 0, 8, 1}, {0, 0, 8 * c.scale, 1}, {255, 255, 255, 255}, c.flip, false, 0, {});
    k.p.destroy_texture(t);
    for (int x = 0; x < 16; ++x) {
      const bool red = x >= c.first && x <= c.last;
      EXPECT_EQ(k.at(x, 0), red ? 0xffff0000u : 0xff0000ffu) << c.name << " pixel " << x;
    }
  }
}

TEST(SurfacePainter, TwoTrianglesOfAQuadBlendTheirSharedEdgeOnce) {
  Canvas16 k(8, 8, 0xff000000u);
  const Rgba8 half{255, 255, 255, 128};
  const engine::PaintVertex v[4] = {
      {0, 0, half, 0, 0}, {8, 0, half, 0, 0}, {8, 8, half, 0, 0}, {0, 8, half, 0, 0}};
  // Both triangles contain the diagonal from corner 0 to corner 2, and the centres of pixels (0,
  // 0), (1, 1) and so on lie exactly on it.
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  k.p.triangles(nullptr, v, 4, idx, 6);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(k.at(x, y), k.at(0, 0)) << "pixel " << x << ", " << y << " blended once";
  // Pixel (0, 0) is on the diagonal itself, so its value matters: one blend over black gives 128,
  // two would give about 192 and none 0.
  EXPECT_NEAR(channel(k.at(0, 0), 16), 128, 1);
}

}  // namespace

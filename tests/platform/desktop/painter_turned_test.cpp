// The software painter's turned pictures against a plain reference: every
// pixel centre mapped back into the picture one at a time, in double
// precision. The painter steps along rows in fixed point, so a pixel whose
// centre lies within a hair of the picture's edge, or maps within a hair of
// a texel boundary, may go either way and is not compared; every other pixel
// must match (blending within 1 per channel).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/surface_painter.hpp"

namespace {

using engine::Rect;
using engine::Rgba8;
using engine::Vec2;

// Compares the painter's rotated images with a slow second calculation of the same picture. For
// each case the painter draws a small texture into a 32 x 32 target, then reference() works out
// the wanted colour of each pixel from the same case data, or declines to judge it. The painter's
// pixels and the reference share only the texture bytes and the case, so a change to how angle,
// centre, flips or clip are understood has to be made in both places.
constexpr int kSide = 32;
constexpr std::uint32_t kUnder = 0xff204060u;
constexpr int kTexW = 8, kTexH = 6;

// Every texel a colour of its own; a few transparent and half-transparent.
std::vector<std::uint8_t> texels() {
  std::vector<std::uint8_t> t(kTexW * kTexH * 4);
  for (int y = 0; y < kTexH; ++y)
    for (int x = 0; x < kTexW; ++x) {
      std::uint8_t* p = &t[static_cast<size_t>((y * kTexW + x) * 4)];
      // Red grows with x and green with y, so a wrong column or row shows as a wrong colour. The
      // largest values are 220 and 205 and blue never drops below 30, so nothing wraps in a byte.
      p[0] = static_cast<std::uint8_t>(30 * x + 10);
      p[1] = static_cast<std::uint8_t>(40 * y + 5);
      p[2] = static_cast<std::uint8_t>(255 - 25 * x - 10 * y);
      // Transparency is decided first: texel (0, 0) meets both conditions and is clear, while (5,
      // 0) meets only the second and gets 128.
      p[3] = (x + 2 * y) % 7 == 0 ? 0 : (x + y) % 5 == 0 ? 128 : 255;
    }
  return t;
}

struct Case {
  const char* name;
  // In degrees; a positive angle turns the x axis towards the y axis of the target.
  float angle;
  // src is in texels and dst in target pixels, as the picture lies before it is turned.
  Rect src, dst;
  // The point it turns about, measured from the corner of dst and not from the target's corner.
  Vec2 centre;
  bool flip_h = false, flip_v = false;
  Rect clip{0, 0, kSide, kSide};
  Rgba8 colour{255, 255, 255, 255};
};

int channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 255); }

// What one pixel should be, or -1 when it lies on a knife edge.
long long reference(const Case& c, const std::vector<std::uint8_t>& tex, int x, int y) {
  constexpr double kEdge = 1e-3;  // in output pixels and in texels
  // Clipping comes before the knife-edge test, so pixels outside the clip are always compared and
  // must be untouched.
  if (x < std::floor(c.clip.x) || y < std::floor(c.clip.y) || x >= std::ceil(c.clip.x + c.clip.w) ||
      y >= std::ceil(c.clip.y + c.clip.h))
    return kUnder;
  const double a = c.angle * 3.14159265358979 / 180, cs = std::cos(a), sn = std::sin(a);
  const double dx = x + 0.5 - (c.dst.x + c.centre.x), dy = y + 0.5 - (c.dst.y + c.centre.y);
  // Turns the pixel centre back by the angle into the unturned picture. At 90 degrees with the
  // usual box the pivot is (16, 15); pixel (18, 10) has dx = 2.5 and dy = -4.5, so lx = 8 - 4.5 =
  // 3.5 and ly = 6 - 2.5 = 3.5.
  const double lx = c.centre.x + dx * cs + dy * sn, ly = c.centre.y - dx * sn + dy * cs;
  // Tested before the inside check, so that centres a hair outside the picture are left out as
  // well as those a hair inside.
  for (double d : {lx, lx - c.dst.w, ly, ly - c.dst.h})
    if (std::abs(d) < kEdge) return -1;
  if (lx < 0 || ly < 0 || lx >= c.dst.w || ly >= c.dst.h) return kUnder;
  const double kx = c.src.w / c.dst.w, ky = c.src.h / c.dst.h;
  // A flip mirrors within src, not within the whole texture. With 8 texels over 16 pixels kx is
  // 0.5, so lx = 3.5 reads u = 1.75, or 6.25 when flipped.
  const double u = c.flip_h ? c.src.x + c.src.w - lx * kx : c.src.x + lx * kx;
  const double v = c.flip_v ? c.src.y + c.src.h - ly * ky : c.src.y + ly * ky;
  if (std::abs(u - std::round(u)) < kEdge || std::abs(v - std::round(v)) < kEdge) return -1;
  // Keeps the texel inside src: for the part starting at x = 2 and 4 wide, sx stays in 2..5.
  const int sx = std::clamp(static_cast<int>(std::floor(u)), static_cast<int>(c.src.x),
                            static_cast<int>(std::ceil(c.src.x + c.src.w)) - 1);
  const int sy = std::clamp(static_cast<int>(std::floor(v)), static_cast<int>(c.src.y),
                            static_cast<int>(std::ceil(c.src.y + c.src.h)) - 1);
  const std::uint8_t* t = &tex[static_cast<size_t>((sy * kTexW + sx) * 4)];
  // Straight-alpha texel times the colour, over the opaque target.
  const double alpha = t[3] / 255.0 * c.colour.a / 255.0;
  auto mix = [&](int texel, int tint, int shift) {
    const double under = (kUnder >> shift) & 255;
    return static_cast<long long>(std::lround(texel * tint / 255.0 * alpha + under * (1 - alpha)));
  };
  // The opaque pixel needs all 32 bits; in a 64-bit result it stays positive, so the caller can
  // tell it from -1.
  return 0xff000000LL | mix(t[0], c.colour.r, 16) << 16 | mix(t[1], c.colour.g, 8) << 8 |
         mix(t[2], c.colour.b, 0);
}

TEST(SurfacePainterTurned, MatchesPixelByPixelMapping) {
  const Rect whole{0, 0, kTexW, kTexH}, all{0, 0, kSide, kSide};
  const Rect box{8, 9, 16, 12};  // the picture's place, turned about its middle
  const Vec2 mid{8, 6};
  const Case cases[] = {
      {"15 degrees", 15, whole, box, mid},
      {"30 degrees", 30, whole, box, mid},
      {"45 degrees", 45, whole, box, mid},
      {"a quarter turn", 90, whole, box, mid},
      {"a half turn", 180, whole, box, mid},
      {"three quarters", 270, whole, box, mid},
      {"backwards", -60, whole, box, mid},
      {"a turn and a bit", 372.5f, whole, box, mid},
      {"a hair off flat", 0.3f, whole, box, mid},
      {"shrunk, about a corner", 20, whole, {12, 4, 5, 3}, {0, 0}},
      {"stretched across the target", 35, whole, {-6, 10, 44, 9}, {22, 4.5f}},
      {"part of the texture", 50, {2, 1, 4, 3}, {9, 8, 14, 11}, {7, 5.5f}},
      {"mirrored", 25, whole, box, mid, true, false},
      {"upside down", 25, whole, box, mid, false, true},
      {"both flips, a quarter turn", 90, whole, box, mid, true, true},
      {"clipped", 40, whole, box, mid, false, false, {11, 7, 9, 13}},
      {"off the left and top", 65, whole, {-9, -5, 16, 12}, {8, 6}},
      {"off the right and bottom", 10, whole, {22, 25, 16, 12}, {8, 6}},
      {"tinted and translucent", 33, whole, box, mid, false, false, all, {255, 128, 64, 160}},
      {"translucent, a half turn", 180, whole, box, mid, false, false, all, {200, 255, 255, 100}},
  };
  const std::vector<std::uint8_t> tex = texels();
  for (const Case& c : cases) {
    std::vector<std::uint32_t> px(kSide * kSide, kUnder);
    engine::SurfacePainter p;
    p.set_target({px.data(), kSide, kSide, kSide});
    engine::PaintTexture* t = p.create_texture(kTexW, kTexH);
    ASSERT_TRUE(p.upload_rgba(t, tex.data(), kTexW * 4));
    p.set_clip(c.clip);
    // Clip and target are set beforehand because image() uses the painter's current ones.
    p.image(t, c.src, c.dst, c.colour, c.flip_h, c.flip_v, c.angle, c.centre);
    p.destroy_texture(t);
    int compared = 0, drawn = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const long long want = reference(c, tex, x, y);
        if (want < 0) continue;
        ++compared;
        const std::uint32_t got = px[static_cast<size_t>(y * kSide + x)];
        // Counts pixels that differ from the background; clear texels leave it as it was and do
        // not count.
        drawn += got != kUnder;
        const std::string at =
            std::string(c.name) + ", pixel " + std::to_string(x) + ", " + std::to_string(y);
        EXPECT_EQ(got >> 24, 0xffu) << at;
        for (int shift : {16, 8, 0})
          EXPECT_NEAR(channel(got, shift), channel(static_cast<std::uint32_t>(want), shift), 1)
              << at;
      }
    // At least 922 of the 1024 pixels must have been judged, otherwise a case could pass by
    // skipping most of them.
    EXPECT_GT(compared, kSide * kSide * 9 / 10) << c.name << ": few knife edges";
    // The smallest picture covers 5 x 3 = 15 pixels, so the bound has to stay low.
    EXPECT_GT(drawn, 10) << c.name << ": the picture shows";
  }
}

TEST(SurfacePainterTurned, ASourceOutsideTheTextureDrawsNothing) {
  const std::vector<std::uint8_t> tex = texels();
  // To the right of the 8 x 6 texture, wholly to its left (-9 to -5), and starting exactly at its
  // bottom row count, which is already outside.
  for (const Rect src : {Rect{kTexW + 2, 0, 4, 4}, Rect{-9, 0, 4, 4}, Rect{0, kTexH, 4, 2}}) {
    std::vector<std::uint32_t> px(kSide * kSide, kUnder);
    engine::SurfacePainter p;
    p.set_target({px.data(), kSide, kSide, kSide});
    engine::PaintTexture* t = p.create_texture(kTexW, kTexH);
    ASSERT_TRUE(p.upload_rgba(t, tex.data(), kTexW * 4));
    p.image(t, src, {8, 9, 16, 12}, {255, 255, 255, 255}, false, false, 30, {8, 6});
    p.destroy_texture(t);
    EXPECT_EQ(std::count(px.begin(), px.end(), kUnder), kSide * kSide) << src.x << ", " << src.y;
  }
}

}  // namespace

#pragma once
// The software painter's pixel arithmetic, shared by its span loops
// (surface_painter.cpp: fills, plain and scaled pictures, triangles;
// surface_painter_turned.cpp: turned pictures): premultiplied textures, the
// blend of one texel over an opaque pixel, and the four-wide row blend.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/desktop/painter.hpp"

namespace engine::surface {

using u32 = std::uint32_t;

struct SurfaceTexture : PaintTexture {
  // Premultiplied 0xAARRGGBB, row 0 at the top. Left uninitialised when
  // made: every upload writes whole rows, and zeroing a picture's worth of
  // memory first would be one more pass over it.
  std::unique_ptr<u32[]> px;
  // Per row, the columns [lo, hi) holding every texel that is not fully
  // transparent: the margins of a sprite cost nothing to draw.
  std::vector<std::uint16_t> lo, hi;

  u32* row(int y) { return px.get() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  // The span of row y, once its texels are in.
  void find_span(int y) {
    const u32* r = row(y);
    int a = 0, b = width;
    while (a < b && (r[a] >> 24) == 0) ++a;
    while (b > a && (r[b - 1] >> 24) == 0) --b;
    lo[static_cast<size_t>(y)] = static_cast<std::uint16_t>(a);
    hi[static_cast<size_t>(y)] = static_cast<std::uint16_t>(b);
  }
};

inline u32 premultiply(u32 a, u32 r, u32 g, u32 b) {
  // Most texels of the game's pictures are opaque or fully transparent.
  if (a == 255) return 0xff000000u | (r << 16) | (g << 8) | b;
  if (a == 0) return 0;
  r = (r * a + 127) / 255;
  g = (g * a + 127) / 255;
  b = (b * a + 127) / 255;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// A row of straight-alpha R,G,B,A bytes as premultiplied 0xAARRGGBB: four
// texels at a time with SSE2 where all four are opaque (R and B swapped
// places) or all four clear, as most texels of the game's pictures are.
inline void premultiply_row(u32* out, const std::uint8_t* rgba, int n) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  const __m128i green_alpha = _mm_set1_epi32(static_cast<int>(0xff00ff00u));
  const __m128i red_blue = _mm_set1_epi32(0x00ff00ff);
  for (; x + 4 <= n; x += 4) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + x * 4));  // 0xAABBGGRR
    const __m128i a = _mm_and_si128(v, alpha);
    __m128i* o = reinterpret_cast<__m128i*>(out + x);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xffff) {
      const __m128i rb = _mm_and_si128(v, red_blue);
      const __m128i br = _mm_or_si128(_mm_slli_epi32(rb, 16), _mm_srli_epi32(rb, 16));
      _mm_storeu_si128(o, _mm_or_si128(_mm_and_si128(v, green_alpha), br));
    } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xffff) {
      _mm_storeu_si128(o, zero);
    } else {
      for (int k = x; k < x + 4; ++k) {
        const std::uint8_t* p = rgba + k * 4;
        out[k] = premultiply(p[3], p[0], p[1], p[2]);
      }
    }
  }
#endif
  for (; x < n; ++x) {
    const std::uint8_t* p = rgba + x * 4;
    out[x] = premultiply(p[3], p[0], p[1], p[2]);
  }
}

// Premultiplied `s` over opaque `d`; two channels per multiply, x/255 as
// (x + 128 + (x >> 8)) >> 8.
inline u32 over(u32 d, u32 s) {
  const u32 a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  const u32 inv = 255 - a;
  u32 rb = (d & 0x00ff00ffu) * inv;
  u32 g = (d & 0x0000ff00u) * inv;
  rb = ((rb + 0x00800080u + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  g = ((g + 0x00008000u + ((g >> 8) & 0x0000ff00u)) >> 8) & 0x0000ff00u;
  return ((s & 0x00ffffffu) + rb + g) | 0xff000000u;
}

// A straight-alpha colour as multipliers of premultiplied texels, 0..256.
struct Mod {
  u32 r, g, b, a;
};
inline Mod mod_of(Rgba8 c) {
  const u32 a = c.a;
  return {(c.r * a * 256 + 32512) / 65025, (c.g * a * 256 + 32512) / 65025,
          (c.b * a * 256 + 32512) / 65025, (a * 256 + 127) / 255};
}
inline u32 modulate(u32 s, const Mod& m) {
  const u32 a = ((s >> 24) * m.a + 128) >> 8;
  const u32 r = (((s >> 16) & 255) * m.r + 128) >> 8;
  const u32 g = (((s >> 8) & 255) * m.g + 128) >> 8;
  const u32 b = ((s & 255) * m.b + 128) >> 8;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// A row of premultiplied texels (picked by `cols`), times `m` when
// `kModulate`, over `d`: four pixels at a time with SSE2 where there is SSE2,
// with the same arithmetic as modulate() and over().
template <bool kModulate>
void over_row(u32* d, const u32* src, const int* cols, int n, const Mod& m) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi32(255);
  const __m128i c128 = _mm_set1_epi16(128);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
  // Lanes of an unpacked pixel are B, G, R, A.
  const __m128i mv =
      _mm_set_epi16(static_cast<short>(m.a), static_cast<short>(m.r), static_cast<short>(m.g),
                    static_cast<short>(m.b), static_cast<short>(m.a), static_cast<short>(m.r),
                    static_cast<short>(m.g), static_cast<short>(m.b));
  auto times_m = [&](__m128i px) {  // (x * m + 128) >> 8 in 16-bit lanes
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(px, mv), c128), 8);
  };
  auto div255 = [&](__m128i px, __m128i k) {  // px * k / 255 in 16-bit lanes
    const __m128i x = _mm_mullo_epi16(px, k);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, c128), _mm_srli_epi16(x, 8)), 8);
  };
  for (; i + 4 <= n; i += 4) {
    __m128i s =
        _mm_set_epi32(static_cast<int>(src[cols[i + 3]]), static_cast<int>(src[cols[i + 2]]),
                      static_cast<int>(src[cols[i + 1]]), static_cast<int>(src[cols[i]]));
    if constexpr (kModulate)
      s = _mm_packus_epi16(times_m(_mm_unpacklo_epi8(s, zero)),
                           times_m(_mm_unpackhi_epi8(s, zero)));
    const __m128i a = _mm_srli_epi32(s, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xffff) continue;  // four transparent texels
    __m128i* dp = reinterpret_cast<__m128i*>(d + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, c255)) == 0xffff) {
      _mm_storeu_si128(dp, s);  // four opaque texels
      continue;
    }
    const __m128i dv = _mm_loadu_si128(dp);
    __m128i inv = _mm_sub_epi32(c255, a);
    inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
    const __m128i lo = div255(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi32(inv, inv));
    const __m128i hi = div255(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi32(inv, inv));
    const __m128i out = _mm_adds_epu8(_mm_packus_epi16(lo, hi), s);
    _mm_storeu_si128(dp, _mm_or_si128(out, opaque));
  }
#endif
  for (; i < n; ++i) {
    u32 t = src[cols[i]];
    if constexpr (kModulate) t = modulate(t, m);
    d[i] = over(d[i], t);
  }
}

// One premultiplied colour over a row of `d`.
inline void over_span(u32* d, u32 s, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i c128 = _mm_set1_epi16(128);
  const __m128i sv = _mm_set1_epi32(static_cast<int>(s));
  const __m128i inv = _mm_set1_epi16(static_cast<short>(255 - (s >> 24)));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
  auto scale = [&](__m128i px) {
    const __m128i x = _mm_mullo_epi16(px, inv);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, c128), _mm_srli_epi16(x, 8)), 8);
  };
  for (; i + 4 <= n; i += 4) {
    __m128i* dp = reinterpret_cast<__m128i*>(d + i);
    const __m128i dv = _mm_loadu_si128(dp);
    const __m128i out =
        _mm_packus_epi16(scale(_mm_unpacklo_epi8(dv, zero)), scale(_mm_unpackhi_epi8(dv, zero)));
    _mm_storeu_si128(dp, _mm_or_si128(_mm_adds_epu8(out, sv), opaque));
  }
#endif
  for (; i < n; ++i) d[i] = over(d[i], s);
}

// First pixel whose centre is at or after `edge`.
inline int first_pixel(float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); }

}  // namespace engine::surface

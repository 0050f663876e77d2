// Our software painter. One piece (over the usual size): the span loops
// (plain, scaled, turned, triangles) share the premultiplied blending and
// the clip, and are only fast written together.
#include "platform/sdl/surface_painter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

using u32 = std::uint32_t;

struct SurfaceTexture : PaintTexture {
  std::vector<u32> px;  // premultiplied 0xAARRGGBB, row 0 at the top
  // Per row, the columns [lo, hi) holding every texel that is not fully
  // transparent: the margins of a sprite cost nothing to draw.
  std::vector<std::uint16_t> lo, hi;

  void find_spans() {
    lo.assign(static_cast<size_t>(height), 0);
    hi.assign(static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
      const u32* row = &px[static_cast<size_t>(y) * static_cast<size_t>(width)];
      int a = 0, b = width;
      while (a < b && (row[a] >> 24) == 0) ++a;
      while (b > a && (row[b - 1] >> 24) == 0) --b;
      lo[static_cast<size_t>(y)] = static_cast<std::uint16_t>(a);
      hi[static_cast<size_t>(y)] = static_cast<std::uint16_t>(b);
    }
  }
};

u32 premultiply(u32 a, u32 r, u32 g, u32 b) {
  r = (r * a + 127) / 255;
  g = (g * a + 127) / 255;
  b = (b * a + 127) / 255;
  return (a << 24) | (r << 16) | (g << 8) | b;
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
Mod mod_of(Rgba8 c) {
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
void over_span(u32* d, u32 s, int n) {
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

// x in 16.16 fixed point, rounded half away from zero (as llround).
template <class Int>
inline Int to_fixed(float x) {
  const double f = static_cast<double>(x) * 65536.0;  // exact: a float times 2^16
  // Truncation of a non-negative value is its floor.
  return f < 0 ? -static_cast<Int>(0.5 - f) : static_cast<Int>(f + 0.5);
}

// The texels a turned picture may sample, and the texture's row length.
struct TexelBox {
  int u_lo, u_hi, v_lo, v_hi, row;
};

// Texel indices of a run of n pixels starting at texel (u, v), stepping
// (du, dv) a pixel, in 16.16 fixed point (an arithmetic shift is the floor,
// negatives included); Int is wide enough for every value of the run.
template <class Int>
void texel_run(int* cols, int n, float u, float v, float du, float dv, const TexelBox& b) {
  Int fu = to_fixed<Int>(u), fv = to_fixed<Int>(v);
  const Int su = to_fixed<Int>(du), sv = to_fixed<Int>(dv);
  for (int i = 0; i < n; ++i, fu += su, fv += sv) {
    int sx = static_cast<int>(fu >> 16), sy = static_cast<int>(fv >> 16);
    sx = sx < b.u_lo ? b.u_lo : sx > b.u_hi ? b.u_hi : sx;
    sy = sy < b.v_lo ? b.v_lo : sy > b.v_hi ? b.v_hi : sy;
    cols[i] = sy * b.row + sx;
  }
}

// First pixel whose centre is at or after `edge`.
inline int first_pixel(float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); }

}  // namespace

// The target is kept as a plain struct with a raw pointer, so the pixel buffer must stay alive
// while anything is drawn. The clip goes back to the whole target, dropping an earlier set_clip().
void SurfacePainter::set_target(Target t) {
  out_ = t;
  cx0_ = cy0_ = 0;
  cx1_ = t.width;
  cy1_ = t.height;
  // Room for a full row of the column table up front, so pictures up to 8192 pixels wide don't
  // allocate while drawing.
  if (columns_.capacity() < 8192) columns_.reserve(8192);
}

// On a bad size the result is null and the reason is left in error(). A good one starts fully
// transparent and belongs to the caller until destroy_texture(). Upload before drawing: image()
// reads the row spans that the uploads build.
PaintTexture* SurfacePainter::create_texture(int w, int h) {
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    error_ = "texture size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
    return nullptr;
  }
  auto* t = new SurfaceTexture;
  t->width = w;
  t->height = h;
  t->px.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  return t;
}

// Deleted as the type create_texture() made, so the pixel and span vectors go with it; null does
// nothing.
void SurfacePainter::destroy_texture(PaintTexture* t) { delete static_cast<SurfaceTexture*>(t); }

// `pitch` is in bytes here, unlike Target's, and source bytes run R, G, B, A. Colours are stored
// premultiplied: red 200 at alpha 128 becomes (200 * 128 + 127) / 255 = 100.
bool SurfacePainter::upload_rgba(PaintTexture* t, const std::uint8_t* rgba, int pitch) {
  auto* st = static_cast<SurfaceTexture*>(t);
  for (int y = 0; y < st->height; ++y) {
    const std::uint8_t* p = rgba + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    u32* o = &st->px[static_cast<size_t>(y) * static_cast<size_t>(st->width)];
    for (int x = 0; x < st->width; ++x, p += 4) o[x] = premultiply(p[3], p[0], p[1], p[2]);
  }
  // Spans must follow every change of the pixels: image() skips whatever lies outside them, so
  // stale ones would cut off new texels.
  st->find_spans();
  return true;
}

bool SurfacePainter::upload_argb(PaintTexture* t, const std::uint32_t* argb, int pitch) {
  auto* st = static_cast<SurfaceTexture*>(t);
  for (int y = 0; y < st->height; ++y) {
    // The pitch counts bytes, so the row is found through a byte pointer before going back to
    // 32-bit pixels.
    const u32* p =
        reinterpret_cast<const u32*>(reinterpret_cast<const std::uint8_t*>(argb) +
                                     static_cast<size_t>(y) * static_cast<size_t>(pitch));
    u32* o = &st->px[static_cast<size_t>(y) * static_cast<size_t>(st->width)];
    for (int x = 0; x < st->width; ++x)
      o[x] = premultiply(p[x] >> 24, (p[x] >> 16) & 255, (p[x] >> 8) & 255, p[x] & 255);
  }
  st->find_spans();
  return true;
}

void SurfacePainter::begin(Rect keep) {
  // Only the bars: the frame paints every pixel of `keep` (one pass over the
  // picture saved, about a tenth of a 1280x720 frame).
  set_clip(keep);
  // set_clip() served only to round and cut `keep` to pixels. Its result is saved and the clip
  // opened to the whole target, so drawing after begin() is not limited to `keep`.
  const int kx0 = cx0_, ky0 = cy0_, kx1 = cx1_, ky1 = cy1_;
  cx0_ = cy0_ = 0;
  cx1_ = out_.width;
  cy1_ = out_.height;
  for (int y = 0; y < out_.height; ++y) {
    u32* row = out_.pixels + static_cast<size_t>(y) * static_cast<size_t>(out_.pitch);
    // Rows above or below `keep`, or all rows when it has no width, are blacked out whole. With
    // `keep` at columns 160 to 1120 of 1280, the other rows fill 0..159 and 1120..1279.
    if (y < ky0 || y >= ky1 || kx0 >= kx1) {
      std::fill(row, row + out_.width, 0xff000000u);
    } else {
      std::fill(row, row + kx0, 0xff000000u);
      std::fill(row + kx1, row + out_.width, 0xff000000u);
    }
  }
}

// Rounds outwards, so partly covered pixels stay drawable: x = 10.2, w = 5.5 gives columns 10 to
// 15. The far edges are clamped from the near ones, so an outside or negative rectangle gives an
// empty range, never a reversed one. The drawing methods write without further bounds checks and
// rely on this.
void SurfacePainter::set_clip(Rect r) {
  cx0_ = std::clamp(static_cast<int>(std::floor(r.x)), 0, out_.width);
  cy0_ = std::clamp(static_cast<int>(std::floor(r.y)), 0, out_.height);
  cx1_ = std::clamp(static_cast<int>(std::ceil(r.x + r.w)), cx0_, out_.width);
  cy1_ = std::clamp(static_cast<int>(std::ceil(r.y + r.h)), cy0_, out_.height);
}

void SurfacePainter::fill(Rect r, Rgba8 c) {
  if (c.a == 0) return;
  // Both edges go through the same rounding, so rectangles that share an edge neither overlap nor
  // leave a gap: with an edge at 10.6, pixel 10 falls to the left one and pixel 11 to the right
  // one.
  const int x0 = std::max(cx0_, first_pixel(r.x)), x1 = std::min(cx1_, first_pixel(r.x + r.w));
  const int y0 = std::max(cy0_, first_pixel(r.y)), y1 = std::min(cy1_, first_pixel(r.y + r.h));
  if (x0 >= x1 || y0 >= y1) return;
  // White times the colour gives its premultiplied form: alpha 128 becomes multiplier 129, and
  // (255 * 129 + 128) >> 8 is 128 again.
  const u32 s = modulate(0xffffffffu, mod_of(c));
  for (int y = y0; y < y1; ++y) {
    u32* row = out_.pixels + static_cast<size_t>(y) * static_cast<size_t>(out_.pitch);
    if (c.a == 255) {
      std::fill(row + x0, row + x1, s | 0xff000000u);
    } else {
      over_span(row + x0, s, x1 - x0);
    }
  }
}

void SurfacePainter::image(PaintTexture* t, Rect src, Rect dst, Rgba8 c, bool flip_h, bool flip_v,
                           float angle, Vec2 centre) {
  // Positive sizes are needed by the divisions by dst.w and dst.h, here and in rotated_image(),
  // which relies on this check.
  if (!t || c.a == 0 || dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
  if (angle != 0) return rotated_image(t, src, dst, c, flip_h, flip_v, angle, centre);
  const auto* st = static_cast<const SurfaceTexture*>(t);
  const int x0 = std::max(cx0_, first_pixel(dst.x)),
            x1 = std::min(cx1_, first_pixel(dst.x + dst.w));
  const int y0 = std::max(cy0_, first_pixel(dst.y)),
            y1 = std::min(cy1_, first_pixel(dst.y + dst.h));
  if (x0 >= x1 || y0 >= y1) return;
  // The texels that `src` touches, cut to the texture: src.x = 2.5 with width 4 allows columns 2
  // to 6. Clamping to them keeps neighbouring pictures in a shared texture from showing at the
  // edges.
  const int u_lo = std::max(0, static_cast<int>(std::floor(src.x)));
  const int u_hi = std::min(st->width - 1, static_cast<int>(std::ceil(src.x + src.w)) - 1);
  const int v_lo = std::max(0, static_cast<int>(std::floor(src.y)));
  const int v_hi = std::min(st->height - 1, static_cast<int>(std::ceil(src.y + src.h)) - 1);
  if (u_lo > u_hi || v_lo > v_hi) return;
  const float kx = src.w / dst.w, ky = src.h / dst.h;
  columns_.resize(static_cast<size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x) {
    // Maps the pixel's centre back to the source. For 8 texels drawn 16 wide at dst.x = 10, pixel
    // 13 gives u = 3.5 * 0.5 = 1.75, texel 1, or 8 - 1.75 = 6.25, texel 6, when flipped.
    const float u = (static_cast<float>(x) + 0.5f - dst.x) * kx;
    const int sx = static_cast<int>(std::floor(flip_h ? src.x + src.w - u : src.x + u));
    columns_[static_cast<size_t>(x - x0)] = std::clamp(sx, u_lo, u_hi);
  }
  // White and opaque would multiply by 256 / 256 and change nothing, so that step is left out.
  const bool plain = c.white_opaque();
  const Mod m = mod_of(c);
  const int* cols = columns_.data();
  const int n = x1 - x0;
  for (int y = y0; y < y1; ++y) {
    const float v = (static_cast<float>(y) + 0.5f - dst.y) * ky;
    const int sy = std::clamp(static_cast<int>(std::floor(flip_v ? src.y + src.h - v : src.y + v)),
                              v_lo, v_hi);
    const int lo = st->lo[static_cast<size_t>(sy)], hi = st->hi[static_cast<size_t>(sy)];
    if (lo >= hi) continue;
    // The output columns whose texels fall inside the row's visible span
    // (the column table runs up, or down when flipped).
    const int* first = flip_h
                           ? std::partition_point(cols, cols + n, [hi](int k) { return k >= hi; })
                           : std::partition_point(cols, cols + n, [lo](int k) { return k < lo; });
    // Binary search works because the table is sorted. With columns 0 0 1 1 2 2 3 3 and a visible
    // span [1, 3), entries 2 to 5 are drawn.
    const int* last = flip_h ? std::partition_point(cols, cols + n, [lo](int k) { return k >= lo; })
                             : std::partition_point(cols, cols + n, [hi](int k) { return k < hi; });
    if (first >= last) continue;
    const u32* srow = &st->px[static_cast<size_t>(sy) * static_cast<size_t>(st->width)];
    // The output pointer moves on by as many entries as the table does, so each pixel keeps its
    // own column.
    u32* drow = out_.pixels + static_cast<size_t>(y) * static_cast<size_t>(out_.pitch) + x0 +
                (first - cols);
    if (plain) {
      over_row<false>(drow, srow, first, static_cast<int>(last - first), m);
    } else {
      over_row<true>(drow, srow, first, static_cast<int>(last - first), m);
    }
  }
}

void SurfacePainter::rotated_image(PaintTexture* t, Rect src, Rect dst, Rgba8 c, bool flip_h,
                                   bool flip_v, float angle, Vec2 centre) {
  const auto* st = static_cast<const SurfaceTexture*>(t);
  const float a = angle * 3.14159265358979f / 180, cs = std::cos(a), sn = std::sin(a);
  const Vec2 pivot{dst.x + centre.x, dst.y + centre.y};
  // Bounding box of the turned rectangle (clockwise on a y-down output).
  float bx0 = 1e30f, by0 = 1e30f, bx1 = -1e30f, by1 = -1e30f;
  for (Vec2 l : {Vec2{0, 0}, Vec2{dst.w, 0}, Vec2{dst.w, dst.h}, Vec2{0, dst.h}}) {
    const float dx = l.x - centre.x, dy = l.y - centre.y;
    const float px = pivot.x + dx * cs - dy * sn, py = pivot.y + dx * sn + dy * cs;
    bx0 = std::min(bx0, px), bx1 = std::max(bx1, px), by0 = std::min(by0, py),
    by1 = std::max(by1, py);
  }
  const int x0 = std::max(cx0_, first_pixel(bx0)), x1 = std::min(cx1_, first_pixel(bx1));
  const int y0 = std::max(cy0_, first_pixel(by0)), y1 = std::min(cy1_, first_pixel(by1));
  if (x0 >= x1 || y0 >= y1) return;
  const float kx = src.w / dst.w, ky = src.h / dst.h;
  const int u_lo = std::max(0, static_cast<int>(std::floor(src.x)));
  const int u_hi = std::min(st->width - 1, static_cast<int>(std::ceil(src.x + src.w)) - 1);
  const int v_lo = std::max(0, static_cast<int>(std::floor(src.y)));
  const int v_hi = std::min(st->height - 1, static_cast<int>(std::ceil(src.y + src.h)) - 1);
  const bool plain = c.white_opaque();
  const Mod m = mod_of(c);
  const float w = dst.w, h = dst.h;
  // Inside the unturned rectangle the texel coordinates are linear in x
  // along a row: U = ua + ub * x, V = va + vb * x. Each row finds the run of
  // pixels that fall inside, turns it into texel indices by stepping, and
  // blends it with the same four-at-a-time loop as unturned pictures.
  const float ub = (flip_h ? -cs : cs) * kx, vb = (flip_v ? sn : -sn) * ky;
  // A run's texel coordinates stay within the source rectangle (a run is
  // inside the turned one), so 32-bit fixed point holds them when that
  // rectangle and the steps are below 2^14 texels (the largest texture).
  const float reach = std::max({std::abs(src.x), std::abs(src.x + src.w), std::abs(src.y),
                                std::abs(src.y + src.h), std::abs(ub), std::abs(vb)});
  const bool narrow = reach < 16383.0f;
  const TexelBox box{u_lo, u_hi, v_lo, v_hi, static_cast<int>(st->width)};
  // lx(x) = lx0 + cs * x, ly(x) = ly0 - sn * x, for pixel index x, where
  // lx0 = lx_top + dy * sn and ly0 = ly_top + dy * cs on each row.
  const float lx_top = centre.x + (0.5f - pivot.x) * cs;
  const float ly_top = centre.y - (0.5f - pivot.x) * sn;
  // Where a row enters and leaves 0 <= p0 + q * x < top: x = -p0 / q and
  // (top - p0) / q. Only an estimate (the exact test below settles both
  // ends), so by reciprocals.
  const bool cs_flat = std::abs(cs) < 1e-9f, sn_flat = std::abs(sn) < 1e-9f;
  const float inv_cs = cs_flat ? 0 : 1 / cs, inv_msn = sn_flat ? 0 : -1 / sn;
  columns_.resize(static_cast<size_t>(x1 - x0));
  int* cols = columns_.data();
  for (int y = y0; y < y1; ++y) {
    const float dy = static_cast<float>(y) + 0.5f - pivot.y;
    const float lx0 = lx_top + dy * sn;
    const float ly0 = ly_top + dy * cs;
    auto inside = [&](int x) {
      const float fx = static_cast<float>(x);
      const float lx = lx0 + cs * fx, ly = ly0 - sn * fx;
      return lx >= 0 && ly >= 0 && lx < w && ly < h;
    };
    float lo = static_cast<float>(x0), hi = static_cast<float>(x1);
    auto limit = [&](float p0, bool flat, float inv_q, float top) {
      if (flat) {
        if (p0 < 0 || p0 >= top) hi = -1e30f;
        return;
      }
      const float e0 = -p0 * inv_q, e1 = (top - p0) * inv_q;
      lo = std::max(lo, std::min(e0, e1));
      hi = std::min(hi, std::max(e0, e1));
    };
    limit(lx0, cs_flat, inv_cs, w);
    limit(ly0, sn_flat, inv_msn, h);
    if (!(lo < hi + 1)) continue;  // a pixel's margin for the estimate
    // lo and hi lie in [x0, x1], non-negative: truncation is the floor.
    const int lo_i = static_cast<int>(lo), hi_i = static_cast<int>(hi);
    int xa = std::clamp(lo_i - 1, x0, x1);
    int xb = std::clamp(hi_i + (static_cast<float>(hi_i) < hi) + 1, x0, x1);
    while (xa < xb && !inside(xa)) ++xa;
    while (xb > xa && !inside(xb - 1)) --xb;
    if (xa >= xb) continue;
    const float fa = static_cast<float>(xa);
    const float lxa = lx0 + cs * fa, lya = ly0 - sn * fa;
    const float u = flip_h ? src.x + src.w - lxa * kx : src.x + lxa * kx;
    const float v = flip_v ? src.y + src.h - lya * ky : src.y + lya * ky;
    const int n = xb - xa;
    if (narrow)
      texel_run<std::int32_t>(cols, n, u, v, ub, vb, box);
    else
      texel_run<std::int64_t>(cols, n, u, v, ub, vb, box);
    u32* drow = out_.pixels + static_cast<size_t>(y) * static_cast<size_t>(out_.pitch) + xa;
    if (plain) {
      over_row<false>(drow, st->px.data(), cols, n, m);
    } else {
      over_row<true>(drow, st->px.data(), cols, n, m);
    }
  }
}

void SurfacePainter::triangles(PaintTexture* t, const PaintVertex* v, int nv, const int* idx,
                               int ni) {
  // One or two leftover indices are ignored, and an index outside the vertices drops only its own
  // triangle.
  for (int i = 0; i + 2 < ni; i += 3) {
    const int a = idx[i], b = idx[i + 1], c = idx[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= nv || b >= nv || c >= nv) continue;
    triangle(t, v[a], v[b], v[c]);
  }
}

void SurfacePainter::triangle(PaintTexture* t, const PaintVertex& a, const PaintVertex& b0,
                              const PaintVertex& c0) {
  const PaintVertex* pb = &b0;
  const PaintVertex* pc = &c0;
  auto cross = [](float ax, float ay, float bx, float by) { return ax * by - ay * bx; };
  // Twice the signed area. Swapping two corners when it is negative lets either winding draw, and
  // makes the inside of every edge positive.
  float area = cross(pb->x - a.x, pb->y - a.y, pc->x - a.x, pc->y - a.y);
  if (area == 0) return;
  if (area < 0) {
    std::swap(pb, pc);
    area = -area;
  }
  const PaintVertex& b = *pb;
  const PaintVertex& c = *pc;
  const int x0 = std::max(cx0_, first_pixel(std::min({a.x, b.x, c.x})));
  const int x1 = std::min(cx1_, first_pixel(std::max({a.x, b.x, c.x})));
  const int y0 = std::max(cy0_, first_pixel(std::min({a.y, b.y, c.y})));
  const int y1 = std::min(cy1_, first_pixel(std::max({a.y, b.y, c.y})));
  if (x0 >= x1 || y0 >= y1) return;
  // Edge e(p) = cross(v1 - v0, p - v0): positive inside. On an edge (e == 0)
  // a pixel belongs to the triangle whose edge runs one agreed way, so a
  // shared edge is drawn exactly once.
  struct Edge {
    float dx, dy, x0, y0;
    bool own_zero;
    float at(float px, float py) const { return dx * (py - y0) - dy * (px - x0); }
  };
  auto edge = [](const PaintVertex& p, const PaintVertex& q) {
    const float dx = q.x - p.x, dy = q.y - p.y;
    return Edge{dx, dy, p.x, p.y, dy > 0 || (dy == 0 && dx < 0)};
  };
  const Edge ea = edge(b, c), eb = edge(c, a), ec = edge(a, b);  // opposite a, b, c
  auto inside = [](const Edge& e, float w) { return w > 0 || (w == 0 && e.own_zero); };
  const auto* st = static_cast<const SurfaceTexture*>(t);
  // With one colour at all corners the multipliers are worked out once instead of per pixel.
  const bool uniform = std::memcmp(&a.color, &b.color, sizeof(Rgba8)) == 0 &&
                       std::memcmp(&a.color, &c.color, sizeof(Rgba8)) == 0;
  const Mod m = mod_of(a.color);
  const float inv_area = 1 / area;
  for (int y = y0; y < y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    u32* drow = out_.pixels + static_cast<size_t>(y) * static_cast<size_t>(out_.pitch);
    for (int x = x0; x < x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float wa = ea.at(px, py), wb = eb.at(px, py), wc = ec.at(px, py);
      if (!inside(ea, wa) || !inside(eb, wb) || !inside(ec, wc)) continue;
      // Each corner's share of the pixel, adding up to 1. For corners (0,0), (10,0), (0,10) the
      // area is 100, and centre (2.5, 2.5) gives 50, 25 and 25, so 0.5, 0.25 and 0.25.
      const float la = wa * inv_area, lb = wb * inv_area, lc = wc * inv_area;
      // Without a texture the texel is opaque white, so the vertex colour alone shows.
      u32 s = 0xffffffffu;
      if (st) {
        // Texture coordinates are fractions of the texture. On a 64-wide one u = 0.5 picks column
        // 32 and u = 1 is clamped from 64 to 63; values beyond repeat the edge texel rather than
        // wrapping.
        const float u = la * a.u + lb * b.u + lc * c.u, v = la * a.v + lb * b.v + lc * c.v;
        const int sx =
            std::clamp(static_cast<int>(u * static_cast<float>(st->width)), 0, st->width - 1);
        const int sy =
            std::clamp(static_cast<int>(v * static_cast<float>(st->height)), 0, st->height - 1);
        s = st->px[static_cast<size_t>(sy) * static_cast<size_t>(st->width) +
                   static_cast<size_t>(sx)];
      }
      if (uniform) {
        s = modulate(s, m);
      } else {
        // Adding 0.5 makes the cast round to nearest: halfway between 0 and 255 gives 128. The
        // clamp keeps float error from leaving the byte's range.
        auto mix = [&](std::uint8_t va, std::uint8_t vb, std::uint8_t vc) {
          return static_cast<std::uint8_t>(
              std::clamp(la * va + lb * vb + lc * vc + 0.5f, 0.0f, 255.0f));
        };
        const Rgba8 k{mix(a.color.r, b.color.r, c.color.r), mix(a.color.g, b.color.g, c.color.g),
                      mix(a.color.b, b.color.b, c.color.b), mix(a.color.a, b.color.a, c.color.a)};
        // Corner colours are mixed with straight alpha and only then premultiplied by mod_of(), so
        // this has to run for each pixel.
        s = modulate(s, mod_of(k));
      }
      drow[x] = over(drow[x], s);
    }
  }
}

}  // namespace engine

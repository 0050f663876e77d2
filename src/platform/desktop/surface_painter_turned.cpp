// The software painter's turned pictures: per output row, the run of
// pixels whose centres map back inside the picture, its texels found by
// stepping in fixed point, blended by the same row loop as unturned ones.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/desktop/surface_blend.hpp"
#include "platform/desktop/surface_painter.hpp"

namespace engine {

using namespace surface;

namespace {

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
  int i = 0;
#if defined(__SSE2__)
  if constexpr (sizeof(Int) == 4) {
    // Four at a time: texel coordinates clamped as 16-bit lanes (a saturated
    // value clamps alike) and sx + sy * row in one multiply-add. Lanes wrap
    // like unsigned values; every lane of a pixel in the run is in range.
    auto lanes = [](Int f, Int s) {
      const auto k = static_cast<std::uint32_t>(s);
      const auto f0 = static_cast<std::uint32_t>(f);
      return _mm_set_epi32(static_cast<int>(f0 + 3 * k), static_cast<int>(f0 + 2 * k),
                           static_cast<int>(f0 + k), static_cast<int>(f0));
    };
    __m128i vu = lanes(fu, su), vv = lanes(fv, sv);
    const __m128i step_u = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(su) * 4));
    const __m128i step_v = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(sv) * 4));
    auto pair = [](int a, int c) {  // four lanes of a, then four of c, as 16 bits
      return _mm_set_epi16(static_cast<short>(c), static_cast<short>(c), static_cast<short>(c),
                           static_cast<short>(c), static_cast<short>(a), static_cast<short>(a),
                           static_cast<short>(a), static_cast<short>(a));
    };
    const __m128i lo = pair(b.u_lo, b.v_lo), hi = pair(b.u_hi, b.v_hi);
    const __m128i weights =
        _mm_set_epi16(static_cast<short>(b.row), 1, static_cast<short>(b.row), 1,
                      static_cast<short>(b.row), 1, static_cast<short>(b.row), 1);
    for (; i + 4 <= n; i += 4) {
      __m128i st = _mm_packs_epi32(_mm_srai_epi32(vu, 16), _mm_srai_epi32(vv, 16));
      st = _mm_min_epi16(_mm_max_epi16(st, lo), hi);                     // sx0..3, sy0..3
      const __m128i xy = _mm_unpacklo_epi16(st, _mm_srli_si128(st, 8));  // sx0, sy0, sx1, ...
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cols + i), _mm_madd_epi16(xy, weights));
      vu = _mm_add_epi32(vu, step_u);
      vv = _mm_add_epi32(vv, step_v);
    }
    fu = static_cast<Int>(static_cast<std::uint32_t>(fu) +
                          static_cast<std::uint32_t>(su) * static_cast<std::uint32_t>(i));
    fv = static_cast<Int>(static_cast<std::uint32_t>(fv) +
                          static_cast<std::uint32_t>(sv) * static_cast<std::uint32_t>(i));
  }
#endif
  for (; i < n; ++i, fu += su, fv += sv) {
    int sx = static_cast<int>(fu >> 16), sy = static_cast<int>(fv >> 16);
    sx = sx < b.u_lo ? b.u_lo : sx > b.u_hi ? b.u_hi : sx;
    sy = sy < b.v_lo ? b.v_lo : sy > b.v_hi ? b.v_hi : sy;
    cols[i] = sy * b.row + sx;
  }
}

}  // namespace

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
  if (u_lo > u_hi || v_lo > v_hi) return;  // no texel of the texture: nothing, as unturned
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
      over_row<false>(drow, st->px.get(), cols, n, m);
    } else {
      over_row<true>(drow, st->px.get(), cols, n, m);
    }
  }
}

}  // namespace engine

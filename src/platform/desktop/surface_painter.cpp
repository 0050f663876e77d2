// Our software painter: targets, textures, fills, plain and scaled
// pictures and triangles. Turned pictures: surface_painter_turned.cpp; the
// blending both use: surface_blend.hpp.
#include "platform/desktop/surface_painter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/desktop/surface_blend.hpp"

namespace engine {

using namespace surface;

// Borrows the pixels, which must stay valid while anything is drawn. The clip is reset to the
// whole target, so an earlier clip does not carry over to a buffer of another size.
void SurfacePainter::set_target(Target t) {
  out_ = t;
  cx0_ = cy0_ = 0;
  cx1_ = t.width;
  cy1_ = t.height;
  // Room for 8192 output columns up front, so image() does not reallocate its table on targets up
  // to that width.
  if (columns_.capacity() < 8192) columns_.reserve(8192);
}

PaintTexture* SurfacePainter::create_texture(int w, int h) {
  // The limit also keeps the row spans, which reach at most 16384, within their 16-bit fields.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    error_ = "texture size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
    return nullptr;
  }
  auto* t = new SurfaceTexture;
  t->width = w;
  t->height = h;
  t->px.reset(new (std::nothrow) u32[static_cast<size_t>(w) * static_cast<size_t>(h)]);
  if (!t->px) {
    delete t;
    error_ = "no memory for a " + std::to_string(w) + "x" + std::to_string(h) + " texture";
    return nullptr;
  }
  // Equal ends mean an empty span, so an unturned image() skips rows that have had no upload
  // instead of reading uninitialised texels.
  t->lo.assign(static_cast<size_t>(h), 0);
  t->hi.assign(static_cast<size_t>(h), 0);
  return t;
}

// Deleted as the type create_texture() made, so the texels and spans go with it; `t` must come
// from this painter.
void SurfacePainter::destroy_texture(PaintTexture* t) { delete static_cast<SurfaceTexture*>(t); }

bool SurfacePainter::upload_rgba_rows(PaintTexture* t, int y0, int count, const std::uint8_t* rgba,
                                      std::size_t pitch) {
  auto* st = static_cast<SurfaceTexture*>(t);
  if (y0 < 0 || count < 0 || y0 + count > st->height) {
    error_ = "rows outside the texture";
    return false;
  }
  for (int i = 0; i < count; ++i) {
    // The span is searched in the stored texels, so the row has to be converted first. `pitch`
    // counts bytes.
    premultiply_row(st->row(y0 + i), rgba + static_cast<size_t>(i) * pitch, st->width);
    st->find_span(y0 + i);
  }
  return true;
}

// Replaces the whole texture from straight-alpha 0xAARRGGBB texels. `pitch` is in bytes although
// the pointer is to 32-bit values, hence the byte arithmetic below.
bool SurfacePainter::upload_argb(PaintTexture* t, const std::uint32_t* argb, int pitch) {
  auto* st = static_cast<SurfaceTexture*>(t);
  for (int y = 0; y < st->height; ++y) {
    const u32* p =
        reinterpret_cast<const u32*>(reinterpret_cast<const std::uint8_t*>(argb) +
                                     static_cast<size_t>(y) * static_cast<size_t>(pitch));
    u32* o = st->row(y);
    for (int x = 0; x < st->width; ++x)
      o[x] = premultiply(p[x] >> 24, (p[x] >> 16) & 255, (p[x] >> 8) & 255, p[x] & 255);
    st->find_span(y);
  }
  return true;
}

void SurfacePainter::begin(Rect keep) {
  // Only the bars: the frame paints every pixel of `keep` (one pass over the
  // picture saved, about a tenth of a 1280x720 frame).
  set_clip(keep);
  // set_clip() was used to round `keep` to whole pixels inside the target. The result is saved and
  // the clip opened to the full target, so `keep` does not limit later drawing.
  const int kx0 = cx0_, ky0 = cy0_, kx1 = cx1_, ky1 = cy1_;
  cx0_ = cy0_ = 0;
  cx1_ = out_.width;
  cy1_ = out_.height;
  for (int y = 0; y < out_.height; ++y) {
    u32* row = out_.pixels + static_cast<size_t>(y) * static_cast<size_t>(out_.pitch);
    if (y < ky0 || y >= ky1 || kx0 >= kx1) {
      std::fill(row, row + out_.width, 0xff000000u);
    } else {
      std::fill(row, row + kx0, 0xff000000u);
      std::fill(row + kx1, row + out_.width, 0xff000000u);
    }
  }
}

// Rounds outwards, so a partly covered pixel stays drawable: x = 10.3 with w = 5.2 gives columns
// 10 up to, not including, 16. The far ends are clamped no lower than the near ones, so an outside
// or negative rectangle gives an empty clip, not a reversed one.
void SurfacePainter::set_clip(Rect r) {
  cx0_ = std::clamp(static_cast<int>(std::floor(r.x)), 0, out_.width);
  cy0_ = std::clamp(static_cast<int>(std::floor(r.y)), 0, out_.height);
  cx1_ = std::clamp(static_cast<int>(std::ceil(r.x + r.w)), cx0_, out_.width);
  cy1_ = std::clamp(static_cast<int>(std::ceil(r.y + r.h)), cy0_, out_.height);
}

void SurfacePainter::fill(Rect r, Rgba8 c) {
  if (c.a == 0) return;
  // Both ends use the same centre rule, so rectangles that meet at an edge neither overlap nor
  // leave a gap: x = 10.3 to 15.3 covers pixels 10..14, and one starting at 15.3 begins at pixel
  // 15.
  const int x0 = std::max(cx0_, first_pixel(r.x)), x1 = std::min(cx1_, first_pixel(r.x + r.w));
  const int y0 = std::max(cy0_, first_pixel(r.y)), y1 = std::min(cy1_, first_pixel(r.y + r.h));
  if (x0 >= x1 || y0 >= y1) return;
  // White times the colour is the colour premultiplied, as over_span() needs: red 255 with alpha
  // 128 gives multipliers of 129 and so 0x80800000.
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
  if (!t || c.a == 0 || dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
  if (angle != 0) return rotated_image(t, src, dst, c, flip_h, flip_v, angle, centre);
  const auto* st = static_cast<const SurfaceTexture*>(t);
  const int x0 = std::max(cx0_, first_pixel(dst.x)),
            x1 = std::min(cx1_, first_pixel(dst.x + dst.w));
  const int y0 = std::max(cy0_, first_pixel(dst.y)),
            y1 = std::min(cy1_, first_pixel(dst.y + dst.h));
  if (x0 >= x1 || y0 >= y1) return;
  // The texels the source rectangle touches, limited to the texture. Sampling is clamped to them,
  // so rounding at the border cannot pick up a neighbouring picture: src.x = 32 with w = 16 allows
  // columns 32..47.
  const int u_lo = std::max(0, static_cast<int>(std::floor(src.x)));
  const int u_hi = std::min(st->width - 1, static_cast<int>(std::ceil(src.x + src.w)) - 1);
  const int v_lo = std::max(0, static_cast<int>(std::floor(src.y)));
  const int v_hi = std::min(st->height - 1, static_cast<int>(std::ceil(src.y + src.h)) - 1);
  if (u_lo > u_hi || v_lo > v_hi) return;
  const float kx = src.w / dst.w, ky = src.h / dst.h;
  columns_.resize(static_cast<size_t>(x1 - x0));
  // The source column depends on x alone, so it is worked out once for all rows. Drawing 4 texels
  // over 8 pixels (kx = 0.5) gives 0,0,1,1,2,2,3,3, or the reverse when flipped. Clamping keeps
  // the table in order, which the binary searches below rely on.
  for (int x = x0; x < x1; ++x) {
    const float u = (static_cast<float>(x) + 0.5f - dst.x) * kx;
    const int sx = static_cast<int>(std::floor(flip_h ? src.x + src.w - u : src.x + u));
    columns_[static_cast<size_t>(x - x0)] = std::clamp(sx, u_lo, u_hi);
  }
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
    // With the table 0,0,1,1,2,2,3,3 and a visible span [1, 3), `first` is entry 2 and `last`
    // entry 6, so four pixels are blended.
    const int* last = flip_h ? std::partition_point(cols, cols + n, [lo](int k) { return k >= lo; })
                             : std::partition_point(cols, cols + n, [hi](int k) { return k < hi; });
    if (first >= last) continue;
    const u32* srow = &st->px[static_cast<size_t>(sy) * static_cast<size_t>(st->width)];
    // Moved along by as many pixels as table entries were skipped, so column and pixel stay
    // paired.
    u32* drow = out_.pixels + static_cast<size_t>(y) * static_cast<size_t>(out_.pitch) + x0 +
                (first - cols);
    // White opaque gives multipliers of 256, which leave a texel unchanged, so the multiply can be
    // left out.
    if (plain) {
      over_row<false>(drow, srow, first, static_cast<int>(last - first), m);
    } else {
      over_row<true>(drow, srow, first, static_cast<int>(last - first), m);
    }
  }
}

void SurfacePainter::triangles(PaintTexture* t, const PaintVertex* v, int nv, const int* idx,
                               int ni) {
  // One or two indices left over at the end are ignored, and a triangle with an index outside the
  // vertices is dropped without stopping the rest.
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
  float area = cross(pb->x - a.x, pb->y - a.y, pc->x - a.x, pc->y - a.y);
  if (area == 0) return;
  // Either winding is accepted. Swapping two corners makes the area positive, so "inside" means
  // positive weights below; whole vertices are swapped, so colours and texture coordinates follow
  // their corners.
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
  // Two triangles wound alike run their shared edge in opposite directions, so only one owns it.
  // For a quad split from (0,0) to (4,4), the centre (1.5,1.5) lies on the diagonal: the half
  // running it downwards (dy = 4) draws the pixel, the half running it upwards (dy = -4) leaves
  // it.
  auto edge = [](const PaintVertex& p, const PaintVertex& q) {
    const float dx = q.x - p.x, dy = q.y - p.y;
    return Edge{dx, dy, p.x, p.y, dy > 0 || (dy == 0 && dx < 0)};
  };
  // The edge value opposite a corner, divided by `area` (twice the triangle's area), is that
  // corner's share at the pixel: 1 at the corner, 0 on the edge. The shares add up to 1, apart
  // from rounding.
  const Edge ea = edge(b, c), eb = edge(c, a), ec = edge(a, b);  // opposite a, b, c
  auto inside = [](const Edge& e, float w) { return w > 0 || (w == 0 && e.own_zero); };
  const auto* st = static_cast<const SurfaceTexture*>(t);
  // One colour for all three corners lets the multipliers be worked out once instead of per pixel.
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
      const float la = wa * inv_area, lb = wb * inv_area, lc = wc * inv_area;
      // Without a texture the texel is opaque white, so the vertex colour alone decides the pixel.
      u32 s = 0xffffffffu;
      if (st) {
        // Vertex coordinates are fractions of the texture, unlike the texel units of image(). The
        // clamp brings u = 1, which would be column `width`, back to the last column.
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
        auto mix = [&](std::uint8_t va, std::uint8_t vb, std::uint8_t vc) {
          return static_cast<std::uint8_t>(
              std::clamp(la * va + lb * vb + lc * vc + 0.5f, 0.0f, 255.0f));
        };
        // Colours are mixed with straight alpha; mod_of() premultiplies the mixed result.
        const Rgba8 k{mix(a.color.r, b.color.r, c.color.r), mix(a.color.g, b.color.g, c.color.g),
                      mix(a.color.b, b.color.b, c.color.b), mix(a.color.a, b.color.a, c.color.a)};
        s = modulate(s, mod_of(k));
      }
      drow[x] = over(drow[x], s);
    }
  }
}

}  // namespace engine

/*
 * Draws frames with an SDL_Renderer. Textures come first: create_texture() wraps an SDL_Texture,
 * uploads fill it with 0xAARRGGBB words, and the drawing calls unwrap it through native(). A frame
 * is begin(), then clips, fills, images and triangles in painting order, then end(). The painter
 * keeps no list of its textures, so each must be handed back to destroy_texture().
 */
#include "platform/desktop/sdl_painter.hpp"

#include <cmath>

namespace engine {

namespace {
struct SdlTexture : PaintTexture {
  SDL_Texture* tex = nullptr;
};
// The cast is unchecked, so a texture from another kind of painter must not reach it. Null passes
// through and means untextured in triangles().
SDL_Texture* native(PaintTexture* t) { return t ? static_cast<SdlTexture*>(t)->tex : nullptr; }
}  // namespace

SdlPainter::SdlPainter(SDL_Renderer* renderer, bool linear) : r_(renderer), linear_(linear) {
  verts_.reserve(4096);
}
SdlPainter::~SdlPainter() = default;

PaintTexture* SdlPainter::create_texture(int w, int h) {
  SDL_Texture* tex =
      SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, linear_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  auto* t = new SdlTexture;
  t->tex = tex;
  t->width = w;
  t->height = h;
  return t;
}

void SdlPainter::destroy_texture(PaintTexture* t) {
  if (!t) return;
  if (SDL_Texture* tex = native(t)) SDL_DestroyTexture(tex);
  delete t;
}

bool SdlPainter::upload_rgba_rows(PaintTexture* t, int y, int count, const std::uint8_t* rgba,
                                  std::size_t pitch) {
  // Through one band of scratch, in the one texture format of every picture
  // (a GL drawn on the CPU compiles its code anew for each format it samples).
  SDL_Texture* tex = native(t);
  const int w = t->width;
  if (count <= 0) return true;
  band_.resize(static_cast<size_t>(w) * static_cast<size_t>(count));
  // Repacks bytes into words: R 11, G 22, B 33, A 44 (hex) becomes 0x44112233. Source rows step by
  // pitch, while scratch rows are tightly packed, hence w * 4 below.
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* p = rgba + static_cast<size_t>(i) * pitch;
    std::uint32_t* o = band_.data() + static_cast<size_t>(i) * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x, p += 4)
      o[x] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
             (std::uint32_t{p[1]} << 8) | p[2];
  }
  const SDL_Rect rows{0, y, w, count};
  return SDL_UpdateTexture(tex, &rows, band_.data(), w * 4) == 0;
}

bool SdlPainter::upload_argb(PaintTexture* t, const std::uint32_t* argb, int pitch) {
  return SDL_UpdateTexture(native(t), nullptr, argb, pitch) == 0;
}

const char* SdlPainter::error() const { return SDL_GetError(); }

void SdlPainter::begin(Rect) {  // clearing all of it costs the GPU nothing extra
  // Lifts a clip left over from the previous frame.
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  SDL_RenderClear(r_);
}

void SdlPainter::set_clip(Rect c) {
  const SDL_Rect r{static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y)),
                   static_cast<int>(std::ceil(c.w)), static_cast<int>(std::ceil(c.h))};
  SDL_RenderSetClipRect(r_, &r);
}

void SdlPainter::fill(Rect o, Rgba8 c) {
  // An opaque fill simply overwrites what is there, so it needs no blending.
  SDL_SetRenderDrawBlendMode(r_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  const SDL_FRect f{o.x, o.y, o.w, o.h};
  SDL_RenderFillRectF(r_, &f);
}

void SdlPainter::image(PaintTexture* t, Rect src, Rect dst, Rgba8 c, bool flip_h, bool flip_v,
                       float angle, Vec2 centre) {
  SDL_Texture* tex = native(t);
  // SDL takes the source in whole texels. At least one is kept: a width of 0.3 rounds to 0 and is
  // raised to 1.
  const SDL_Rect s{static_cast<int>(std::lround(src.x)), static_cast<int>(std::lround(src.y)),
                   std::max(1, static_cast<int>(std::lround(src.w))),
                   std::max(1, static_cast<int>(std::lround(src.h)))};
  const SDL_FRect d{dst.x, dst.y, dst.w, dst.h};
  // The tint stays on the texture between draws, so it is set each time, white included.
  SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(tex, c.a);
  const int flip = (flip_h ? SDL_FLIP_HORIZONTAL : 0) | (flip_v ? SDL_FLIP_VERTICAL : 0);
  if (angle == 0 && flip == 0) {
    SDL_RenderCopyF(r_, tex, &s, &d);
    return;
  }
  // SDL also measures the pivot from dst's top-left and turns clockwise in degrees, so both pass
  // unchanged.
  const SDL_FPoint pivot{centre.x, centre.y};
  SDL_RenderCopyExF(r_, tex, &s, &d, angle, &pivot, static_cast<SDL_RendererFlip>(flip));
}

void SdlPainter::triangles(PaintTexture* t, const PaintVertex* v, int nv, const int* idx, int ni) {
  verts_.clear();
  for (int i = 0; i < nv; ++i)
    verts_.push_back({{v[i].x, v[i].y},
                      {v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a},
                      {v[i].u, v[i].v}});
  SDL_RenderGeometry(r_, native(t), verts_.data(), nv, idx, ni);
}

// Sends the batched commands on; nothing is presented here.
void SdlPainter::end() { SDL_RenderFlush(r_); }

}  // namespace engine

#pragma once
// The pixel end of the frame renderer: what FrameRenderer asks of a target.
// Everything about *what* is drawn (order, placement, colour, fill, text
// layout) is decided above this line, once, for every target; a Painter only
// puts pixels down. Two painters exist: SdlPainter (an SDL_Renderer, the
// window's accelerated path) and SurfacePainter (our own span loops into a
// 32-bit surface: headless frames, screenshots and windows without
// acceleration).
//
// Coordinates are output pixels, origin top-left, y down. Colours are
// straight-alpha 8-bit RGBA.
#include <cstddef>
#include <cstdint>

#include "platform/core/math.hpp"

namespace engine {

struct Rgba8 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  bool white_opaque() const { return (r & g & b & a) == 255; }
};

struct PaintVertex {
  float x, y;
  Rgba8 color;
  float u, v;  // 0..1 across the texture
};

// A picture held by a painter in whatever form it draws fastest.
class PaintTexture {
 public:
  virtual ~PaintTexture() = default;
  int width = 0, height = 0;
};

class Painter {
 public:
  virtual ~Painter() = default;

  // A texture of w x h, its pixels undefined until uploaded; nullptr (and
  // the painter's error text) on failure.
  virtual PaintTexture* create_texture(int w, int h) = 0;
  virtual void destroy_texture(PaintTexture* t) = 0;
  // Replaces rows [y, y + count) (a decoder hands a picture over a band at a
  // time). `rgba`: straight-alpha R,G,B,A bytes, rows `pitch` bytes apart.
  virtual bool upload_rgba_rows(PaintTexture* t, int y, int count, const std::uint8_t* rgba,
                                std::size_t pitch) = 0;
  bool upload_rgba(PaintTexture* t, const std::uint8_t* rgba, int pitch) {
    return upload_rgba_rows(t, 0, t->height, rgba, static_cast<std::size_t>(pitch));
  }
  // Replaces all pixels. `argb`: straight-alpha 32-bit words 0xAARRGGBB
  // (what the font rasteriser hands out).
  virtual bool upload_argb(PaintTexture* t, const std::uint32_t* argb, int pitch) = 0;
  virtual const char* error() const = 0;

  // Starts a frame with no clip: black everywhere outside `keep`, which the
  // frame covers itself (the screen's rectangle; the bars stay black).
  virtual void begin(Rect keep) = 0;
  virtual void set_clip(Rect r) = 0;
  virtual void fill(Rect r, Rgba8 c) = 0;
  // `src` in texels (top-left origin) scaled onto `dst`, multiplied by `c`,
  // mirrored by the flips, then turned `angle` degrees clockwise about
  // `centre` (relative to dst's top-left).
  virtual void image(PaintTexture* t, Rect src, Rect dst, Rgba8 c, bool flip_h, bool flip_v,
                     float angle, Vec2 centre) = 0;
  // Indexed triangles, textured when `t` is set, each vertex colour multiplied in.
  virtual void triangles(PaintTexture* t, const PaintVertex* v, int nv, const int* idx, int ni) = 0;
  // Completes the frame's drawing (queued work is done when it returns).
  virtual void end() = 0;
};

}  // namespace engine

#pragma once
// A Painter over an SDL_Renderer: the window's accelerated path. (A header
// private to platform/desktop/: it shows SDL.)
#include <SDL.h>

#include <vector>

#include "platform/desktop/painter.hpp"

namespace engine {

class SdlPainter : public Painter {
 public:
  // `linear`: filtered scaling (the accelerated renderers do it for free).
  SdlPainter(SDL_Renderer* renderer, bool linear);
  ~SdlPainter() override;

  PaintTexture* create_texture(int w, int h) override;
  void destroy_texture(PaintTexture* t) override;
  bool upload_rgba_rows(PaintTexture* t, int y, int count, const std::uint8_t* rgba,
                        std::size_t pitch) override;
  bool upload_argb(PaintTexture* t, const std::uint32_t* argb, int pitch) override;
  const char* error() const override;

  void begin(Rect keep) override;
  void set_clip(Rect r) override;
  void fill(Rect r, Rgba8 c) override;
  void image(PaintTexture* t, Rect src, Rect dst, Rgba8 c, bool flip_h, bool flip_v, float angle,
             Vec2 centre) override;
  void triangles(PaintTexture* t, const PaintVertex* v, int nv, const int* idx, int ni) override;
  void end() override;

 private:
  SDL_Renderer* r_;
  bool linear_;
  std::vector<SDL_Vertex> verts_;    // reused
  std::vector<std::uint32_t> band_;  // rows being uploaded, reused
};

}  // namespace engine

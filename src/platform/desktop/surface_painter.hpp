#pragma once
// A Painter that draws into a 32-bit 0xXXRRGGBB pixel buffer (an SDL_Surface
// of ARGB8888 or RGB888, or plain memory) with its own span loops.
//
// Why not SDL's software renderer: on a 300-sprite frame its generic
// blend-modulate-scale blitters cost 8-10 ns per pixel (about 20 ms a frame);
// these loops keep textures premultiplied and sample nearest from a column
// table, about 1.5 ns per pixel.
//
// Pixel rules: a pixel is covered when its centre is inside the shape
// (triangles follow the top-left rule, so the two halves of a quad never
// blend a shared edge twice); textures sample nearest; the output stays
// opaque.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/painter.hpp"

namespace engine {

class SurfacePainter : public Painter {
 public:
  struct Target {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;  // in pixels
  };
  void set_target(Target t);
  const Target& target() const { return out_; }

  PaintTexture* create_texture(int w, int h) override;
  void destroy_texture(PaintTexture* t) override;
  bool upload_rgba_rows(PaintTexture* t, int y, int count, const std::uint8_t* rgba,
                        std::size_t pitch) override;
  bool upload_argb(PaintTexture* t, const std::uint32_t* argb, int pitch) override;
  const char* error() const override { return error_.c_str(); }

  void begin(Rect keep) override;
  void set_clip(Rect r) override;
  void fill(Rect r, Rgba8 c) override;
  void image(PaintTexture* t, Rect src, Rect dst, Rgba8 c, bool flip_h, bool flip_v, float angle,
             Vec2 centre) override;
  void triangles(PaintTexture* t, const PaintVertex* v, int nv, const int* idx, int ni) override;
  void end() override {}

 private:
  void rotated_image(PaintTexture* t, Rect src, Rect dst, Rgba8 c, bool flip_h, bool flip_v,
                     float angle, Vec2 centre);
  void triangle(PaintTexture* t, const PaintVertex& a, const PaintVertex& b, const PaintVertex& c);

  Target out_;
  int cx0_ = 0, cy0_ = 0, cx1_ = 0, cy1_ = 0;  // clip, half-open pixel range
  std::vector<int> columns_;                   // source column per output column, reused
  std::string error_;
};

}  // namespace engine

/*
 * Renders an engine's frame into an SDL surface in memory, without a window, and hands it out as
 * RGBA bytes or a PNG file. A render sizes the surface, points the painter at its pixels and lets
 * the frame renderer draw through that painter. Reading and PNG writing then work from the
 * surface, so a read before a successful render yields an empty picture.
 */
#include "platform/desktop/software_frame.hpp"

#include <SDL.h>

#include <cstring>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/desktop/surface_painter.hpp"
#include "platform/image/decode.hpp"

namespace engine {

struct SoftwareFrame::Impl {
  // Owned here; the painter only borrows its pixels.
  SDL_Surface* surface = nullptr;
  SurfacePainter painter;
  // Holds on to `painter`, so it must be declared after it: members are built in this order and
  // destroyed in reverse.
  FrameRenderer frame{painter};  // keeps its cached pictures across sizes
  Texture scratch;               // reused by write_png

  ~Impl() {
    if (surface) SDL_FreeSurface(surface);
  }
  bool ensure(int w, int h) {
    if (surface && surface->w == w && surface->h == h) return true;
    if (surface) SDL_FreeSurface(surface);
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
      log().write(std::string("render: no memory for a ") + std::to_string(w) + "x" +
                  std::to_string(h) + " frame: " + SDL_GetError());
      return false;
    }
    // SDL gives the pitch in bytes and the target wants pixels, hence the division by 4. A new
    // surface means new pixels, so the target has to be set again here.
    painter.set_target({static_cast<std::uint32_t*>(surface->pixels), w, h, surface->pitch / 4});
    return true;
  }
};

SoftwareFrame::SoftwareFrame() : impl_(std::make_unique<Impl>()) {}
SoftwareFrame::~SoftwareFrame() = default;

bool SoftwareFrame::render(Engine& e) {
  // The picture is the display's; a scene that keeps its own shape is
  // fitted in whole, with bars.
  const Screen& out = e.has_display() ? e.display() : e.screen();
  const int w = std::max(out.width, 1), h = std::max(out.height, 1);
  if (!impl_->ensure(w, h)) return false;
  impl_->frame.draw(e, fit_view(w, h, e.screen().width, e.screen().height));
  return true;
}

void SoftwareFrame::read(Texture& out) const {
  const SDL_Surface* s = impl_->surface;
  if (!s) {
    out.width = out.height = 0;
    out.rgba.clear();
    return;
  }
  out.width = s->w;
  out.height = s->h;
  out.rgba.resize(static_cast<size_t>(s->w) * static_cast<size_t>(s->h) * 4);
  for (int y = 0; y < s->h; ++y) {
    // Rows are found by the surface's byte pitch, which may be more than width * 4; the output is
    // packed.
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    std::uint8_t* o = out.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(s->w) * 4;
    for (int x = 0; x < s->w; ++x) {
      const Uint32 p = row[x];
      o[0] = static_cast<std::uint8_t>(p >> 16);
      o[1] = static_cast<std::uint8_t>(p >> 8);
      o[2] = static_cast<std::uint8_t>(p);
      o[3] = 255;  // the frame is opaque: the bars and the background are drawn
      o += 4;
    }
  }
  out.touch();
}

bool SoftwareFrame::write_png(Engine& e, const std::filesystem::path& file) {
  if (!render(e)) return false;
  read(impl_->scratch);
  // Qualified, because the member of the same name hides the free function.
  return engine::write_png(file, impl_->scratch);
}

const RenderStats& SoftwareFrame::stats() const { return impl_->frame.stats(); }

void install_screen_capture(Engine& e) {
  auto frame = std::make_shared<SoftwareFrame>();
  // The callback shares ownership of `frame`, so the surface and cached pictures last from one
  // capture to the next. The engine is held by reference and must outlive the callback.
  e.set_screen_capture(
      [frame, &e](const std::filesystem::path& file) { return frame->write_png(e, file); });
}

}  // namespace engine

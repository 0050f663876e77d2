// The window: SDL's video start-up (refusing drivers that show nothing),
// the window and its icon, the choice of renderer, the fit of the game's
// screen into the window, and presenting a frame.
#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/texture.hpp"
#include "platform/desktop/desktop_impl.hpp"
#include "platform/desktop/graphics_device.hpp"
#include "platform/desktop/sdl_painter.hpp"
#include "platform/desktop/surface_painter.hpp"
#include "platform/image/decode.hpp"
#include "platform/scene/assets.hpp"

namespace engine {

namespace {

// The GL driver's own name ("llvmpipe (LLVM 15.0.6, 256 bits)"), when the
// renderer is an OpenGL one; empty otherwise.
std::string gl_renderer_name(const SDL_RendererInfo& info) {
  if (std::string_view(info.name).rfind("opengl", 0) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned int);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* s = get ? get(kGlRenderer) : nullptr;
  return s ? reinterpret_cast<const char*>(s) : "";
}

bool drawn_in_software(const std::string& gl) {
  for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software Rasterizer"})
    if (gl.find(cpu) != std::string::npos) return true;
  return false;
}

}  // namespace

Desktop::Impl::~Impl() {
  if (audio) e.set_audio(nullptr);
  audio.reset();
  frame.reset();
  painter.reset();
  if (scratch) SDL_FreeSurface(scratch);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  if (sdl_up) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Desktop::Impl::open(std::string& error) {
#if defined(__GLIBC__)
  // Pictures are big single blocks (a background 3.5 MiB, a wide one 10.5),
  // ours and the GL driver's copies alike. By default the C library raises
  // its mmap threshold to the size of each such block freed, so the next
  // ones come from the heap and stay resident after the picture cache lets
  // them go. A fixed threshold gives every block over 256 KiB back to the
  // system when it is freed (docs/desktop.md, "Memory", has the figures).
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  // SDL reads the class from these at window creation; a value the user set wins.
  setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
  SDL_SetHint(SDL_HINT_APP_NAME, "Pocket Riddles");     // the sound server's name for our stream
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");  // the first click into the window counts
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  // With an X display named and no Wayland one, SDL's try of Wayland only
  // adds that library's own error line ("XDG_RUNTIME_DIR is invalid ...") to
  // ours. (The browser names neither: its one driver is left to SDL.)
  if (!std::getenv("SDL_VIDEODRIVER") && !(wayland && *wayland) && x11 && *x11)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  const std::string display = wayland && *wayland ? std::string("Wayland display '") + wayland + "'"
                              : x11 && *x11       ? std::string("display '") + x11 + "'"
                                                  : std::string("any display");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = "cannot open a window on " + display + " (" + SDL_GetError() + ")";
    return false;
  }
  sdl_up = true;
  // With a stale or wrong DISPLAY, SDL falls back to a video driver that
  // shows nothing: the game would run on, invisible. Only when the
  // environment names that driver is it what the person wants.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view got = driver ? driver : "";
  if (got == "offscreen" || got == "dummy" || got == "evdev") {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!asked || got != asked) {
      error = "cannot open a window on " + display + " (only SDL's '" + std::string(got) +
              "' video driver started, which shows nothing)";
      return false;
    }
  }
  // The phone's own screen (the display), not the current scene's: a
  // landscape scene on a portrait phone opens a portrait window with the
  // scene in its middle, as the phone would show it.
  const Screen& phone = e.has_display() ? e.display() : e.screen();
  int w = std::max(phone.width, 1), h = std::max(phone.height, 1);
  if (opts.width > 0 && opts.height > 0) {  // the size the player left it at
    w = opts.width;
    h = opts.height;
  }
  // A screen bigger than the display opens scaled down, same shape.
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
      (w > usable.w || h > usable.h)) {
    const float k = std::min(static_cast<float>(usable.w) / static_cast<float>(w),
                             static_cast<float>(usable.h) / static_cast<float>(h)) *
                    0.95f;
    w = std::max(1, static_cast<int>(static_cast<float>(w) * k));
    h = std::max(1, static_cast<int>(static_cast<float>(h) * k));
  }
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
  window = SDL_CreateWindow(opts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                            h, flags);
  if (!window) {
    error = std::string("no window can be opened (") + SDL_GetError() + ")";
    return false;
  }
  if (!choose_painter(error)) return false;
  if (opts.fullscreen) set_fullscreen(true);
  log().write("desktop: " + renderer_label + " renderer" + (accelerated ? " (accelerated)" : "") +
              ", window " + std::to_string(w) + "x" + std::to_string(h));
  frame = std::make_unique<FrameRenderer>(*painter);
  relayout(true);
  return true;
}

// The accelerated renderer when there is one worth having, else our
// software painter on the window's own surface; renderer_label names it.
bool Desktop::Impl::choose_painter(std::string& error) {
  // Without a graphics device GL can only be rasterised on the CPU, where
  // the software painter is the faster; probing GL to learn that would load
  // its driver for good (graphics_device.hpp).
  const bool skip_probe = !opts.software && !opts.accelerated && !has_graphics_device();
  if (skip_probe)
    log().write(
        "desktop: no graphics device (no /dev/dri render node); using the software "
        "painter (--renderer accelerated tries GL)");
  if (!opts.software && !skip_probe)
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  std::string name = "software";
  if (renderer) {
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    name = info.name;
    const std::string gl = gl_renderer_name(info);
    if (!accelerated) {  // SDL's own software renderer: ours is several times faster
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
      name = "software";
    } else if (!opts.accelerated && drawn_in_software(gl)) {
      // GL rasterised on the CPU: the software painter is four to five
      // times faster there (docs/desktop.md), so it is the default.
      log().write("desktop: the accelerated renderer's GL is drawn in software (" + gl +
                  "); using the software painter (--renderer accelerated keeps GL)");
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
      accelerated = false;
      name = "software";
    }
  }
  if (renderer) {
    painter = std::make_unique<SdlPainter>(renderer, true);
  } else {
    // No accelerated renderer: our software painter draws into the window's own
    // surface, which SDL must then not route through a GL texture of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window)) {
      error = std::string("the window has no surface to draw on (") + SDL_GetError() + ")";
      return false;
    }
    painter = std::make_unique<SurfacePainter>();
  }
  renderer_label = name;
  return true;
}

// The game's icon (the one installed for the desktop's menu) on the window,
// set once the first frame is on screen.
void Desktop::Impl::set_window_icon() {
  const auto file = e.assets().file("ui/app_icon.png");
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return;
  const auto icon = load_texture_file(file);
  if (!icon || icon->rgba.empty()) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon->rgba.data(), icon->width, icon->height,
                                                      32, icon->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(window, s);  // SDL keeps its own copy
  SDL_FreeSurface(s);
}

void Desktop::Impl::output_size(int& w, int& h) const {
  if (renderer) {
    SDL_GetRendererOutputSize(renderer, &w, &h);
  } else {
    SDL_GetWindowSizeInPixels(window, &w, &h);
  }
}

void Desktop::Impl::relayout(bool shape_changed) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  if (shape_changed) {
    // The window is the display; a scene that keeps its own shape stays so
    // and is fitted in whole below.
    if (e.has_display()) {
      Screen display = e.display();
      follow_window_shape(display, ww, wh);
      e.set_display(display);
    } else {
      follow_window_shape(e.screen(), ww, wh);
    }
  }
  int ow = 0, oh = 0;
  output_size(ow, oh);
  view = fit_view(ow, oh, e.screen().width, e.screen().height);
}

void Desktop::Impl::resize(Texture& t, int w, int h) {
  t.width = w;
  t.height = h;
  t.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
}

// Draws and shows the frame.
void Desktop::Impl::present() {
  if (renderer) {
    frame->draw(e, view);
    if (capture) {
      int w = 0, h = 0;
      output_size(w, h);
      resize(*capture, w, h);
      SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, capture->rgba.data(), w * 4);
      capture->touch();
      capture = nullptr;
    }
    SDL_RenderPresent(renderer);
    return;
  }
  SDL_Surface* ws = SDL_GetWindowSurface(window);  // replaced by SDL after a resize
  if (!ws) return;
  auto& sp = static_cast<SurfacePainter&>(*painter);
  const Uint32 f = ws->format->format;
  const bool direct = f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888;
  SDL_Surface* target = ws;
  if (!direct) {
    if (!scratch || scratch->w != ws->w || scratch->h != ws->h) {
      if (scratch) SDL_FreeSurface(scratch);
      scratch = SDL_CreateRGBSurfaceWithFormat(0, ws->w, ws->h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!scratch) return;
    }
    target = scratch;
  }
  SDL_LockSurface(target);
  sp.set_target(
      {static_cast<std::uint32_t*>(target->pixels), target->w, target->h, target->pitch / 4});
  frame->draw(e, view);
  if (capture) {
    resize(*capture, target->w, target->h);
    SDL_ConvertPixels(target->w, target->h, target->format->format, target->pixels, target->pitch,
                      SDL_PIXELFORMAT_RGBA32, capture->rgba.data(), target->w * 4);
    capture->touch();
    capture = nullptr;
  }
  SDL_UnlockSurface(target);
  if (!direct) SDL_BlitSurface(scratch, nullptr, ws, nullptr);
  SDL_UpdateWindowSurface(window);
}

}  // namespace engine

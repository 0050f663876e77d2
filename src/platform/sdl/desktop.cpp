/*
 * Shows an engine's frames in an SDL window and turns mouse, touch and key events into its input.
 * Opening chooses between an SDL renderer and a software painter that draws on the window's own
 * surface. Each step drains SDL's events into a finger feed, flushes that feed to the engine,
 * advances the engine, refits the view and paints when something changed. Layout writes the view,
 * while drawing and the conversion of pointer positions both read it, so they agree on where the
 * picture lies. The push functions queue synthetic events, which take the same path as real ones
 * at the next step.
 */
#include "platform/sdl/desktop.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/audio/audio_backend.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/texture.hpp"
#include "platform/sdl/finger_feed.hpp"
#include "platform/sdl/frame_renderer.hpp"
#include "platform/sdl/mixer_audio.hpp"
#include "platform/sdl/sdl_painter.hpp"
#include "platform/sdl/surface_painter.hpp"
#include "platform/services/services.hpp"

namespace engine {

namespace {

// The left mouse button plays finger 0 of the feed, the same index space that touches draw from.
constexpr int kMouseFinger = 0;
// A stall (a window drag, a debugger) is not a jump in game time.
constexpr float kMaxFrameSeconds = 1.0f / 3;
using Clock = std::chrono::steady_clock;

// The GL driver's own name ("llvmpipe (LLVM 15.0.6, 256 bits)"), when the
// renderer is an OpenGL one; empty otherwise.
std::string gl_renderer_name(const SDL_RendererInfo& info) {
  // rfind with position 0 can only match at the start, so this is a prefix test: "opengl" and
  // "opengles2" pass, "direct3d" does not.
  if (std::string_view(info.name).rfind("opengl", 0) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned int);
  // The function is looked up at run time and needs a current GL context, so this is called only
  // once the renderer exists.
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* s = get ? get(kGlRenderer) : nullptr;
  // A missing function or a null name becomes an empty text, which drawn_in_software answers with
  // false.
  return s ? reinterpret_cast<const char*>(s) : "";
}

// Looks for the names of CPU rasterisers anywhere in the driver's name, with case counting:
// "llvmpipe (LLVM 15.0.6, 256 bits)" matches on its first word.
bool drawn_in_software(const std::string& gl) {
  for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software Rasterizer"})
    if (gl.find(cpu) != std::string::npos) return true;
  return false;
}

}  // namespace

// Owns the window and what draws into it. The engine is only referenced and must outlive this
// object, because the destructor may still call set_audio on it.
struct Desktop::Impl {
  Engine& e;
  DesktopOptions opts;
  Clock::time_point opened;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // accelerated path only
  std::unique_ptr<Painter> painter;
  // Built on *painter, so it has to be released first.
  std::unique_ptr<FrameRenderer> frame;
  SDL_Surface* scratch = nullptr;  // software path, when the window's pixels are not 0xXXRRGGBB
  std::unique_ptr<MixerAudio> audio;
  FingerFeed feed;
  View view;
  bool accelerated = false;
  std::string renderer_label;
  bool quit = false;
  bool sdl_up = false;
  bool sound_tried = false;
  bool must_present = true;     // the next frame is shown even if its picture is the same
  std::uint64_t presented = 0;  // frames painted and presented
  // 0 stands for "no frame yet".
  double first_present_ms = 0;
  // Not owned. It receives the pixels of the next painted frame and is then cleared, so the
  // texture must live until that frame.
  Texture* capture = nullptr;
  // Performance counter at the previous step; 0 before the first one, which then uses the nominal
  // frame time.
  std::uint64_t last_counter = 0;
  // Counter value the current paced frame should last until; 0 until the first paced step.
  std::uint64_t next_deadline = 0;
  int shift_finger = -1;               // finger held by Left Shift
  int windowed_w = 0, windowed_h = 0;  // the size to go back to after fullscreen
  // The SDL touch finger holding each of our finger indices, where touch_used says so.
  std::array<SDL_FingerID, Input::kMaxTouches> touch_ids{};
  // Releasing a finger clears only this flag and leaves the old id in touch_ids, so an id may be
  // read only where the flag is true.
  std::array<bool, Input::kMaxTouches> touch_used{};

  Impl(Engine& engine, const DesktopOptions& o) : e(engine), opts(o), opened(Clock::now()) {}

  // The order matters: the engine lets go of the audio backend before it is destroyed, the frame
  // renderer goes before its painter, the painter before the SDL renderer, and the renderer before
  // the window. The checks are needed because open() can stop halfway.
  ~Impl() {
    if (audio) e.set_audio(nullptr);
    audio.reset();
    frame.reset();
    painter.reset();
    if (scratch) SDL_FreeSurface(scratch);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (sdl_up) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  // Stops at the first step that cannot work, with the reason in `error`. What was created by then
  // is left for the destructor to release.
  bool open(std::string& error) {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");  // the first click into the window counts
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = std::string("no display available (") + SDL_GetError() + ")";
      return false;
    }
    // Set at once, so that a later failure still shuts the subsystems down.
    sdl_up = true;
    // With a stale or wrong DISPLAY, SDL falls back to a video driver that
    // shows nothing: the game would run on, invisible. Only when the
    // environment names that driver is it what the person wants.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view got = driver ? driver : "";
    if (got == "offscreen" || got == "dummy" || got == "evdev") {
      const char* asked = std::getenv("SDL_VIDEODRIVER");
      // The null test comes first because a string_view must not be compared with a null pointer.
      if (!asked || got != asked) {
        error = "no display available (only SDL's '" + std::string(got) +
                "' video driver started, which shows nothing)";
        return false;
      }
    }
    int w = std::max(e.screen().width, 1), h = std::max(e.screen().height, 1);
    // A screen bigger than the display opens scaled down, same shape.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
        (w > usable.w || h > usable.h)) {
      // The tighter side decides and 5% is left free around it. A 1080x1920 screen on a usable
      // area of 1920x1030 gives min(1.78, 0.536) * 0.95 = 0.51, so the window opens at 550x978.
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
    // A failure here is not an error: the renderer stays null and the software path below takes
    // over.
    if (!opts.software) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    std::string name = "software";
    if (renderer) {
      SDL_RendererInfo info;
      SDL_GetRendererInfo(renderer, &info);
      accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
      name = info.name;
      // Read while the renderer still exists, since either branch below may destroy it.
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
      // Asking for the surface now makes a window without one fail at opening and not in the
      // middle of a frame. The hint above has to be set before this first request.
      if (!SDL_GetWindowSurface(window)) {
        error = std::string("the window has no surface to draw on (") + SDL_GetError() + ")";
        return false;
      }
      painter = std::make_unique<SurfacePainter>();
    }
    renderer_label = name;
    log().write("desktop: " + name + " renderer" + (accelerated ? " (accelerated)" : "") +
                ", window " + std::to_string(w) + "x" + std::to_string(h));
    frame = std::make_unique<FrameRenderer>(*painter);
    // Gives the engine the window's shape and fills the view, which the first events and the first
    // frame already read.
    relayout(true);
    return true;
  }

  // After the first frame is on screen (the window shows sooner): the sound
  // device, and the sounds the scene already started (music played on awake
  // at start-up went to the recording backend) start again on it.
  void open_sound() {
    // Set before the attempt, so a device that fails to open is not tried again on every frame.
    sound_tried = true;
    audio = MixerAudio::open(e);
    // Without a device the engine keeps the backend it had.
    if (!audio) return;
    std::vector<AudioSource*> playing;
    struct Walk {
      static void run(const SceneObject& o, AudioBackend& old, std::vector<AudioSource*>& out) {
        for (const auto& c : o.components())
          if (auto* a = dynamic_cast<AudioSource*>(c.get()); a && old.is_playing(*a))
            out.push_back(a);
        for (const SceneObject* ch : o.children()) run(*ch, old, out);
      }
    };
    // The sources are gathered before the switch, while the old backend is still the one to ask
    // what is playing; play() is called only after the new one is in place.
    for (const SceneObject* r : e.roots()) Walk::run(*r, e.audio(), playing);
    e.set_audio(audio.get());
    for (AudioSource* a : playing) a->play();
  }

  // Size in real pixels of what is drawn on. On a high-density display this can be larger than the
  // size SDL_GetWindowSize reports.
  void output_size(int& w, int& h) const {
    if (renderer) {
      SDL_GetRendererOutputSize(renderer, &w, &h);
    } else {
      SDL_GetWindowSizeInPixels(window, &w, &h);
    }
  }

  // Refits the view to the current output and screen sizes. `shape_changed` is true at opening and
  // after a window resize; the call in each step passes false, which leaves the shape alone but
  // picks up a changed screen size before painting.
  void relayout(bool shape_changed) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    if (shape_changed) {
      // The window is the display; a scene that keeps its own shape stays so
      // and is fitted in whole below.
      if (e.has_display()) {
        // Worked on as a copy and handed back through set_display, whereas a screen without a
        // display is changed in place below.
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

  // Four bytes a pixel and no padding between rows, which is why the copies below pass width * 4
  // as their pitch.
  static void resize(Texture& t, int w, int h) {
    t.width = w;
    t.height = h;
    t.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  }

  // Draws and shows the frame.
  void present() {
    if (renderer) {
      frame->draw(e, view);
      // The pixels are read before SDL_RenderPresent, because the back buffer's contents are not
      // defined after it.
      if (capture) {
        int w = 0, h = 0;
        output_size(w, h);
        resize(*capture, w, h);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, capture->rgba.data(),
                             w * 4);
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
    // Both formats keep a pixel as 0xXXRRGGBB in 32 bits, the layout the painter writes. For any
    // other format the frame is drawn into scratch and the blit converts it.
    const bool direct = f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888;
    SDL_Surface* target = ws;
    if (!direct) {
      // Scratch is kept from frame to frame and made anew only when the window's surface has
      // another size.
      if (!scratch || scratch->w != ws->w || scratch->h != ws->h) {
        if (scratch) SDL_FreeSurface(scratch);
        scratch = SDL_CreateRGBSurfaceWithFormat(0, ws->w, ws->h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!scratch) return;
      }
      target = scratch;
    }
    SDL_LockSurface(target);
    // Set on each frame because the surface may be a new one. SDL's pitch is in bytes and the
    // painter's stride in 32-bit pixels, so 2560 bytes become 640.
    sp.set_target(
        {static_cast<std::uint32_t*>(target->pixels), target->w, target->h, target->pitch / 4});
    frame->draw(e, view);
    if (capture) {
      resize(*capture, target->w, target->h);
      // Copied while the surface is still locked, and converted from its own format to R, G, B, A
      // byte order.
      SDL_ConvertPixels(target->w, target->h, target->format->format, target->pixels, target->pitch,
                        SDL_PIXELFORMAT_RGBA32, capture->rgba.data(), target->w * 4);
      capture->touch();
      capture = nullptr;
    }
    // SDL refuses to blit a locked surface, so the unlock must come before the copy to the window.
    SDL_UnlockSurface(target);
    if (!direct) SDL_BlitSurface(scratch, nullptr, ws, nullptr);
    SDL_UpdateWindowSurface(window);
  }

  // Window coordinates -> screen pixels (origin bottom-left).
  Vec2 to_screen(float wx, float wy) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    output_size(ow, oh);
    // Events come in window units but the view works in output pixels. With an 800 wide window and
    // a 1600 pixel output kx is 2, so x = 100 becomes 200. A window size of 0 falls back to a
    // factor of 1.
    const float kx = ww > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1;
    const float ky = wh > 0 ? static_cast<float>(oh) / static_cast<float>(wh) : 1;
    return view.to_screen({wx * kx, wy * ky});
  }

  // A press that lands on the emulated ad overlay goes to the ad, not the game.
  bool ad_takes_press(Vec2 p) {
    AdNetwork& ads = e.services().ads();
    const AdOverlay& ov = ads.overlay();
    if (ov.full != AdOverlay::Full::None) {
      // The close button is tested before the panel, so where the two overlap a press closes the
      // ad and does not count as a click on it.
      const AdOverlayLayout l = ad_overlay_layout(e.screen().width, e.screen().height);
      if (l.close.contains(p))
        ads.close();
      else if (l.panel.contains(p))
        ads.click();
      return true;  // a full-screen ad covers the game
    }
    if (ov.banner_visible) {
      const float bh = static_cast<float>(banner_height(ov.banner_size, e.screen().height));
      const float H = static_cast<float>(e.screen().height);
      // y is the banner's lower edge, measured from the bottom of the screen. With H = 1920 and a
      // banner 100 high, Top gives 1820, Center 910, and any other position keeps 0.
      float y = 0;
      if (ov.banner_position == AdPosition::Top) y = H - bh;
      if (ov.banner_position == AdPosition::Center) y = (H - bh) / 2;
      if (p.y >= y && p.y <= y + bh && p.x >= 0 && p.x <= static_cast<float>(e.screen().width)) {
        ads.click();
        return true;
      }
    }
    return false;
  }

  // Finds the finger index an SDL touch holds, or -1 when it holds none.
  int touch_slot(SDL_FingerID id) const {
    for (int i = 0; i < Input::kMaxTouches; ++i)
      if (touch_used[static_cast<size_t>(i)] && touch_ids[static_cast<size_t>(i)] == id) return i;
    return -1;
  }

  // Lifts each held finger at the pointer's position and forgets who held it. It runs when the
  // window loses focus, since the matching releases may never arrive and fingers would stay down.
  // Later events of a forgotten touch find no slot and are dropped.
  void release_all(bool cancelled) {
    for (int i = 0; i < Input::kMaxTouches; ++i)
      if (feed.held(i)) feed.up(i, e.input().pointer_position(), cancelled);
    touch_used.fill(false);
    shift_finger = -1;
  }

  void toggle_fullscreen() {
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
      // Saved before the switch, because afterwards the window has the display's size.
      SDL_GetWindowSize(window, &windowed_w, &windowed_h);
      SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    }
    SDL_SetWindowFullscreen(window, 0);
    // Not every X session restores the size by itself (no window manager).
    if (windowed_w > 0 && windowed_h > 0) SDL_SetWindowSize(window, windowed_w, windowed_h);
  }

  // Left Shift holds a second finger down for as long as it is pressed. The other keys act once,
  // on the press; their releases and auto-repeats are ignored.
  void on_key(const SDL_KeyboardEvent& k, bool down) {
    const SDL_Keycode sym = k.keysym.sym;
    if (sym == SDLK_LSHIFT) {
      const Vec2 at = second_finger_point(e.screen());
      if (down && shift_finger < 0 && !k.repeat) {
        // Takes index 1 when it is free and otherwise asks for another. A negative answer means no
        // finger is left, and this press of Shift then does nothing.
        shift_finger = feed.held(1) ? feed.free_id() : 1;
        if (shift_finger >= 0) feed.down(shift_finger, at);
      } else if (!down && shift_finger >= 0) {
        feed.up(shift_finger, at);
        shift_finger = -1;
      }
      return;
    }
    if (!down || k.repeat) return;
    if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK)
      e.input().press_key(engine::Key::Back);
    else if (sym == SDLK_DOWN)
      e.input().press_key(engine::Key::Down);
    else if (sym == SDLK_F11)
      toggle_fullscreen();
  }

  // Handles one SDL event. Finger changes go only into the feed here and reach the engine at the
  // flush in step().
  void on_event(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        // Only noted here: the rest of the queue is still handled before step() returns false.
        quit = true;
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          relayout(true);
          must_present = true;
        } else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                   ev.window.event == SDL_WINDOWEVENT_RESTORED) {
          must_present = true;  // the system lost what was on screen
        } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
          release_all(true);
        else if (ev.window.event == SDL_WINDOWEVENT_CLOSE)
          quit = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        on_key(ev.key, ev.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL also reports touches as mouse events under this id. The finger cases below handle
        // them already, so without this test a touch would count twice.
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
        {
          const Vec2 p =
              to_screen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
          // Whether the finger is held is asked first, so a press while finger 0 is already down
          // cannot also click an ad.
          if (!feed.held(kMouseFinger) && !ad_takes_press(p)) feed.down(kMouseFinger, p);
        }
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
        // Passed on whether or not the button is down.
        feed.move(kMouseFinger,
                  to_screen(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
        break;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
        feed.up(kMouseFinger,
                to_screen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        // Touch positions are fractions of the window: 0.5 in an 800 wide window is 400 before the
        // conversion.
        const Vec2 p =
            to_screen(ev.tfinger.x * static_cast<float>(ww), ev.tfinger.y * static_cast<float>(wh));
        int slot = touch_slot(ev.tfinger.fingerId);
        if (ev.type == SDL_FINGERDOWN) {
          // A press taken by an ad gets no slot, so the motion and release that follow it are
          // dropped as well.
          if (slot >= 0 || ad_takes_press(p)) break;
          slot = feed.free_id();
          if (slot < 0) break;
          touch_used[static_cast<size_t>(slot)] = true;
          touch_ids[static_cast<size_t>(slot)] = ev.tfinger.fingerId;
          feed.down(slot, p);
        } else if (slot >= 0 && ev.type == SDL_FINGERMOTION) {
          feed.move(slot, p);
        } else if (slot >= 0) {
          feed.up(slot, p);
          // Freed only after the release is fed, which makes the index's touch entry available to
          // a later finger.
          touch_used[static_cast<size_t>(slot)] = false;
        }
        break;
      }
      default:
        break;
    }
  }

  // Runs one frame, from input to the optional wait. It returns false when the window or the
  // engine asked to quit, and then paints nothing more.
  bool step(bool pace) {
    const std::uint64_t freq = SDL_GetPerformanceFrequency();
    const int fps = e.screen().targetFrameRate > 0 ? e.screen().targetFrameRate : 60;
    // Length of a frame in counter ticks, at least 1: 10,000,000 ticks a second at 60 frames gives
    // 166,666.
    const std::uint64_t period = std::max<std::uint64_t>(freq / static_cast<std::uint64_t>(fps), 1);
    const std::uint64_t now = SDL_GetPerformanceCounter();
    float dt = 1.0f / static_cast<float>(fps);
    if (last_counter)
      dt = static_cast<float>(static_cast<double>(now - last_counter) / static_cast<double>(freq));
    last_counter = now;
    // After a stall of 2 seconds the engine advances by 1/3 second. The counter has already moved
    // on, so the rest is dropped and not made up later.
    dt = std::clamp(dt, 0.0f, kMaxFrameSeconds);

    SDL_Event ev;
    while (SDL_PollEvent(&ev)) on_event(ev);
    if (quit) return false;
    // Has to follow the whole event loop and precede the engine's step, so that the step sees all
    // input gathered for this frame.
    feed.flush(e.input());
    e.step(dt);
    if (e.quit_requested()) return false;

    relayout(false);
    // Screen.sleepTimeout -1 is "never sleep": no screen saver while playing.
    const bool keep_awake = e.screen().sleepTimeout == -1;
    // Equality here means the two disagree: staying awake is wanted while the screen saver is
    // enabled, or the reverse. SDL is therefore called only when its state has to change.
    if (keep_awake == (SDL_IsScreenSaverEnabled() == SDL_TRUE)) {
      if (keep_awake)
        SDL_DisableScreenSaver();
      else
        SDL_EnableScreenSaver();
    }
    // An unchanged picture is neither painted nor presented: an idle
    // screen costs the step and one walk of the frame.
    const bool paint = must_present || capture || frame->picture_changed(e, view);
    // Used up by this frame; a later resize or expose event sets it again.
    must_present = false;
    if (paint) {
      present();
      ++presented;
    }
    // Taken once, at the first step that gets this far. must_present starts out true, so that step
    // has already called present().
    if (first_present_ms == 0)
      first_present_ms = std::chrono::duration<double, std::milli>(Clock::now() - opened).count();
    if (opts.sound && !sound_tried) open_sound();

    if (pace) {
      // Fixed deadlines keep the average rate exact; a late frame starts a new schedule.
      next_deadline = next_deadline ? next_deadline + period : now + period;
      const std::uint64_t after = SDL_GetPerformanceCounter();
      // More than a whole period behind, the schedule restarts from now, so missed frames are not
      // rushed through in a burst. A smaller lag keeps the old schedule and shortens the next
      // waits.
      if (after > next_deadline + period) {
        next_deadline = after;
      } else if (after < next_deadline) {
        const double ms =
            static_cast<double>(next_deadline - after) * 1000.0 / static_cast<double>(freq);
        // The cast cuts off the fraction, so 5.8 ms sleeps for 5. The deadline itself stays exact,
        // and the next frame's wait absorbs the difference.
        if (ms >= 1) SDL_Delay(static_cast<Uint32>(ms));
      }
    }
    return true;
  }
};

std::unique_ptr<Desktop> Desktop::open(Engine& e, const DesktopOptions& opts, std::string& error) {
  auto impl = std::make_unique<Impl>(e, opts);
  // On failure `error` holds the reason, and destroying impl releases what was already opened.
  if (!impl->open(error)) return nullptr;
  return std::unique_ptr<Desktop>(new Desktop(std::move(impl)));
}

Desktop::Desktop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, as its unique_ptr needs in order to delete it.
Desktop::~Desktop() = default;

// Runs paced frames until one reports the end; the result is 0 whichever side asked to quit.
int Desktop::run() {
  while (frame(true)) {
  }
  return 0;
}

bool Desktop::frame(bool pace) { return impl_->step(pace); }

const View& Desktop::view() const { return impl_->view; }
bool Desktop::accelerated() const { return impl_->accelerated; }
double Desktop::first_present_ms() const { return impl_->first_present_ms; }
std::uint64_t Desktop::presented_frames() const { return impl_->presented; }

const char* Desktop::renderer_name() const { return impl_->renderer_label.c_str(); }

// A pending capture forces a paint even when the picture has not changed. The texture must stay
// alive until it is filled, and passing null cancels the request.
void Desktop::capture_next_frame(Texture* out) { impl_->capture = out; }

// x and y are window units from the top left, not screen pixels, and lose their fractions.
void Desktop::push_mouse_button(float x, float y, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  ev.button.windowID = SDL_GetWindowID(impl_->window);
  // Any id but SDL_TOUCH_MOUSEID will do; with that one on_event would ignore the event.
  ev.button.which = 0;
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.button.clicks = 1;
  ev.button.x = static_cast<Sint32>(x);
  ev.button.y = static_cast<Sint32>(y);
  SDL_PushEvent(&ev);
}

void Desktop::push_mouse_motion(float x, float y) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.windowID = SDL_GetWindowID(impl_->window);
  ev.motion.which = 0;
  ev.motion.state = SDL_BUTTON_LMASK;
  ev.motion.x = static_cast<Sint32>(x);
  ev.motion.y = static_cast<Sint32>(y);
  SDL_PushEvent(&ev);
}

// The event is zeroed first, so its repeat field is 0 and on_key takes it as a fresh press.
void Desktop::push_key(Key key, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.windowID = SDL_GetWindowID(impl_->window);
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  switch (key) {
    case Key::Escape:
      ev.key.keysym.sym = SDLK_ESCAPE;
      break;
    case Key::Back:
      ev.key.keysym.sym = SDLK_AC_BACK;
      break;
    case Key::Down:
      ev.key.keysym.sym = SDLK_DOWN;
      break;
    case Key::F11:
      ev.key.keysym.sym = SDLK_F11;
      break;
    case Key::LeftShift:
      ev.key.keysym.sym = SDLK_LSHIFT;
      break;
  }
  // Derived from the key code to make the event consistent; on_key itself looks only at the key
  // code.
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(ev.key.keysym.sym);
  SDL_PushEvent(&ev);
}

// Phase 0 is a press, 1 a motion and any other value a release. x and y are fractions of the
// window, from 0 to 1. A motion or release must carry the `finger` of its press, since on_event
// finds the slot by it.
void Desktop::push_touch(long long finger, float x, float y, int phase) {
  SDL_Event ev{};
  ev.type = phase == 0 ? SDL_FINGERDOWN : phase == 1 ? SDL_FINGERMOTION : SDL_FINGERUP;
  ev.tfinger.touchId = 1;
  ev.tfinger.fingerId = static_cast<SDL_FingerID>(finger);
  ev.tfinger.x = x;
  ev.tfinger.y = y;
  ev.tfinger.pressure = 1;
  ev.tfinger.windowID = SDL_GetWindowID(impl_->window);
  SDL_PushEvent(&ev);
}

// Takes effect when the next step polls it, as closing the window does.
void Desktop::push_quit() {
  SDL_Event ev{};
  ev.type = SDL_QUIT;
  SDL_PushEvent(&ev);
}

// The new shape reaches the engine through the size event SDL sends, once a step polls it.
void Desktop::resize_window(int w, int h) { SDL_SetWindowSize(impl_->window, w, h); }

}  // namespace engine

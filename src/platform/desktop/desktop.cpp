// The public face of the desktop window (desktop.hpp): opening it, its
// frame, what it reports, and synthetic events through SDL's queue. The
// window's work lives in desktop_window.cpp, desktop_input.cpp and
// desktop_loop.cpp around the shared state of desktop_impl.hpp.
#include "platform/desktop/desktop.hpp"

#include <SDL.h>

#include <algorithm>

#include "platform/desktop/desktop_impl.hpp"
#include "platform/desktop/window_manager.hpp"

namespace engine {

std::unique_ptr<Desktop> Desktop::open(Engine& e, const DesktopOptions& opts, std::string& error) {
  auto impl = std::make_unique<Impl>(e, opts);
  if (!impl->open(error)) return nullptr;
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  return std::unique_ptr<Desktop>(new Desktop(std::move(impl)));
}

Desktop::Desktop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Desktop::~Desktop() = default;

int Desktop::run() {
  // All work happens in frame(); its false result ends the loop, and the exit status is 0
  // whichever way it ended.
  while (frame(true)) {
  }
  return 0;
}

bool Desktop::frame(bool pace) { return impl_->step(pace); }

void Desktop::open_sound() {
  // Once sound_tried is set, further calls do nothing, so callers may repeat this on every
  // gesture.
  if (!impl_->sound_tried) impl_->open_sound();
}

const View& Desktop::view() const { return impl_->view; }

std::optional<Desktop::Placement> Desktop::on_server() const {
  const auto g = server_geometry(impl_->window);
  if (!g) return std::nullopt;
  // Only the size comes from the display server; the fullscreen flag is the window's own record.
  return Placement{g->width, g->height, impl_->fullscreen};
}

Desktop::Placement Desktop::placement() const {
  Placement p;
  p.fullscreen = impl_->fullscreen;
  // While fullscreen, SDL would report the size that fills the screen, so the remembered windowed
  // size is returned instead.
  if (p.fullscreen) {
    p.width = impl_->windowed_w;
    p.height = impl_->windowed_h;
  } else {
    SDL_GetWindowSize(impl_->window, &p.width, &p.height);
  }
  return p;
}
bool Desktop::accelerated() const { return impl_->accelerated; }
double Desktop::first_present_ms() const { return impl_->first_present_ms; }
std::uint64_t Desktop::presented_frames() const { return impl_->presented; }

const char* Desktop::renderer_name() const { return impl_->renderer_label.c_str(); }

// Only the pointer is stored, so the texture must stay alive until the next presented frame has
// been copied into it.
void Desktop::capture_next_frame(Texture* out) { impl_->capture = out; }

void Desktop::push_mouse_button(float x, float y, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  ev.button.windowID = SDL_GetWindowID(impl_->window);
  ev.button.which = 0;
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.button.clicks = 1;
  // The casts drop the fraction: 10.9 becomes 10.
  ev.button.x = static_cast<Sint32>(x);
  ev.button.y = static_cast<Sint32>(y);
  SDL_PushEvent(&ev);
}

void Desktop::push_key(Key key, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.windowID = SDL_GetWindowID(impl_->window);
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  // Only the key symbol differs between keys; a new Key value needs a case here, or its event goes
  // out with symbol 0.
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
    case Key::Backspace:
      ev.key.keysym.sym = SDLK_BACKSPACE;
      break;
    case Key::Return:
      ev.key.keysym.sym = SDLK_RETURN;
      break;
    case Key::Digit0:
      ev.key.keysym.sym = SDLK_0;
      break;
  }
  // Derived from the symbol through SDL's current keyboard layout, so that both fields of the
  // event describe the same key.
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(ev.key.keysym.sym);
  SDL_PushEvent(&ev);
}

void Desktop::push_digit(int digit, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.windowID = SDL_GetWindowID(impl_->window);
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  // SDLK_0 to SDLK_9 are consecutive, so adding the digit selects the key; out-of-range input is
  // clamped, 12 to 9 and -1 to 0.
  ev.key.keysym.sym = SDLK_0 + std::clamp(digit, 0, 9);
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(ev.key.keysym.sym);
  SDL_PushEvent(&ev);
}

void Desktop::push_touch(long long finger, float x, float y, int phase) {
  SDL_Event ev{};
  // Any phase other than 0 or 1 counts as lifting the finger. Use the same finger number from down
  // to up, since it becomes the fingerId that ties the events together.
  ev.type = phase == 0 ? SDL_FINGERDOWN : phase == 1 ? SDL_FINGERMOTION : SDL_FINGERUP;
  ev.tfinger.touchId = 1;
  ev.tfinger.fingerId = static_cast<SDL_FingerID>(finger);
  ev.tfinger.x = x;
  ev.tfinger.y = y;
  ev.tfinger.pressure = 1;
  ev.tfinger.windowID = SDL_GetWindowID(impl_->window);
  SDL_PushEvent(&ev);
}

// Only queues the request; the window reacts when a later frame reads its events.
void Desktop::push_quit() {
  SDL_Event ev{};
  ev.type = SDL_QUIT;
  SDL_PushEvent(&ev);
}

void Desktop::resize_window(int w, int h) { SDL_SetWindowSize(impl_->window, w, h); }

}  // namespace engine

// SDL's events as the phone's fingers and keys: the left mouse button is
// finger 0, touch-screen fingers take the lowest free index, Left Shift holds
// a second finger, Esc is the back key, F11 toggles fullscreen; window
// events ask for a repaint or let go of every finger.
#include <SDL.h>

#include <algorithm>

#include "platform/core/engine.hpp"
#include "platform/desktop/ad_overlay.hpp"
#include "platform/desktop/desktop_impl.hpp"
#include "platform/desktop/window_manager.hpp"
#include "platform/services/services.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/device.hpp"
#include "platform/services/gate.hpp"
#include "platform/services/java.hpp"
#include "platform/services/notices.hpp"
#include "platform/services/urls.hpp"

namespace engine {

// Window coordinates -> screen pixels (origin bottom-left).
Vec2 Desktop::Impl::to_screen(float wx, float wy) const {
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window, &ww, &wh);
  output_size(ow, oh);
  const float kx = ww > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1;
  const float ky = wh > 0 ? static_cast<float>(oh) / static_cast<float>(wh) : 1;
  return view.to_screen({wx * kx, wy * ky});
}

// A press that lands on the emulated ad overlay goes to the ad, not the game;
// the grown-ups' gate, over the ad, takes it first (through the input's guard).
bool Desktop::Impl::ad_takes_press(Vec2 p) {
  if (e.services().gate().showing()) return false;
  return engine::ad_takes_press(e.services().ads(), e.screen().width, e.screen().height, p);
}

int Desktop::Impl::touch_slot(SDL_FingerID id) const {
  for (int i = 0; i < Input::kMaxTouches; ++i)
    if (touch_used[static_cast<size_t>(i)] && touch_ids[static_cast<size_t>(i)] == id) return i;
  return -1;
}

void Desktop::Impl::release_all(bool cancelled) {
  for (int i = 0; i < Input::kMaxTouches; ++i)
    if (feed.held(i)) feed.up(i, e.input().pointer_position(), cancelled);
  touch_used.fill(false);
  shift_finger = -1;
}

void Desktop::Impl::set_fullscreen(bool on) {
  if (on == fullscreen) return;
  fullscreen = on;
  if (on) SDL_GetWindowSize(window, &windowed_w, &windowed_h);
  if (on && !window_manager_running(window)) {
    // Nobody would act on SDL's request: cover the display ourselves.
    SDL_Rect display;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &display) == 0) {
      fullscreen_by_hand = true;
      SDL_SetWindowBordered(window, SDL_FALSE);
      SDL_SetWindowPosition(window, display.x, display.y);
      SDL_SetWindowSize(window, display.w, display.h);
      return;
    }
  }
  if (on) {
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  if (fullscreen_by_hand) {
    fullscreen_by_hand = false;
    SDL_SetWindowBordered(window, SDL_TRUE);
  } else {
    SDL_SetWindowFullscreen(window, 0);
  }
  // Not every X session restores the size by itself (no window manager).
  if (windowed_w > 0 && windowed_h > 0) {
    SDL_SetWindowSize(window, windowed_w, windowed_h);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
}

// The gate's number pad from the keyboard: digits (top row or keypad),
// Backspace, Enter; Esc cancels it (as the back key, through the guard).
bool Desktop::Impl::gate_takes_key(SDL_Keycode sym) {
  GrownUpsGate& gate = e.services().gate();
  if (!gate.showing()) return false;
  if (sym >= SDLK_0 && sym <= SDLK_9)
    gate.press_digit(static_cast<int>(sym - SDLK_0));
  else if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
    gate.press_digit(static_cast<int>(sym - SDLK_KP_1) + 1);
  else if (sym == SDLK_KP_0)
    gate.press_digit(0);
  else if (sym == SDLK_BACKSPACE)
    gate.erase();
  else if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)
    gate.submit();
  else
    return false;
  return true;
}

void Desktop::Impl::on_key(const SDL_KeyboardEvent& k, bool down) {
  const SDL_Keycode sym = k.keysym.sym;
  if (sym == SDLK_LSHIFT) {
    const Vec2 at = second_finger_point(e.screen());
    if (down && shift_finger < 0 && !k.repeat) {
      shift_finger = feed.held(1) ? feed.free_id() : 1;
      if (shift_finger >= 0) feed.down(shift_finger, at);
    } else if (!down && shift_finger >= 0) {
      feed.up(shift_finger, at);
      shift_finger = -1;
    }
    return;
  }
  if (!down || k.repeat) return;
  if (gate_takes_key(sym)) return;
  if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK)
    e.input().press_key(engine::Key::Back);
  else if (sym == SDLK_DOWN)
    e.input().press_key(engine::Key::Down);
  else if (sym == SDLK_F11)
    toggle_fullscreen();
}

void Desktop::Impl::on_event(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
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
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
      {
        const Vec2 p = to_screen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
        if (!feed.held(kMouseFinger) && !ad_takes_press(p)) feed.down(kMouseFinger, p);
      }
      break;
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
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
      const Vec2 p =
          to_screen(ev.tfinger.x * static_cast<float>(ww), ev.tfinger.y * static_cast<float>(wh));
      int slot = touch_slot(ev.tfinger.fingerId);
      if (ev.type == SDL_FINGERDOWN) {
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
        touch_used[static_cast<size_t>(slot)] = false;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace engine

/*
 * Shows a text in a small window and blocks until it is closed, a key is pressed or a mouse button
 * is released. show_message_window puts each resource into a Page as it is made and returns false
 * at the first step that fails, leaving the clean-up to the destructor. True means the user
 * dismissed the window.
 */
#include "platform/desktop/message_window.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <string_view>

#include "platform/desktop/system_font.hpp"

namespace engine {

namespace {
constexpr int kWidth = 720, kHeight = 320, kMargin = 48, kFontPx = 30;

// What the page needs, let go in reverse order whatever step failed.
struct Page {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  TTF_Font* font = nullptr;
  SDL_Texture* words = nullptr;
  // Set only after the matching init succeeded, so the destructor never undoes an init that did
  // not happen.
  bool video = false, ttf = false;
  ~Page() {
    if (words) SDL_DestroyTexture(words);
    if (font) TTF_CloseFont(font);
    if (ttf) TTF_Quit();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};
}  // namespace

bool show_message_window(const std::string& title, const std::string& text,
                         const std::filesystem::path& font_file) {
  Page p;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  p.video = true;
  // A driver that shows nothing would wait for a close that never comes.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view got = driver ? driver : "";
  if (got == "offscreen" || got == "dummy" || got == "evdev") return false;
  if (TTF_Init() != 0) return false;
  p.ttf = true;
  p.font = TTF_OpenFont(font_file.c_str(), kFontPx);
  if (!p.font) {
    // The given font could not be opened, so the system's sans font is tried before giving up.
    const std::filesystem::path sans = system_sans_font();
    if (sans.empty() || !(p.font = TTF_OpenFont(sans.c_str(), kFontPx))) return false;
  }
  p.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                              kHeight, SDL_WINDOW_SHOWN);
  if (!p.window) return false;
  p.renderer = SDL_CreateRenderer(p.window, -1, SDL_RENDERER_SOFTWARE);
  if (!p.renderer) return false;
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(p.font, text.c_str(), SDL_Color{45, 40, 90, 255},
                                                  kWidth - 2 * kMargin);
  if (!s) return false;
  p.words = SDL_CreateTextureFromSurface(p.renderer, s);
  // Centres the words, and must read the surface's size before it is freed: 400 by 100 lands at
  // 160, 110.
  const SDL_Rect where{(kWidth - s->w) / 2, (kHeight - s->h) / 2, s->w, s->h};
  SDL_FreeSurface(s);
  if (!p.words) return false;
  for (;;) {
    SDL_SetRenderDrawColor(p.renderer, 255, 248, 225, 255);  // the game's cream page
    SDL_RenderClear(p.renderer);
    SDL_RenderCopy(p.renderer, p.words, nullptr, &where);
    SDL_RenderPresent(p.renderer);
    SDL_Event ev;
    // Wakes at least every 250 ms, and both a timeout and an unrelated event lead back to a
    // repaint, so damaged window contents are restored.
    if (!SDL_WaitEventTimeout(&ev, 250)) continue;
    if (ev.type == SDL_QUIT || ev.type == SDL_KEYDOWN || ev.type == SDL_MOUSEBUTTONUP ||
        (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE))
      return true;
  }
}

}  // namespace engine

/*
 * Turns a text into a white picture whose alpha channel holds the glyphs' coverage. render()
 * fetches a font by asset path, lets layout_text() choose size and line breaks through a
 * TtfMeasure over that font, then draws line by line into one pixel buffer. Fonts are cached and
 * shared between texts, and their current size is mutable state, so it has to be set before
 * anything is measured or drawn.
 */
#include "platform/desktop/text_raster.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/log.hpp"
#include "platform/desktop/system_font.hpp"
#include "platform/scene/assets.hpp"

namespace engine {

namespace {

class TtfMeasure : public TextMeasure {
 public:
  explicit TtfMeasure(TTF_Font* f) : f_(f) {}
  float width(std::string_view s, int px) override {
    size(px);
    // The view may point into the middle of a longer text, while SDL_ttf wants a terminated
    // string; the member buffer keeps its capacity between calls.
    scratch_.assign(s);
    int w = 0, h = 0;
    TTF_SizeUTF8(f_, scratch_.c_str(), &w, &h);
    return static_cast<float>(w);
  }
  float line_skip(int px) override {
    size(px);
    return static_cast<float>(TTF_FontLineSkip(f_));
  }
  float line_height(int px) override {
    size(px);
    return static_cast<float>(TTF_FontHeight(f_));
  }
  void size(int px) {
    if (px != px_) TTF_SetFontSize(f_, px);
    px_ = px;
  }

 private:
  TTF_Font* f_;
  // Matches no requested size, so the first size() call sets the font, which may still be at the
  // size an earlier text left it.
  int px_ = -1;
  std::string scratch_;
};

}  // namespace

TextRasteriser::TextRasteriser() {
  ttf_ok_ = TTF_Init() == 0;
  if (!ttf_ok_) log().write(std::string("text: font engine unavailable: ") + TTF_GetError());
}

TextRasteriser::~TextRasteriser() {
  // Fonts must be closed before TTF_Quit(), which shuts down the library they belong to.
  for (auto& [k, f] : fonts_)
    if (f) TTF_CloseFont(f);
  if (ttf_ok_) TTF_Quit();
}

TTF_Font* TextRasteriser::font(Assets& assets, const std::string& asset_path) {
  if (!ttf_ok_ || bad_fonts_.count(asset_path)) return nullptr;
  if (auto it = fonts_.find(asset_path); it != fonts_.end()) return it->second;
  const auto file = assets.file(asset_path);
  std::error_code ec;
  std::string why;
  TTF_Font* f = nullptr;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
    why = "text: font not found: " + asset_path;
  } else if (f = TTF_OpenFont(file.c_str(), 32); !f) {
    // The error text is taken here, before opening the system font can overwrite it.
    why = "text: font cannot be read: " + asset_path + ": " + TTF_GetError();
  }
  if (!f) {
    // Without a font every text vanishes, and a number level cannot be
    // played: the system's sans font stands in, one line says so.
    const std::filesystem::path sans = system_sans_font();
    if (!sans.empty()) f = TTF_OpenFont(sans.c_str(), 32);
    if (!f) {
      log().write(why + "; no system font to use instead, its texts draw nothing");
      // Remembering the path makes later calls return at the top, without another search or log
      // line.
      bad_fonts_.insert(asset_path);
      return nullptr;
    }
    log().write(why + "; using the system's sans font " + sans.string() + " instead");
  }
  // Light hinting: the glyphs' vertical fit only, which at game text sizes
  // looks the same and rasterises markedly faster than the full hinter.
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  // A system font is stored under the asset's path too, so the substitution is made and logged
  // once.
  fonts_.emplace(asset_path, f);
  return f;
}

bool TextRasteriser::render(Assets& assets, const std::string& font_path, const std::string& text,
                            int wanted_px, float box_w, float box_h, TextAlign align,
                            TextPicture& out) {
  out.width = out.height = 0;
  out.argb.clear();
  if (text.empty()) return false;
  TTF_Font* f = font(assets, font_path);
  if (!f) return false;
  TtfMeasure measure(f);
  layout_text(text, box_w, box_h, std::max(wanted_px, 1), measure, out.layout);
  const TextLayout& l = out.layout;
  measure.size(l.px);
  // At least one pixel each way, even for a text of spaces whose measured width is 0.
  out.width = std::max(1, static_cast<int>(std::ceil(l.width)));
  out.height = std::max(1, static_cast<int>(std::ceil(l.height)));
  out.argb.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0x00ffffffu);
  const int skip = TTF_FontLineSkip(f);
  std::string line;
  for (size_t k = 0; k < l.lines.size(); ++k) {
    const TextLine& tl = l.lines[k];
    // A blank line draws nothing, but k still counts it, so the lines below keep their place.
    if (tl.end <= tl.begin) continue;
    line.assign(text, tl.begin, tl.end - tl.begin);
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
      SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(s);
      s = conv;
    }
    // Also catches a failed conversion, which leaves s null; the other lines are still drawn.
    if (!s) {
      log().write("text: cannot render \"" + line.substr(0, 40) + "\": " + TTF_GetError());
      continue;
    }
    int x0 = 0;
    if (align == TextAlign::Center) x0 = (out.width - s->w) / 2;
    if (align == TextAlign::Right) x0 = out.width - s->w;
    // With a skip of 20 and a line height of 24, three lines make a picture 64 high, and the last
    // starts at 40.
    const int y0 = static_cast<int>(k) * skip;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
      const int oy = y0 + y;
      if (oy < 0 || oy >= out.height) continue;
      // The pitch is in bytes and may include padding, so the row is found before casting to
      // pixels.
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
      std::uint32_t* dst = out.argb.data() + static_cast<size_t>(oy) * out.width;
      for (int x = 0; x < s->w; ++x) {
        const int ox = x0 + x;
        if (ox < 0 || ox >= out.width) continue;
        // Lines may touch: the stronger coverage wins.
        const std::uint32_t a = std::max(row[x] >> 24, dst[ox] >> 24);
        dst[ox] = (a << 24) | 0x00ffffffu;
      }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
  }
  return true;
}

}  // namespace engine

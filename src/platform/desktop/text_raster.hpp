#pragma once
// Text pictures: a UI text laid out to fit its box (text_layout.hpp) and
// rasterised with SDL2_ttf, white on transparent (the colour is applied when
// drawn). One font object per file, resized as layouts need; a missing or
// unreadable font is logged once by name and its texts draw nothing.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/text_layout.hpp"

typedef struct _TTF_Font TTF_Font;

namespace engine {

class Assets;

struct TextPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;  // row-major, 0xAARRGGBB, white with the glyphs' coverage
  TextLayout layout;
};

enum class TextAlign { Left, Center, Right };

class TextRasteriser {
 public:
  TextRasteriser();
  ~TextRasteriser();
  TextRasteriser(const TextRasteriser&) = delete;
  TextRasteriser& operator=(const TextRasteriser&) = delete;

  // Lays `text` out for a box_w x box_h box (output pixels) at wanted_px,
  // lines aligned as asked, and renders it into `out`. False (out emptied)
  // when there is nothing to draw: an empty text, or no usable font.
  bool render(Assets& assets, const std::string& font_path, const std::string& text, int wanted_px,
              float box_w, float box_h, TextAlign align, TextPicture& out);

 private:
  TTF_Font* font(Assets& assets, const std::string& asset_path);
  std::map<std::string, TTF_Font*> fonts_;
  std::set<std::string> bad_fonts_;
  bool ttf_ok_ = false;
};

}  // namespace engine

#pragma once
// Fits a text into its rectangle, with no font engine in sight: the caller
// measures (TextMeasure), this decides the size and the line breaks. Kept free
// of SDL so every backend lays text out the same way.
//
// Rules: lines break at '\n' and wrap at spaces; a paragraph that wraps is
// balanced (the same number of lines, as even as they can be, so two short
// lines never read as "Tap the biggest / animal!"); the size steps down from
// the wanted one to `min_px` until the block fits the box in width and height.
// A word wider than the box at min_px, or a block still too tall, is reported
// (fits = false) and the caller clips it to the box: text never leaves it.
#include <string_view>
#include <vector>

namespace engine {

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // Advance width of `s` (one line, no '\n') at `px`, in pixels.
  virtual float width(std::string_view s, int px) = 0;
  // Distance between two baselines, and the height of one line's box.
  virtual float line_skip(int px) = 0;
  virtual float line_height(int px) = 0;
};

struct TextLine {
  std::size_t begin = 0, end = 0;  // byte range of the text, spaces at the break left out
  float width = 0;
};

struct TextLayout {
  int px = 0;
  std::vector<TextLine> lines;
  float width = 0, height = 0;  // the block
  bool fits = false;            // inside the box at px (else the caller clips)
};

// The smallest size that text is shrunk to: half the wanted size, never
// under 8 px (a child still reads it).
int min_text_px(int wanted_px);

void layout_text(std::string_view text, float box_w, float box_h, int wanted_px, TextMeasure& m,
                 TextLayout& out);

}  // namespace engine

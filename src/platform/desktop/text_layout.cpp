#include "platform/desktop/text_layout.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

struct Word {
  std::size_t begin, end;
  float width;
};

// Greedy breaks of one paragraph's words at `limit`; returns the line count
// and, when `out` is given, appends the lines.
int wrap(const std::vector<Word>& words, float space, float limit, std::vector<TextLine>* out) {
  int lines = 0;
  std::size_t i = 0;
  while (i < words.size()) {
    float w = words[i].width;
    std::size_t j = i + 1;
    while (j < words.size() && w + space + words[j].width <= limit) w += space + words[j++].width;
    ++lines;
    if (out) out->push_back({words[i].begin, words[j - 1].end, w});
    i = j;
  }
  return lines;
}

// Lays out at one size; true when the block fits the box.
bool layout_at(std::string_view text, float box_w, float box_h, int px, TextMeasure& m,
               TextLayout& out) {
  out.px = px;
  out.lines.clear();
  bool fits = true;
  const float space = m.width(" ", px);
  std::vector<Word> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    words.clear();
    for (std::size_t i = start; i < nl;) {
      while (i < nl && text[i] == ' ') ++i;
      std::size_t j = i;
      while (j < nl && text[j] != ' ') ++j;
      if (j > i) words.push_back({i, j, m.width(text.substr(i, j - i), px)});
      i = j;
    }
    if (words.empty()) {
      out.lines.push_back({start, start, 0});
    } else {
      float widest = 0;
      for (const Word& w : words) widest = std::max(widest, w.width);
      if (widest > box_w) fits = false;
      const float limit = std::max(box_w, widest);
      const int n = wrap(words, space, limit, nullptr);
      // Balance: the narrowest limit that still gives n lines.
      float lo = widest, hi = limit;
      if (n > 1)
        for (int k = 0; k < 12 && hi - lo > 0.5f; ++k) {
          const float mid = (lo + hi) / 2;
          (wrap(words, space, mid, nullptr) <= n ? hi : lo) = mid;
        }
      const std::size_t first = out.lines.size();
      wrap(words, space, n > 1 ? hi : limit, &out.lines);
      // Widths measured whole (kerning across the spaces).
      for (std::size_t k = first; k < out.lines.size(); ++k) {
        TextLine& l = out.lines[k];
        l.width = m.width(text.substr(l.begin, l.end - l.begin), px);
      }
    }
    start = nl + 1;
  }
  out.width = 0;
  for (const TextLine& l : out.lines) out.width = std::max(out.width, l.width);
  const auto n = static_cast<float>(out.lines.size());
  out.height = (n - 1) * m.line_skip(px) + m.line_height(px);
  if (out.width > box_w || out.height > box_h) fits = false;
  out.fits = fits;
  return fits;
}

// Each word's width at the wanted size, kept for the smaller sizes tried
// after it: scaled down, less two pixels and one a glyph (each advance, and
// the last glyph's ink, are rounded to whole pixels at either size), it is a
// width the word cannot be narrower than at that size.
struct WantedWords {
  struct Paragraph {
    std::vector<float> widths;
    std::vector<int> glyphs;
  };
  std::vector<Paragraph> paragraphs;
  float space = 0;

  void measure(std::string_view text, int px, TextMeasure& m) {
    space = m.width(" ", px);
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t nl = text.find('\n', start);
      if (nl == std::string_view::npos) nl = text.size();
      Paragraph& p = paragraphs.emplace_back();
      for (std::size_t i = start; i < nl;) {
        while (i < nl && text[i] == ' ') ++i;
        std::size_t j = i;
        int glyphs = 0;
        for (; j < nl && text[j] != ' '; ++j)
          glyphs += (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80;
        if (j > i) {
          p.widths.push_back(m.width(text.substr(i, j - i), px));
          p.glyphs.push_back(glyphs);
        }
        i = j;
      }
      start = nl + 1;
    }
  }

  // True when the text surely does not fit the box at `px` (smaller than
  // the wanted size, `scale` of it): a word wider than the box, or more
  // lines than the box is high, even at the narrowest the words can be.
  // Greedy breaking gives the fewest lines for given widths, and no more for
  // narrower ones, so the real layout has at least as many lines.
  bool surely_too_big(float scale, float box_w, float box_h, int px, TextMeasure& m) const {
    std::vector<Word> words;
    int lines = 0;
    for (const Paragraph& p : paragraphs) {
      words.clear();
      for (std::size_t k = 0; k < p.widths.size(); ++k) {
        const float narrowest = p.widths[k] * scale - static_cast<float>(p.glyphs[k]) - 2;
        if (narrowest > box_w) return true;
        words.push_back({0, 0, std::max(0.0f, narrowest)});
      }
      lines += words.empty() ? 1 : wrap(words, std::max(0.0f, space * scale - 2), box_w, nullptr);
    }
    const float height = static_cast<float>(lines - 1) * m.line_skip(px) + m.line_height(px);
    return height > box_h;
  }
};

}  // namespace

int min_text_px(int wanted_px) { return std::max(8, (wanted_px + 1) / 2); }

void layout_text(std::string_view text, float box_w, float box_h, int wanted_px, TextMeasure& m,
                 TextLayout& out) {
  const int floor_px = std::min(wanted_px, min_text_px(wanted_px));
  if (layout_at(text, box_w, box_h, wanted_px, m, out) || wanted_px == floor_px) return;
  WantedWords wanted;
  wanted.measure(text, wanted_px, m);
  // Steps of about 4 %: a handful of tries for any size; a size that surely
  // fails is passed over without measuring its words again.
  for (int px = wanted_px; px > floor_px;) {
    px = std::max(floor_px, px - std::max(1, static_cast<int>(std::lround(px * 0.04))));
    if (px == floor_px) break;
    const float scale = static_cast<float>(px) / static_cast<float>(wanted_px);
    if (wanted.surely_too_big(scale, box_w, box_h, px, m)) continue;
    if (layout_at(text, box_w, box_h, px, m, out)) return;
  }
  layout_at(text, box_w, box_h, floor_px, m, out);
}

}  // namespace engine

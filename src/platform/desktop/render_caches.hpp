#pragma once
// What the frame renderer keeps between frames, so a steady frame uploads
// and rasterises nothing: the painter's copy of each picture (once per
// Texture and revision) and each text's laid-out raster (once per string,
// revision, size, box, alignment and font). Both hand their painter
// textures back when what they show is gone.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/components.hpp"
#include "platform/desktop/frame_renderer.hpp"
#include "platform/desktop/painter.hpp"
#include "platform/desktop/text_raster.hpp"

namespace engine {

class Assets;
struct Texture;

class PictureCache {
 public:
  explicit PictureCache(Painter& p) : p_(p) {}
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The painter's copy of `tp`, uploaded at first use and when its revision
  // changes; nullptr (logged once per revision) when it has no usable pixels.
  // A bundled picture with no pixels in memory is read from its file into the
  // painter's texture, and stays held there only.
  PaintTexture* get(const std::shared_ptr<Texture>& tp, std::uint64_t frame, RenderStats& stats);
  // Drops entries whose texture is gone, and bundled pictures not drawn for
  // a second (they are read from their file again when shown).
  void sweep(std::uint64_t frame);

 private:
  struct Entry {
    std::weak_ptr<Texture> owner;  // also keeps the address from being reused while cached
    PaintTexture* tex = nullptr;
    std::uint64_t revision = 0;
    std::uint64_t last_frame = 0;  // engine frame of the last draw that used it
    bool failed = false;           // could not be uploaded at this revision
  };
  PaintTexture* upload(Entry& c, Texture& t, RenderStats& stats);

  Painter& p_;
  std::unordered_map<const Texture*, Entry> entries_;
};

struct CachedText {
  std::string text;
  std::string font;
  std::uint64_t revision = ~0ull;
  int px = 0, box_w = 0, box_h = 0;
  UiText::Align align = UiText::Align::Center;
  PaintTexture* tex = nullptr;
  bool fits = true;  // else drawn clipped to its box
};

class TextCache {
 public:
  explicit TextCache(Painter& p) : p_(p) {}
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The raster for `key` (an object id, or an overlay label with object
  // index 0), redone only when what it shows changed; nullptr when there is
  // nothing to draw.
  const CachedText* get(std::uint64_t key, const std::string& text, const std::string& font_path,
                        std::uint64_t revision, int px, Rect box, UiText::Align align,
                        Assets& assets, RenderStats& stats);
  // Drops the rasters of destroyed objects.
  void sweep();

 private:
  Painter& p_;
  std::unordered_map<std::uint64_t, CachedText> entries_;
  TextRasteriser rasteriser_;
  TextPicture picture_;  // scratch of the last text rasterised
};

}  // namespace engine

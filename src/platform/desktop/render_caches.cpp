#include "platform/desktop/render_caches.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/texture.hpp"
#include "platform/image/decode.hpp"
#include "platform/scene/assets.hpp"

namespace engine {

namespace {

// A bundled picture not drawn for this many engine frames (1 s at 60 fps)
// leaves the cache: it is read from its file again when a scene shows it
// (a 1280x720 background, a palette picture, is read in a few ms). Short,
// because a scene change leaves the old scene's pictures undrawn: each
// background holds 3.5 MiB (a wide one 10.5 MiB), and the next level's must
// not pile up on the last one's when a child plays level after level (the
// level map in between is shown for a second or two).
constexpr std::uint64_t kIdleFramesBeforeRelease = 60;

// A bundled picture read from its file straight into the painter's texture,
// a band of rows at a time: no whole decoded copy is ever held beside the
// painter's, and each band is converted while it is warm in the cache.
class IntoPainter final : public ImageRows {
 public:
  IntoPainter(Painter& p, PaintTexture*& tex, const Texture& t) : p_(p), tex_(tex), t_(t) {}
  bool begin(int w, int h) override {
    if (w != t_.width || h != t_.height) {  // the file was replaced since it was first read
      log().write("render: picture is " + std::to_string(w) + "x" + std::to_string(h) +
                  " now, not " + std::to_string(t_.width) + "x" + std::to_string(t_.height) + ": " +
                  t_.source);
      return false;
    }
    if (tex_ && (tex_->width != w || tex_->height != h)) {
      p_.destroy_texture(tex_);
      tex_ = nullptr;
    }
    if (!tex_) tex_ = p_.create_texture(w, h);
    if (!tex_) log().write("render: picture cannot be uploaded: " + t_.source + ": " + p_.error());
    return tex_ != nullptr;
  }
  bool rows(int y, int count, const std::uint8_t* rgba, std::size_t pitch) override {
    return p_.upload_rgba_rows(tex_, y, count, rgba, pitch);
  }

 private:
  Painter& p_;
  PaintTexture*& tex_;
  const Texture& t_;
};

}  // namespace

PictureCache::~PictureCache() {
  for (auto& [k, t] : entries_) p_.destroy_texture(t.tex);
}

PaintTexture* PictureCache::get(const std::shared_ptr<Texture>& tp, std::uint64_t frame,
                                RenderStats& stats) {
  if (!tp) return nullptr;
  Texture& t = *tp;
  auto it = entries_.find(&t);
  if (it != entries_.end()) {
    Entry& c = it->second;
    c.last_frame = frame;
    const bool same_owner = !c.owner.owner_before(tp) && !tp.owner_before(c.owner);
    if (same_owner && c.revision == t.revision) return c.failed ? nullptr : c.tex;
    if (!same_owner) {
      p_.destroy_texture(c.tex);
      c = Entry{};
      c.owner = tp;
    }
    return upload(c, t, stats);
  }
  Entry& c = entries_[&t];
  c.owner = tp;
  c.last_frame = frame;
  return upload(c, t, stats);
}

PaintTexture* PictureCache::upload(Entry& c, Texture& t, RenderStats& stats) {
  c.revision = t.revision;
  c.failed = true;
  if (t.rgba.empty() && t.reloadable && !t.source.empty()) {
    // The decoder logs what is wrong with the file.
    IntoPainter into(p_, c.tex, t);
    if (!read_image_file_rows(t.source, into)) return nullptr;
    ++stats.texture_uploads;
    c.failed = false;
    return c.tex;
  }
  const size_t need =
      static_cast<size_t>(std::max(t.width, 0)) * static_cast<size_t>(std::max(t.height, 0)) * 4;
  if (t.width <= 0 || t.height <= 0 || t.rgba.size() != need) {
    log().write("render: picture has no usable pixels: " +
                (t.source.empty() ? std::string("(made in code)") : t.source));
    return nullptr;
  }
  if (c.tex && (c.tex->width != t.width || c.tex->height != t.height)) {
    p_.destroy_texture(c.tex);
    c.tex = nullptr;
  }
  if (!c.tex) c.tex = p_.create_texture(t.width, t.height);
  if (!c.tex || !p_.upload_rgba(c.tex, t.rgba.data(), t.width * 4)) {
    log().write("render: picture cannot be uploaded: " + t.source + ": " + p_.error());
    return nullptr;
  }
  ++stats.texture_uploads;
  c.failed = false;
  // The painter keeps its own copy; a bundled picture can be read again.
  if (t.reloadable) {
    t.rgba.clear();
    t.rgba.shrink_to_fit();
  }
  return c.tex;
}

void PictureCache::sweep(std::uint64_t frame) {
  const std::uint64_t now = frame;
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto owner = it->second.owner.lock();
    const bool idle =
        owner && owner->reloadable && now > it->second.last_frame + kIdleFramesBeforeRelease;
    if (!owner || idle) {
      p_.destroy_texture(it->second.tex);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

TextCache::~TextCache() {
  for (auto& [k, t] : entries_) p_.destroy_texture(t.tex);
}

const CachedText* TextCache::get(std::uint64_t key, const std::string& text,
                                 const std::string& font_path, std::uint64_t revision, int px,
                                 Rect box, UiText::Align align, Assets& assets,
                                 RenderStats& stats) {
  CachedText& t = entries_[key];
  const int bw = static_cast<int>(std::floor(box.w)), bh = static_cast<int>(std::floor(box.h));
  if (t.revision == revision && t.px == px && t.box_w == bw && t.box_h == bh && t.align == align &&
      t.text == text && t.font == font_path)
    return t.tex ? &t : nullptr;
  t.revision = revision;
  t.px = px;
  t.box_w = bw;
  t.box_h = bh;
  t.align = align;
  t.text = text;
  t.font = font_path;
  const TextAlign a = align == UiText::Align::Left    ? TextAlign::Left
                      : align == UiText::Align::Right ? TextAlign::Right
                                                      : TextAlign::Center;
  if (!rasteriser_.render(assets, font_path, text, px, static_cast<float>(bw),
                          static_cast<float>(bh), a, picture_)) {
    p_.destroy_texture(t.tex);
    t.tex = nullptr;
    return nullptr;
  }
  ++stats.text_rasters;
  t.fits = picture_.layout.fits;
  if (t.tex && (t.tex->width != picture_.width || t.tex->height != picture_.height)) {
    p_.destroy_texture(t.tex);
    t.tex = nullptr;
  }
  if (!t.tex) t.tex = p_.create_texture(picture_.width, picture_.height);
  if (!t.tex || !p_.upload_argb(t.tex, picture_.argb.data(), picture_.width * 4)) {
    p_.destroy_texture(t.tex);
    t.tex = nullptr;
  }
  return t.tex ? &t : nullptr;
}

void TextCache::sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    const ObjectId id{static_cast<std::uint32_t>(it->first >> 32),
                      static_cast<std::uint32_t>(it->first & 0xffffffffu)};
    if (id.index != 0 && !ObjectTable::get(id)) {
      p_.destroy_texture(it->second.tex);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine

/*
 * Maps asset paths to files under one root folder and keeps what it loads in a cache per asset
 * kind. Each lookup goes to its map first, then resolves the path, loads, and stores the result
 * under the same key. Pictures and sounds degrade: a missing one is logged and its placeholder is
 * cached, so it is reported once. Templates throw instead, and a failed one is not cached, so the
 * next request tries again. Parsing a template gets this same cache passed in, so nested
 * references come back here.
 */
#include "platform/scene/assets.hpp"

#include <fstream>

#include "platform/audio/clip_length.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/image/decode.hpp"
#include "platform/scene/scene_file.hpp"

namespace engine {

namespace fs = std::filesystem;

// The root is made absolute and normal once, because file() compares it with normalized paths part
// by part.
Assets::Assets(fs::path root) {
  std::error_code ec;
  root_ = fs::weakly_canonical(fs::absolute(root), ec);
  if (ec) root_ = root;
}

// Works on the text of the path alone, so the file need not exist. Whole path components are
// compared: with root /a/data, "../data2/x" gives /a/data2/x, which differs at the last root
// component and yields an empty path.
fs::path Assets::file(const std::string& asset_path) const {
  const fs::path p = (root_ / asset_path).lexically_normal();
  auto [a, b] = std::mismatch(root_.begin(), root_.end(), p.begin(), p.end());
  if (a != root_.end()) return {};
  return p;
}

namespace {
// Width and height from a PNG's IHDR chunk, without decoding the pixels.
bool png_size(const fs::path& f, int& w, int& h) {
  std::ifstream in(f, std::ios::binary);
  unsigned char b[24];
  if (!in.read(reinterpret_cast<char*>(b), 24)) return false;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(sig, sig + 8, b) || std::string(reinterpret_cast<char*>(b + 12), 4) != "IHDR")
    return false;
  // PNG stores sizes with the high byte first: bytes 00 00 01 00 give 256. A value with its top
  // bit set turns negative and fails the check below, which sends the file to the full decoder.
  auto be = [&](int o) { return (b[o] << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3]; };
  w = be(16);
  h = be(20);
  return w > 0 && h > 0;
}
}  // namespace

TextureRef Assets::texture(const std::string& asset_path) {
  if (auto it = textures_.find(asset_path); it != textures_.end()) return it->second;
  TextureRef t;
  const fs::path f = file(asset_path);
  int w = 0, h = 0;
  if (f.empty() || !fs::is_regular_file(f)) {
    log().write("asset: picture not found: " + asset_path);
  } else if (png_size(f, w, h)) {
    t = std::make_shared<Texture>();
    t->width = w;
    t->height = h;
    t->source = f.string();  // pixels decoded on first draw
    t->reloadable = true;
  } else {
    t = load_texture_file(f);
    if (!t) log().write("asset: picture cannot be decoded: " + asset_path);
  }
  // A null texture is stored too, so a missing picture costs one disk check and one log line, not
  // one per use.
  textures_.emplace(asset_path, t);
  return t;
}

SpriteRef Assets::sprite(const std::string& asset_path, const SpriteOptions& opts) {
  // The options' seven floats go into the key as raw bytes: scene loads look
  // sprites up thousands of times and formatting them as text dominated.
  static_assert(sizeof(SpriteOptions) == 7 * sizeof(float));
  std::string key = asset_path;
  // The zero byte separates the path from the option bytes that follow it.
  key.push_back('\0');
  key.append(reinterpret_cast<const char*>(&opts), sizeof opts);
  if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;
  TextureRef t = texture(asset_path);
  Rect r = opts.rect;
  // This must follow the texture lookup, since the whole-picture rect needs its size. Without a
  // texture the rect is empty.
  if (r.w <= 0 || r.h <= 0)
    r = t ? Rect{0, 0, float(t->width), float(t->height)} : Rect{0, 0, 0, 0};
  auto s = Sprite::create(t, r, opts.pivot, opts.pixels_per_unit);
  s->name = asset_path;
  sprites_.emplace(std::move(key), s);
  return s;
}

// Always returns a clip: for a missing sound its length keeps the default value.
ClipRef Assets::clip(const std::string& asset_path) {
  if (auto it = clips_.find(asset_path); it != clips_.end()) return it->second;
  auto c = std::make_shared<AudioClip>();
  c->path = asset_path;
  const fs::path f = file(asset_path);
  if (f.empty() || !fs::is_regular_file(f)) {
    log().write("asset: sound not found: " + asset_path);
  } else {
    c->length = read_clip_length(f.string());
  }
  clips_.emplace(asset_path, c);
  return c;
}

std::shared_ptr<const ParsedTemplate> Assets::load_template(const std::string& asset_path) {
  if (auto it = templates_.find(asset_path); it != templates_.end()) return it->second;
  // The path is in loading_ only while its own parse runs, so finding it here means that the
  // template was reached again from inside itself.
  if (loading_.count(asset_path)) throw SceneError(asset_path + ": template refers to itself");
  const fs::path f = file(asset_path);
  if (f.empty() || !fs::is_regular_file(f)) throw SceneError("template not found: " + asset_path);
  loading_.insert(asset_path);
  std::shared_ptr<ParsedTemplate> p;
  try {
    p = parse_scene(f, *this);
  } catch (...) {
    // Without this, one failed parse would make each later request report a cycle.
    loading_.erase(asset_path);
    throw;
  }
  loading_.erase(asset_path);
  if (p->roots.size() != 1)
    throw SceneError(asset_path + ": a template holds exactly one root object, found " +
                     std::to_string(p->roots.size()));
  templates_.emplace(asset_path, p);
  return p;
}

std::shared_ptr<const ParsedTemplate> Assets::load_contents(const std::string& asset_path,
                                                            const std::string& slot_path) {
  const fs::path f = file(asset_path);
  if (f.empty() || !fs::is_regular_file(f)) throw SceneError("template not found: " + asset_path);
  return parse_contents(f, slot_path, *this);
}

// Engine's, defined here beside the asset cache it reads (core cannot see it).
ClipRef Engine::find_clip(const std::string& asset_path) {
  // Checked before asking the cache, because clip() would log a missing file and return a clip for
  // it, where callers here get null.
  const fs::path f = assets_->file(asset_path);
  std::error_code ec;
  if (f.empty() || !fs::is_regular_file(f, ec)) return nullptr;
  return assets_->clip(asset_path);
}

// True means that the build may go ahead, not that the file exists. While the file is missing,
// every call asks for it again through request_asset, if that is set.
bool Engine::contents_arrived(const SceneObject& slot) {
  const std::shared_ptr<const std::string>& file = slot.pending_contents();
  if (!file) return true;
  const fs::path f = assets_->file(*file);
  std::error_code ec;
  // A path outside the assets fails at the build, with its log line.
  if (f.empty() || fs::is_regular_file(f, ec)) return true;
  if (request_asset) request_asset(*file);
  return false;
}

}  // namespace engine

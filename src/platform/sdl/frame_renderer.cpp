/*
 * Draws one frame of the engine through a Painter: world sprites and particles first, then the UI
 * canvases, then the ad overlay, so later layers cover earlier ones. World, screen and output
 * pixels are three separate spaces; the first two have y pointing up, the output has it pointing
 * down, and small helpers convert between them. Pictures and rasterised text are cached as painter
 * textures across frames, and a sweep after each frame drops entries no longer needed. Painter
 * calls pass through a fingerprint gate, which lets a caller run a frame just to learn whether the
 * picture differs from the last one checked.
 */
#include "platform/sdl/frame_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/components.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/texture.hpp"
#include "platform/scene/assets.hpp"
#include "platform/sdl/frame_fingerprint.hpp"
#include "platform/sdl/text_raster.hpp"
#include "platform/services/services.hpp"

namespace engine {

namespace {

// Upper bound on the particles one system draws in a frame; draw_particles drops the oldest beyond
// it.
constexpr int kMaxParticlesPerSystem = 512;
constexpr float kPi = 3.14159265358979f;

// Clamping comes before the cast, since a value outside 0..255 would wrap in a byte. Rounds to
// nearest: 0.5 gives 127.5 and so 128.
std::uint8_t channel(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
// Alpha is clamped here, when drawn; the component keeps the value as written.
Rgba8 to8(Color c) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

// Cache slot for one picture, keyed by the Texture's address. The address alone does not identify
// the picture, so texture_for also compares the owner.
struct TextureEntry {
  std::weak_ptr<Texture> owner;  // also keeps the address from being reused while cached
  PaintTexture* tex = nullptr;
  // Texture revision of the last upload attempt that had pixels to work with; a different value on
  // the Texture triggers a new upload.
  std::uint64_t revision = 0;
  std::uint64_t last_frame = 0;  // engine frame of the last draw that used it
  bool failed = false;           // could not be uploaded at this revision
};

// A bundled picture not drawn for this many engine frames (10 s at 60 fps)
// leaves the cache: it is read from its file again when a scene shows it.
constexpr std::uint64_t kIdleFramesBeforeRelease = 600;

// One rasterised label. The fields from text to align record the inputs it was made from, and
// text_raster compares them to decide whether tex can be reused. A new entry has px 0, which
// cannot match because callers pass at least 1.
struct TextEntry {
  std::string text;
  std::string font;
  std::uint64_t revision = ~0ull;
  int px = 0, box_w = 0, box_h = 0;
  UiText::Align align = UiText::Align::Center;
  PaintTexture* tex = nullptr;
  bool fits = true;  // else drawn clipped to its box
};

// One drawable of the world pass with its sort keys. Exactly one of sprite and particles is set.
// The pointers are borrowed from the scene and are meant for the frame that collected them.
struct WorldItem {
  int layer;
  int order;
  float z;
  std::uint32_t seq;  // tree order: ties keep the scene's order
  const SpriteRenderer* sprite;
  const ParticleSystem* particles;
};

struct CanvasItem {
  int order;
  std::uint32_t seq;
  const Canvas* canvas;
};

// Overlay labels use text keys whose object index part is 0 (never a real object).
enum OverlayLabel : std::uint64_t { kBannerLabel = 1, kTitleLabel, kDetailLabel };

// Index in the high half, generation in the low half: index 3, generation 2 gives
// 0x0000000300000002. With the generation in the key, an object that takes over a freed index does
// not inherit the old text. sweep() unpacks the same layout.
std::uint64_t text_key(ObjectId id) {
  return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

// Integer hash of a particle's index (one round of a 32-bit mixer).
std::uint32_t mix(std::uint32_t x) {
  // Both the xor-shifts and the multiplications by odd constants can be undone, so two different
  // inputs cannot give the same hash.
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

}  // namespace

struct FrameRenderer::Impl {
  // Must be declared before p, because p is bound to it and members are initialised in declaration
  // order.
  FingerprintGate gate;  // between the renderer and the real painter
  Painter& p;
  // This and painted_once belong to picture_changed(); a plain draw() leaves them alone.
  std::uint64_t last_fingerprint = 0;
  bool painted_once = false;
  RenderStats stats;
  std::unordered_map<const Texture*, TextureEntry> textures;
  std::unordered_map<std::uint64_t, TextEntry> texts;
  TextRasteriser rasteriser;
  // Overwritten by each raster, so its pixels have to be uploaded before the next text is
  // rendered.
  TextPicture picture;  // scratch of the last text rasterised
  std::vector<WorldItem> items;
  std::vector<CanvasItem> canvas_order;
  // Shared scratch for geometry, empty between primitives: whoever fills verts and indices ends
  // with flush_geometry().
  std::vector<PaintVertex> verts;
  std::vector<int> indices;
  // The ad overlay's words, kept so a steady frame builds no strings.
  const std::string video_title = "Rewarded video", interstitial_title = "Test interstitial";
  const std::string overlay_font = "fonts/Andika-Regular.ttf";
  std::string banner_for, banner_text, detail_unit, detail_text;
  // -1 stands for the interstitial, 0 for an earned reward, a positive value for the seconds left.
  // The start value -2 equals none of them, so the first overlay builds its text.
  int detail_kind = -2;

  // Per frame.
  Engine* e = nullptr;
  View view;
  Rect clip;  // output pixels covered by the screen
  // Set by draw_world() together with cam; world_to_output() and the sprite and particle code
  // depend on both.
  Vec2 ppu;   // screen pixels per world unit (x, y)
  Vec3 cam;   // camera position
  std::uint32_t seq = 0;

  explicit Impl(Painter& painter) : gate(painter), p(gate) {
    // clear() keeps a vector's capacity, so once these are large enough further frames do not
    // allocate for them.
    items.reserve(1024);
    canvas_order.reserve(32);
    verts.reserve(4096);
    indices.reserve(6144);
  }

  // Textures go back through the painter, so the Painter given to the constructor has to outlive
  // this object.
  ~Impl() {
    for (auto& [k, t] : textures) p.destroy_texture(t.tex);
    for (auto& [k, t] : texts) p.destroy_texture(t.tex);
  }

  // --- caches ----------------------------------------------------------------

  PaintTexture* texture_for(const std::shared_ptr<Texture>& tp) {
    // Finds or creates the cache entry and uploads when the picture is new or its revision moved.
    // Null means there is nothing to draw with, and callers have to check for it.
    if (!tp) return nullptr;
    Texture& t = *tp;
    auto it = textures.find(&t);
    if (it != textures.end()) {
      TextureEntry& c = it->second;
      c.last_frame = e->time().frameCount;
      // Compares the shared_ptr control blocks in both directions, which works even if the old
      // owner has expired. It tells a new Texture at a recycled address from the one that was
      // cached.
      const bool same_owner = !c.owner.owner_before(tp) && !tp.owner_before(c.owner);
      // A picture that failed at this revision gives null without another attempt, so it is not
      // logged again each frame.
      if (same_owner && c.revision == t.revision) return c.failed ? nullptr : c.tex;
      if (!same_owner) {
        // The slot belongs to another picture that lived at this address: release its texture and
        // start from a blank entry, so no old revision or failure carries over.
        p.destroy_texture(c.tex);
        c = TextureEntry{};
        c.owner = tp;
      }
      return upload(c, t);
    }
    TextureEntry& c = textures[&t];
    c.owner = tp;
    c.last_frame = e->time().frameCount;
    return upload(c, t);
  }

  PaintTexture* upload(TextureEntry& c, Texture& t) {
    // Pixels dropped after an earlier upload are loaded again here.
    if (t.rgba.empty() && !e->assets().ensure_pixels(t)) return nullptr;
    // The attempt is recorded as failed up front, so each return below leaves that state behind;
    // it is cleared once the upload has succeeded.
    c.revision = t.revision;
    c.failed = true;
    // Four bytes per pixel, so 64 x 32 needs 8192. Negative sizes become 0 before the cast, since
    // as size_t they would turn into huge numbers.
    const size_t need =
        static_cast<size_t>(std::max(t.width, 0)) * static_cast<size_t>(std::max(t.height, 0)) * 4;
    if (t.width <= 0 || t.height <= 0 || t.rgba.size() != need) {
      log().write("render: picture has no usable pixels: " +
                  (t.source.empty() ? std::string("(made in code)") : t.source));
      return nullptr;
    }
    // A texture of the same size is kept and just refilled; a changed size needs a new one.
    if (c.tex && (c.tex->width != t.width || c.tex->height != t.height)) {
      p.destroy_texture(c.tex);
      c.tex = nullptr;
    }
    if (!c.tex) c.tex = p.create_texture(t.width, t.height);
    if (!c.tex || !p.upload_rgba(c.tex, t.rgba.data(), t.width * 4)) {
      log().write("render: picture cannot be uploaded: " + t.source + ": " + p.error());
      return nullptr;
    }
    ++stats.texture_uploads;
    c.failed = false;
    // The painter keeps its own copy; a bundled picture can be read again.
    if (t.reloadable) {
      t.rgba.clear();
      // clear() alone would keep the buffer's capacity and so its memory.
      t.rgba.shrink_to_fit();
    }
    return c.tex;
  }

  // The rasterised text for `key`, redone only when what it shows changed.
  TextEntry* text_raster(std::uint64_t key, const std::string& text, const std::string& font_path,
                         std::uint64_t revision, int px, Rect box, UiText::Align align) {
    TextEntry& t = texts[key];
    // Whole pixels, so a box moving between 120.2 and 120.7 wide stays at 120 and does not force a
    // new raster.
    const int bw = static_cast<int>(std::floor(box.w)), bh = static_cast<int>(std::floor(box.h));
    if (t.revision == revision && t.px == px && t.box_w == bw && t.box_h == bh &&
        t.align == align && t.text == text && t.font == font_path)
      return t.tex ? &t : nullptr;
    // The inputs are stored before rendering, so a text that fails is not tried again until one of
    // them changes.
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
    if (!rasteriser.render(e->assets(), font_path, text, px, static_cast<float>(bw),
                           static_cast<float>(bh), a, picture)) {
      p.destroy_texture(t.tex);
      t.tex = nullptr;
      return nullptr;
    }
    ++stats.text_rasters;
    t.fits = picture.layout.fits;
    // As with pictures, the texture survives when the new raster has the same size, for example
    // when one digit replaces another of equal width.
    if (t.tex && (t.tex->width != picture.width || t.tex->height != picture.height)) {
      p.destroy_texture(t.tex);
      t.tex = nullptr;
    }
    if (!t.tex) t.tex = p.create_texture(picture.width, picture.height);
    if (!t.tex || !p.upload_argb(t.tex, picture.argb.data(), picture.width * 4)) {
      p.destroy_texture(t.tex);
      t.tex = nullptr;
    }
    // The pointer refers into the map. Adding other entries does not move it, but sweep() may
    // erase it, so it is for use within the frame.
    return t.tex ? &t : nullptr;
  }

  // Drops pictures whose owner is gone, and reloadable ones that have been idle. One last used at
  // frame 100 goes at frame 701, the first past 100 + 600. A picture that cannot be reloaded stays
  // as long as its owner lives.
  void sweep() {
    const std::uint64_t now = e->time().frameCount;
    for (auto it = textures.begin(); it != textures.end();) {
      auto owner = it->second.owner.lock();
      const bool idle =
          owner && owner->reloadable && now > it->second.last_frame + kIdleFramesBeforeRelease;
      if (!owner || idle) {
        p.destroy_texture(it->second.tex);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = texts.begin(); it != texts.end();) {
      // Reverses text_key(). Overlay labels have index 0 and are kept; other texts go when their
      // object no longer exists, while a merely hidden object keeps its text.
      const ObjectId id{static_cast<std::uint32_t>(it->first >> 32),
                        static_cast<std::uint32_t>(it->first & 0xffffffffu)};
      if (id.index != 0 && !ObjectTable::get(id)) {
        p.destroy_texture(it->second.tex);
        it = texts.erase(it);
      } else {
        ++it;
      }
    }
  }

  // --- primitives ------------------------------------------------------------

  Vec2 world_to_output(Vec3 w) const {
    // The camera's position lands in the middle of the screen. With 100 pixels per unit and a
    // screen 800 wide, a point one unit to its right is at x = 500.
    const Vec2 screen{(w.x - cam.x) * ppu.x + static_cast<float>(view.screen_w) / 2,
                      (w.y - cam.y) * ppu.y + static_cast<float>(view.screen_h) / 2};
    return view.to_output(screen);
  }
  // Screen rectangle (bottom-left origin) -> output rectangle (top-left origin).
  Rect screen_to_output(Rect s) const {
    // With y up the top edge is y + h, so that corner becomes the output origin. The size needs
    // just the scale.
    const Vec2 tl = view.to_output({s.x, s.y + s.h});
    return {tl.x, tl.y, s.w * view.scale, s.h * view.scale};
  }
  // Tests the square of half-side `radius` around the centre, so the radius must cover the shape
  // at whatever angle it is drawn. A shape that just touches the edge counts as visible.
  bool outside_clip(float cx, float cy, float radius) const {
    return cx + radius < clip.x || cy + radius < clip.y || cx - radius > clip.x + clip.w ||
           cy - radius > clip.y + clip.h;
  }

  void fill(Rect o, Color c) { p.fill(o, to8(c)); }

  // A quad as two triangles into `verts`/`indices` (corners in output pixels, clockwise).
  void quad(const Vec2 (&q)[4], Rgba8 c, const Vec2 (&uv)[4]) {
    // Indices are offset by the vertices already queued, so many quads can share one call: the
    // second quad uses 4, 5, 6, 4, 6, 7.
    const int base = static_cast<int>(verts.size());
    for (int i = 0; i < 4; ++i) verts.push_back({q[i].x, q[i].y, c, uv[i].x, uv[i].y});
    for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
  }
  // Sends the queued triangles with one texture, or flat colour for null, then empties the
  // scratch. Quads that need different textures must therefore be flushed separately.
  void flush_geometry(PaintTexture* tex) {
    if (!verts.empty())
      p.triangles(tex, verts.data(), static_cast<int>(verts.size()), indices.data(),
                  static_cast<int>(indices.size()));
    verts.clear();
    indices.clear();
  }
  // Builds a quad by shifting both ends half the thickness along the normal. From (0,0) to (10,0)
  // at thickness 2 the corners lie at y = 1 and y = -1. Equal end points return early, as the
  // normal would divide by zero.
  void line(Vec2 a, Vec2 b, float thickness, Color c) {
    const Vec2 d = b - a;
    const float len = d.length();
    if (len <= 0) return;
    const Vec2 n{-d.y / len * thickness / 2, d.x / len * thickness / 2};
    const Vec2 q[4] = {a + n, b + n, b - n, a - n};
    const Vec2 uv[4] = {};
    quad(q, to8(c), uv);
    flush_geometry(nullptr);
  }

  // --- world -----------------------------------------------------------------

  void collect(const SceneObject& o) {
    // Returning before the children are visited prunes the whole subtree of an inactive or
    // destroyed object.
    if (!o.active_in_hierarchy() || o.destroyed()) return;
    const float z = o.position().z;
    for (const auto& c : o.components()) {
      if (auto* s = dynamic_cast<const SpriteRenderer*>(c.get())) {
        if (s->enabled() && s->sprite)
          items.push_back({s->layer_index(), s->sortingOrder, z, seq++, s, nullptr});
      } else if (auto* ps = dynamic_cast<const ParticleSystem*>(c.get())) {
        if (ps->enabled() && ps->is_playing())
          items.push_back(
              {e->sorting_layer_index(ps->sortingLayer), ps->sortingOrder, z, seq++, nullptr, ps});
      }
    }
    // Children come after their parent, so with equal sort keys a child is drawn over its parent.
    for (const SceneObject* ch : o.children()) collect(*ch);
  }

  // Sums the local rotations, in degrees, from the object up to its root.
  static float world_rotation(const SceneObject& o) {
    float deg = 0;
    for (const SceneObject* p = &o; p; p = p->parent()) deg += p->transform.local_rotation;
    return deg;
  }

  void draw_sprite(const SpriteRenderer& sr) {
    const Sprite& sp = *sr.sprite;
    if (sp.rect.w <= 0 || sp.rect.h <= 0 || sp.pixels_per_unit <= 0) return;
    // Looked up before the visibility tests below, so a sprite that is off screen still refreshes
    // last_frame and its picture is not released as idle.
    PaintTexture* tex = texture_for(sp.texture);
    if (!tex) return;
    const SceneObject& o = sr.object();
    const Vec3 pos = o.position();
    const Vec3 sc = o.world_scale();
    // Texels to world units to output pixels: 64 texels at 32 per unit and scale 1.5 are 3 units,
    // or 300 pixels at 100 per unit and view scale 1. The sign of the scale is dropped here and
    // handled as a flip.
    const float w = std::abs(sp.rect.w / sp.pixels_per_unit * sc.x) * ppu.x * view.scale;
    const float h = std::abs(sp.rect.h / sp.pixels_per_unit * sc.y) * ppu.y * view.scale;
    if (w <= 0 || h <= 0) return;
    // A negative scale mirrors too, so together with flipX the two cancel out.
    const bool flip_h = sr.flipX != (sc.x < 0);
    const bool flip_v = sr.flipY != (sc.y < 0);
    // The pivot stays at the object's position; a flip mirrors the picture about it.
    const float fx = flip_h ? 1 - sp.pivot.x : sp.pivot.x;
    const float fy = flip_v ? 1 - sp.pivot.y : sp.pivot.y;
    const Vec2 at = world_to_output(pos);
    // The pivot is measured from the bottom but dst starts at the top, hence 1 - fy. With pivot y
    // = 0 the picture's bottom edge sits on the object.
    const Rect dst{at.x - fx * w, at.y - (1 - fy) * h, w, h};
    // Largest horizontal plus largest vertical distance from the pivot; that sum is at least the
    // distance to the farthest corner, so it holds for any rotation.
    const float radius = std::max(fx, 1 - fx) * w + std::max(fy, 1 - fy) * h;
    if (outside_clip(at.x, at.y, radius)) return;
    const Rgba8 c = to8(sr.color);
    if (c.a == 0) return;
    const float th = static_cast<float>(sp.texture->height);
    // Sprite rectangles count y from the bottom of the texture, the painter from the top: y 10 and
    // height 20 in a texture 100 tall start at row 70.
    const Rect src{sp.rect.x, th - sp.rect.y - sp.rect.h, sp.rect.w, sp.rect.h};
    // The engine turns counter-clockwise with y up; the output's y points down.
    const float angle = -world_rotation(o);
    // The last argument is the pivot as an offset from dst's corner, so the picture turns about
    // the object's position.
    p.image(tex, src, dst, c, flip_h, flip_v, angle, {fx * w, (1 - fy) * h});
    ++stats.sprites;
  }

  // No particle state is stored. Particle k is born at time k / rate, and its direction and speed
  // come from a hash of k, so the picture follows from the play time and the system's settings
  // alone.
  void draw_particles(const ParticleSystem& ps) {
    const float t = ps.play_time();
    const float rate = ps.rate, life = ps.lifetime;
    if (rate <= 0 || life <= 0) return;
    // Without looping no particle is born after `duration`, but those already out live on to the
    // end of their lifetime.
    const float emit_until = ps.looping ? t : std::min(t, ps.duration);
    // k0..k1 are the particles that can be alive. At t = 2, rate 10, lifetime 0.5 the range is
    // 15..20; number 15 has age 0.5 and is skipped in the loop, leaving five.
    long long k1 = static_cast<long long>(std::floor(emit_until * rate));
    long long k0 = std::max(0LL, static_cast<long long>(std::ceil((t - life) * rate)));
    // Keeps the newest when there are too many: with k1 = 1000 the range starts at 489, which
    // makes 512.
    k0 = std::max(k0, k1 - kMaxParticlesPerSystem + 1);
    // Happens once a system that does not loop has outlived its last particle.
    if (k1 < k0) return;
    const SceneObject& o = ps.object();
    const Vec3 origin = o.position();
    const float side = std::max(ps.size * std::abs(o.world_scale().x) * ppu.y * view.scale, 1.0f);
    // Seeding with the object's name makes differently named systems scatter differently, while
    // each repeats its own pattern from frame to frame.
    const std::uint32_t seed = static_cast<std::uint32_t>(std::hash<std::string>{}(o.name));
    // Without a usable texture the particles are drawn as plain coloured squares.
    PaintTexture* tex = ps.sprite ? texture_for(ps.sprite->texture) : nullptr;
    Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    if (tex) {
      const Sprite& sp = *ps.sprite;
      const float tw = static_cast<float>(sp.texture->width),
                  th = static_cast<float>(sp.texture->height);
      const float u0 = sp.rect.x / tw, u1 = (sp.rect.x + sp.rect.w) / tw;
      const float v0 = (th - sp.rect.y - sp.rect.h) / th, v1 = (th - sp.rect.y) / th;
      uv[0] = {u0, v0}, uv[1] = {u1, v0}, uv[2] = {u1, v1}, uv[3] = {u0, v1};
    }
    for (long long k = k0; k <= k1; ++k) {
      const float age = t - static_cast<float>(k) / rate;
      if (age < 0 || age >= life) continue;
      // The product wraps in 32 bits by design, and is taken before the xor because * binds
      // tighter than ^.
      const std::uint32_t hsh = mix(static_cast<std::uint32_t>(k) * 2654435761u ^ seed);
      // The low 16 bits choose the direction, the high 16 a speed between half and full: a high
      // part of 32768 gives 0.75 of ps.speed.
      const float angle = static_cast<float>(hsh & 0xffff) / 65536.0f * 2 * kPi;
      const float speed = ps.speed * (0.5f + 0.5f * static_cast<float>(hsh >> 16) / 65536.0f);
      const Vec3 wp{origin.x + std::cos(angle) * speed * age,
                    origin.y + std::sin(angle) * speed * age, origin.z};
      const Vec2 at = world_to_output(wp);
      if (outside_clip(at.x, at.y, side)) continue;
      Color c = ps.color;
      // Clamped before fading, otherwise an alpha of 2 would stay fully opaque for the first half
      // of the particle's life.
      c.a = std::clamp(c.a, 0.0f, 1.0f) * (1 - age / life);
      const float hs = side / 2;
      const Vec2 q[4] = {{at.x - hs, at.y - hs},
                         {at.x + hs, at.y - hs},
                         {at.x + hs, at.y + hs},
                         {at.x - hs, at.y + hs}};
      quad(q, to8(c), uv);
      ++stats.particles;
    }
    flush_geometry(tex);
  }

  void draw_world() {
    Camera* camera = e->main_camera();
    // No camera: the world is black, as a phone shows it.
    Color background = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
    background.a = 1;  // the screen is opaque: nothing of the last frame shows through
    // Painted even without a camera, so the UI and the overlay get a fresh background in each
    // frame.
    fill(clip, background);
    if (!camera) return;
    // orthographicSize is half the visible height: size 5 shows 10 units, which on a screen 800
    // high gives 80 pixels per unit.
    const float height = 2 * camera->orthographicSize;
    const float width = height * camera->effective_aspect();
    if (height <= 0 || width <= 0) return;
    ppu = {static_cast<float>(view.screen_w) / width, static_cast<float>(view.screen_h) / height};
    cam = camera->object().position();
    items.clear();
    seq = 0;
    for (const SceneObject* root : e->roots()) collect(*root);
    // Farther first: layer, then order, then larger z (smaller z is nearer and drawn last).
    std::sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
      // seq is unique within a frame, so no two items compare equal and the order is the same in
      // each frame even though std::sort is not stable.
      if (a.layer != b.layer) return a.layer < b.layer;
      if (a.order != b.order) return a.order < b.order;
      if (a.z != b.z) return a.z > b.z;
      return a.seq < b.seq;
    });
    for (const WorldItem& it : items) {
      if (it.sprite)
        draw_sprite(*it.sprite);
      else
        draw_particles(*it.particles);
    }
  }

  // --- UI --------------------------------------------------------------------

  void draw_image(const UiImage& img, Rect out, float rotation) {
    // `out` is a copy and shrinks below, first to keep the aspect and then to the filled part.
    const float f = std::clamp(img.fillAmount, 0.0f, 1.0f);
    if (f <= 0 || out.w <= 0 || out.h <= 0) return;
    const Rgba8 c = to8(img.color);
    if (c.a == 0) return;
    const SpriteRef& sprite = img.shown_sprite();
    PaintTexture* tex = nullptr;
    // Source rectangle in texels, top-left origin; a plain panel (no sprite) uses 0..1.
    float sx = 0, sy = 0, sw = 1, sh = 1, tw = 1, th = 1;
    if (sprite) {
      tex = texture_for(sprite->texture);
      if (!tex || sprite->rect.w <= 0 || sprite->rect.h <= 0) return;
      tw = static_cast<float>(sprite->texture->width);
      th = static_cast<float>(sprite->texture->height);
      sx = sprite->rect.x;
      sy = th - sprite->rect.y - sprite->rect.h;
      sw = sprite->rect.w;
      sh = sprite->rect.h;
      if (img.preserveAspect) {
        // The smaller ratio fits both sides. A 200 x 100 sprite in a 300 x 300 box gets k = 1.5,
        // becomes 300 x 150 and is centred 75 pixels down.
        const float k = std::min(out.w / sw, out.h / sh);
        const float nw = sw * k, nh = sh * k;
        out = {out.x + (out.w - nw) / 2, out.y + (out.h - nh) / 2, nw, nh};
      }
    }
    // Half of width plus height is never less than half the diagonal, so this bound holds for a
    // rotated image too.
    if (outside_clip(out.x + out.w / 2, out.y + out.h / 2, (out.w + out.h) / 2)) return;
    ++stats.images;
    if (img.fillMethod == UiImage::FillMethod::Radial && f < 1) {
      draw_radial(tex, out, c, f, sx / tw, sy / th, sw / tw, sh / th);
      return;
    }
    if (f < 1 && img.fillMethod == UiImage::FillMethod::Horizontal) {
      // Source and target shrink together, so the picture is cropped to its left part instead of
      // squeezed: f = 0.25 of 200 pixels shows the first 50.
      out.w *= f;
      sw *= f;
    } else if (f < 1 && img.fillMethod == UiImage::FillMethod::Vertical) {
      // Fills from the bottom: the top edge moves down by the missing part, in the target and in
      // the source alike.
      out.y += out.h * (1 - f);
      out.h *= f;
      sy += sh * (1 - f);
      sh *= f;
    }
    if (tex) {
      p.image(tex, {sx, sy, sw, sh}, out, c, false, false, -rotation, {out.w / 2, out.h / 2});
    } else if (rotation == 0) {
      p.fill(out, c);
    } else {
      const Vec2 uv[4] = {};
      Vec2 q[4];
      rotated_corners(out, rotation, q);
      quad(q, c, uv);
      flush_geometry(nullptr);
    }
  }

  // Corners come out clockwise from the top left, the order quad() expects. The angle is negated
  // because output y points down.
  static void rotated_corners(Rect o, float deg, Vec2 (&p)[4]) {
    const float a = -deg * kPi / 180, cs = std::cos(a), sn = std::sin(a);
    const Vec2 c{o.x + o.w / 2, o.y + o.h / 2};
    const Vec2 local[4] = {
        {-o.w / 2, -o.h / 2}, {o.w / 2, -o.h / 2}, {o.w / 2, o.h / 2}, {-o.w / 2, o.h / 2}};
    for (int i = 0; i < 4; ++i)
      p[i] = {c.x + local[i].x * cs - local[i].y * sn, c.y + local[i].x * sn + local[i].y * cs};
  }

  // A clockwise pie from twelve o'clock covering `f` of the turn. The rim
  // runs along the rectangle, so its corners are points of the fan.
  void draw_radial(PaintTexture* tex, Rect o, Rgba8 c, float f, float u0, float v0, float du,
                   float dv) {
    const float hw = o.w / 2, hh = o.h / 2;
    const Vec2 centre{o.x + hw, o.y + hh};
    // In a square this is 0.125, an eighth of a turn, which puts the corners at 0.125, 0.375,
    // 0.625 and 0.875.
    const float corner = std::atan2(hw, hh) / (2 * kPi);  // turn fraction of the top-right corner
    // Room for the start, four corners and the end.
    float stops[6];
    int n = 0;
    stops[n++] = 0;
    // The candidates are in ascending order, as the fan needs. The strict comparison leaves out a
    // corner equal to f, which is added as the end anyway.
    for (float k : {corner, 0.5f - corner, 0.5f + corner, 1 - corner})
      if (k > 0 && k < f) stops[n++] = k;
    stops[n++] = f;
    auto rim = [&](float turn) {
      // Screen y points up for the turn, output y points down.
      const float a = turn * 2 * kPi;
      const float dx = std::sin(a), dy = std::cos(a);
      // Stretches the direction until it meets the nearer pair of sides. A component close to zero
      // never reaches its sides, so it gets a huge distance instead of a division by almost zero.
      const float t = std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f,
                               std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f);
      return Vec2{centre.x + dx * t, centre.y - dy * t};
    };
    auto vertex = [&](Vec2 q) {
      const float u = u0 + (q.x - o.x) / o.w * du, v = v0 + (q.y - o.y) / o.h * dv;
      verts.push_back({q.x, q.y, c, u, v});
    };
    vertex(centre);
    for (int i = 0; i < n; ++i) vertex(rim(stops[i]));
    // Vertex 0 is the centre and the indices are absolute, so verts must be empty on entry. In a
    // square at f = 0.25 the rim has three points, giving two triangles.
    for (int i = 1; i + 1 < static_cast<int>(verts.size()); ++i) {
      indices.push_back(0);
      indices.push_back(i);
      indices.push_back(i + 1);
    }
    flush_geometry(tex);
  }

  void draw_text(const UiText& t, Rect out, float canvas_scale) {
    if (t.text.empty()) return;
    const Rgba8 c = to8(t.color);
    if (c.a == 0) return;
    // Text is rasterised at its final output size: font size 24 at canvas scale 1.5 and view scale
    // 2 makes 72 pixels. The clamp keeps a tiny scale from reaching 0 and a large one from
    // producing enormous rasters.
    const int px = std::clamp(
        static_cast<int>(std::lround(static_cast<float>(t.fontSize) * canvas_scale * view.scale)),
        1, 512);
    TextEntry* te = text_raster(text_key(t.id()), t.text, t.font, t.revision, px, out, t.alignment);
    if (!te) return;
    place_text(*te, out, t.alignment, c);
    ++stats.texts;
  }

  // Needs te.tex to be set, which holds for each entry text_raster() returns. The colour is
  // applied here, at drawing time.
  void place_text(const TextEntry& te, Rect out, UiText::Align align, Rgba8 c) {
    const float w = static_cast<float>(te.tex->width), h = static_cast<float>(te.tex->height);
    float x = out.x + (out.w - w) / 2;
    if (align == UiText::Align::Left) x = out.x;
    if (align == UiText::Align::Right) x = out.x + out.w - w;
    // Whole pixels: the raster is already at output size, so it is copied, not resampled.
    const Rect dst{std::round(x), std::round(out.y + (out.h - h) / 2), w, h};
    if (te.fits) {
      p.image(te.tex, {0, 0, w, h}, dst, c, false, false, 0, {});
      return;
    }
    // Too long even at the smallest size: what shows stays inside the box.
    const float x0 = std::max(out.x, clip.x), y0 = std::max(out.y, clip.y);
    // The box is intersected with the screen area, because set_clip replaces the current clip and
    // a box may reach beyond the screen.
    const float x1 = std::min(out.x + out.w, clip.x + clip.w),
                y1 = std::min(out.y + out.h, clip.y + clip.h);
    if (x1 <= x0 || y1 <= y0) return;
    p.set_clip({x0, y0, x1 - x0, y1 - y0});
    p.image(te.tex, {0, 0, w, h}, dst, c, false, false, 0, {});
    // Later drawing relies on the clip being the whole screen area again.
    p.set_clip(clip);
  }

  void draw_ui_object(const Canvas& cv, const SceneObject& o, float canvas_scale, float rotation) {
    if (!o.active_in_hierarchy() || o.destroyed()) return;
    if (&o != &cv.object() && o.get<Canvas>()) return;  // a nested canvas draws in its own turn
    // Rotation adds up on the way down the tree; being a by-value parameter, it does not leak to
    // siblings.
    rotation += o.transform.local_rotation;
    const UiImage* img = nullptr;
    const UiText* txt = nullptr;
    // The first image and the first text of an object count, and the text is drawn over the image
    // whatever their component order.
    for (const auto& c : o.components()) {
      if (!img) img = dynamic_cast<const UiImage*>(c.get());
      if (!txt) txt = dynamic_cast<const UiText*>(c.get());
    }
    if ((img && img->enabled()) || (txt && txt->enabled())) {
      const Rect out = screen_to_output(cv.screen_rect_of(o));
      if (img && img->enabled()) draw_image(*img, out, rotation);
      if (txt && txt->enabled()) draw_text(*txt, out, canvas_scale);
    }
    for (const SceneObject* ch : o.children()) draw_ui_object(cv, *ch, canvas_scale, rotation);
  }

  void draw_canvases() {
    // The list is rebuilt for each frame, so its canvas pointers are not carried over from the one
    // before.
    canvas_order.clear();
    for (const Canvas* cv : e->canvases())
      if (cv && cv->enabled() && cv->object().active_in_hierarchy() && !cv->object().destroyed())
        canvas_order.push_back(
            {cv->sortingOrder, static_cast<std::uint32_t>(canvas_order.size()), cv});
    // Lower sorting order first; equal orders keep the order they were made in.
    // (std::sort with the index as tie-break: stable_sort would allocate.)
    std::sort(canvas_order.begin(), canvas_order.end(),
              [](const CanvasItem& a, const CanvasItem& b) {
                return a.order != b.order ? a.order < b.order : a.seq < b.seq;
              });
    for (const CanvasItem& it : canvas_order)
      draw_ui_object(*it.canvas, it.canvas->object(), it.canvas->scale_factor(), 0);
  }

  // --- the emulated ad network's overlay ----------------------------------------

  void label(std::uint64_t key, const std::string& text, Rect screen_rect, float px_screen,
             Color c) {
    const Rect out = screen_to_output(screen_rect);
    const int px = std::clamp(static_cast<int>(std::lround(px_screen * view.scale)), 1, 512);
    // The revision is a constant 0 here, so a changed label is noticed by comparing the text
    // itself.
    TextEntry* te = text_raster(key, text, overlay_font, 0, px, out, UiText::Align::Center);
    if (te) place_text(*te, out, UiText::Align::Center, to8(c));
  }

  void draw_ads() {
    const AdOverlay& ov = e->services().ads().overlay();
    const float W = static_cast<float>(view.screen_w), H = static_cast<float>(view.screen_h);
    // A full-screen ad hides the banner.
    if (ov.banner_visible && ov.full == AdOverlay::Full::None) {
      const float bh = static_cast<float>(banner_height(ov.banner_size, view.screen_h));
      // Screen y starts at the bottom, so 0 is the bottom position; on a screen 800 high a banner
      // of 100 at the top starts at 700.
      float y = 0;
      if (ov.banner_position == AdPosition::Top) y = H - bh;
      if (ov.banner_position == AdPosition::Center) y = (H - bh) / 2;
      const Rect strip{0, y, W, bh};
      fill(screen_to_output(strip), {0.16f, 0.17f, 0.2f, 1});
      if (banner_for != ov.banner_unit_id) {
        banner_for = ov.banner_unit_id;
        banner_text = "Test ad \xC2\xB7 " + banner_for;
      }
      label(kBannerLabel, banner_text, strip, bh * 0.4f, {0.9f, 0.9f, 0.9f, 1});
    }
    if (ov.full == AdOverlay::Full::None) return;
    const AdOverlayLayout l = ad_overlay_layout(view.screen_w, view.screen_h);
    // Slightly translucent, so the game stays faintly visible around the panel.
    fill(clip, {0.05f, 0.05f, 0.08f, 0.92f});
    fill(screen_to_output(l.panel), {0.96f, 0.96f, 0.93f, 1});
    const bool video = ov.full == AdOverlay::Full::RewardedVideo;
    const float unit = std::min(W, H);
    const Rect title{l.panel.x, l.panel.y + l.panel.h * 0.55f, l.panel.w, l.panel.h * 0.3f};
    label(kTitleLabel, video ? video_title : interstitial_title, title, unit * 0.08f,
          {0.15f, 0.15f, 0.2f, 1});
    // Rebuilt only when what it says changes (once a second while counting).
    const int seconds = video && ov.countdown > 0 ? static_cast<int>(std::ceil(ov.countdown)) : 0;
    const int kind = !video ? -1 : seconds;
    if (kind != detail_kind || (!video && detail_unit != ov.unit_id)) {
      detail_kind = kind;
      detail_unit = ov.unit_id;
      detail_text = !video        ? ov.unit_id
                    : seconds > 0 ? "Reward in " + std::to_string(seconds) + " s"
                                  : std::string("Reward earned");
    }
    const Rect below{l.panel.x, l.panel.y + l.panel.h * 0.2f, l.panel.w, l.panel.h * 0.3f};
    label(kDetailLabel, detail_text, below, unit * 0.05f, {0.3f, 0.3f, 0.35f, 1});
    // The close control: a round-cornered-looking square with a cross.
    const Rect cl = screen_to_output(l.close);
    fill(cl, {0.25f, 0.25f, 0.28f, 1});
    // Margin and stroke follow the button's size: 50 pixels wide gives a margin of 14 and a stroke
    // of 5, never thinner than 2.
    const float m = cl.w * 0.28f, th = std::max(cl.w * 0.1f, 2.0f);
    line({cl.x + m, cl.y + m}, {cl.x + cl.w - m, cl.y + cl.h - m}, th, {1, 1, 1, 1});
    line({cl.x + cl.w - m, cl.y + m}, {cl.x + m, cl.y + cl.h - m}, th, {1, 1, 1, 1});
  }

  // --- the frame ---------------------------------------------------------------

  void draw(Engine& engine, const View& v) {
    // The helpers read e without checking it, so they may run only between this line and the reset
    // at the end.
    e = &engine;
    view = v;
    // The upload and raster counters are left out on purpose of this reset and keep running across
    // frames.
    stats.sprites = stats.particles = stats.images = stats.texts = 0;
    clip = view.output_rect();
    p.begin(clip);
    p.set_clip(clip);
    draw_world();
    draw_canvases();
    draw_ads();
    p.end();
    // Runs after end(), when the frame no longer needs its textures, and before e is cleared,
    // because it reads the frame count.
    sweep();
    e = nullptr;
  }
};

FrameRenderer::FrameRenderer(Painter& painter) : impl_(std::make_unique<Impl>(painter)) {}
// Defined here, where Impl is complete; unique_ptr cannot delete an incomplete type.
FrameRenderer::~FrameRenderer() = default;

void FrameRenderer::draw(Engine& engine, const View& view) { impl_->draw(engine, view); }

// Runs a whole draw() with the gate in hash-only mode and compares the fingerprint with that of
// the previous call. The first call reports a change. The pass also goes through the caches and
// overwrites the per-frame stats.
bool FrameRenderer::picture_changed(Engine& engine, const View& view) {
  Impl& m = *impl_;
  m.gate.hash_only(true);
  m.draw(engine, view);
  m.gate.hash_only(false);
  const std::uint64_t fp = m.gate.fingerprint();
  // take_texture_changed() stands first so that it is called each time; further right, || could
  // skip it.
  const bool changed = m.gate.take_texture_changed() || !m.painted_once || fp != m.last_fingerprint;
  m.last_fingerprint = fp;
  m.painted_once = true;
  return changed;
}
// Refers to the live counters, so the per-frame numbers change with the next draw() or
// picture_changed().
const RenderStats& FrameRenderer::stats() const { return impl_->stats; }

}  // namespace engine

// Drawing one frame: world, canvases, ad overlay and notes. One piece (over the usual
// size) because the three passes share the per-frame state (view, clip,
// pixels per unit, the reused vertex buffers) and the draw order between
// them; the caches live in render_caches.*, the overlay in ad_overlay.*.
#include "platform/desktop/frame_renderer.hpp"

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
#include "platform/desktop/ad_overlay.hpp"
#include "platform/desktop/frame_fingerprint.hpp"
#include "platform/desktop/gate_overlay.hpp"
#include "platform/desktop/notice_overlay.hpp"
#include "platform/desktop/render_caches.hpp"
#include "platform/services/services.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/device.hpp"
#include "platform/services/gate.hpp"
#include "platform/services/java.hpp"
#include "platform/services/notices.hpp"
#include "platform/services/urls.hpp"

namespace engine {

namespace {

// Upper bound on the quads draw_particles builds for one system in a frame; past it the oldest
// particles are dropped.
constexpr int kMaxParticlesPerSystem = 512;
constexpr float kPi = 3.14159265358979f;

std::uint8_t channel(float v) {
  // The clamp comes before the cast so a value outside 0..1 saturates instead of wrapping: 1.2
  // gives 255, and 0.5 gives 127.5, rounded to 128.
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
// Alpha is clamped here, when drawn; the component keeps the value as written.
Rgba8 to8(Color c) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

// One drawable gathered by collect. Exactly one of sprite and particles is set, and draw_world
// picks the draw method by testing sprite. Both are borrowed from the scene and used only within
// the draw_world call that gathered them.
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

// Packs both halves of the id, so ids that differ only in generation get different cache keys:
// index 3, generation 2 gives 0x300000002.
std::uint64_t text_key(ObjectId id) {
  return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

// Integer hash of a particle's index (one round of a 32-bit mixer).
std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

}  // namespace

struct FrameRenderer::Impl {
  // Must stay declared before p, and p before the two caches: members are initialised in
  // declaration order, p is bound to gate, and the caches take p.
  FingerprintGate gate;  // between the renderer and the real painter
  Painter& p;
  std::uint64_t last_fingerprint = 0;
  bool painted_once = false;
  RenderStats stats;
  PictureCache pictures{p};
  TextCache texts{p};
  std::vector<WorldItem> items;
  std::vector<CanvasItem> canvas_order;
  // Scratch geometry, empty between primitives: quad and draw_radial append, flush_geometry draws
  // and clears. Members rather than locals so their capacity lasts from frame to frame.
  std::vector<PaintVertex> verts;
  std::vector<int> indices;
  AdOverlayPainter ads;
  GatePainter gate_painter;
  const std::string overlay_font = "fonts/Andika-Regular.ttf";

  // Per frame.
  Engine* e = nullptr;
  View view;
  Rect clip;  // output pixels covered by the screen
  // Set by draw_world from the camera: an orthographicSize of 5 shows 10 units of height, so a
  // 1080 pixel high screen has ppu.y 108.
  Vec2 ppu;   // screen pixels per world unit (x, y)
  Vec3 cam;   // camera position
  std::uint32_t seq = 0;

  // Room for 1024 quads at 4 vertices and 6 indices each, twice what one particle system can emit,
  // so particles never make these buffers grow.
  explicit Impl(Painter& painter) : gate(painter), p(gate) {
    items.reserve(1024);
    canvas_order.reserve(32);
    verts.reserve(4096);
    indices.reserve(6144);
  }

  ~Impl() {}

  // --- caches ----------------------------------------------------------------

  PaintTexture* texture_for(const std::shared_ptr<Texture>& tp) {
    // Reads e, so like text_raster and sweep it may only run inside draw, while e is set.
    return pictures.get(tp, e->time().frameCount, stats);
  }
  const CachedText* text_raster(std::uint64_t key, const std::string& text,
                                const std::string& font_path, std::uint64_t revision, int px,
                                Rect box, UiText::Align align) {
    return texts.get(key, text, font_path, revision, px, box, align, e->assets(), stats);
  }
  void sweep() {
    pictures.sweep(e->time().frameCount);
    texts.sweep();
  }

  // --- primitives ------------------------------------------------------------

  Vec2 world_to_output(Vec3 w) const {
    // The camera's position lands in the middle of the screen: with ppu.x 100, cam.x 2 and a 1920
    // pixel wide screen, world x 3 maps to 100 + 960 = 1060 before to_output.
    const Vec2 screen{(w.x - cam.x) * ppu.x + static_cast<float>(view.screen_w) / 2,
                      (w.y - cam.y) * ppu.y + static_cast<float>(view.screen_h) / 2};
    return view.to_output(screen);
  }
  // Screen rectangle (bottom-left origin) -> output rectangle (top-left origin).
  Rect screen_to_output(Rect s) const {
    // The top edge is s.y + s.h because screen y points up, and that corner becomes the output
    // rectangle's origin.
    const Vec2 tl = view.to_output({s.x, s.y + s.h});
    return {tl.x, tl.y, s.w * view.scale, s.h * view.scale};
  }
  // Tests the box around a circle, so callers pass a radius that covers the shape at any rotation.
  // Touching the edge still counts as visible.
  bool outside_clip(float cx, float cy, float radius) const {
    return cx + radius < clip.x || cy + radius < clip.y || cx - radius > clip.x + clip.w ||
           cy - radius > clip.y + clip.h;
  }

  void fill(Rect o, Color c) { p.fill(o, to8(c)); }

  // A quad as two triangles into `verts`/`indices` (corners in output pixels, clockwise).
  void quad(const Vec2 (&q)[4], Rgba8 c, const Vec2 (&uv)[4]) {
    // Indices are offset by the vertices already queued, so many quads can share one flush: the
    // second quad gets 4, 5, 6, 4, 6, 7.
    const int base = static_cast<int>(verts.size());
    for (int i = 0; i < 4; ++i) verts.push_back({q[i].x, q[i].y, c, uv[i].x, uv[i].y});
    for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
  }
  void flush_geometry(PaintTexture* tex) {
    if (!verts.empty())
      p.triangles(tex, verts.data(), static_cast<int>(verts.size()), indices.data(),
                  static_cast<int>(indices.size()));
    verts.clear();
    indices.clear();
  }
  // Draws the segment as a thin quad, moving both ends by half the thickness along the normal.
  // From (0,0) to (10,0) with thickness 4, n is (0,2) and the quad spans y -2 to 2. A zero length
  // has no direction and would divide by zero.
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
    // Returning before the recursion hides the whole subtree along with this object.
    if (!o.active_in_hierarchy() || o.destroyed()) return;
    const float z = o.position().z;
    for (const auto& c : o.components()) {
      if (auto* s = dynamic_cast<const SpriteRenderer*>(c.get())) {
        // An empty sprite reference is dropped here, which lets draw_sprite dereference sr.sprite
        // unchecked.
        if (s->enabled() && s->sprite)
          items.push_back({s->layer_index(), s->sortingOrder, z, seq++, s, nullptr});
      } else if (auto* ps = dynamic_cast<const ParticleSystem*>(c.get())) {
        if (ps->enabled() && ps->is_playing())
          items.push_back(
              {e->sorting_layer_index(ps->sortingLayer), ps->sortingOrder, z, seq++, nullptr, ps});
      }
    }
    // Children follow their parent's own components, so seq numbers run in pre-order and a child
    // ties in front of its parent.
    for (const SceneObject* ch : o.children()) collect(*ch);
  }

  // Adds up local rotations to the root: a child at 15 degrees under a parent at 30 is drawn at
  // 45.
  static float world_rotation(const SceneObject& o) {
    float deg = 0;
    for (const SceneObject* p = &o; p; p = p->parent()) deg += p->transform().local_rotation;
    return deg;
  }

  void draw_sprite(const SpriteRenderer& sr) {
    const Sprite& sp = *sr.sprite;
    // Rejects empty source rectangles and keeps the divisions by pixels_per_unit below valid.
    if (sp.rect.w <= 0 || sp.rect.h <= 0 || sp.pixels_per_unit <= 0) return;
    PaintTexture* tex = texture_for(sp.texture);
    if (!tex) return;
    const SceneObject& o = sr.object();
    const Vec3 pos = o.position();
    const Vec3 sc = o.world_scale();
    // Texels to world units to output pixels: 200 texels at 100 per unit and scale 1.5 are 3
    // units, which at ppu.x 108 and view scale 1 make 324 pixels. The sign of the scale is dropped
    // here and returns as a flip.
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
    // The pivot is measured from the bottom while output y grows downwards: with fy 0.25 and h 100
    // the top edge lies 75 pixels above the object's position and the bottom 25 below.
    const Rect dst{at.x - fx * w, at.y - (1 - fy) * h, w, h};
    // The longer reach on each axis, added up, is never less than the distance to the farthest
    // corner, so the cull holds for every rotation.
    const float radius = std::max(fx, 1 - fx) * w + std::max(fy, 1 - fy) * h;
    if (outside_clip(at.x, at.y, radius)) return;
    const Rgba8 c = to8(sr.color);
    if (c.a == 0) return;
    const float th = static_cast<float>(sp.texture->height);
    // Sprite rectangles count y from the texture's bottom, the painter from its top: in a 256 high
    // texture, a 64 high rectangle at y 0 starts at row 192.
    const Rect src{sp.rect.x, th - sp.rect.y - sp.rect.h, sp.rect.w, sp.rect.h};
    // The engine turns counter-clockwise with y up; the output's y points down.
    const float angle = -world_rotation(o);
    // The last argument is the pivot relative to dst's corner, the same point as at, so the
    // picture turns about the object's position.
    p.image(tex, src, dst, c, flip_h, flip_v, angle, {fx * w, (1 - fy) * h});
    ++stats.sprites;
  }

  void draw_particles(const ParticleSystem& ps) {
    // Nothing is simulated or stored between frames: particle k is born at time k / rate, and its
    // place, size and fade are computed from play_time alone.
    const float t = ps.play_time();
    const float rate = ps.rate, life = ps.lifetime;
    if (rate <= 0 || life <= 0) return;
    // A system that does not loop stops emitting at its duration, but t runs on, so particles
    // already out finish their lives.
    const float emit_until = ps.looping ? t : std::min(t, ps.duration);
    // The indices that can be alive: with rate 10, lifetime 2 and t 5, k1 is 50 and k0 is 30. Long
    // after a one-shot has ended k0 passes k1 and nothing is drawn.
    long long k1 = static_cast<long long>(std::floor(emit_until * rate));
    long long k0 = std::max(0LL, static_cast<long long>(std::ceil((t - life) * rate)));
    // Over the cap the newest are kept: with k1 at 1000 the first index is at least 489.
    k0 = std::max(k0, k1 - kMaxParticlesPerSystem + 1);
    if (k1 < k0) return;
    const SceneObject& o = ps.object();
    const Vec3 origin = o.position();
    // Never under one output pixel, so small particles do not vanish.
    const float side = std::max(ps.size * std::abs(o.world_scale().x) * ppu.y * view.scale, 1.0f);
    // Seeding with the object's name gives differently named systems different scatter, while one
    // system keeps its pattern from frame to frame.
    const std::uint32_t seed = static_cast<std::uint32_t>(std::hash<std::string>{}(o.name));
    PaintTexture* tex = ps.sprite ? texture_for(ps.sprite->texture) : nullptr;
    Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    if (tex) {
      const Sprite& sp = *ps.sprite;
      const float tw = static_cast<float>(sp.texture->width),
                  th = static_cast<float>(sp.texture->height);
      // Texel rectangle to 0..1 texture coordinates, with v counted from the top: v0 belongs to
      // the quad's upper corners.
      const float u0 = sp.rect.x / tw, u1 = (sp.rect.x + sp.rect.w) / tw;
      const float v0 = (th - sp.rect.y - sp.rect.h) / th, v1 = (th - sp.rect.y) / th;
      uv[0] = {u0, v0}, uv[1] = {u1, v0}, uv[2] = {u1, v1}, uv[3] = {u0, v1};
    }
    for (long long k = k0; k <= k1; ++k) {
      const float age = t - static_cast<float>(k) / rate;
      // The range ends are inclusive and rounded, so this drops the edge cases; in the example
      // above particle 30 has age 2, exactly its lifetime.
      if (age < 0 || age >= life) continue;
      const std::uint32_t hsh = mix(static_cast<std::uint32_t>(k) * 2654435761u ^ seed);
      // The low 16 bits choose the direction and the high 16 the speed, from half of ps.speed up
      // to just under all of it. Low bits of 0x4000 give a quarter turn.
      const float angle = static_cast<float>(hsh & 0xffff) / 65536.0f * 2 * kPi;
      const float speed = ps.speed * (0.5f + 0.5f * static_cast<float>(hsh >> 16) / 65536.0f);
      // Paths start at the emitter's present position, so moving the object carries its living
      // particles along.
      const Vec3 wp{origin.x + std::cos(angle) * speed * age,
                    origin.y + std::sin(angle) * speed * age, origin.z};
      const Vec2 at = world_to_output(wp);
      if (outside_clip(at.x, at.y, side)) continue;
      Color c = ps.color;
      // Fades linearly to nothing at the end of life. Clamping first makes an alpha above 1 start
      // fading at once instead of staying opaque for a while.
      c.a = std::clamp(c.a, 0.0f, 1.0f) * (1 - age / life);
      const float hs = side / 2;
      const Vec2 q[4] = {{at.x - hs, at.y - hs},
                         {at.x + hs, at.y - hs},
                         {at.x + hs, at.y + hs},
                         {at.x - hs, at.y + hs}};
      quad(q, to8(c), uv);
      ++stats.particles;
    }
    // The whole system goes down in one triangles call, which works because its particles share
    // one texture.
    flush_geometry(tex);
  }

  void draw_world() {
    Camera* camera = e->main_camera();
    // No camera: the world is black, as a phone shows it.
    Color background = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
    background.a = 1;  // the screen is opaque: nothing of the last frame shows through
    fill(clip, background);
    if (!camera) return;
    const float height = 2 * camera->orthographicSize;
    const float width = height * camera->effective_aspect();
    // A degenerate camera leaves just the background and avoids dividing by zero below.
    if (height <= 0 || width <= 0) return;
    ppu = {static_cast<float>(view.screen_w) / width, static_cast<float>(view.screen_h) / height};
    cam = camera->object().position();
    items.clear();
    seq = 0;
    for (const SceneObject* root : e->roots()) collect(*root);
    // Farther first: layer, then order, then larger z (smaller z is nearer and drawn last).
    std::sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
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
      // A sprite whose texture cannot be had draws nothing, rather than falling through to the
      // plain panel that a null tex means below.
      if (!tex || sprite->rect.w <= 0 || sprite->rect.h <= 0) return;
      tw = static_cast<float>(sprite->texture->width);
      th = static_cast<float>(sprite->texture->height);
      sx = sprite->rect.x;
      sy = th - sprite->rect.y - sprite->rect.h;
      sw = sprite->rect.w;
      sh = sprite->rect.h;
      // Fits the sprite inside the box and centres it: 50 by 50 texels in a 200 by 100 box give k
      // 2, a 100 by 100 picture and 50 pixels free on each side.
      if (img.preserveAspect) {
        const float k = std::min(out.w / sw, out.h / sh);
        const float nw = sw * k, nh = sh * k;
        out = {out.x + (out.w - nw) / 2, out.y + (out.h - nh) / 2, nw, nh};
      }
    }
    // Half of width plus height is at least half the diagonal, so the test holds for a turned
    // image as well.
    if (outside_clip(out.x + out.w / 2, out.y + out.h / 2, (out.w + out.h) / 2)) return;
    ++stats.images;
    if (img.fillMethod == UiImage::FillMethod::Radial && f < 1) {
      draw_radial(tex, out, c, f, sx / tw, sy / th, sw / tw, sh / th);
      return;
    }
    // Destination and source are cut by the same fraction, so the picture is revealed, not
    // squeezed. Horizontal keeps the left part.
    if (f < 1 && img.fillMethod == UiImage::FillMethod::Horizontal) {
      out.w *= f;
      sw *= f;
    } else if (f < 1 && img.fillMethod == UiImage::FillMethod::Vertical) {
      // Vertical keeps the bottom part: with height 100 and f 0.25 the top edge moves down 75
      // pixels and 25 remain.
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

  static void rotated_corners(Rect o, float deg, Vec2 (&p)[4]) {
    // The sign is turned so positive degrees look counter-clockwise with y pointing down: at 90
    // degrees the top-left corner moves to the bottom left. Corners come out in the order quad
    // expects.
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
    // For a square this is 0.125, which puts the corners at 0.125, 0.375, 0.625 and 0.875 of the
    // turn.
    const float corner = std::atan2(hw, hh) / (2 * kPi);  // turn fraction of the top-right corner
    float stops[6];
    int n = 0;
    stops[n++] = 0;
    // These fractions ascend, so the stops do too and the fan never folds back. A square with f
    // 0.5 gets stops 0, 0.125, 0.375 and 0.5, hence three triangles.
    for (float k : {corner, 0.5f - corner, 0.5f + corner, 1 - corner})
      if (k > 0 && k < f) stops[n++] = k;
    stops[n++] = f;
    auto rim = [&](float turn) {
      // Screen y points up for the turn, output y points down.
      const float a = turn * 2 * kPi;
      const float dx = std::sin(a), dy = std::cos(a);
      // The ray leaves through whichever side it meets first. A direction nearly parallel to a
      // side gets a huge distance instead of a division by zero, and so loses the min.
      const float t = std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f,
                               std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f);
      return Vec2{centre.x + dx * t, centre.y - dy * t};
    };
    auto vertex = [&](Vec2 q) {
      // Texture coordinates follow the position in the full rectangle, so the picture stands still
      // while the pie uncovers it.
      const float u = u0 + (q.x - o.x) / o.w * du, v = v0 + (q.y - o.y) / o.h * dv;
      verts.push_back({q.x, q.y, c, u, v});
    };
    // The centre must be vertex 0, because the triangles below name it by that index; this relies
    // on verts being empty on entry.
    vertex(centre);
    for (int i = 0; i < n; ++i) vertex(rim(stops[i]));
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
    // Font size in output pixels, so the raster needs no scaling: size 24 at canvas scale 1.5 and
    // view scale 2 gives 72.
    const int px = std::clamp(
        static_cast<int>(std::lround(static_cast<float>(t.fontSize) * canvas_scale * view.scale)),
        1, 512);
    const CachedText* te =
        text_raster(text_key(t.id()), t.text, t.font, t.revision, px, out, t.alignment);
    if (!te) return;
    place_text(*te, out, t.alignment, c);
    ++stats.texts;
  }

  void place_text(const CachedText& te, Rect out, UiText::Align align, Rgba8 c) {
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
    const float x1 = std::min(out.x + out.w, clip.x + clip.w),
                y1 = std::min(out.y + out.h, clip.y + clip.h);
    if (x1 <= x0 || y1 <= y0) return;
    // Narrows the painter's clip to the visible part of the box. It has to be put back afterwards,
    // or the rest of the frame would be cut to this text.
    p.set_clip({x0, y0, x1 - x0, y1 - y0});
    p.image(te.tex, {0, 0, w, h}, dst, c, false, false, 0, {});
    p.set_clip(clip);
  }

  void draw_ui_object(const Canvas& cv, const SceneObject& o, float canvas_scale, float rotation) {
    if (!o.active_in_hierarchy() || o.destroyed()) return;
    // The first test lets the canvas being drawn through; any other canvas is skipped with its
    // whole subtree, which draw_canvases handles separately.
    if (&o != &cv.object() && o.get<Canvas>()) return;  // a nested canvas draws in its own turn
    // rotation is a by-value copy, so the sum passes down to the children without touching
    // siblings.
    rotation += o.transform().local_rotation;
    const UiImage* img = nullptr;
    const UiText* txt = nullptr;
    for (const auto& c : o.components()) {
      // Only the first image and the first text on an object count; the text goes over the image,
      // and children over both.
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
    // Rotation starts at 0 for each canvas, and draw_ui_object adds the canvas object's own turn
    // first.
    for (const CanvasItem& it : canvas_order)
      draw_ui_object(*it.canvas, it.canvas->object(), it.canvas->scale_factor(), 0);
  }

  // --- the emulated ad network's overlay (ad_overlay.hpp) --------------------

  struct OverlayCanvas : AdOverlayCanvas {
    // Adapter that lets the overlay painters work in screen rectangles while Impl converts them to
    // output pixels. It borrows Impl and lives only for one draw_ads call.
    Impl& r;
    explicit OverlayCanvas(Impl& impl) : r(impl) {}
    void fill(Rect screen_rect, Color c) override { r.fill(r.screen_to_output(screen_rect), c); }
    void fill_everything(Color c) override { r.fill(r.clip, c); }
    void label(std::uint64_t key, const std::string& text, Rect screen_rect, float px_screen,
               Color c) override {
      const Rect out = r.screen_to_output(screen_rect);
      const int px = std::clamp(static_cast<int>(std::lround(px_screen * r.view.scale)), 1, 512);
      const CachedText* te =
          r.text_raster(key, text, r.overlay_font, 0, px, out, UiText::Align::Center);
      if (te) r.place_text(*te, out, UiText::Align::Center, to8(c));
    }
    void cross(Rect screen_rect, Color c) override {
      const Rect cl = r.screen_to_output(screen_rect);
      // Inset and stroke follow the control's width: at 50 pixels they are 14 and 5, and the
      // stroke never gets thinner than 2.
      const float m = cl.w * 0.28f, th = std::max(cl.w * 0.1f, 2.0f);
      r.line({cl.x + m, cl.y + m}, {cl.x + cl.w - m, cl.y + cl.h - m}, th, c);
      r.line({cl.x + cl.w - m, cl.y + m}, {cl.x + m, cl.y + cl.h - m}, th, c);
    }
  };

  void draw_ads() {
    // Later calls cover earlier ones: the gate lies over the ads, and the notices over both.
    OverlayCanvas canvas(*this);
    ads.draw(e->services().ads().overlay(), view.screen_w, view.screen_h, canvas);
    gate_painter.draw(e->services().gate(), view.screen_w, view.screen_h, canvas);
    draw_notices(e->services().notices(), e->time().unscaledTime, view.screen_w, view.screen_h,
                 canvas);
  }

  // --- the frame ---------------------------------------------------------------

  void draw(Engine& engine, const View& v) {
    // Held only for the duration of this call; the helpers above read it, and it is cleared at the
    // end so no pointer to the engine outlives the frame.
    e = &engine;
    view = v;
    // Only the per-frame counters restart; texture_uploads and text_rasters keep counting.
    stats.sprites = stats.particles = stats.images = stats.texts = 0;
    clip = view.output_rect();
    p.begin(clip);
    p.set_clip(clip);
    draw_world();
    draw_canvases();
    draw_ads();
    p.end();
    // Has to come before e is cleared, since it reads the frame count.
    sweep();
    e = nullptr;
  }
};

FrameRenderer::FrameRenderer(Painter& painter) : impl_(std::make_unique<Impl>(painter)) {}
FrameRenderer::~FrameRenderer() = default;

void FrameRenderer::draw(Engine& engine, const View& view) { impl_->draw(engine, view); }

// Runs the ordinary draw with the gate set to hash only, then compares fingerprints. The
// comparison is with the previous call of this method, as draw itself does not touch
// last_fingerprint. The first call returns true.
bool FrameRenderer::picture_changed(Engine& engine, const View& view) {
  Impl& m = *impl_;
  m.gate.hash_only(true);
  m.draw(engine, view);
  m.gate.hash_only(false);
  const std::uint64_t fp = m.gate.fingerprint();
  // take_texture_changed stands first so that short-circuiting can never skip the call.
  const bool changed = m.gate.take_texture_changed() || !m.painted_once || fp != m.last_fingerprint;
  m.last_fingerprint = fp;
  m.painted_once = true;
  return changed;
}
const RenderStats& FrameRenderer::stats() const { return impl_->stats; }

}  // namespace engine

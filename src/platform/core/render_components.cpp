/*
 * Reads animation states from scene values, plays them on objects, times particle systems and
 * converts between screen and world points for cameras. The codecs fill AnimState and its tracks
 * at load; Animator::step then advances the clock, samples each track of the current state and
 * writes the result to the object, its renderers or its children. Cameras derive their view from
 * orthographicSize and the aspect, read afresh on each call, so a resized screen needs no notice.
 */
#include "platform/core/render_components.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/registry.hpp"
#include "platform/core/scene_value_json.hpp"
#include "platform/core/ui_components.hpp"

namespace engine {

template <>
struct EnumNames<AnimTrack::Property> {
  static constexpr std::array<const char*, 5> names{"position", "scale", "rotation", "alpha",
                                                    "active"};
};

template <>
struct Codec<AnimTrack> {
  static constexpr const char* name = "track";
  static bool from_json(const SceneValue& value, AnimTrack& v, LoadContext& ctx, std::string& err) {
    const nlohmann::json& j = json_of(value);
    // These checks must come before the lookups below: operator[] on a const json must not be
    // given a missing key.
    if (!j.is_object() || !j.contains("property") || !j.contains("keys") || !j["keys"].is_array())
      return err = "a track is {\"property\": name, \"keys\": [[t, x, y, z], …]}", false;
    // Unknown keys are refused, so a misspelt one is reported at load instead of being silently
    // ignored.
    for (auto& [k, val] : j.items())
      if (k != "property" && k != "keys")
        return err = "unknown key \"" + k + "\" in a track", false;
    if (!Codec<AnimTrack::Property>::from_json(scene_value(j["property"]), v.property, ctx, err))
      return false;
    for (auto& k : j["keys"]) {
      if (!k.is_array() || k.size() < 2 || k.size() > 4)
        return err = "a key is [time, x] .. [time, x, y, z]", false;
      for (auto& e : k)
        if (!e.is_number()) return err = "a key holds numbers", false;
      // Equal times are allowed and make a jump: with keys at 0, 1 and 1, sampling at 1 gives the
      // second key, and just after 1 the third one applies. sample() relies on this order.
      if (!v.times.empty() && k[0].get<float>() < v.times.back())
        return err = "the keys of a track go in time order", false;
      // Keys are appended, so `v` has to start out empty. A later bad key leaves it partly filled,
      // with false returned.
      v.times.push_back(k[0].get<float>());
      // A missing y repeats x and a missing z becomes 1: the key [0.5, 2] means (2, 2, 1) at time
      // 0.5, which lets one number scale both axes.
      Vec3 val{k[1].get<float>(), k.size() > 2 ? k[2].get<float>() : k[1].get<float>(),
               k.size() > 3 ? k[3].get<float>() : 1.0f};
      v.values.push_back(val);
    }
    return true;
  }
  static std::string print(const AnimTrack& v) { return std::to_string(v.times.size()) + " keys"; }
  static bool from_value(const Value&, AnimTrack&) { return false; }
  static bool parse(std::string_view, Value&, PathResolver, void*) { return false; }
  static Value to_value(const AnimTrack&) { return {}; }
};

template <>
struct Codec<AnimState> {
  static constexpr const char* name = "state";
  static bool from_json(const SceneValue& value, AnimState& v, LoadContext& ctx, std::string& err) {
    const nlohmann::json& j = json_of(value);
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
      return err = "a state is {\"name\": text, \"length\": s, \"loop\": bool, \"tracks\": […]}",
             false;
    for (auto& [k, val] : j.items())
      if (k != "name" && k != "length" && k != "loop" && k != "tracks")
        return err = "unknown key \"" + k + "\" in state \"" + j["name"].get<std::string>() + "\"",
               false;
    v.name = j["name"].get<std::string>();
    if (j.contains("length") &&
        !Codec<float>::from_json(scene_value(j["length"]), v.length, ctx, err))
      return false;
    if (j.contains("loop") && !Codec<bool>::from_json(scene_value(j["loop"]), v.loop, ctx, err))
      return false;
    if (j.contains("tracks") &&
        !Codec<std::vector<AnimTrack>>::from_json(scene_value(j["tracks"]), v.tracks, ctx, err))
      return false;
    // Without a positive length the state lasts until its latest key: tracks ending at 0.5 and 2
    // give 2. If there are no keys either, the length stays as it was and step() does not wrap the
    // time.
    if (v.length <= 0)
      for (auto& t : v.tracks)
        if (!t.times.empty()) v.length = std::max(v.length, t.times.back());
    return true;
  }
  static std::string print(const AnimState& v) { return format_string(v.name); }
  static bool from_value(const Value&, AnimState&) { return false; }
  static bool parse(std::string_view, Value&, PathResolver, void*) { return false; }
  static Value to_value(const AnimState&) { return {}; }
};

// --- SpriteRenderer ---------------------------------------------------------------

int SpriteRenderer::layer_index() const {
  return object().engine().sorting_layer_index(sortingLayer);
}

void SpriteRenderer::describe(ClassBuilder<SpriteRenderer>& c) {
  c.field("sprite", &SpriteRenderer::sprite)
      .field("color", &SpriteRenderer::color)
      .field("flipX", &SpriteRenderer::flipX)
      .field("flipY", &SpriteRenderer::flipY)
      .field("sortingLayer", &SpriteRenderer::sortingLayer)
      .field("sortingOrder", &SpriteRenderer::sortingOrder)
      .property("enabled", &SpriteRenderer::enabled, &SpriteRenderer::set_enabled);
}

// --- Animator ---------------------------------------------------------------------

void Animator::play(std::string name) {
  // The name is not checked here; with an unknown one current() returns null and step() does
  // nothing. Playing the state that is already running restarts it.
  state = std::move(name);
  stateTime = 0;
  // Once this is above 0, step() no longer starts defaultState by itself.
  ++plays;
}

const AnimState* Animator::current() const {
  for (auto& s : states)
    if (s.name == state) return &s;
  return nullptr;
}

namespace {
Vec3 sample(const AnimTrack& t, float time) {
  if (t.times.empty()) return {};
  // Outside the keys the nearest end value holds. Between them it is linear: keys at 1 and 3 with
  // x 10 and 20 give f = 0.25 and x = 12.5 at time 1.5.
  if (time <= t.times.front()) return t.values.front();
  for (size_t i = 1; i < t.times.size(); ++i) {
    if (time <= t.times[i]) {
      const float span = t.times[i] - t.times[i - 1];
      const float f = span > 0 ? (time - t.times[i - 1]) / span : 1;
      return t.values[i - 1] + (t.values[i] - t.values[i - 1]) * f;
    }
  }
  return t.values.back();
}
}  // namespace

void Animator::step(float dt) {
  // The default state starts at most once, and only if nothing was played or loaded into `state`
  // before. Clearing `state` after a play leaves the animator idle.
  if (state.empty() && !defaultState.empty() && plays == 0) play(defaultState);
  const AnimState* s = current();
  if (!s) return;
  // Time advances before sampling, so the first pose after play() is the one at dt, not at 0.
  stateTime += dt;
  float t = stateTime;
  // stateTime itself keeps growing; only the sampling time wraps. With length 2, a stateTime of 5
  // samples at 1, and exactly 2 samples at 0. A state that does not loop holds its last values and
  // writes them again on each step, over whatever others set meanwhile.
  if (s->loop && s->length > 0) t = std::fmod(stateTime, s->length);
  SceneObject& o = object();
  for (auto& tr : s->tracks) {
    const Vec3 v = sample(tr, t);
    switch (tr.property) {
      case AnimTrack::Property::Position:
        // The object keeps its own z; a track's third number is not used.
        o.set_local_position({v.x, v.y, o.transform().local_position.z});
        break;
      case AnimTrack::Property::Scale:
        o.set_local_scale({v.x, v.y, 1});
        break;
      case AnimTrack::Property::Rotation:
        o.set_local_rotation(v.x);
        break;
      case AnimTrack::Property::Alpha:
        // An object may carry either component or both; whichever is present gets the alpha.
        if (auto* r = o.get<SpriteRenderer>()) r->color.a = v.x;
        if (auto* i = o.get<UiImage>()) i->color.a = v.x;
        break;
      case AnimTrack::Property::Active:
        // Switches the direct children, not the object itself. Values are interpolated here too:
        // keys 0 at time 0 and 1 at time 1 turn the children on just after 0.5.
        for (auto* ch : o.children()) ch->set_active(v.x > 0.5f);
        break;
    }
  }
}

void Animator::describe(ClassBuilder<Animator>& c) {
  c.field("defaultState", &Animator::defaultState)
      .field("states", &Animator::states)
      .field("state", &Animator::state)
      .field("stateTime", &Animator::stateTime)
      .field("plays", &Animator::plays)
      .property("enabled", &Animator::enabled, &Animator::set_enabled)
      .method("Play", &Animator::Play);
}

// --- Particles ----------------------------------------------------------------------

void ParticleSystem::play() {
  playing_ = true;
  time_ = 0;
}
void ParticleSystem::stop() { playing_ = false; }
void ParticleSystem::step(float dt) {
  if (!playing_) return;
  time_ += dt;
  // The system counts as playing for lifetime beyond duration: with 2 and 1 it ends at 3. A
  // looping one runs until stop().
  if (!looping && time_ >= duration + lifetime) playing_ = false;
}

void ParticleSystem::describe(ClassBuilder<ParticleSystem>& c) {
  // isPlaying has no setter, so it can be printed but a scene file that sets it gets the
  // "read-only field" error.
  c.field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("looping", &ParticleSystem::looping)
      .field("duration", &ParticleSystem::duration)
      .field("rate", &ParticleSystem::rate)
      .field("lifetime", &ParticleSystem::lifetime)
      .field("speed", &ParticleSystem::speed)
      .field("size", &ParticleSystem::size)
      .field("color", &ParticleSystem::color)
      .field("sprite", &ParticleSystem::sprite)
      .field("sortingLayer", &ParticleSystem::sortingLayer)
      .field("sortingOrder", &ParticleSystem::sortingOrder)
      .property("isPlaying", &ParticleSystem::is_playing, nullptr)
      .method("Play", &ParticleSystem::play)
      .method("Stop", &ParticleSystem::stop);
}

// --- Camera -------------------------------------------------------------------------

float Camera::effective_aspect() const {
  // A positive aspect set on the camera overrides the screen's; a screen without height falls back
  // to 1.
  if (aspect > 0) return aspect;
  const Screen& s = object().engine().screen();
  return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

// In double: pixel coordinates and view sizes are not exact in float, and a
// round pixel should give a round world point (the driver prints them).
Vec3 Camera::screen_to_world(Vec3 sp) const {
  const Screen& s = object().engine().screen();
  // orthographicSize is half the view's height: 5 with an aspect of 2 shows 10 by 20 units.
  const double h = 2.0 * orthographicSize, w = h * static_cast<double>(effective_aspect());
  const Vec3 c = object().position();
  // At least 1, so a screen with no size yet does not divide by zero.
  const double W = std::max(s.width, 1), H = std::max(s.height, 1);
  // On a 200 by 100 screen with size 5 and the camera at the origin, pixel (150, 50) gives (0.75 -
  // 0.5) * 20 = 5 and y = 0. z passes through unchanged and does not take the camera's.
  return {static_cast<float>(c.x + (sp.x / W - 0.5) * w),
          static_cast<float>(c.y + (sp.y / H - 0.5) * h), sp.z};
}

Vec3 Camera::world_to_screen(Vec3 wp) const {
  const Screen& s = object().engine().screen();
  // The inverse of screen_to_world: world x 5 in a view 20 wide gives 0.75, or pixel 150 of 200.
  // The view size is the divisor here, so orthographicSize must not be 0.
  const double h = 2.0 * orthographicSize, w = h * static_cast<double>(effective_aspect());
  const Vec3 c = object().position();
  return {static_cast<float>(((wp.x - c.x) / w + 0.5) * s.width),
          static_cast<float>(((wp.y - c.y) / h + 0.5) * s.height), wp.z};
}

Vec3 Camera::screen_to_viewport(Vec3 sp) const {
  const Screen& s = object().engine().screen();
  // Fractions of the screen, 0 to 1 across it, independent of the camera's position and size.
  return {sp.x / static_cast<float>(std::max(s.width, 1)),
          sp.y / static_cast<float>(std::max(s.height, 1)), sp.z};
}

void Camera::describe(ClassBuilder<Camera>& c) {
  c.field("orthographicSize", &Camera::orthographicSize)
      .field("aspect", &Camera::aspect)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("listenerEnabled", &Camera::listenerEnabled)
      .property("enabled", &Camera::enabled, &Camera::set_enabled);
}

}  // namespace engine

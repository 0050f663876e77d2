#include "platform/core/components.hpp"

#include <algorithm>

#include "platform/audio/audio_backend.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/registry.hpp"

namespace engine {

template <>
struct EnumNames<AnimTrack::Property> {
  static constexpr std::array<const char*, 5> names{"position", "scale", "rotation", "alpha",
                                                    "active"};
};

// Scene form: {"target": "/Path", "call": "Class.method", "arg": value}.
template <>
struct Codec<BoundCall> {
  static constexpr const char* name = "bound call";
  static bool from_json(const nlohmann::json& j, BoundCall& v, LoadContext& ctx, std::string& err) {
    if (!j.is_object() || !j.contains("target") || !j.contains("call") ||
        !j["target"].is_string() || !j["call"].is_string())
      return err = "a bound call is {\"target\": path, \"call\": \"Class.method\", \"arg\": …}",
             false;
    for (auto& [k, val] : j.items())
      if (k != "target" && k != "call" && k != "arg")
        return err = "unknown key \"" + k + "\" in a bound call", false;
    const std::string call = j["call"].get<std::string>();
    const size_t dot = call.find('.');
    const ClassInfo* cls =
        dot == std::string::npos ? nullptr : Registry::instance().find(call.substr(0, dot));
    if (!cls) return err = "unknown class in call \"" + call + "\"", false;
    const MethodInfo* m = cls->method(call.substr(dot + 1));
    if (!m) return err = cls->name + " has no operation \"" + call.substr(dot + 1) + "\"", false;
    // A class-wide operation needs a target object but no component on it.
    SceneObject* target =
        ctx.object(j["target"].get<std::string>(), m->is_static ? nullptr : cls, err);
    if (!err.empty()) return false;
    std::vector<Value> args;
    if (!m->load_args(j.contains("arg") ? j["arg"] : nlohmann::json(), args, ctx, err)) {
      err = call + ": " + err;
      return false;
    }
    v.target = target;
    v.cls = cls;
    v.method = m;
    v.args = std::move(args);
    return true;
  }
  static std::string print(const BoundCall& v) { return format_string(v.describe()); }
  static bool from_value(const Value&, BoundCall&) { return false; }
  static bool parse(std::string_view, Value&, PathResolver, void*) { return false; }
  static Value to_value(const BoundCall&) { return {}; }
};

template <>
struct Codec<AnimTrack> {
  static constexpr const char* name = "track";
  static bool from_json(const nlohmann::json& j, AnimTrack& v, LoadContext& ctx, std::string& err) {
    if (!j.is_object() || !j.contains("property") || !j.contains("keys") || !j["keys"].is_array())
      return err = "a track is {\"property\": name, \"keys\": [[t, x, y, z], …]}", false;
    for (auto& [k, val] : j.items())
      if (k != "property" && k != "keys")
        return err = "unknown key \"" + k + "\" in a track", false;
    if (!Codec<AnimTrack::Property>::from_json(j["property"], v.property, ctx, err)) return false;
    for (auto& k : j["keys"]) {
      if (!k.is_array() || k.size() < 2 || k.size() > 4)
        return err = "a key is [time, x] .. [time, x, y, z]", false;
      for (auto& e : k)
        if (!e.is_number()) return err = "a key holds numbers", false;
      if (!v.times.empty() && k[0].get<float>() < v.times.back())
        return err = "the keys of a track go in time order", false;
      v.times.push_back(k[0].get<float>());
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
  static bool from_json(const nlohmann::json& j, AnimState& v, LoadContext& ctx, std::string& err) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
      return err = "a state is {\"name\": text, \"length\": s, \"loop\": bool, \"tracks\": […]}",
             false;
    for (auto& [k, val] : j.items())
      if (k != "name" && k != "length" && k != "loop" && k != "tracks")
        return err = "unknown key \"" + k + "\" in state \"" + j["name"].get<std::string>() + "\"",
               false;
    v.name = j["name"].get<std::string>();
    if (j.contains("length") && !Codec<float>::from_json(j["length"], v.length, ctx, err))
      return false;
    if (j.contains("loop") && !Codec<bool>::from_json(j["loop"], v.loop, ctx, err)) return false;
    if (j.contains("tracks") &&
        !Codec<std::vector<AnimTrack>>::from_json(j["tracks"], v.tracks, ctx, err))
      return false;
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

std::string BoundCall::describe() const {
  std::string t = target ? target->path() : std::string("none");
  return t + " " + (cls ? cls->name : "?") + "." + (method ? method->name : "?");
}

// --- SpriteRenderer / BoxCollider / RigidBody ---------------------------------------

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

Rect BoxCollider::bounds() const {
  Vec3 p, s;
  object().world_position_and_scale(p, s);
  const float w = size.x * std::abs(s.x), h = size.y * std::abs(s.y);
  const float cx = p.x + offset.x * s.x, cy = p.y + offset.y * s.y;
  return {cx - w / 2, cy - h / 2, w, h};
}

bool BoxCollider::overlap(const BoxCollider& a, const BoxCollider& b) {
  const Rect r = a.bounds(), q = b.bounds();
  return r.x <= q.x + q.w && q.x <= r.x + r.w && r.y <= q.y + q.h && q.y <= r.y + r.h;
}

void BoxCollider::describe(ClassBuilder<BoxCollider>& c) {
  c.field("offset", &BoxCollider::offset)
      .field("size", &BoxCollider::size)
      .field("isTrigger", &BoxCollider::isTrigger)
      .property("enabled", &BoxCollider::enabled, &BoxCollider::set_enabled);
}

void RigidBody::describe(ClassBuilder<RigidBody>& c) {
  c.field("gravityScale", &RigidBody::gravityScale)
      .field("velocity", &RigidBody::velocity)
      .field("isKinematic", &RigidBody::isKinematic)
      .property("enabled", &RigidBody::enabled, &RigidBody::set_enabled);
}

// --- Animator ---------------------------------------------------------------------

void Animator::play(std::string name) {
  state = std::move(name);
  stateTime = 0;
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
  if (state.empty() && !defaultState.empty() && plays == 0) play(defaultState);
  const AnimState* s = current();
  if (!s) return;
  stateTime += dt;
  float t = stateTime;
  if (s->loop && s->length > 0) t = std::fmod(stateTime, s->length);
  SceneObject& o = object();
  for (auto& tr : s->tracks) {
    const Vec3 v = sample(tr, t);
    switch (tr.property) {
      case AnimTrack::Property::Position:
        o.transform.local_position = {v.x, v.y, o.transform.local_position.z};
        break;
      case AnimTrack::Property::Scale:
        o.transform.local_scale = {v.x, v.y, 1};
        break;
      case AnimTrack::Property::Rotation:
        o.transform.local_rotation = v.x;
        break;
      case AnimTrack::Property::Alpha:
        if (auto* r = o.get<SpriteRenderer>()) r->color.a = v.x;
        if (auto* i = o.get<UiImage>()) i->color.a = v.x;
        break;
      case AnimTrack::Property::Active:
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

// --- Audio --------------------------------------------------------------------------

namespace {
bool listener_on(Engine& e) {
  Camera* cam = e.main_camera();
  return !cam || cam->listenerEnabled;
}
}  // namespace

void AudioSource::set_enabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (!on)
    stop();
  else if (playOnAwake && object().active_in_hierarchy())
    play();
}

void AudioSource::play() {
  if (!active_and_enabled() || !clip) return;
  Engine& e = object().engine();
  e.audio().play({this, clip.get(), volume, loop, false, listener_on(e) && !mute});
}

void AudioSource::play_one_shot(const ClipRef& c, float volume_scale) {
  if (!active_and_enabled() || !c) return;
  Engine& e = object().engine();
  e.audio().play({this, c.get(), volume * volume_scale, false, true, listener_on(e) && !mute});
}

void AudioSource::stop() {
  if (!object().engine().audio().is_playing(*this)) return;
  object().engine().audio().stop(*this);
}

bool AudioSource::is_playing() const { return object().engine().audio().is_playing(*this); }

void AudioSource::set_volume(float v) {
  if (v == volume) return;
  volume = v;
  object().engine().audio().set_volume(*this, v);
}

void AudioSource::describe(ClassBuilder<AudioSource>& c) {
  c.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute)
      .property("enabled", &AudioSource::enabled, &AudioSource::set_enabled)
      .property("isPlaying", &AudioSource::is_playing, nullptr)
      .method("Play", &AudioSource::play)
      .method("Stop", &AudioSource::stop)
      .method("SetVolume", &AudioSource::set_volume);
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
  if (!looping && time_ >= duration + lifetime) playing_ = false;
}

void ParticleSystem::describe(ClassBuilder<ParticleSystem>& c) {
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
  if (aspect > 0) return aspect;
  const Screen& s = object().engine().screen();
  return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

// In double: pixel coordinates and view sizes are not exact in float, and a
// round pixel should give a round world point (the driver prints them).
Vec3 Camera::screen_to_world(Vec3 sp) const {
  const Screen& s = object().engine().screen();
  const double h = 2.0 * orthographicSize, w = h * static_cast<double>(effective_aspect());
  const Vec3 c = object().position();
  const double W = std::max(s.width, 1), H = std::max(s.height, 1);
  return {static_cast<float>(c.x + (sp.x / W - 0.5) * w),
          static_cast<float>(c.y + (sp.y / H - 0.5) * h), sp.z};
}

Vec3 Camera::world_to_screen(Vec3 wp) const {
  const Screen& s = object().engine().screen();
  const double h = 2.0 * orthographicSize, w = h * static_cast<double>(effective_aspect());
  const Vec3 c = object().position();
  return {static_cast<float>(((wp.x - c.x) / w + 0.5) * s.width),
          static_cast<float>(((wp.y - c.y) / h + 0.5) * s.height), wp.z};
}

Vec3 Camera::screen_to_viewport(Vec3 sp) const {
  const Screen& s = object().engine().screen();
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

// --- UI -----------------------------------------------------------------------------

float Canvas::scale_factor() const {
  const Screen& s = object().engine().screen();
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  return std::min(static_cast<float>(s.width) / referenceResolution.x,
                  static_cast<float>(s.height) / referenceResolution.y);
}

namespace {
struct Layout {
  Vec2 centre, half;  // canvas units
  Vec2 scale;
};
Layout layout_of(const Canvas& cv, const SceneObject& o) {
  if (&o == &cv.object() || !o.parent()) {
    const Screen& s = cv.object().engine().screen();
    const float f = cv.scale_factor();
    const Vec2 half{static_cast<float>(s.width) / f / 2, static_cast<float>(s.height) / f / 2};
    return {half, half, {1, 1}};
  }
  const Layout p = layout_of(cv, *o.parent());
  const Transform& t = o.transform;
  const Vec2 anchor{p.centre.x - p.half.x + t.anchor.x * 2 * p.half.x,
                    p.centre.y - p.half.y + t.anchor.y * 2 * p.half.y};
  const Vec2 scale{p.scale.x * t.local_scale.x, p.scale.y * t.local_scale.y};
  return {{anchor.x + t.local_position.x * p.scale.x, anchor.y + t.local_position.y * p.scale.y},
          {std::abs(t.size.x * scale.x) / 2, std::abs(t.size.y * scale.y) / 2},
          scale};
}
}  // namespace

Rect Canvas::screen_rect_of(const SceneObject& o) const {
  const Layout l = layout_of(*this, o);
  const float f = scale_factor();
  return {(l.centre.x - l.half.x) * f, (l.centre.y - l.half.y) * f, l.half.x * 2 * f,
          l.half.y * 2 * f};
}

void Canvas::describe(ClassBuilder<Canvas>& c) {
  c.field("sortingOrder", &Canvas::sortingOrder)
      .field("referenceResolution", &Canvas::referenceResolution)
      .property("enabled", &Canvas::enabled, &Canvas::set_enabled);
}

void UiImage::describe(ClassBuilder<UiImage>& c) {
  c.field("sprite", &UiImage::sprite)
      .field("overrideSprite", &UiImage::overrideSprite)
      .field("color", &UiImage::color)
      .field("fillAmount", &UiImage::fillAmount)
      .field("fillMethod", &UiImage::fillMethod)
      .field("preserveAspect", &UiImage::preserveAspect)
      .property("enabled", &UiImage::enabled, &UiImage::set_enabled);
}

void UiText::set_text(std::string t) {
  if (t == text) return;
  text = std::move(t);
  ++revision;
}

void UiText::describe(ClassBuilder<UiText>& c) {
  c.field("text", &UiText::text)
      .field("font", &UiText::font)
      .field("fontSize", &UiText::fontSize)
      .field("color", &UiText::color)
      .field("alignment", &UiText::alignment)
      .property("enabled", &UiText::enabled, &UiText::set_enabled);
}

void UiButton::click() {
  if (!interactable || !active_and_enabled()) return;
  Engine& e = object().engine();
  e.set_selected_ui(&object());
  for (size_t i = 0; i < onClick.size(); ++i) e.call_bound(onClick[i]);
}

void UiButton::describe(ClassBuilder<UiButton>& c) {
  c.field("interactable", &UiButton::interactable)
      .field("onClick", &UiButton::onClick)
      .property("enabled", &UiButton::enabled, &UiButton::set_enabled)
      .method("click", &UiButton::click);
}

// --- registration -------------------------------------------------------------------

void register_builtin_components() {
  static bool done = false;
  if (done) return;
  done = true;
  {
    ClassInfo& so = register_class<SceneObject>("SceneObject");
    so.find = [](SceneObject& o) -> void* { return &o; };
    ClassBuilder<SceneObject> b(so);
    b.property("active", &SceneObject::active_self, &SceneObject::set_active)
        .property("position", &SceneObject::position, &SceneObject::set_position)
        .property("localPosition", &SceneObject::local_position, &SceneObject::set_local_position)
        .property("localScale", &SceneObject::local_scale, &SceneObject::set_local_scale)
        .property("activeInHierarchy", &SceneObject::active_in_hierarchy, nullptr)
        .method("SetActive", &SceneObject::set_active);
  }
  register_class<SpriteRenderer>("SpriteRenderer");
  register_class<BoxCollider>("BoxCollider");
  register_class<RigidBody>("RigidBody");
  register_class<Animator>("Animator");
  register_class<AudioSource>("AudioSource");
  register_class<ParticleSystem>("ParticleSystem");
  register_class<Camera>("Camera");
  register_class<Canvas>("Canvas");
  register_class<UiImage>("Image");
  register_class<UiText>("Text");
  register_class<UiButton>("Button");
}

}  // namespace engine

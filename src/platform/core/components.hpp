#pragma once
// The engine's built-in components. Their state is plain data that the
// frame loop, the physics queries and the backends read.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/codec.hpp"
#include "platform/core/object.hpp"
#include "platform/core/value.hpp"

namespace engine {

// Draw order of world objects: sorting layer (by its index in the build
// list's layer names), then order in layer, then nearest z (smaller z is
// nearer the camera).
struct DrawKey {
  int layer = 0;
  int order = 0;
  float z = 0;
};

class SpriteRenderer : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::SpriteRenderer;
  SpriteRef sprite;
  Color color;  // alpha stored as written, clamped only when drawn
  bool flipX = false, flipY = false;
  std::string sortingLayer = "Default";
  int sortingOrder = 0;
  int layer_index() const;
  static void describe(ClassBuilder<SpriteRenderer>& c);
};

// Axis-aligned box in the object's space: world box = position + offset *
// scale, size * |scale|. When `size` is (0, 0) at load, the box takes the
// size of the object's sprite.
class BoxCollider : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::BoxCollider;
  Vec2 offset;
  Vec2 size{1, 1};
  bool isTrigger = false;
  Rect bounds() const;  // world-space bounding box
  // Two boxes overlap when they intersect; boxes that only touch count.
  static bool overlap(const BoxCollider& a, const BoxCollider& b);
  static void describe(ClassBuilder<BoxCollider>& c);
};

// Falls with gravityScale * 9.81 units/s² when gravityScale > 0; no
// collision response.
class RigidBody : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::RigidBody;
  float gravityScale = 0;
  Vec2 velocity;
  bool isKinematic = false;
  static constexpr float kGravity = 9.81f;
  static void describe(ClassBuilder<RigidBody>& c);
};

// A keyframed property track of an animator state: times in seconds from
// the state's start, values applied to the object each frame.
struct AnimTrack {
  enum class Property { Position, Scale, Rotation, Alpha, Active } property = Property::Position;
  std::vector<float> times;
  std::vector<Vec3> values;  // x, y, z (scale/position), x only for rotation/alpha/active
};
struct AnimState {
  std::string name;
  float length = 0;
  bool loop = false;
  std::vector<AnimTrack> tracks;
};

// A minimal state player: `play(name)` starts a state from its beginning;
// while enabled the state's tracks drive the object.
class Animator : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::Animator;
  std::string defaultState;  // played when the animator first wakes enabled
  std::vector<AnimState> states;
  std::string state;  // the state playing now, empty for none
  float stateTime = 0;
  int plays = 0;  // how many times play() was called (tests read it)
  void play(std::string name);
  void Play(std::string name) { play(std::move(name)); }
  void step(float dt);  // called by the frame loop
  const AnimState* current() const;
  static void describe(ClassBuilder<Animator>& c);
};

struct AudioClip {
  std::string path;  // asset path, the key the audio backend caches under
  float length = 0;  // seconds, read from the file header
};

class AudioSource : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::AudioSource;
  ClipRef clip;
  float volume = 1;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;
  // Off: what plays stops (a disabled source is silent); back on, on an
  // active object, a playOnAwake source starts again.
  void set_enabled(bool on) override;
  void play();
  void play_one_shot(const ClipRef& c, float volume_scale = 1);
  void stop();
  bool is_playing() const;
  // Sets `volume` and applies it at once to what the source plays (its own
  // clip; one-shots keep the level they started at).
  void set_volume(float v);
  static void describe(ClassBuilder<AudioSource>& c);
};

class ParticleSystem : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::ParticleSystem;
  bool playOnAwake = false;
  bool looping = false;
  float duration = 1;
  float rate = 30;  // particles per second while playing
  float lifetime = 1;
  float speed = 2;
  float size = 0.2f;
  Color color{1, 0.85f, 0.2f, 1};
  SpriteRef sprite;
  std::string sortingLayer = "Default";
  int sortingOrder = 0;
  void play();
  void stop();
  bool is_playing() const { return playing_; }
  float play_time() const { return time_; }
  void step(float dt);
  static void describe(ClassBuilder<ParticleSystem>& c);

 private:
  bool playing_ = false;
  float time_ = 0;
};

class Camera : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::Camera;
  float orthographicSize = 5;  // half the view height, world units
  float aspect = 0;            // width / height; 0 follows the screen
  Color backgroundColor{0.55f, 0.78f, 0.95f, 1};
  bool listenerEnabled = true;  // the audio listener on this camera
  float effective_aspect() const;
  // Screen pixels (origin bottom-left) to world, at depth 0.
  Vec3 screen_to_world(Vec3 screen) const;
  Vec3 world_to_screen(Vec3 world) const;
  Vec3 screen_to_viewport(Vec3 screen) const;
  static void describe(ClassBuilder<Camera>& c);
};

// UI: a canvas lays out its descendants in canvas units; the canvas fills
// the screen and scales so that its reference resolution fits inside it.
class Canvas : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::Canvas;
  int sortingOrder = 0;
  Vec2 referenceResolution{1280, 720};
  float scale_factor() const;                       // screen pixels per canvas unit
  Rect screen_rect_of(const SceneObject& o) const;  // pixels, origin bottom-left
  static void describe(ClassBuilder<Canvas>& c);
};

class UiImage : public Component {
 public:
  enum class FillMethod { Horizontal, Vertical, Radial };
  SpriteRef sprite;
  SpriteRef overrideSprite;
  Color color;
  float fillAmount = 1;
  FillMethod fillMethod = FillMethod::Horizontal;
  bool preserveAspect = false;
  const SpriteRef& shown_sprite() const { return overrideSprite ? overrideSprite : sprite; }
  static void describe(ClassBuilder<UiImage>& c);
};

class UiText : public Component {
 public:
  enum class Align { Left, Center, Right };
  std::string text;
  std::string font = "fonts/Andika-Regular.ttf";
  int fontSize = 32;
  Color color{0.1f, 0.1f, 0.1f, 1};
  Align alignment = Align::Center;
  std::uint64_t revision = 0;  // bumped by set_text: renderers re-rasterise only on change
  void set_text(std::string t);
  static void describe(ClassBuilder<UiText>& c);
};

// One bound call of a button: a registered operation of a component (or of
// the object itself, class "SceneObject") with at most one argument.
struct BoundCall {
  Ref<SceneObject> target;
  const ClassInfo* cls = nullptr;
  const MethodInfo* method = nullptr;
  std::vector<Value> args;
  std::string describe() const;
};

class UiButton : public Component {
 public:
  bool interactable = true;
  std::vector<BoundCall> onClick;
  // Runs the bound calls in order, as a click would (the button becomes the
  // selected element first). A failing call is logged and the next one runs.
  void click();
  static void describe(ClassBuilder<UiButton>& c);
};

template <>
struct EnumNames<UiImage::FillMethod> {
  static constexpr std::array<const char*, 3> names{"Horizontal", "Vertical", "Radial"};
};
template <>
struct EnumNames<UiText::Align> {
  static constexpr std::array<const char*, 3> names{"Left", "Center", "Right"};
};

void register_builtin_components();

}  // namespace engine

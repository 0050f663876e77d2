#pragma once
// World drawing: sprite renderers, animators, particle systems, cameras.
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
  // Drawn over `other`: a later layer, a higher order, or a nearer z.
  bool over(const DrawKey& other) const {
    return layer > other.layer ||
           (layer == other.layer && (order > other.order || (order == other.order && z < other.z)));
  }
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

}  // namespace engine

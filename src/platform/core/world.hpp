#pragma once
// The world as a game script sees it: the scene's objects, scene changes,
// time, input, sound and the device services. The engine (engine.hpp) is
// the one world there is; its frame loop and the hooks of the components
// and the scene loader stay out of this header, so that a script's include
// stays small (docs/scripts.md).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/audio_mix.hpp"
#include "platform/core/codec.hpp"
#include "platform/core/input.hpp"
#include "platform/core/math.hpp"

namespace engine {

class SceneObject;
class Camera;
class BoxCollider;
class Services;

struct Time {
  double time = 0;            // game time, seconds (scaled)
  float deltaTime = 0;        // scaled duration of this frame
  float smoothDeltaTime = 0;  // smoothed scaled duration
  float unscaledDeltaTime = 0;
  double unscaledTime = 0;
  float timeScale = 1;  // process-wide; outlives scenes
  std::uint64_t frameCount = 0;
};

enum class Orientation {
  Portrait,
  PortraitUpsideDown,
  LandscapeLeft,
  LandscapeRight,
  AutoRotation
};

struct Screen {
  int width = 1280;
  int height = 720;
  Orientation orientation = Orientation::LandscapeLeft;
  int sleepTimeout = -2;  // -1 never sleep, -2 the system setting
  int targetFrameRate = 60;
};

// A pending or finished scene load, awaitable with wait_done().
struct SceneLoad {
  bool finished = false;
  bool done() const { return finished; }
};

class World {
 public:
  // --- time ---------------------------------------------------------------------
  virtual const Time& time() const = 0;
  // Process-wide; a negative or NaN scale is taken as 0 (the clock stops).
  virtual void set_time_scale(float s) = 0;
  virtual float time_scale() const = 0;

  // --- input, screen, sound, services -------------------------------------------
  virtual Input& input() = 0;
  virtual Screen& screen() = 0;
  // The grown-up's volumes for music, voice and effects (audio_mix.hpp).
  virtual AudioMix& audio_mix() = 0;
  // Sets them and applies them to what plays now (not saved: see
  // Services::set_audio_mix).
  virtual void set_audio_mix(const AudioMix& mix) = 0;
  // A bundled sound by asset path, for scripts that choose their clip at run
  // time; nullptr (and no log line) when the file is not bundled, so the
  // caller can say why it is missing.
  virtual ClipRef find_clip(const std::string& asset_path) = 0;
  virtual Services& services() = 0;
  // True when `slot` waits for no contents or its contents file is here, so
  // activating it builds them; else false, and the file is asked for (in the
  // browser a level's file arrives after the start: docs/web.md).
  virtual bool contents_arrived(const SceneObject& slot) = 0;
  // Renders the current frame and writes it as PNG; false when no renderer
  // is installed or the write failed (logged). The same capture the
  // headless driver's `screenshot` uses.
  virtual bool capture_screen(const std::string& png_path) = 0;
  virtual void quit() = 0;

  // --- scenes -------------------------------------------------------------------
  // Requests a scene change at the end of this frame. Unknown names and
  // indices log a line and change nothing. The result becomes done once the
  // new scene's objects have woken.
  virtual std::shared_ptr<SceneLoad> load_scene(std::string_view name) = 0;
  virtual std::shared_ptr<SceneLoad> load_scene(int build_index) = 0;
  virtual const std::string& scene_name() const = 0;
  virtual int scene_build_index() const = 0;
  // Marks a root object (or the root of `o`) to survive scene changes.
  virtual void keep_across_scenes(SceneObject& o) = 0;

  // --- objects ------------------------------------------------------------------
  virtual SceneObject& create_object(std::string name, SceneObject* parent = nullptr) = 0;
  // Copies a template into the scene at `position`; its objects wake and
  // enable as for a scene load. Returns the copy's root.
  virtual SceneObject* instantiate(const TemplateRef& tmpl, Vec3 position, float rotation = 0,
                                   SceneObject* parent = nullptr) = 0;
  // Destroys at the end of this frame, or after `delay` seconds of game time.
  virtual void destroy(SceneObject& o, float delay = 0) = 0;
  // First object with that name that is active in the hierarchy.
  virtual SceneObject* find(std::string_view name) const = 0;
  // "/Root/Child/..." over the scene and the surviving objects; first match wins.
  virtual SceneObject* find_path(std::string_view path) const = 0;
  virtual const std::vector<SceneObject*>& roots() const = 0;
  virtual std::vector<SceneObject*> find_with_tag(std::string_view tag) const = 0;

  // --- queries ------------------------------------------------------------------
  virtual Camera* main_camera() const = 0;
  // The collider at a world point: the top one in draw order (equal keys:
  // the collider added first).
  virtual BoxCollider* collider_at(Vec2 world) const = 0;
  // The UI element handled last (the button whose click is running).
  virtual SceneObject* selected_ui() const = 0;

 protected:
  World() = default;
  ~World() = default;
  World(const World&) = delete;
  World& operator=(const World&) = delete;
};

// The world scripts talk to (tests make one engine at a time).
World& world();

}  // namespace engine

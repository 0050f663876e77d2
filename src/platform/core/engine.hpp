#pragma once
// The engine: one world of scene objects run frame by frame.
//
// Frame order (docs/lifecycle.md): advance time, sample input, pump the
// services (downloads, ad events), starts, presses and releases, updates,
// physics, animators and particles, routine resumptions, timed calls due,
// deferred destroys, and at the very end a pending scene change.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/audio_mix.hpp"
#include "platform/core/collider_grid.hpp"
#include "platform/core/components.hpp"
#include "platform/core/input.hpp"
#include "platform/core/object.hpp"
#include "platform/core/routine.hpp"
#include "platform/core/script.hpp"
#include "platform/core/template.hpp"
#include "platform/core/timed_queue.hpp"
#include "platform/core/world.hpp"

namespace engine {

// Built above core and handed in (see Engine::adopt).
class Assets;
class Services;
class AudioBackend;

struct EngineConfig {
  std::filesystem::path assets_root;
  std::filesystem::path device_root;  // the device sandbox
  std::string package = "com.qelt.pocketriddles";
  float fixed_frame_seconds = 1.0f / 60.0f;  // headless frame duration
};

// The world of world.hpp, with what only the platform uses: the frame loop,
// the parts handed in at start, and the hooks of the components and the
// scene loader. Scripts see only World.
// What an engine cannot run without, built above core and handed in whole:
// an engine missing one is refused at construction (std::invalid_argument
// naming the part), not at its first frame.
struct EngineParts {
  std::shared_ptr<Assets> assets;
  // The speaker used while no other is set (set_audio(nullptr) returns to it).
  std::shared_ptr<AudioBackend> speaker;
  // Builds the services for the engine being made: they are handed its
  // clock, screen and input, and set its audio mix (app::make_engine).
  std::function<std::shared_ptr<Services>(World&)> services;
};

class Engine final : public World {
 public:
  // The engine keeps its parts alive past the last scene's teardown (whose
  // destroy calls may still use them), then frees the services, the speaker
  // and the assets, in that order.
  Engine(EngineConfig config, EngineParts parts);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine scripts talk to; set while an engine exists (tests make one at a time).
  static Engine& current();
  static Engine* current_or_null();

  // --- frame loop -----------------------------------------------------------
  // Runs one frame of `real_seconds` (the fixed step when negative).
  void step(float real_seconds = -1);
  void run_frames(int n);
  const Time& time() const override { return time_; }
  // Process-wide; a negative or NaN scale is taken as 0 (the clock stops).
  void set_time_scale(float s) override;
  float time_scale() const override { return time_.timeScale; }

  Input& input() override { return input_; }
  Screen& screen() override { return screen_; }
  const EngineConfig& config() const { return config_; }

  // The display the game is shown on: the phone's screen, the window's shape.
  // screen() is the game's area on it: the display itself, or, while the
  // current scene keeps the other shape, the display turned (same pixels,
  // width and height swapped), which the presenter fits in whole with bars.
  // Until a display is set, screen() is whatever was written into it.
  void set_display(const Screen& display);
  const Screen& display() const { return display_; }
  bool has_display() const { return display_set_; }
  Assets& assets() { return *assets_; }
  // A bundled sound by asset path, for scripts that choose their clip at run
  // time; nullptr (and no log line) when the file is not bundled, so the
  // caller can say why it is missing.
  ClipRef find_clip(const std::string& asset_path) override;
  // True when `slot` waits for no contents or its contents file is here, so
  // activating it builds them. Else false, and the file is asked for through
  // request_asset: in the browser a level's file arrives, with its pictures
  // and voice, after the start (docs/web.md), and the level shows once it is true.
  bool contents_arrived(const SceneObject& slot) override;
  // Asks for an asset file that is not here yet, first of all the rest; asked
  // again each time it is still missing. Empty where every file ships with the program.
  std::function<void(const std::string&)> request_asset;
  Services& services() override { return *services_; }

  // --- scenes -----------------------------------------------------------------
  void set_build_list(std::shared_ptr<const BuildList> list);
  const BuildList* build_list() const { return build_list_.get(); }
  // Loads now (used at start-up and by tests).
  void load_scene_now(const std::shared_ptr<const Template>& scene);
  // Requests a scene change at the end of this frame. Unknown names and
  // indices log a line and change nothing. The result becomes done once the
  // new scene's objects have woken.
  std::shared_ptr<SceneLoad> load_scene(std::string_view name) override;
  std::shared_ptr<SceneLoad> load_scene(int build_index) override;
  const std::string& scene_name() const override { return scene_name_; }
  int scene_build_index() const override { return scene_index_; }
  // Marks a root object (or the root of `o`) to survive scene changes.
  void keep_across_scenes(SceneObject& o) override;

  // --- objects ----------------------------------------------------------------
  SceneObject& create_object(std::string name, SceneObject* parent = nullptr) override;
  // Copies a template into the scene at `position`; its objects wake and
  // enable as for a scene load. Returns the copy's root.
  SceneObject* instantiate(const TemplateRef& tmpl, Vec3 position, float rotation = 0,
                           SceneObject* parent = nullptr) override;
  // Destroys at the end of this frame, or after `delay` seconds of game time.
  void destroy(SceneObject& o, float delay = 0) override;
  // First object with that name that is active in the hierarchy.
  SceneObject* find(std::string_view name) const override;
  // "/Root/Child/..." over the scene and the surviving objects; first match wins.
  SceneObject* find_path(std::string_view path) const override;
  const std::vector<SceneObject*>& roots() const override { return roots_; }
  std::vector<SceneObject*> find_with_tag(std::string_view tag) const override;

  // --- queries ----------------------------------------------------------------
  Camera* main_camera() const override;
  // The collider at a world point: the top one in draw order (equal keys:
  // the collider added first). Looks only near the point (ColliderGrid).
  BoxCollider* collider_at(Vec2 world) const override;
  const std::vector<BoxCollider*>& colliders() const { return colliders_; }
  const std::vector<Canvas*>& canvases() const { return canvases_; }
  // The UI element handled last (the button whose click is running).
  SceneObject* selected_ui() const override { return selected_ui_.get(); }
  void set_selected_ui(SceneObject* o) { selected_ui_ = o; }
  // UI button under a screen point, top canvas first.
  UiButton* button_at(Vec2 screen) const;
  int sorting_layer_index(std::string_view name) const;

  // --- scripts ----------------------------------------------------------------
  void invoke_later(Script& s, std::string_view method, float seconds);
  void cancel_invokes(const Script& s, std::string_view method = {});
  bool is_invoking(const Script& s, std::string_view method) const;
  bool start_routine(Script& s, Routine r, const char* name);
  void stop_routines(const Script& s);
  size_t running_routines() const;
  // Runs `fn` under the failure policy: an exception becomes one log line
  // naming the script and the call.
  template <class F>
  void guarded(const Component* c, std::string_view call, F&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      log_exception(c, call, e.what());
    } catch (...) {
      log_exception(c, call, "unknown exception");
    }
  }
  void log_exception(const Component* c, std::string_view call, const char* what);
  void call_bound(const BoundCall& call);

  // Per-frame hooks of services (downloads, ad events): run after input.
  void add_pump(std::function<void()> pump) { pumps_.push_back(std::move(pump)); }
  void set_audio(AudioBackend* backend);
  AudioBackend& audio() { return *audio_; }
  // The grown-up's volumes for music, voice and effects (audio_mix.hpp);
  // change them with set_audio_mix so that what plays follows.
  AudioMix& audio_mix() override { return audio_mix_; }
  void set_audio_mix(const AudioMix& mix) override { engine::set_audio_mix(*this, mix); }
  // The renderer behind capture_screen(), installed by whoever can draw a
  // frame without a window (the desktop module's software painter).
  using ScreenCapture = std::function<bool(const std::filesystem::path&)>;
  void set_screen_capture(ScreenCapture capture) { screen_capture_ = std::move(capture); }
  bool can_capture_screen() const { return static_cast<bool>(screen_capture_); }
  bool capture_screen(const std::string& png_path) override;
  void quit() override { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }

  // --- internals used by components and the scene loader -----------------------
  void on_component_added(Component& c);
  void on_component_removing(Component& c);
  void on_set_active(SceneObject& o, bool on);
  void on_script_enabled(Script& s, bool on);
  void attach_root(SceneObject& o);
  void detach_root(SceneObject& o);
  // An object in the world got a new parent: its active-in-hierarchy state
  // follows the new parent (enable/disable calls as for set_active).
  void on_reparented(SceneObject& o);
  // Brings freshly built objects into the world: wakes and enables those
  // active in the hierarchy (tree order, parents first).
  void activate_new(SceneObject& root);
  void activate_new(std::span<SceneObject* const> roots);
  // The children that `slot`'s contents file describes, built unattached
  // with every field set (scene layer: scene_build.cpp). On a bad file none,
  // with `err` set.
  std::vector<SceneObject*> build_contents(const std::string& file, SceneObject& slot,
                                           std::string& err);
  // The colliders of `o` and below may have moved (SceneObject::bounds_changed).
  void note_moved(SceneObject& o);
  void forget_moved(SceneObject& o);

 public:
  struct TimedCall {
    Ref<Script> script;
    const MethodInfo* method;  // nullptr once cancelled
    double due;
    std::uint64_t after_frame;
    std::uint64_t seq;  // order asked for: breaks ties of `due`
  };

 private:
  struct MethodCacheEntry {
    const ClassInfo* cls = nullptr;
    const char* name = nullptr;
    const MethodInfo* method = nullptr;
  };
  const MethodInfo* timed_method(const ClassInfo& cls, std::string_view name);
  struct RoutineSlot {
    Routine::Handle handle;
    Ref<Script> owner;
    const char* name;
    bool running = false;
    bool dead = false;
  };
  struct DelayedDestroy {
    Ref<SceneObject> object;
    double due;
  };

  void run_starts();
  void dispatch_pointer();
  void send_pointer(SceneObject& o, bool press);
  void run_updates();
  void step_physics_and_animation(float dt);
  void run_routines();
  void run_timed_calls();
  void run_destroys();
  void apply_scene_change();
  // Resumes routines_[index]. By index, not by reference: the routine may
  // start other routines, which grows the vector.
  void resume(size_t index);
  void retire(RoutineSlot& slot);  // ends a routine for good
  void kill_routines_of_object(const SceneObject& o);
  void retire_routines_of_retiring();
  void propagate_active(SceneObject& o, bool parent_active);
  bool wake_components(SceneObject& o);
  void wake_tree(SceneObject& o);
  // Builds `slot`'s pending contents under it, in the world but not yet
  // active: the activation under way then wakes them as its own children.
  void fill_contents(SceneObject& slot);
  void send_enable(Script& s);
  void send_disable(Script& s);
  // Disables, destroys and frees whole subtrees; one pass over the engine's
  // lists for the whole batch.
  void destroy_batch(const std::vector<SceneObject*>& tops);
  void teardown_disable(SceneObject& o);  // deactivates a subtree for good
  void teardown_destroy(SceneObject& o);  // then its destroy calls
  void compact();
  // Places again in the grid the colliders under every object moved since
  // the last query (or rebuilds the grid); before every point query.
  void refresh_collider_grid() const;

  EngineConfig config_;
  Time time_;
  Input input_;
  Screen screen_;
  Screen display_{0, 0};
  bool display_set_ = false;
  SceneShape scene_shape_ = SceneShape::Any;
  void fit_screen_to_display();
  std::vector<std::shared_ptr<void>> parts_;
  Assets* assets_ = nullptr;
  Services* services_ = nullptr;
  AudioBackend* default_audio_ = nullptr;
  AudioBackend* audio_ = nullptr;
  AudioMix audio_mix_;
  std::shared_ptr<const BuildList> build_list_;

  std::vector<SceneObject*> roots_;
  std::vector<Script*> scripts_;
  std::vector<Script*> start_queue_;
  std::vector<Script*> start_snapshot_;
  std::vector<BoxCollider*> colliders_;  // in the order added (the grid's order)
  mutable ColliderGrid collider_grid_;
  // Objects whose colliders may have moved since the last point query;
  // each once (SceneObject::moved_). Their subtrees are placed again.
  mutable std::vector<SceneObject*> moved_;
  struct ColliderHit {
    std::uint64_t order;
    BoxCollider* collider;
  };
  mutable std::vector<ColliderHit> collider_hits_;  // scratch of collider_at()
  std::vector<Canvas*> canvases_;
  std::vector<Camera*> cameras_;
  mutable std::vector<Canvas*> canvas_order_;  // scratch of button_at()
  std::vector<Animator*> animators_;
  std::vector<ParticleSystem*> particles_;
  std::vector<RigidBody*> bodies_;
  std::vector<RoutineSlot> routines_;
  TimedQueue<TimedCall> timed_;
  std::uint64_t next_timed_seq_ = 0;
  std::array<MethodCacheEntry, 64> method_cache_{};
  std::vector<Ref<SceneObject>> destroy_queue_;
  std::vector<SceneObject*> destroy_batch_;
  std::vector<DelayedDestroy> delayed_destroys_;
  std::vector<std::function<void()>> pumps_;
  bool lists_dirty_ = false;
  int resuming_ = 0;  // routines being resumed right now (nested starts): routines_ must not shrink

  std::string scene_name_;
  int scene_index_ = -1;
  std::shared_ptr<const Template> pending_scene_;
  std::shared_ptr<SceneLoad> pending_load_;
  bool scene_change_pending_ = false;

  Ref<SceneObject> pressed_object_;
  Ref<UiButton> pressed_button_;
  int pressed_finger_ = -1;  // the finger whose press is held, -1 for none
  Ref<SceneObject> selected_ui_;
  float smooth_dt_ = 0;
  bool quit_requested_ = false;
  ScreenCapture screen_capture_;
  bool tearing_down_ = false;
};

}  // namespace engine

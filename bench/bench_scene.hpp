/*
 * Builds a repeatable world for timing the engine: script types, JSON scene text that attaches
 * them, and an engine rooted in a temporary folder. A caller creates a Scratch, writes the scene
 * into it with write_scene, then calls make_engine, which registers the scripts before the scene
 * naming them is parsed. The Scratch must outlive the engine, since both of the engine's roots lie
 * in the folder that its destructor deletes.
 */
#pragma once
// The benchmark scene: a camera and 2,000 objects in 100 groups of one parent
// and 19 children, 500 of them with a running script: 460 that move every frame,
// 20 that keep a timed call going and 20 that run a waiting routine. The
// other objects carry what a level carries: sprites, colliders, a few rigid
// bodies and animators.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/scene/scene_file.hpp"

namespace bench {

namespace fs = std::filesystem;

class Mover : public engine::Script {
 public:
  engine::Vec2 velocity{1, 0};
  // Half-width of the allowed square, centred on the local origin and not on the starting
  // position.
  float range = 4;
  void update() override {
    engine::Vec3 p = transform().local_position;
    const float dt = engine::time().deltaTime;
    p.x += velocity.x * dt;
    p.y += velocity.y * dt;
    // The position is not clamped, so a mover overshoots the limit by up to one frame's step
    // before turning back. Each axis flips on its own.
    if (p.x > range || p.x < -range) velocity.x = -velocity.x;
    if (p.y > range || p.y < -range) velocity.y = -velocity.y;
    object().set_local_position(p);
  }
  static void describe(engine::ClassBuilder<Mover>& c) {
    c.field("velocity", &Mover::velocity).field("range", &Mover::range);
  }
};

class Ticker : public engine::Script {
 public:
  float every = 0.05f;
  int ticks = 0;
  void start() override { invoke_later("Tick", every); }
  void Tick() {
    ++ticks;
    // Each run books the next one, so one call per script stays pending.
    invoke_later("Tick", every);
  }
  static void describe(engine::ClassBuilder<Ticker>& c) {
    c.field("every", &Ticker::every).field("ticks", &Ticker::ticks).method("Tick", &Ticker::Tick);
  }
};

class Waiter : public engine::Script {
 public:
  float every = 0.1f;
  int rounds = 0;
  void start() override { start_routine(loop(), "loop"); }
  // Never finishes, so every Waiter adds one to the count of running routines. A round lasts the
  // wait plus one frame.
  engine::Routine loop() {
    for (;;) {
      co_await engine::wait_seconds(every);
      ++rounds;
      co_await engine::next_frame();
    }
  }
  static void describe(engine::ClassBuilder<Waiter>& c) {
    c.field("every", &Waiter::every).field("rounds", &Waiter::rounds);
  }
};

inline void register_bench_scripts() {
  app::register_game();
  engine::register_class<Mover>("Mover");
  engine::register_class<Ticker>("Ticker");
  engine::register_class<Waiter>("Waiter");
}

// Child k of group g, set out five to a row: k = 7 gives position [2, 1].
inline std::string object_json(int g, int k) {
  const std::string name = "\"name\": \"O" + std::to_string(k) + "\"";
  const std::string pos =
      "\"position\": [" + std::to_string(k % 5) + ", " + std::to_string(k / 5) + "]";
  std::string comps =
      "{\"type\": \"SpriteRenderer\", \"color\": [1, 0.5, 0.25, 1], \"sortingOrder\": " +
      std::to_string(k) + "}, {\"type\": \"BoxCollider\", \"size\": [1, 1]}";
  if (k < 5) {
    // 5 scripts a group: 460 movers, 20 tickers (groups 0..3), 20 waiters (groups 4..7).
    if (g < 4)
      comps += ", {\"type\": \"Ticker\", \"every\": 0.05}";
    else if (g < 8)
      comps += ", {\"type\": \"Waiter\", \"every\": 0.1}";
    else
      comps += ", {\"type\": \"Mover\", \"velocity\": [1.5, -0.5], \"range\": 3}";
  } else if (k == 5 && g % 10 == 0) {
    // Groups 0, 10, 20 up to 90 match, giving ten bodies. With zero gravity scale they keep a slow
    // sideways drift.
    comps += ", {\"type\": \"RigidBody\", \"gravityScale\": 0, \"velocity\": [0.1, 0]}";
  } else if (k == 6 && g % 10 == 0) {
    comps +=
        ", {\"type\": \"Animator\", \"defaultState\": \"Pulse\", \"states\": [{\"name\": "
        "\"Pulse\", "
        "\"loop\": true, \"tracks\": [{\"property\": \"scale\", \"keys\": [[0, 1], [0.5, 1.2], [1, "
        "1]]}]}]}";
  }
  return "{" + name + ", " + pos + ", \"components\": [" + comps + "]}";
}

// Writes the scene file and returns its path.
inline fs::path write_scene(const fs::path& dir) {
  std::string s = "{\"name\": \"bench\", \"objects\": [\n";
  s += "{\"name\": \"Main Camera\", \"tag\": \"MainCamera\", \"position\": [0, 0, -10], "
       "\"components\": "
       "[{\"type\": \"Camera\", \"orthographicSize\": 5}]},\n";
  for (int g = 0; g < 100; ++g) {
    // Groups stand ten to a row, one unit apart: g = 37 gives [7, 3].
    s += "{\"name\": \"G" + std::to_string(g) + "\", \"position\": [" + std::to_string(g % 10) +
         ", " + std::to_string(g / 10) + "], \"children\": [\n";
    // The separator goes before each child but the first, as JSON allows no trailing comma.
    for (int k = 0; k < 19; ++k) s += (k ? ",\n" : "") + object_json(g, k);
    s += "]}" + std::string(g < 99 ? ",\n" : "\n");
  }
  s += "]}\n";
  fs::create_directories(dir);
  const fs::path file = dir / "bench.json";
  // The temporary stream closes at the end of this statement, so the text is flushed before the
  // path is returned.
  std::ofstream(file, std::ios::binary) << s;
  return file;
}

// A scratch folder for the device sandbox and the scene file.
class Scratch {
 public:
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "pr-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the template must be a writable buffer and is
    // copied to path_ only afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::unique_ptr<engine::Engine> make_engine(const Scratch& scratch) {
  register_bench_scripts();
  engine::EngineConfig cfg;
  cfg.assets_root = scratch.path();
  cfg.device_root = scratch.path() / "device";
  return app::make_engine(cfg);
}

}  // namespace bench

/*
 * Lets tests drive an engine with scripted objects, either in process or through the separate
 * driver program. In process, CoreWorld registers the script classes and clears the shared event
 * list, make() builds an engine on a temporary device folder, and load() puts a scene into it.
 * Scripts then append to the list as calls reach them, and take() hands it over and empties it.
 * Out of process, a transcript file is split into commands and expected answers, the commands go
 * to the driver's standard input, and its output is compared line by line.
 */
#pragma once
// Test scripts for the engine core and a fresh world to run them in.
//
// Probe records every engine call it receives as "f<frame> <object>.<call>"
// into one list that tests (C++) and driver transcripts (`call Probe.take`)
// read back, so the order of calls across objects and frames is visible as
// one sequence.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/core/engine.hpp"
#include "platform/headless/driver.hpp"
#include "platform/scene/scene_file.hpp"
#include "support/object_at.hpp"

namespace coretest {

namespace fs = std::filesystem;

// The fields, settable by name through describe(), decide how an instance behaves. Engine
// callbacks go through hook() and so can be made to fail with failIn; the operations further down
// use record() or call the engine directly, and failIn does not touch them.
class Probe : public engine::Script {
 public:
  // Static, so it outlives any one engine; CoreWorld clears it before and after each test.
  static inline std::vector<std::string> events;

  bool updates = false;  // record update calls too (off: transcripts stay short)
  // Compared with the short names given to hook(), so "enable" stops on_enable() and an empty
  // string stops nothing. "update" also needs `updates`, as update() skips hook() without it.
  std::string failIn;    // the call that throws ("awake", "update", …)
  bool deactivateOnAwake = false;
  bool destroyOtherOnDisable = false;
  engine::TemplateRef spawn;
  engine::Ref<engine::SceneObject> other;

  // An object named "A" that wakes in frame 3 adds "f3 A.awake".
  void record(const std::string& what) {
    events.push_back("f" + std::to_string(engine::time().frameCount) + " " + object().name + "." +
                     what);
  }
  // Records before it throws, so the failing call still shows in the list, while whatever the
  // callback does after hook() is skipped.
  void hook(const char* call) {
    record(call);
    if (failIn == call) throw std::runtime_error(std::string("probe fails in ") + call);
  }

  void awake() override {
    hook("awake");
    // Switches the object off from inside its own awake, so the list shows which callbacks still
    // follow.
    if (deactivateOnAwake) object().set_active(false);
  }
  void on_enable() override { hook("enable"); }
  void start() override { hook("start"); }
  void update() override {
    if (updates) hook("update");
  }
  void on_press() override { hook("press"); }
  void on_release() override { hook("release"); }
  void on_disable() override {
    hook("disable");
    if (destroyOtherOnDisable && other) engine::world().destroy(*other);
  }
  void on_destroy() override { hook("destroy"); }

  // Operations for timed calls, bindings and the driver.
  void Ping() { record("ping"); }
  void Say(std::string s) { record("say " + s); }
  void Boom() { throw std::runtime_error("boom"); }
  void Later(std::string method, float seconds) { invoke_later(method, seconds); }
  void Cancel(std::string method) { cancel_invoke(method); }
  bool Invoking(std::string method) { return is_invoking(method); }
  bool Wait(float seconds) { return start_routine(wait_for(seconds), "Wait"); }
  bool WaitFrames(int n) { return start_routine(wait_frames(n), "WaitFrames"); }
  bool WaitThenThrow() { return start_routine(wait_then_throw(), "WaitThenThrow"); }
  bool WaitLoad(std::string scene) { return start_routine(wait_load(scene), "WaitLoad"); }
  // Next frame, this routine starts `n` more, each waiting one frame.
  bool Fan(int n) { return start_routine(fan(n), "Fan"); }
  void Stop() { stop_routines(); }
  void Keep() { engine::world().keep_across_scenes(object()); }
  void Load(std::string scene) { engine::world().load_scene(scene); }
  void LoadIndex(int index) { engine::world().load_scene(index); }
  void DestroyIn(float seconds) { engine::world().destroy(object(), seconds); }
  void DestroyOther(float seconds) { engine::world().destroy(*other, seconds); }
  void SetEnabled(bool on) { set_enabled(on); }
  // Returns the path of the new copy, or "none" when instantiate gives null. A lifetime of 0 or
  // less sets no timed destroy.
  std::string Spawn(float lifetime) {
    engine::SceneObject* copy = engine::world().instantiate(spawn, {1, 2, 0});
    if (!copy) return "none";
    if (lifetime > 0) engine::world().destroy(*copy, lifetime);
    return copy->path();
  }

  engine::Routine wait_for(float seconds) {
    record("wait " + engine::format_float(seconds));
    co_await engine::wait_seconds(seconds);
    record("waited");
  }
  // With n = 2 the list gets "frame-wait" twice, a frame apart, then "frames-done"; with n = 0 it
  // gets "frames-done" alone and the routine never suspends.
  engine::Routine wait_frames(int n) {
    for (int i = 0; i < n; ++i) {
      record("frame-wait");
      co_await engine::next_frame();
    }
    record("frames-done");
  }
  // The wait comes first so that the exception leaves a resumed routine and not the call that
  // started it.
  engine::Routine wait_then_throw() {
    co_await engine::next_frame();
    throw std::runtime_error("routine failed");
  }
  engine::Routine fan(int n) {
    co_await engine::next_frame();
    // The new routines are started but not awaited, so "fanned" is recorded once the last start
    // has returned, not when they finish.
    for (int i = 0; i < n; ++i) WaitFrames(1);
    record("fanned");
  }
  // The name is taken by value: the coroutine frame keeps its own copy, which stays valid after
  // WaitLoad and its parameter are gone.
  engine::Routine wait_load(std::string scene) {
    auto load = engine::world().load_scene(scene);
    record("loading " + scene);
    co_await engine::wait_done(load);
    // Asks the world for the name instead of repeating the argument, so the event shows which
    // scene is really current after the wait.
    record("loaded " + engine::world().scene_name());
  }

  // The exchange leaves the list empty, so each call returns only what was recorded since the one
  // before.
  static std::vector<std::string> take() { return std::exchange(events, {}); }
  static int Frame() { return static_cast<int>(engine::time().frameCount); }
  static float Time() { return static_cast<float>(engine::time().time); }
  static void SetTimeScale(float s) { engine::world().set_time_scale(s); }

  // Binds members to the names used from outside C++, as in `call Probe.take`. A renamed or
  // removed entry breaks the scenes and transcripts that use it.
  static void describe(engine::ClassBuilder<Probe>& c) {
    c.field("updates", &Probe::updates)
        .field("failIn", &Probe::failIn)
        .field("deactivateOnAwake", &Probe::deactivateOnAwake)
        .field("destroyOtherOnDisable", &Probe::destroyOtherOnDisable)
        .field("spawn", &Probe::spawn)
        .field("other", &Probe::other)
        .method("Ping", &Probe::Ping)
        .method("Say", &Probe::Say)
        .method("Boom", &Probe::Boom)
        .method("Later", &Probe::Later)
        .method("Cancel", &Probe::Cancel)
        .method("Invoking", &Probe::Invoking)
        .method("Wait", &Probe::Wait)
        .method("WaitFrames", &Probe::WaitFrames)
        .method("WaitThenThrow", &Probe::WaitThenThrow)
        .method("WaitLoad", &Probe::WaitLoad)
        .method("Fan", &Probe::Fan)
        .method("Stop", &Probe::Stop)
        .method("Keep", &Probe::Keep)
        .method("Load", &Probe::Load)
        .method("LoadIndex", &Probe::LoadIndex)
        .method("DestroyIn", &Probe::DestroyIn)
        .method("DestroyOther", &Probe::DestroyOther)
        .method("SetEnabled", &Probe::SetEnabled)
        .method("Spawn", &Probe::Spawn)
        .static_method("take", &Probe::take)
        .static_method("Frame", &Probe::Frame)
        .static_method("Time", &Probe::Time)
        .static_method("SetTimeScale", &Probe::SetTimeScale);
  }
};

enum class Mood { Calm, Busy };
}  // namespace coretest

// Stands between two blocks of coretest because a template of namespace engine cannot be
// specialised inside another namespace, and ahead of Values so that it is visible where the `mood`
// field is registered.
template <>
struct engine::EnumNames<coretest::Mood> {
  // Same order as the enumerators: index 0 is Calm, 1 is Busy. A new mood needs its name at the
  // matching place and a larger array size.
  static constexpr std::array<const char*, 2> names{"Calm", "Busy"};
};

namespace coretest {

// One field of every kind the codecs know, for the value-form tests.
class Values : public engine::Script {
 public:
  bool flag = false;
  int count = 0;
  float ratio = 0;
  std::string label;
  engine::Vec2 v2;
  engine::Vec3 v3;
  engine::Color tint;
  engine::Ref<engine::SceneObject> target;
  engine::Ref<engine::UiText> caption;
  std::vector<int> numbers;
  std::vector<engine::Ref<engine::SceneObject>> items;
  engine::SpriteRef picture;
  engine::ClipRef sound;
  engine::TemplateRef tmpl;
  Mood mood = Mood::Calm;
  engine::TouchPhase phase = engine::TouchPhase::Began;
  static inline int shared = 7;

  static void describe(engine::ClassBuilder<Values>& c) {
    c.field("flag", &Values::flag)
        .field("count", &Values::count)
        .field("ratio", &Values::ratio)
        .field("label", &Values::label)
        .field("v2", &Values::v2)
        .field("v3", &Values::v3)
        .field("tint", &Values::tint)
        .field("target", &Values::target)
        .field("caption", &Values::caption)
        .field("numbers", &Values::numbers)
        .field("items", &Values::items)
        .field("picture", &Values::picture)
        .field("sound", &Values::sound)
        .field("tmpl", &Values::tmpl)
        .field("mood", &Values::mood)
        .field("phase", &Values::phase)
        .static_field("shared", &Values::shared);
  }
};

// Runs before every CoreWorld test, so the same classes are registered repeatedly within one
// process.
inline void register_probes() {
  app::register_game();
  engine::register_class<Probe>("Probe");
  engine::register_class<Values>("Values");
}

inline fs::path fixtures() { return fs::path(PR_TESTS_DIR) / "fixtures" / "core"; }

// Owns a new folder for as long as the object lives. Copying is deleted because two owners would
// each remove the same folder, the first while the other still uses it.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "pr-core-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
    // afterwards tmpl holds the real name.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    // With an error_code a failed removal is ignored; the throwing form could end the process from
    // inside a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  // The name may contain folders, as in "a/b.txt"; missing ones are created. The temporary stream
  // closes at the end of its statement, so the text is on disk before the path is returned.
  fs::path write(const std::string& name, const std::string& text) const {
    const fs::path p = path_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

 private:
  fs::path path_;
};

// A fresh engine per test on a fresh device folder, with the fixture folder
// as its assets (templates and sprites resolve there).
class CoreWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    register_probes();
    // Statics such as Values::shared live as long as the process, so a value set by one test can
    // still be there when the next begins.
    engine::Registry::instance().reset_statics();
    engine::log().clear();
    Probe::events.clear();
  }
  void TearDown() override {
    // The engine goes first, so that anything the probes record while it is torn down is cleared
    // too.
    eng.reset();
    Probe::events.clear();
  }

  // The old engine is gone before the new one is built, and references into it die with it. The
  // device folder stays the same, so a second make() in one test behaves like a restart that finds
  // the files left by the first.
  engine::Engine& make(const fs::path& assets = fixtures()) {
    eng.reset();
    engine::EngineConfig cfg;
    cfg.assets_root = assets;
    cfg.device_root = device.path();
    eng = app::make_engine(cfg);
    return *eng;
  }
  // A scene given as JSON text, loaded at once (as at start-up).
  engine::Engine& load(const std::string& json) {
    // A default engine is built only if there is none; a test that wants other assets calls make()
    // itself first.
    if (!eng) make();
    eng->load_scene_now(engine::parse_scene_text(json, "test-scene", eng->assets()));
    return *eng;
  }
  // Needs an earlier make() or load(), since it dereferences eng.
  engine::SceneObject& obj(const std::string& path) { return testsupport::object_at(*eng, path); }
  template <class T>
  T& comp(const std::string& path) {
    return obj(path).require<T>();
  }
  static std::vector<std::string> take() { return Probe::take(); }
  // Counts lines, not occurrences: a line that holds the needle twice adds 1.
  size_t log_count(const std::string& needle) const {
    size_t n = 0;
    for (auto& l : engine::log().lines()) n += l.find(needle) != std::string::npos;
    return n;
  }

  // Declared before eng and therefore destroyed after it, so the folder outlasts the engine that
  // uses it.
  TempDir device;
  std::unique_ptr<engine::Engine> eng;
};

// Driver transcripts: a driver script in which a line "=> TEXT" is the
// expected answer of the query above it. The script runs without those
// lines and every answer must match, in order.
struct Transcript {
  std::vector<std::string> script;        // lines for the driver
  std::vector<std::string> expected;      // answers, in order
  std::vector<size_t> expected_line;      // the script line each answer belongs to
  std::vector<std::string> expected_cmd;  // that line's command

  static Transcript read(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    Transcript t;
    std::string line, last_cmd;
    size_t line_no = 0, last_line = 0;
    while (std::getline(in, line)) {
      ++line_no;
      // A bare "=>" stands for an empty answer line.
      if (line.rfind("=> ", 0) == 0 || line == "=>") {
        t.expected.push_back(line.size() > 3 ? line.substr(3) : "");
        t.expected_line.push_back(last_line);
        t.expected_cmd.push_back(last_cmd);
        t.script.push_back("");  // keeps the driver's line numbers those of the file
        continue;
      }
      t.script.push_back(line);
      // Blank lines and # comments do not become the last command, so they may stand between a
      // query and its answer.
      if (line.find_first_not_of(" \t") != std::string::npos &&
          line[line.find_first_not_of(" \t")] != '#') {
        last_cmd = line;
        last_line = line_no;
      }
    }
    return t;
  }
  std::string text() const {
    std::string s;
    for (auto& l : script) s += l + "\n";
    return s;
  }
  // Empty when `answers` are the expected ones; else where they part.
  std::string mismatch(const std::vector<std::string>& answers) const {
    // Runs to the longer of the two lists, so missing and surplus answers both count. With "1",
    // "2" expected and only "1" received, i = 1 reports the second query, expected '2', got
    // nothing.
    for (size_t i = 0; i < std::max(answers.size(), expected.size()); ++i) {
      if (i < answers.size() && i < expected.size() && answers[i] == expected[i]) continue;
      std::string where = i < expected.size() ? "line " + std::to_string(expected_line[i]) + " `" +
                                                    expected_cmd[i] + "`"
                                              : "after the last expected answer";
      return where + ": expected " + (i < expected.size() ? "'" + expected[i] + "'" : "nothing") +
             ", got " + (i < answers.size() ? "'" + answers[i] + "'" : "nothing");
    }
    return {};
  }
};

// Empty lines inside the text are kept, as they may be answers, but a final newline adds none:
// "a\n\nb\n" gives "a", "" and "b".
inline std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// Runs the driver program; stdin from `input`.
struct ExeRun {
  int status = -1;
  std::string out, err;
};
// std::system returns only a status, so both output streams go through files in `scratch`. Their
// names are fixed, so runs that share a scratch folder overwrite each other's files.
inline ExeRun run_driver_exe(const std::vector<std::string>& args, const std::string& input,
                             const TempDir& scratch) {
  const fs::path in = scratch.write("driver-in.txt", input);
  const fs::path out = scratch.path() / "driver-out.txt";
  const fs::path err = scratch.path() / "driver-err.txt";
  std::string cmd = std::string("'") + PR_DRIVER_EXE + "' --headless";
  for (auto& a : args) cmd += " '" + a + "'";
  cmd += " < '" + in.string() + "' > '" + out.string() + "' 2> '" + err.string() + "'";
  ExeRun r;
  const int raw = std::system(cmd.c_str());
  // The exit code has a meaning only after a normal exit; any other end gives -1, which cannot
  // pass for success.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  auto slurp = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

}  // namespace coretest

namespace coretest {

// Runs a transcript through the driver program with `args`; empty when every
// answer matched and the run ended with status 0.
inline std::string run_transcript_exe(const fs::path& script, std::vector<std::string> args) {
  const Transcript t = Transcript::read(script);
  // Separate folders keep the driver's input and output files out of the device root it works on.
  TempDir scratch, phone;
  args.insert(args.end(), {"--device-root", phone.path().string(), "--script", "-"});
  const ExeRun r = run_driver_exe(args, t.text(), scratch);
  std::string m = t.mismatch(split_lines(r.out));
  // A wrong answer takes precedence; the status and the error output are reported only when all
  // answers matched.
  if (m.empty() && r.status != 0) m = "status " + std::to_string(r.status) + "\n" + r.err;
  return m;
}

}  // namespace coretest

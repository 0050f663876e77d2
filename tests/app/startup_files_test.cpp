// Start-up against what a command line or an assets folder can point at,
// and where a run keeps its device folder and its log.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "app/desktop.hpp"
#include "support/engine_probe.hpp"

namespace coretest {
namespace {

// Sets an environment variable for the scope of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Startup, AFolderWhereADataFileShouldBeIsAnErrorWithStatus2) {
  TempDir scratch;
  const fs::path folder = scratch.path() / "a-folder";
  fs::create_directories(folder / "inside");
  // Assets folders whose settings or build list is a folder.
  const fs::path assets_settings = scratch.path() / "assets-settings";
  fs::create_directories(assets_settings / "deployment.json");
  const fs::path assets_build = scratch.path() / "assets-build";
  fs::create_directories(assets_build / "build.json");
  const fs::path assets = scratch.path() / "assets";  // empty: no build list, no settings
  fs::create_directories(assets);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    fs::path named;  // the path the error must name
  };
  const std::vector<Case> cases = {
      {"--scene names a folder", {"--assets", assets.string(), "--scene", folder.string()}, folder},
      {"--settings names a folder",
       {"--assets", assets.string(), "--settings", folder.string()},
       folder},
      {"deployment.json is a folder",
       {"--assets", assets_settings.string()},
       assets_settings / "deployment.json"},
      {"build.json is a folder", {"--assets", assets_build.string()}, assets_build / "build.json"},
      {"--script names a folder",
       {"--assets", assets.string(), "--script", folder.string()},
       folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExeRun r = run_driver_exe(c.args, "scene\n", scratch);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("error: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.named.string()), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Without --device-root the driver never touches the player's folder: it
// plays on a fresh one under the temporary folder, gone at the end unless
// --keep-device keeps it.
TEST(Startup, TheDriverPlaysOnAFreshDeviceFolderUnlessTold) {
  TempDir scratch;
  const fs::path xdg = scratch.path() / "xdg";
  const fs::path tmp = scratch.path() / "tmp";
  fs::create_directories(xdg);
  fs::create_directories(tmp);
  const fs::path assets = scratch.path() / "assets";
  fs::create_directories(assets);
  // A build list with no scenes: enough for the driver, too little for the demo.
  std::ofstream(assets / "build.json") << R"({"scenes": []})";
  ScopedEnv data_home("XDG_DATA_HOME", xdg.string());
  ScopedEnv tmpdir("TMPDIR", tmp.string());
  const std::string script = "set-pref int coins 7\npref coins\n";

  ExeRun r = run_driver_exe({"--assets", assets.string()}, script, scratch);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "int 7\n");
  EXPECT_TRUE(fs::is_empty(xdg)) << "the player's folder was touched";
  EXPECT_TRUE(fs::is_empty(tmp)) << "the run's folder was left behind";

  r = run_driver_exe({"--assets", assets.string(), "--keep-device"}, script, scratch);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string said = "pocket-riddles: device folder kept: ";
  const auto at = r.err.find(said);
  ASSERT_NE(at, std::string::npos) << r.err;
  const fs::path kept = r.err.substr(at + said.size(), r.err.find('\n', at) - at - said.size());
  EXPECT_EQ(kept.parent_path(), tmp);
  EXPECT_TRUE(fs::exists(kept / "prefs.db"));
  r = run_driver_exe({"--assets", assets.string(), "--device-root", kept.string()}, "pref coins\n",
                     scratch);
  EXPECT_EQ(r.out, "int 7\n");
  EXPECT_TRUE(fs::is_empty(xdg));
  fs::remove_all(kept);

  // The demo, too, takes its folder away, also when it cannot go on (these
  // assets have no scenes: it stops with status 1 or 2).
  r = run_driver_exe({"--demo", "--assets", assets.string()}, "", scratch);
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("demo: device folder " + tmp.string()), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_empty(tmp)) << "the demo's folder was left behind";
  EXPECT_TRUE(fs::is_empty(xdg));
}

// The window's log: everything to log.txt in the device folder, only the
// warnings to the terminal unless --verbose.
TEST(Startup, TheWindowLogsToTheDeviceFolderAndShowsOnlyWarnings) {
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "quiet");
    TempDir device;
    app::Options opts;
    opts.device_root = device.path();
    opts.verbose = verbose;
    std::ostringstream terminal;
    auto* old = std::cerr.rdbuf(terminal.rdbuf());
    app::start_desktop_log(opts);
    engine::log().write("gallery: registered DCIM/vexa/Zarnoth0.png");
    engine::log().write("prefs: cannot open prefs.db (disk I/O error)");
    engine::log().set_sink({});
    std::cerr.rdbuf(old);
    // Each line of the file carries its time ("2027-01-03 07:45:12.345 "), and
    // each start writes a line of its own.
    std::ifstream in(device.path() / "log.txt", std::ios::binary);
    std::string file, line;
    while (std::getline(in, line)) file += line.substr(std::min<size_t>(24, line.size())) + "\n";
    const std::string lines =
        "gallery: registered DCIM/vexa/Zarnoth0.png\n"
        "prefs: cannot open prefs.db (disk I/O error)\n";
    EXPECT_EQ(file, std::string("pocket-riddles ") + app::kVersion + " started (pid " +
                        std::to_string(::getpid()) + ")\n" + lines);
    EXPECT_EQ(terminal.str(), verbose ? file : "prefs: cannot open prefs.db (disk I/O error)\n");
  }
}

}  // namespace
}  // namespace coretest

/*
 * Runs the booted engine in a desktop window and keeps what belongs to that window: its log and
 * its last placement. Both files live in the one folder chosen from the options, and an empty path
 * for it means there is nowhere to keep them, so logging and placement are then skipped. The
 * backend is a module looked up by name at run time, so playing, the message window and
 * screenshots each deal with its absence themselves.
 */
#include "app/desktop.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>

#include "app/boot.hpp"
#include "app/window_placement.hpp"
#include "platform/backend/module.hpp"
#include "platform/core/log.hpp"
#include "platform/services/sandbox.hpp"
#include "platform/services/services.hpp"
#include "platform/services/user_folders.hpp"
#include "platform/storage/log_file.hpp"

namespace app {

namespace {
constexpr const char* kNoWindowAdvice =
    "run with --demo to watch the game play itself, or --headless to drive it";

// "2027-01-03 07:45:12.345 ": local time to the millisecond, so a parent's
// report or a bug's log can be matched to when it happened.
std::string time_stamp() {
  using namespace std::chrono;
  // One clock reading supplies both the seconds and the milliseconds, so the two parts belong to
  // the same instant.
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&secs, &local);
  char buf[40];
  // strftime returns the length without the terminator, 19 for a four-digit year, so the next call
  // overwrites that terminator with five more characters such as ".345 ". The 24 characters and a
  // new terminator fit in the 40.
  const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(buf + n, sizeof buf - n, ".%03d ", static_cast<int>(ms));
  return buf;
}
}  // namespace

std::filesystem::path desktop_state_folder(const Options& opts) {
  namespace fs = std::filesystem;
  // A folder given on the command line is one phone: its log stays with it.
  if (opts.device_root) return *opts.device_root;
  const fs::path state = engine::user_state_folder();
  // The empty case is tested before joining, because an empty path joined with a name would be a
  // relative folder under the current directory.
  return state.empty() ? fs::path() : state / "pocket-riddles";
}

std::filesystem::path desktop_log_file(const Options& opts) {
  const auto folder = desktop_state_folder(opts);
  return folder.empty() ? folder : folder / "log.txt";
}

void start_desktop_log(const Options& opts) {
  namespace fs = std::filesystem;
  const fs::path log_file = desktop_log_file(opts);
  if (log_file.empty()) return;  // no home folder: boot refuses with its own line
  std::error_code ec;
  fs::create_directories(log_file.parent_path(), ec);
  // Only the program's own state folder is narrowed to its owner; a folder named on the command
  // line keeps its permissions. A failure lands in ec and does not stop the start.
  if (!opts.device_root) fs::permissions(log_file.parent_path(), fs::perms::owner_all, ec);
  // The sink holds a share of the file, which keeps it alive after this function returns.
  auto file = std::make_shared<engine::storage::LogFile>(log_file);
  engine::log().set_level_sink(
      [file, verbose = opts.verbose](engine::LogLevel level, std::string_view line) {
        file->write(time_stamp().append(line));
        if (verbose || level == engine::LogLevel::warning) std::cerr << line << '\n';
      });
  file->open();
  engine::log().write(std::string("pocket-riddles ") + kVersion + " started (pid " +
                      std::to_string(::getpid()) + ")");
}

int run_desktop(engine::Engine& e, const Options& opts) {
  std::string error;
  // A steady clock is unaffected by changes to the system time. The cast in the log line
  // truncates, so 0.5 is added to round: 41.6 ms is logged as 42.
  const auto t0 = std::chrono::steady_clock::now();
  const engine::BackendModule* desktop = engine::backend_module("desktop", error);
  const double load_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (!desktop) {
    std::cerr << "pocket-riddles: " << error << "; " << kNoWindowAdvice << '\n';
    return 1;
  }
  // Part of the time from start-up to the first frame on screen (docs/desktop.md).
  engine::log().write("desktop: backend module and its libraries loaded in " +
                      std::to_string(static_cast<int>(load_ms + 0.5)) + " ms");
  engine::DesktopRequest request;
  // An unset renderer compares unequal to both words, so both flags stay false and the request
  // expresses no preference.
  request.software = opts.renderer == "software";
  request.accelerated = opts.renderer == "accelerated";
  // The window opens as the player left it, unless the command line asks
  // for a size or shape.
  const std::filesystem::path state = desktop_state_folder(opts);
  const std::filesystem::path placement_file = state.empty() ? state : state / "window.txt";
  if (!placement_file.empty()) {
    const WindowPlacement last = load_window_placement(placement_file);
    // Either option leaves the request's own default size in place; the remembered full-screen
    // state is restored regardless.
    if (!opts.size_given && !opts.portrait) {
      request.width = last.width;
      request.height = last.height;
    }
    request.fullscreen = last.fullscreen;
    // The path is captured by value because the callback is used after this block has ended.
    request.on_close = [placement_file](int w, int h, bool fullscreen) {
      save_window_placement(placement_file, {w, h, fullscreen});
    };
  }
  // The flag can only add full screen to the remembered state, and it also works when there is no
  // state folder.
  request.fullscreen = request.fullscreen || opts.fullscreen;
  auto backend = desktop->open(e, request, error);
  if (!backend) {
    std::cerr << "pocket-riddles: " << error << "; " << kNoWindowAdvice << '\n';
    return 1;
  }
  return backend->run();
}

bool show_message_window(const Options& opts, const std::string& text) {
  std::string error;
  const engine::BackendModule* desktop = engine::backend_module("desktop", error);
  // Without the module this yields false before show_message is reached, and the error text is
  // dropped.
  return desktop && desktop->show_message("Pocket Riddles", text,
                                          (opts.assets ? *opts.assets : default_assets_root()) /
                                              "fonts" / "Andika-Regular.ttf");
}

void install_renderer_hooks([[maybe_unused]] engine::Engine& e) {
#ifdef PR_HAVE_DESKTOP
  // The renderer (and its libraries) load at the first screenshot, not at start-up.
  auto capture = std::make_shared<std::function<bool(const std::filesystem::path&)>>();
  // The shared function starts empty and is filled by the first successful load. After a failed
  // load it stays empty, so the next screenshot tries again. The engine is held by reference and
  // must outlive the hook.
  e.set_screen_capture([capture, &e](const std::filesystem::path& file) {
    if (!*capture) {
      std::string error;
      const engine::BackendModule* desktop = engine::backend_module("desktop", error);
      if (!desktop) {
        engine::log().write("screenshot: " + error);
        return false;
      }
      *capture = desktop->screen_capture(e);
    }
    return (*capture)(file);
  });
#endif
}

}  // namespace app

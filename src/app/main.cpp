// pocket-riddles: the game in a window, or headless under the driver.
#include <csignal>
#include <fstream>
#include <iostream>
#include <optional>

#include "app/boot.hpp"
#include "app/demo.hpp"
#include "app/desktop.hpp"
#include "app/promo_check.hpp"
#include "app/scratch_device.hpp"
#include "platform/core/log.hpp"
#include "platform/headless/driver.hpp"
#include "platform/services/sandbox.hpp"
#include "platform/storage/folder_lock.hpp"

int main(int argc, char** argv) {
  // Past a file size limit (ulimit -f) a write then fails with EFBIG, as on
  // a full disk, and the writer keeps the old file and says so; by default
  // the signal would end the game in the middle of the write.
  std::signal(SIGXFSZ, SIG_IGN);
  auto opts = app::parse_options(argc, argv);
  if (!opts) return 2;  // the parser said what is wrong, in one line
  if (opts->help) {
    app::print_usage(std::cout);
    return 0;
  }
  if (opts->version) {
    std::cout << "pocket-riddles " << app::kVersion << "\n";
    return 0;
  }
  if (!opts->rest.empty()) {
    if (opts->rest[0] == "promo-check") return app::promo_check(*opts, std::cout, std::cerr);
    std::cerr << "pocket-riddles: unknown command " << opts->rest[0] << " (see --help)\n";
    return 2;
  }
  if (!opts->headless && !opts->demo && !opts->script && !app::display_available()) {
    std::cerr << "pocket-riddles: no display; playing the headless demo\n";
    opts->demo = true;
  }
  if (opts->demo) return app::run_demo(*opts, std::cout);
  const bool window = !opts->headless && !opts->script;
  // A driver run without --device-root plays on a fresh phone, never on
  // the player's own data; it goes when the run ends.
  std::optional<app::ScratchDevice> scratch;
  if (!window && !opts->device_root) {
    std::string error;
    scratch = app::ScratchDevice::make("pocket-riddles-headless", opts->keep_device, error);
    if (!scratch) {
      std::cerr << "error: " << error << '\n';
      return 2;
    }
    opts->device_root = scratch->path();
  }
  // One process owns a device folder: a second copy is told so and writes
  // nothing, not even its log.
  engine::storage::FolderLock lock(opts->device_root ? *opts->device_root
                                                     : engine::Sandbox::default_root());
  if (lock.state() == engine::storage::FolderLock::State::in_use) {
    std::cerr << "pocket-riddles: " << lock.why() << '\n';
    if (!window) return 2;
    app::show_message_window(*opts,
                             "Pocket Riddles is already open in another window.\n\n"
                             "Play there, or close that window and start the game again.");
    return 1;
  }
  if (window)
    app::start_desktop_log(*opts);
  else
    engine::log().set_sink([](std::string_view l) { std::cerr << l << '\n'; });
  if (lock.state() == engine::storage::FolderLock::State::unavailable)
    engine::log().write("device folder: " + lock.why());
  std::string error;
  auto engine = app::boot(*opts, error);
  if (!engine) {
    std::cerr << "error: " << error << '\n';
    return 2;
  }
  if (window) return app::run_desktop(*engine, *opts);
  engine::Driver driver(*engine, std::cout,
                        engine::HeadlessOptions{.settled_network = !opts->free_network});
  if (opts->script && *opts->script != "-") {
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(*opts->script, ec)) in.open(*opts->script);
    if (!in.is_open()) {
      std::cerr << "error: cannot read script " << *opts->script << '\n';
      return 2;
    }
    return driver.run(in);
  }
  return driver.run(std::cin);
}

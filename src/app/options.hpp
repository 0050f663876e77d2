#pragma once
// Command-line options of the pocket-riddles program.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  bool demo = false;
  bool portrait = false;
  bool fullscreen = false;    // window: open filling the screen
  bool verbose = false;       // window: every log line on the terminal, not only warnings
  bool keep_device = false;   // driver, demo: keep the fresh device folder made for the run
  bool free_network = false;  // headless: downloads finish in real time (docs/driver.md)
  std::optional<std::filesystem::path> device_root;
  std::optional<std::filesystem::path> settings;
  std::optional<std::filesystem::path> assets;
  std::optional<std::string> scene;
  std::optional<std::string> script;           // file, or "-" for stdin
  std::optional<std::filesystem::path> shots;  // demo: where the screenshots go
  int fps = 60;
  int download_timeout_ms = 0;  // whole-transfer limit of every download; 0: the default
  int width = 1280, height = 720;
  bool size_given = false;
  std::vector<std::string> rest;  // sub-command words (e.g. promo-check ADDRESS)
  bool help = false, version = false;
  std::optional<std::string> renderer;  // "software" | "accelerated"; unset: the faster one
};

// Parses argv; on a usage error prints one line saying what is wrong and
// returns nothing.
std::optional<Options> parse_options(int argc, char** argv);
// The usage with a line per option (to stderr without an argument).
void print_usage(std::ostream& out);
void print_usage();
extern const char* const kVersion;

}  // namespace app

#pragma once
// Backends that live in a module of their own, opened on demand, so that a
// run that never shows a window never loads the window's libraries (SDL and
// the hundred libraries behind it cost ~25 ms of dynamic loading at start-up).
//
// A module exports one C function, `pr_backend_module_<name>`, returning a
// BackendModule. The program finds the module file next to itself
// (pocket-riddles-<name>.so), then in ../lib/pocket-riddles/ (installed);
// a program that has the backend linked in (tests, benchmarks) uses that.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend/backend.hpp"

namespace engine {

struct BackendModule {
  // Bumped whenever this table or Backend changes shape; a module built for
  // another value is refused.
  static constexpr int kAbi = 2;
  int abi;
  const char* name;
  // Opens the backend's window for the booted engine; nullptr and `error`
  // (one line) when there is none to open.
  std::unique_ptr<Backend> (*open)(Engine& e, const DesktopRequest& request, std::string& error);
  // A screen capture for `e` that renders without a window (PNG file).
  std::function<bool(const std::filesystem::path&)> (*screen_capture)(Engine& e);
  // Shows a message in a window of its own, in the font file given, until
  // the player closes it (no engine needed: for a game that cannot start);
  // false when no window can be shown.
  bool (*show_message)(const std::string& title, const std::string& text,
                       const std::filesystem::path& font_file);
};

// The module named `name` ("desktop"), loaded at the first call and kept for
// the process's life; nullptr with `error` set when it cannot be loaded.
const BackendModule* backend_module(const std::string& name, std::string& error);

}  // namespace engine

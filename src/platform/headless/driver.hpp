#pragma once
// The headless driver: reads commands one a line and runs the engine
// (docs/driver.md). Each query prints exactly one line on `out`, flushed at
// once; an unknown or malformed command prints "error: …" and ends the run
// with status 2.
//
// Commands are a table of small handlers, one per command, grouped by what
// they drive: input_commands.cpp (frames and the player's fingers and keys),
// query_commands.cpp (calls, fields, preferences, the log, screenshots),
// service_commands.cpp (`ads …`, `device …`).
#include <functional>
#include <iosfwd>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.hpp"

namespace engine {

class Engine;
class SceneObject;

struct DriverError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Driver {
 public:
  using Words = std::vector<std::string>;
  // A command handler gets the words after the command name; it prints its
  // own answer (if it is a query) and throws DriverError on bad input.
  using Handler = std::function<void(Driver&, const Words&)>;
  // One row of a command table.
  struct Command {
    const char* name;
    void (*run)(Driver&, const Words&);
  };

  Driver(Engine& engine, std::ostream& out, HeadlessOptions options = {});
  // Runs every line of `in`; returns the exit status (0, or 2 after an error).
  int run(std::istream& in);
  // Runs one line; false after `quit`. Throws DriverError.
  bool execute(const std::string& line);

  void add_command(const std::string& name, Handler h) { commands_[name] = std::move(h); }
  void add_commands(std::span<const Command> table);
  Engine& engine() { return engine_; }
  // One frame of the headless backend (commands step only through this).
  void step() { backend_.frame(); }
  HeadlessBackend& backend() { return backend_; }
  void reply(const std::string& line);  // one answer line, flushed
  // The object at a PATH word (quoted or not); throws DriverError when missing.
  SceneObject& object_at(const std::string& path);

  // Splits a line into words; "quoted text" with JSON escapes stays one word (quotes kept).
  static Words split(const std::string& line);

 private:
  Engine& engine_;
  HeadlessBackend backend_;
  std::ostream& out_;
  std::map<std::string, Handler> commands_;
  int line_no_ = 0;
};

// The command tables (one per file, see above).
std::span<const Driver::Command> input_commands();
std::span<const Driver::Command> query_commands();
std::span<const Driver::Command> service_commands();

}  // namespace engine

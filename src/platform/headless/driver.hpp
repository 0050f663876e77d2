#pragma once
// The headless driver: reads commands one a line and runs the engine
// (docs/driver.md). Each query prints exactly one line on `out`, flushed at
// once; an unknown or malformed command prints "error: …" and ends the run
// with status 2.
#include <functional>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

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

  Driver(Engine& engine, std::ostream& out);
  // Runs every line of `in`; returns the exit status (0, or 2 after an error).
  int run(std::istream& in);
  // Runs one line; false after `quit`. Throws DriverError.
  bool execute(const std::string& line);

  void add_command(const std::string& name, Handler h) { commands_[name] = std::move(h); }
  Engine& engine() { return engine_; }
  void reply(const std::string& line);  // one answer line, flushed
  // The object at a PATH word (quoted or not); throws DriverError when missing.
  SceneObject& object_at(const std::string& path);

  // Splits a line into words; "quoted text" with JSON escapes stays one word (quotes kept).
  static Words split(const std::string& line);

 private:
  void install_core_commands();
  Engine& engine_;
  std::ostream& out_;
  std::map<std::string, Handler> commands_;
  int line_no_ = 0;
};

// Commands contributed by other parts of the platform ("ads", "device", …).
using DriverExtension = void (*)(Driver&);
void add_driver_extension(DriverExtension ext);
void apply_driver_extensions(Driver& d);

}  // namespace engine

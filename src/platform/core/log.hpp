#pragma once
// The engine's log: a list of plain lines. Everything the game wants a
// developer to see (failures of downloads, ads, bad content) goes here.
// Tests read the lines back; the desktop also mirrors them to stderr and a
// file in the device sandbox.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
 public:
  // Appends one line. Embedded newlines are kept as they are: the caller
  // decides what a line is.
  void write(std::string_view line);

  // Lines written since the last call of take_new(); used by the driver's `log`.
  std::vector<std::string> take_new();

  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view needle) const;
  void clear();

  // Mirror every line to this sink too (stderr, a file). Empty to switch off.
  void set_sink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

 private:
  std::vector<std::string> lines_;
  size_t read_upto_ = 0;
  std::function<void(std::string_view)> sink_;
};

// The process-wide log every part of the platform and the game writes to.
Log& log();

}  // namespace engine

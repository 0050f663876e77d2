#pragma once
// The engine's log: a list of plain lines. Everything the game wants a
// developer to see (failures of downloads, ads, bad content) goes here.
// Tests read the lines back; the desktop also mirrors them to a file in the
// device sandbox and its warnings to stderr (docs/services.md, "The log").
//
// Every entry is exactly one line, whatever it quotes: control bytes (line
// breaks, NUL, escape, DEL) are written as \n, \r, \t or \xHH, the
// Unicode line breaks U+0085, U+2028 and U+2029 as \u0085, \u2028 and
// \u2029 (line-splitting readers break lines there too), and a text
// longer than kMaxLineBytes is cut there with a marker saying how long it
// was. So a downloaded document quoted in a line cannot forge other lines,
// and one huge body cannot flood the log.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { info, warning };

class Log {
 public:
  // Longest kept text of one line, in bytes, before the cut marker.
  static constexpr std::size_t kMaxLineBytes = 4096;

  // Appends one line (made safe as above). Its level is `warning` when the
  // text reports a failure (see is_warning), else `info`.
  void write(std::string_view text);
  void write(LogLevel level, std::string_view text);

  // Lines written since the last call of take_new(); used by the driver's `log`.
  std::vector<std::string> take_new();

  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view needle) const;
  void clear();

  // Mirror every line to this sink too (stderr, a file). Empty to switch off.
  void set_sink(std::function<void(std::string_view)> sink);
  // The same, for a sink that treats warnings apart (the desktop's terminal).
  using LevelSink = std::function<void(LogLevel, std::string_view)>;
  void set_level_sink(LevelSink sink) { sink_ = std::move(sink); }

  // The text as it is stored: one line, at most kMaxLineBytes plus the marker.
  static std::string one_line(std::string_view text);
  // True for a line that reports something that went wrong: the platform's
  // and the game's failure lines all say so in one of a few words
  // ("cannot", "failed", "refused", "error", "exception", "unusable",
  // "malformed", "unreadable", "not registered"), matched without regard to case.
  static bool is_warning(std::string_view line);

 private:
  void append(LogLevel level, std::string line);
  std::vector<std::string> lines_;
  size_t read_upto_ = 0;
  LevelSink sink_;
};

// The process-wide log every part of the platform and the game writes to.
Log& log();

}  // namespace engine

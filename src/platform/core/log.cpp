#include "platform/core/log.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace engine {

namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The characters outside ASCII that line-splitting readers also take as a
// line break: U+0085 (NEL), U+2028 and U+2029, as UTF-8. Returns the
// sequence's length at `at`, or 0.
std::size_t unicode_break_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  if (byte(at) == 0xc2 && byte(at + 1) == 0x85) return 2;
  if (byte(at) == 0xe2 && byte(at + 1) == 0x80 && (byte(at + 2) == 0xa8 || byte(at + 2) == 0xa9))
    return 3;
  return 0;
}

bool has_line_break_or_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (needs_escape(static_cast<unsigned char>(text[i])) || unicode_break_at(text, i) > 0)
      return true;
  return false;
}

void append_escaped(std::string& out, unsigned char c) {
  switch (c) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      // Two lower-case digits always follow, high nibble first: 0x1b gives \x1b and 0x07 gives
      // \x07.
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
}

// Where to cut a text of more than `limit` bytes without splitting a UTF-8
// sequence: back over continuation bytes to the start of the last one.
std::size_t cut_point(std::string_view text, std::size_t limit) {
  // Reads text[limit], so the text must be longer than limit. If a three-byte character starts at
  // byte 4095, byte 4096 is a continuation, the cut moves to 4095 and the whole character is left
  // out.
  std::size_t at = limit;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80) --at;
  return at;
}

}  // namespace

std::string Log::one_line(std::string_view text) {
  const bool cut = text.size() > kMaxLineBytes;
  const std::string_view kept = cut ? text.substr(0, cut_point(text, kMaxLineBytes)) : text;
  std::string out;
  if (!has_line_break_or_control(kept)) {
    out.assign(kept);
  } else {
    out.reserve(kept.size() + 16);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const auto c = static_cast<unsigned char>(kept[i]);
      if (const std::size_t n = unicode_break_at(kept, i); n > 0) {
        out += n == 2 ? "\\u0085" : kept[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
        i += n - 1;
      } else if (needs_escape(c)) {
        append_escaped(out, c);
      } else {
        out += kept[i];
      }
    }
  }
  if (cut) out += " [... cut: " + std::to_string(text.size()) + " bytes in all]";
  return out;
}

bool Log::is_warning(std::string_view line) {
  static constexpr std::array<std::string_view, 9> kWords = {
      "cannot",   "failed",    "refused",    "error",         "exception",
      "unusable", "malformed", "unreadable", "not registered"};
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  // Only the line's side is lowered, so entries of kWords must be lower case to match.
  for (std::string_view word : kWords) {
    auto hit = std::search(line.begin(), line.end(), word.begin(), word.end(),
                           [&](char a, char b) { return lower(a) == b; });
    if (hit != line.end()) return true;
  }
  return false;
}

void Log::write(std::string_view text) {
  std::string line = one_line(text);
  // Judged after the cut, so a failure word past kMaxLineBytes does not raise the level.
  const LogLevel level = is_warning(line) ? LogLevel::warning : LogLevel::info;
  append(level, std::move(line));
}

void Log::write(LogLevel level, std::string_view text) { append(level, one_line(text)); }

void Log::append(LogLevel level, std::string line) {
  if (!sink_) {
    lines_.push_back(std::move(line));
    return;
  }
  // The sink gets its own copy: a sink that writes a line itself (a log
  // file reporting that it failed) grows lines_ under it.
  lines_.push_back(line);
  sink_(level, line);
}

void Log::set_sink(std::function<void(std::string_view)> sink) {
  // Wrapping an empty function would give a non-empty sink_ whose first call throws
  // std::bad_function_call.
  if (!sink) {
    sink_ = {};
    return;
  }
  sink_ = [sink = std::move(sink)](LogLevel, std::string_view line) { sink(line); };
}

std::vector<std::string> Log::take_new() {
  std::vector<std::string> out(lines_.begin() + static_cast<std::ptrdiff_t>(read_upto_),
                               lines_.end());
  read_upto_ = lines_.size();
  return out;
}

bool Log::contains(std::string_view needle) const {
  for (const auto& l : lines_)
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

void Log::clear() {
  lines_.clear();
  read_upto_ = 0;
}

Log& log() {
  static Log instance;
  return instance;
}

}  // namespace engine

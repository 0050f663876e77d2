/*
 * Turns a window's size and full-screen flag into key=value text and back, and keeps that text in
 * a file. Loading reads the file and parses it, and gives the empty 0 x 0 placement on any
 * failure. Saving checks both sides against the same limits as parsing before it replaces the
 * file, so a refused size leaves the earlier file as it was.
 */
#include "app/window_placement.hpp"

#include <charconv>
#include <sstream>

#include "platform/core/log.hpp"
#include "platform/storage/data_file.hpp"

namespace app {

namespace {
// The end check refuses leftovers that from_chars would ignore: "720" is read, while "720px", an
// empty value and a number too big for int are refused.
bool read_int(const std::string& s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool side_ok(int v) { return v >= kMinWindowSide && v <= kMaxWindowSide; }
}  // namespace

std::string format_window_placement(const WindowPlacement& p) {
  return "width=" + std::to_string(p.width) + "\nheight=" + std::to_string(p.height) +
         "\nfullscreen=" + (p.fullscreen ? "1" : "0") + "\n";
}

WindowPlacement parse_window_placement(const std::string& text) {
  WindowPlacement p;
  int seen = 0, fullscreen = -1;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) return {};
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    int v = 0;
    if (!read_int(value, v)) return {};
    if (key == "width")
      p.width = v, seen |= 1;
    else if (key == "height")
      p.height = v, seen |= 2;
    else if (key == "fullscreen" && (v == 0 || v == 1))
      fullscreen = v, seen |= 4;
    else
      return {};
  }
  // The keys set bits 1, 2 and 4, so 7 means all three were present; width and height alone give 3
  // and are refused. A repeated key passes, and its last value wins.
  if (seen != 7 || !side_ok(p.width) || !side_ok(p.height)) return {};
  p.fullscreen = fullscreen == 1;
  return p;
}

WindowPlacement load_window_placement(const std::filesystem::path& file) {
  const auto read = engine::storage::read_data_file(file, 4096);
  if (read.missing()) return {};
  if (!read.ok()) {
    engine::log().write("window: cannot read " + file.string() + " (" + read.reason +
                        "); the window opens at its first size");
    return {};
  }
  const WindowPlacement p = parse_window_placement(read.bytes);
  // An accepted width is at least kMinWindowSide, so zero here can only mean that the parse
  // refused the text.
  if (p.width == 0)
    engine::log().write("window: " + file.string() +
                        " is malformed; the window opens at its first size");
  return p;
}

bool save_window_placement(const std::filesystem::path& file, const WindowPlacement& p) {
  if (!side_ok(p.width) || !side_ok(p.height)) return false;
  return engine::storage::replace_file(file, format_window_placement(p), "window");
}

}  // namespace app

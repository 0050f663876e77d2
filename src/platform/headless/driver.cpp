/*
 * Runs a script line by line: each line is split into words, and the first word picks a handler
 * from a map that the constructor fills from the command tables. The handler gets the remaining
 * words and answers through reply. Bad words, unknown commands and engine failures all travel as
 * exceptions up to run, which prints one error line with its line number and stops with status 2.
 * The word helpers at the top are shared with the handlers.
 */
#include "platform/headless/driver.hpp"

#include <cmath>
#include <iostream>

#include "platform/core/engine.hpp"
#include "platform/core/registry.hpp"
#include "platform/headless/driver_words.hpp"

namespace engine {

namespace driver_words {

int to_int(const std::string& s, const char* what) {
  // Read only after a successful parse, so it needs no starting value.
  int v;
  if (!detail::parse_int_text(s, v))
    throw DriverError(std::string(what) + " must be an integer, got '" + s + "'");
  return v;
}

float to_float(const std::string& s, const char* what) {
  float v;
  // Infinity and NaN are refused too, so callers can rely on a finite number in their range
  // checks.
  if (!detail::parse_float_text(s, v) || !std::isfinite(v))
    throw DriverError(std::string(what) + " must be a number, got '" + s + "'");
  return v;
}

void need(const Driver::Words& w, size_t n, const char* usage) {
  if (w.size() != n) throw DriverError(std::string("usage: ") + usage);
}

std::string path_arg(const std::string& word) { return detail::unquote_text(word); }

Vec2 screen_point_of(Engine& e, SceneObject& o) {
  // A collider takes precedence over a UI rectangle, and its centre needs the main camera to
  // become a screen point.
  if (auto* c = o.get<BoxCollider>()) {
    const Rect b = c->bounds();
    if (Camera* cam = e.main_camera())
      return cam->world_to_screen(Vec3{b.x + b.w / 2, b.y + b.h / 2, 0}).xy();
    throw DriverError("no camera to aim at " + o.path());
  }
  // The search begins at the object itself, so a canvas yields its own centre; otherwise the
  // nearest canvas above does the layout.
  for (SceneObject* p = &o; p; p = p->parent())
    if (auto* cv = p->get<Canvas>()) {
      const Rect r = cv->screen_rect_of(o);
      return {r.x + r.w / 2, r.y + r.h / 2};
    }
  throw DriverError(o.path() + " has neither a collider nor a UI rectangle");
}

}  // namespace driver_words

Driver::Driver(Engine& engine, std::ostream& out, HeadlessOptions options)
    : engine_(engine), backend_(engine, options), out_(out) {
  add_commands(input_commands());
  add_commands(query_commands());
  add_commands(service_commands());
}

void Driver::add_commands(std::span<const Command> table) {
  // A name that is already in the map gets the new handler, so a later table overrides an earlier
  // one.
  for (const Command& c : table) add_command(c.name, c.run);
}

void Driver::reply(const std::string& line) {
  out_ << line << '\n';
  out_.flush();
}

SceneObject& Driver::object_at(const std::string& word) {
  const std::string path = driver_words::path_arg(word);
  SceneObject* o = engine_.find_path(path);
  if (!o) throw DriverError("no object at " + path);
  return *o;
}

Driver::Words Driver::split(const std::string& line) {
  Words w;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      // The quotes and backslashes stay in the word, and handlers remove them later with
      // unquote_text. Thus text "/Main Camera" gives two words, the second still quoted.
      word += line[i++];
      while (i < line.size() && line[i] != '"') {
        // A backslash takes the next character along, so an escaped quote does not end the text.
        if (line[i] == '\\' && i + 1 < line.size()) word += line[i++];
        word += line[i++];
      }
      if (i >= line.size()) throw DriverError("unterminated quoted text");
      word += line[i++];
    } else if (line[i] == '(') {
      // A vector "(x, y)" stays one word.
      while (i < line.size() && line[i] != ')') word += line[i++];
      if (i < line.size()) word += line[i++];
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        word += line[i++];
    }
    w.push_back(std::move(word));
  }
  return w;
}

bool Driver::execute(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r");
  // Past this check the line holds a character that is not blank, so split returns at least one
  // word and front() is valid.
  if (first == std::string::npos || line[first] == '#') return true;
  Words w = split(line);
  // A copy, because the erase below moves the other words down over the first.
  const std::string cmd = w.front();
  w.erase(w.begin());
  if (cmd == "quit") {
    driver_words::need(w, 0, "quit");
    return false;
  }
  auto it = commands_.find(cmd);
  if (it == commands_.end()) throw DriverError("unknown command '" + cmd + "'");
  it->second(*this, w);
  return true;
}

int Driver::run(std::istream& in) {
  std::string line;
  // Counting restarts with each run; blank and comment lines count as well, so the number matches
  // the script.
  line_no_ = 0;
  while (std::getline(in, line)) {
    ++line_no_;
    try {
      if (!execute(line)) return 0;
    } catch (const DriverError& e) {
      reply("error: line " + std::to_string(line_no_) + ": " + e.what());
      return 2;
    } catch (const std::exception& e) {
      // Not a script's failure (those are logged and the frame goes on) but
      // the engine's own, e.g. a scene that fails to load: the run ends.
      reply("error: line " + std::to_string(line_no_) + ": " + e.what());
      return 2;
    }
  }
  return 0;
}

}  // namespace engine

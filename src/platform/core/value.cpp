/*
 * Turns floats, strings, vectors and colours into text; the vector and colour forms join their
 * components through format_float, so its number rules hold for them too.
 */
#include "platform/core/value.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/float_chars.hpp"
#include "platform/core/object.hpp"

namespace engine {

float Vec2::length() const { return std::sqrt(x * x + y * y); }

std::string format_float(float f) {
  if (f == 0) f = 0;  // -0 prints as 0: it compares equal and reads as noise
  char buf[32];
  auto r = float_to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

std::string format_string(std::string_view s) {
  // Invalid UTF-8 is replaced with U+FFFD instead of throwing, and valid non-ASCII characters stay
  // unescaped; -1 keeps the output on one line.
  return nlohmann::json(std::string(s))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string format_vec(Vec2 v) { return "(" + format_float(v.x) + ", " + format_float(v.y) + ")"; }

std::string format_vec(Vec3 v) {
  return "(" + format_float(v.x) + ", " + format_float(v.y) + ", " + format_float(v.z) + ")";
}

std::string format_color(Color c) {
  return "(" + format_float(c.r) + ", " + format_float(c.g) + ", " + format_float(c.b) + ", " +
         format_float(c.a) + ")";
}

}  // namespace engine

#include "navigation/aspect_ratio.hpp"

#include <cmath>
#include <string>

namespace game {

namespace {

// Round half to even, independent of the floating-point rounding mode.
double round_half_even(double v) {
  const double lower = std::floor(v);
  const double diff = v - lower;
  if (diff < 0.5) return lower;
  if (diff > 0.5) return lower + 1;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

double round_two_decimals(float c) {
  return round_half_even(static_cast<double>(c) * 100.0) / 100.0;
}

}  // namespace

engine::Vec2 AspectRatio::GetAspectRatio(int x, int y) {
  if (x <= 0 || y <= 0) {
    engine::log().write("AspectRatio: screen size " + std::to_string(x) + "x" + std::to_string(y) +
                        " is not positive, using 1:1");
    return {1, 1};
  }
  const float r = static_cast<float>(x) / static_cast<float>(y);
  // Every real screen stops by a = y (r * y comes back within a few ulps of
  // x); only sizes beyond 2^23 pixels could run further, and those take the
  // answer at a = y.
  for (int a = 1;; ++a) {
    const float c = r * static_cast<float>(a);
    const double two = round_two_decimals(c);
    if (two == round_half_even(static_cast<double>(c)) || a >= y)
      return {static_cast<float>(two), static_cast<float>(a)};
  }
}

void AspectRatio::describe(engine::ClassBuilder<AspectRatio>& c) {
  c.static_method("GetAspectRatio", &AspectRatio::GetAspectRatio);
}

}  // namespace game

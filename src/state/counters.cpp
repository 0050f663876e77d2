/*
 * Adds to stored int counters without wrapping: add_to_counter reads and writes the key,
 * add_within_limits logs a sum that was held, and saturating_add does the arithmetic.
 */
#include "state/counters.hpp"

#include <limits>
#include <string>

#include "platform/api.hpp"

namespace game {

int saturating_add(int a, int b, bool* saturated) {
  int sum = 0;
  const bool over = __builtin_add_overflow(a, b, &sum);
  if (saturated) *saturated = over;
  if (!over) return sum;
  // A sum can pass the top only when b is above 0 and the bottom only when b is below 0, so the
  // sign of b picks the limit: 2147483647 + 15 gives 2147483647.
  return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

int add_within_limits(std::string_view what, int value, int delta) {
  bool held = false;
  const int sum = saturating_add(value, delta, &held);
  if (held)
    engine::log().write(std::string(what) + ": " + std::to_string(value) + " + " +
                        std::to_string(delta) + " is past the counter's limit, kept at " +
                        std::to_string(sum));
  return sum;
}

int add_to_counter(std::string_view key, int delta) {
  auto& prefs = engine::prefs();
  const int sum = add_within_limits(key, prefs.get_int(key), delta);
  prefs.set_int(key, sum);
  return sum;
}

}  // namespace game

#pragma once
// Turns a screen resolution into a small integer aspect ratio (16:9, 8:5 ...).
#include "platform/api.hpp"

namespace game {

class AspectRatio : public engine::Script {
 public:
  // (width part rounded to two decimals, height part >= 1). Searches the
  // multiples a = 1, 2, ... of width/height for the first that lies within
  // 0.005 of a whole number; cost O(height) at worst. Sizes of 0 or less (a
  // minimised desktop window) answer (1, 1).
  static engine::Vec2 GetAspectRatio(int x, int y);
  static void describe(engine::ClassBuilder<AspectRatio>& c);
};

}  // namespace game

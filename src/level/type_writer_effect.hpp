#pragma once
// Types StringText into the UiText of its own object, one character every
// `timer` seconds of game time; each "/" becomes a line break. Two ShowText
// calls in a row give two typings that append side by side; a typing stops
// for good when its object is deactivated, keeping what it typed.
#include <string>

#include "platform/api.hpp"

namespace game {

class TypeWriterEffect : public engine::Script {
 public:
  std::string StringText;
  float timer = 0.05f;  // seconds between two characters

  void ShowText();

  static void describe(engine::ClassBuilder<TypeWriterEffect>& c);

 private:
  engine::Routine StartEffect();
};

}  // namespace game

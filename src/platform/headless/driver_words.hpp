#pragma once
// Reading the words of a driver command: numbers, paths, word counts. Every
// failure is a DriverError that says what was expected.
#include <string>

#include "platform/core/math.hpp"
#include "platform/headless/driver.hpp"

namespace engine::driver_words {

int to_int(const std::string& s, const char* what);
float to_float(const std::string& s, const char* what);
// Exactly `n` words, else "usage: …".
void need(const Driver::Words& w, size_t n, const char* usage);
// A PATH word: "/Root/Child", quoted when a name has blanks ("/Main Camera").
std::string path_arg(const std::string& word);
// The point a player would touch to hit an object: the centre of its
// collider box, or of its UI rectangle.
Vec2 screen_point_of(Engine& e, SceneObject& o);

}  // namespace engine::driver_words

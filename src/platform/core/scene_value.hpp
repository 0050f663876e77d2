#pragma once
// A value of a scene file as the codecs read it. Scene files are JSON, but
// the JSON library's headers are large: a script's include would parse them
// for every describe(). The codecs see the value through this small handle
// instead; only the scene loader, which owns the parsed file, makes one
// (scene_value_json.hpp).
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

class SceneValue {
 public:
  bool is_null() const;
  bool is_boolean() const;
  bool is_integer() const;
  bool is_number() const;  // an integer or not
  bool is_string() const;
  bool is_array() const;
  bool is_object() const;

  // The value itself; call only after the matching is_...() said yes.
  bool boolean() const;
  long long integer() const;
  float number() const;
  double number_double() const;
  const std::string& text() const;

  // Lists and objects: the number of items or members.
  std::size_t size() const;
  // A list's item; call with i < size().
  SceneValue operator[](std::size_t i) const;
  bool contains(std::string_view key) const;
  // An object's member, or a null value when it has none.
  SceneValue member(std::string_view key) const;

  // "a string", "an integer", "a list"... for error messages.
  std::string kind() const;
  // The value as it would be written in the file.
  std::string dump() const;

 private:
  friend struct SceneValueAccess;
  explicit SceneValue(const void* json) : json_(json) {}
  const void* json_;  // the parsed JSON value (scene_value_json.hpp)
};

}  // namespace engine

/*
 * Answers questions about a scene value by turning the handle back into the nlohmann::json it
 * points to and asking that. Nothing is copied on the way down: items and members come back as
 * further handles into the same parsed tree, and text() refers into it, so they hold only while
 * that tree lives.
 */
#include "platform/core/scene_value.hpp"

#include "platform/core/scene_value_json.hpp"

namespace engine {

namespace {
// One static null gives handles for missing members an address that stays valid; a handle to a
// temporary would dangle.
const nlohmann::json& null_json() {
  static const nlohmann::json none;
  return none;
}
}  // namespace

bool SceneValue::is_null() const { return json_of(*this).is_null(); }
bool SceneValue::is_boolean() const { return json_of(*this).is_boolean(); }
bool SceneValue::is_integer() const { return json_of(*this).is_number_integer(); }
bool SceneValue::is_number() const { return json_of(*this).is_number(); }
bool SceneValue::is_string() const { return json_of(*this).is_string(); }
bool SceneValue::is_array() const { return json_of(*this).is_array(); }
bool SceneValue::is_object() const { return json_of(*this).is_object(); }

bool SceneValue::boolean() const { return json_of(*this).get<bool>(); }
long long SceneValue::integer() const { return json_of(*this).get<long long>(); }
float SceneValue::number() const { return json_of(*this).get<float>(); }
double SceneValue::number_double() const { return json_of(*this).get<double>(); }
const std::string& SceneValue::text() const { return json_of(*this).get_ref<const std::string&>(); }

std::size_t SceneValue::size() const { return json_of(*this).size(); }
SceneValue SceneValue::operator[](std::size_t i) const { return scene_value(json_of(*this)[i]); }
// A member written as null counts as contained, though member() answers null both for it and for a
// missing one.
bool SceneValue::contains(std::string_view key) const {
  const auto& j = json_of(*this);
  return j.is_object() && j.find(key) != j.end();
}
SceneValue SceneValue::member(std::string_view key) const {
  const auto& j = json_of(*this);
  if (!j.is_object()) return scene_value(null_json());
  auto it = j.find(key);
  return scene_value(it == j.end() ? null_json() : *it);
}

std::string SceneValue::kind() const {
  const auto& j = json_of(*this);
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a boolean";
  // Must come before the is_number() test, which also accepts integers: 3 is "an integer", 3.0 "a
  // number".
  if (j.is_number_integer()) return "an integer";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "a list";
  return "an object";
}

std::string SceneValue::dump() const { return json_of(*this).dump(); }

}  // namespace engine

#pragma once
// Scene and template files (docs/scene_format.md), the build list and the
// deployment settings. A file is parsed and fully validated into a
// ParsedTemplate before any object exists, so a bad file changes nothing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/template.hpp"
#include "platform/core/service_settings.hpp"
#include "platform/core/object.hpp"

namespace engine {

class Assets;
class Engine;
struct ClassInfo;
struct FieldInfo;

struct SceneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A field's value as written, without a tree of its own: a scene of 100k
// objects has a few hundred thousand of them, and a heap value each made
// reading such a scene cost twice as much per object as a small one (the
// allocations, their scattered frees and cache misses). Scalars, texts and
// lists of one to four numbers (vectors, colours) are kept in place; any
// other value (objects, longer or nested lists) as the library's value.
struct FieldValue {
  enum class Kind : std::uint8_t { Null, Bool, Integer, Real, Text, Numbers, Library };
  union Number {
    double real;
    std::int64_t whole;
  };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint8_t count = 0;     // Numbers: how many
  std::uint8_t integers = 0;  // Numbers: bit i set when number i is an integer
  std::uint32_t at = 0;       // Text: start in ParsedTemplate::texts; Library: index in values
  std::uint32_t size = 0;     // Text: length
  Number numbers[4] = {};     // Integer, Real: [0]; Numbers: [0, count)
};

struct TemplateField {
  const FieldInfo* field = nullptr;
  FieldValue value;
};

// Components and fields of every object lie in the parsed template's arrays, in
// file order: an object's components, a component's fields are a range.
struct TemplateComponent {
  const ClassInfo* cls = nullptr;
  bool enabled = true;
  std::uint32_t first_field = 0, field_count = 0;  // as written, minus "type" and "enabled"
};

struct TemplateObject {
  std::string name;
  bool active = true;
  std::string tag = "Untagged";
  Transform transform;
  std::uint32_t first_component = 0, component_count = 0;
  std::vector<TemplateObject> children;
  // A template whose root's children become this object's when it is first active.
  std::shared_ptr<const std::string> contents;
};

struct ParsedTemplate : Template {
  std::string name;  // scene name, or the template's root name
  std::string file;  // for error messages
  std::vector<TemplateObject> roots;
  std::vector<TemplateComponent> components;
  std::vector<TemplateField> fields;
  std::string texts;                   // the texts of Text values, one after another
  std::vector<nlohmann::json> values;  // Library values
  size_t object_count = 0;
  SceneShape shape = SceneShape::Any;  // "shape": "landscape" | "portrait" | "any"

  const std::string& template_name() const override { return name; }
  SceneShape screen_shape() const override { return shape; }
  const Transform* first_root_transform() const override {
    return roots.empty() ? nullptr : &roots.front().transform;
  }
  std::span<const TemplateComponent> components_of(const TemplateObject& o) const {
    return std::span(components).subspan(o.first_component, o.component_count);
  }
  std::span<const TemplateField> fields_of(const TemplateComponent& c) const {
    return std::span(fields).subspan(c.first_field, c.field_count);
  }
  bool has_field(const TemplateComponent& c, std::string_view field_name) const;
  // Applies the settings of the engine's build list when it has one.
  std::vector<SceneObject*> build(Engine& engine) const override;
};

// Overrides of scene settings by "Class.field", applied to every component
// of that class in every scene and template, after the file's own values.
struct Settings {
  struct Override {
    const ClassInfo* cls;
    const FieldInfo* field;
    nlohmann::json value;
    std::string key;
  };
  std::vector<Override> overrides;
  ServiceSettings services;  // the device services' own keys ("GrownUpsGate.enabled")
  std::string file;
};

// Boot reads only each scene's name; a scene file is read and checked in
// full at its first load (a bad one fails that load, not the start-up).
// tests/platform/scene/scene_file_test.cpp checks every shipped scene in full.
struct ParsedBuildList : BuildList {
  std::vector<std::string> names;  // index = build index
  std::vector<std::filesystem::path> files;
  std::vector<std::string> sorting_layers{"Default"};
  Settings settings;
  std::string file;
  Assets* assets = nullptr;  // reads the scenes at their first use

  int index_of(std::string_view name) const override;
  int scene_count() const override { return static_cast<int>(names.size()); }
  std::shared_ptr<const Template> scene_at(int index, std::string& err) const override;
  int sorting_layer_index(std::string_view layer) const override;
  // The scene at a build index; throws SceneError on a bad file.
  std::shared_ptr<const ParsedTemplate> scene(size_t index) const;
  // Appends a scene already read (tests, tools).
  void add(std::shared_ptr<const ParsedTemplate> scene);

 private:
  mutable std::vector<std::shared_ptr<const ParsedTemplate>> scenes_;  // filled at first use
};

// Parses and validates a scene or template. Throws SceneError naming the
// file, the object path and the field.
std::shared_ptr<ParsedTemplate> parse_scene(const std::filesystem::path& file, Assets& assets);
// Parses and validates the contents template of the object at `slot_path`
// (docs/scene_format.md): one root, named as that object, without
// components; its paths are the scene's. Paths below the slot are checked
// here, the others when it is built.
std::shared_ptr<ParsedTemplate> parse_contents(const std::filesystem::path& file,
                                          const std::string& slot_path, Assets& assets);
std::shared_ptr<ParsedTemplate> parse_scene_text(const std::string& text, const std::string& file_label,
                                            Assets& assets);
// The build list: {"scenes": [...files...], "sortingLayers": [...]}.
std::shared_ptr<ParsedBuildList> load_build_list(const std::filesystem::path& file, Assets& assets);
// {"Class.field": value, ...}; throws SceneError on an unknown class or field or a bad value.
Settings load_settings(const std::filesystem::path& file, Assets& assets);
Settings parse_settings_text(const std::string& text, const std::string& file_label,
                             Assets& assets);

// Creates the objects of a parsed template (not yet active in the world) with
// every field set. Roots are returned unattached.
std::vector<SceneObject*> build_objects(Engine& engine, const ParsedTemplate& parsed,
                                        const Settings* settings);
// Creates the children of a contents template's root for `slot`: paths
// below the slot resolve among them, the others in the world.
std::vector<SceneObject*> build_contents_of(Engine& engine, const ParsedTemplate& parsed,
                                            const Settings* settings, SceneObject& slot);

}  // namespace engine

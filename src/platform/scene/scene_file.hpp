#pragma once
// Scene and template files (docs/scene_format.md), the build list and the
// deployment settings. A file is parsed and fully validated into a
// Prototype before any object exists, so a bad file changes nothing.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/blueprint.hpp"
#include "platform/core/object.hpp"

namespace engine {

class Assets;
class Engine;
struct ClassInfo;
struct FieldInfo;

struct SceneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ProtoField {
  const FieldInfo* field = nullptr;
  nlohmann::json value;
};

struct ProtoComponent {
  const ClassInfo* cls = nullptr;
  bool enabled = true;
  std::vector<ProtoField> fields;  // as written in the file, minus "type" and "enabled"
  bool has(std::string_view field_name) const;
};

struct ProtoObject {
  std::string name;
  bool active = true;
  std::string tag = "Untagged";
  Transform transform;
  std::vector<ProtoComponent> components;
  std::vector<ProtoObject> children;
};

struct Prototype : Blueprint {
  std::string name;  // scene name, or the template's root name
  std::string file;  // for error messages
  std::vector<ProtoObject> roots;
  size_t object_count = 0;
  SceneShape shape = SceneShape::Any;  // "shape": "landscape" | "portrait" | "any"

  const std::string& blueprint_name() const override { return name; }
  SceneShape screen_shape() const override { return shape; }
  const Transform* first_root_transform() const override {
    return roots.empty() ? nullptr : &roots.front().transform;
  }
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
  std::string file;
};

// Boot reads only each scene's name; a scene file is read and checked in
// full at its first load (a bad one fails that load, not the start-up).
// tests/game checks every shipped scene in full.
struct BuildList : SceneCatalog {
  std::vector<std::string> names;  // index = build index
  std::vector<std::filesystem::path> files;
  std::vector<std::string> sorting_layers{"Default"};
  Settings settings;
  std::string file;
  Assets* assets = nullptr;  // reads the scenes at their first use

  int index_of(std::string_view name) const override;
  int scene_count() const override { return static_cast<int>(names.size()); }
  std::shared_ptr<const Blueprint> scene_at(int index, std::string& err) const override;
  int sorting_layer_index(std::string_view layer) const override;
  // The scene at a build index; throws SceneError on a bad file.
  std::shared_ptr<const Prototype> scene(size_t index) const;
  // Appends a scene already read (tests, tools).
  void add(std::shared_ptr<const Prototype> scene);

 private:
  mutable std::vector<std::shared_ptr<const Prototype>> scenes_;  // filled at first use
};

// Parses and validates a scene or template. Throws SceneError naming the
// file, the object path and the field.
std::shared_ptr<Prototype> parse_scene(const std::filesystem::path& file, Assets& assets);
std::shared_ptr<Prototype> parse_scene_text(const std::string& text, const std::string& file_label,
                                            Assets& assets);
// The build list: {"scenes": [...files...], "sortingLayers": [...]}.
std::shared_ptr<BuildList> load_build_list(const std::filesystem::path& file, Assets& assets);
// {"Class.field": value, ...}; throws SceneError on an unknown class or field or a bad value.
Settings load_settings(const std::filesystem::path& file, Assets& assets);
Settings parse_settings_text(const std::string& text, const std::string& file_label,
                             Assets& assets);

// Creates the objects of a prototype (not yet active in the world) with
// every field set. Roots are returned unattached.
std::vector<SceneObject*> build_objects(Engine& engine, const Prototype& proto,
                                        const Settings* settings);

}  // namespace engine

#pragma once
// What core knows of scenes and templates. They are read and checked above
// core (platform/scene/); the engine holds them through these interfaces,
// so that it never needs the file formats.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.hpp"

namespace engine {

class Engine;

// A parsed and checked scene or object template.
class Template {
 public:
  virtual ~Template() = default;
  // The scene's name, or the template's root name.
  virtual const std::string& template_name() const = 0;
  // The screen shape a scene keeps (a template: Any).
  virtual SceneShape screen_shape() const = 0;
  // The transform of the first root as written; nullptr for an empty one.
  virtual const Transform* first_root_transform() const = 0;
  // Creates its objects (unattached, not yet in the world) with every field
  // set, the deployment overrides of the engine's build list applied.
  virtual std::vector<SceneObject*> build(Engine& engine) const = 0;
};

// The build list: the scenes a game changes to by name or build index.
class BuildList {
 public:
  virtual ~BuildList() = default;
  virtual int index_of(std::string_view name) const = 0;  // -1 when unknown
  virtual int scene_count() const = 0;
  // The scene at a build index, read and checked at its first use (then
  // kept). nullptr with `err` set when its file is bad.
  virtual std::shared_ptr<const Template> scene_at(int index, std::string& err) const = 0;
  // Index of a sorting layer by name; 0 (the first) for an unknown name.
  virtual int sorting_layer_index(std::string_view layer) const = 0;
};

}  // namespace engine

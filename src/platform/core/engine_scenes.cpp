// Scene changes and templates.
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/scene_file.hpp"

namespace engine {

void Engine::set_build_list(std::shared_ptr<const BuildList> list) {
  build_list_ = list ? std::move(list) : std::make_shared<BuildList>();
}

void Engine::load_scene_now(const std::shared_ptr<const Prototype>& scene) {
  pending_scene_ = scene;
  pending_load_ = std::make_shared<SceneLoad>();
  apply_scene_change();
}

std::shared_ptr<SceneLoad> Engine::load_scene(std::string_view name) {
  const int index = build_list_->index_of(name);
  if (index < 0) {
    log().write("Scene '" + std::string(name) +
                "' couldn't be loaded because it has not been added to the build list");
    return std::make_shared<SceneLoad>();
  }
  return load_scene(index);
}

std::shared_ptr<SceneLoad> Engine::load_scene(int build_index) {
  if (build_index < 0 || build_index >= static_cast<int>(build_list_->scenes.size())) {
    log().write("Scene with build index " + std::to_string(build_index) +
                " couldn't be loaded because it is not in the build list");
    return std::make_shared<SceneLoad>();
  }
  pending_scene_ = build_list_->scenes[static_cast<size_t>(build_index)];
  if (!pending_load_) pending_load_ = std::make_shared<SceneLoad>();
  scene_change_pending_ = true;
  return pending_load_;
}

void Engine::apply_scene_change() {
  scene_change_pending_ = false;
  auto scene = std::move(pending_scene_);
  auto load = std::move(pending_load_);
  if (!scene) return;
  // The old scene: everything but the survivors is disabled and destroyed.
  std::vector<SceneObject*> old;
  std::vector<SceneObject*> survivors;
  for (auto* r : roots_) (r->survive_ && !r->destroy_pending_ ? survivors : old).push_back(r);
  // Objects queued for destruction in the old scene die with it.
  std::erase_if(destroy_queue_, [](const Ref<SceneObject>& r) {
    const SceneObject* o = r.get();
    if (!o) return true;
    while (o->parent()) o = o->parent();
    return !o->surviving();
  });
  destroy_batch(old);
  std::vector<SceneObject*> fresh = build_objects(*this, *scene, &build_list_->settings);
  roots_.clear();
  roots_.insert(roots_.end(), fresh.begin(), fresh.end());
  roots_.insert(roots_.end(), survivors.begin(), survivors.end());
  scene_name_ = scene->name;
  scene_index_ = build_list_->index_of(scene->name);
  // Before the new objects wake: their set-up reads the screen.
  scene_shape_ = scene->shape;
  fit_screen_to_display();
  for (auto* r : fresh) activate_new(*r);
  if (load) load->finished = true;
}

void Engine::set_display(const Screen& display) {
  display_.width = display.width;
  display_.height = display.height;
  display_.orientation = display.orientation;
  display_set_ = true;
  fit_screen_to_display();
}

void Engine::fit_screen_to_display() {
  if (!has_display()) return;
  const bool display_portrait = display_.height > display_.width;
  const bool square = display_.height == display_.width;
  const bool turned = !square && ((scene_shape_ == SceneShape::Landscape && display_portrait) ||
                                  (scene_shape_ == SceneShape::Portrait && !display_portrait));
  screen_.width = turned ? display_.height : display_.width;
  screen_.height = turned ? display_.width : display_.height;
  if (!turned)
    screen_.orientation = display_.orientation;
  else
    screen_.orientation = display_portrait ? Orientation::LandscapeLeft : Orientation::Portrait;
}

SceneObject* Engine::instantiate(const TemplateRef& tmpl, Vec3 position, float rotation,
                                 SceneObject* parent) {
  if (!tmpl.proto) {
    log().write("Instantiate: the template to copy is missing");
    return nullptr;
  }
  std::vector<SceneObject*> made = build_objects(*this, *tmpl.proto, &build_list_->settings);
  if (made.empty()) return nullptr;
  SceneObject* root = made.front();
  root->name += "(Clone)";
  root->transform.local_rotation = rotation;
  if (parent) {
    root->set_parent(parent);
    root->set_position(position);
  } else {
    root->transform.local_position = position;
    attach_root(*root);
  }
  activate_new(*root);
  return root;
}

}  // namespace engine

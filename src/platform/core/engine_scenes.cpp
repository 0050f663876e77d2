// Scene changes and templates.
#include <algorithm>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

namespace engine {

void Engine::set_build_list(std::shared_ptr<const BuildList> list) {
  build_list_ = std::move(list);
}

void Engine::load_scene_now(const std::shared_ptr<const Template>& scene) {
  pending_scene_ = scene;
  pending_load_ = std::make_shared<SceneLoad>();
  apply_scene_change();
}

std::shared_ptr<SceneLoad> Engine::load_scene(std::string_view name) {
  const int index = build_list_ ? build_list_->index_of(name) : -1;
  if (index < 0) {
    log().write("Scene '" + std::string(name) +
                "' couldn't be loaded because it has not been added to the build list");
    return std::make_shared<SceneLoad>();
  }
  return load_scene(index);
}

std::shared_ptr<SceneLoad> Engine::load_scene(int build_index) {
  if (!build_list_ || build_index < 0 || build_index >= build_list_->scene_count()) {
    log().write("Scene with build index " + std::to_string(build_index) +
                " couldn't be loaded because it is not in the build list");
    return std::make_shared<SceneLoad>();
  }
  // The file is read and checked at its first load: a bad one changes nothing.
  std::string err;
  auto scene = build_list_->scene_at(build_index, err);
  if (!scene) {
    log().write("Scene with build index " + std::to_string(build_index) +
                " couldn't be loaded: " + err);
    return std::make_shared<SceneLoad>();
  }
  pending_scene_ = std::move(scene);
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
  // Roots made by on_disable/on_destroy calls of the teardown belong to the
  // new scene (after its own roots): found by find and paths, and ended by
  // the next change like any object of it.
  std::vector<SceneObject*> born;
  for (SceneObject* r : roots_)
    if (std::find(survivors.begin(), survivors.end(), r) == survivors.end()) born.push_back(r);
  std::vector<SceneObject*> fresh = scene->build(*this);
  roots_.clear();
  roots_.insert(roots_.end(), fresh.begin(), fresh.end());
  roots_.insert(roots_.end(), born.begin(), born.end());
  roots_.insert(roots_.end(), survivors.begin(), survivors.end());
  scene_name_ = scene->template_name();
  scene_index_ = build_list_ ? build_list_->index_of(scene_name_) : -1;
  // Before the new objects wake: their set-up reads the screen.
  scene_shape_ = scene->screen_shape();
  fit_screen_to_display();
  activate_new(std::span<SceneObject* const>(fresh));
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
  if (!tmpl.parsed) {
    log().write("Instantiate: the template to copy is missing");
    return nullptr;
  }
  std::vector<SceneObject*> made = tmpl.parsed->build(*this);
  if (made.empty()) return nullptr;
  SceneObject* root = made.front();
  root->name += "(Clone)";
  root->set_local_rotation(rotation);
  if (parent) {
    root->set_parent(parent);
    root->set_position(position);
  } else {
    root->set_local_position(position);
    attach_root(*root);
  }
  activate_new(*root);
  return root;
}

}  // namespace engine

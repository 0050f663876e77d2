// Every dialog of every shipped scene keeps touches from what lies beneath
// it. A press goes to the topmost UI button under the finger and, at the same
// time, to the topmost world collider under it (world colliders get presses
// whether or not UI lies above them), so for each dialog opened in its scene
// both queries must answer, at every point of a grid over the screen, either
// nothing or a part of the dialog itself, and the dialog's own world controls
// must still take the presses on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/boot.hpp"
#include "device/dialog_helpers.hpp"
#include "level/dialog_check.hpp"
#include "platform/api.hpp"
#include "support/build_contents.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kGrid = 24;  // points per axis

// A dialog is an object carrying one of the game's two dialog flag scripts.
bool is_dialog(const engine::SceneObject& o) {
  return o.get<game::dialougeC>() != nullptr || o.get<game::DialogCheck>() != nullptr;
}

void collect_dialogs(engine::SceneObject& o, std::vector<engine::SceneObject*>& out) {
  if (is_dialog(o)) out.push_back(&o);
  for (auto* child : o.children()) collect_dialogs(*child, out);
}

bool within(const engine::SceneObject* o, const engine::SceneObject& dialog) {
  for (; o; o = o->parent())
    if (o == &dialog) return true;
  return false;
}

std::vector<std::string> shipped_scene_names() {
  std::vector<std::string> names;
  for (const auto& f : fs::directory_iterator(fs::path(PR_SOURCE_ASSETS_DIR) / "scenes"))
    if (f.path().extension() == ".json")
      names.push_back(nlohmann::json::parse(std::ifstream(f.path())).at("name"));
  return names;
}

TEST(Dialogs, EveryShippedDialogStopsTouchesReachingWhatLiesBeneath) {
  int dialogs_checked = 0;
  for (const std::string& scene : shipped_scene_names()) {
    SCOPED_TRACE(scene);
    testsupport::TempDir phone;
    engine::Registry::instance().reset_statics();
    app::Options o;
    o.device_root = phone.path();
    o.scene = scene;
    o.width = kWidth;
    o.height = kHeight;
    o.size_given = true;
    std::string error;
    auto e = app::boot(o, error);
    ASSERT_TRUE(e) << error;
    e->step();
    std::vector<engine::SceneObject*> dialogs;
    for (auto* root : std::vector<engine::SceneObject*>(e->roots())) {
      testsupport::build_all_contents(*root);  // every level's hint, not only the one on show
      collect_dialogs(*root, dialogs);
    }
    for (engine::SceneObject* dialog : dialogs) {
      SCOPED_TRACE(dialog->path());
      // Open it as its scene would: it and every ancestor active.
      std::vector<engine::SceneObject*> opened;
      for (engine::SceneObject* a = dialog; a; a = a->parent())
        if (!a->active_self()) opened.push_back(a);
      for (auto* a : opened) a->set_active(true);
      e->step();
      engine::Camera* cam = e->main_camera();
      ASSERT_NE(cam, nullptr);
      int leaks = 0;
      for (int i = 0; i < kGrid && leaks < 3; ++i) {
        for (int j = 0; j < kGrid && leaks < 3; ++j) {
          const engine::Vec2 p{(i + 0.5f) * kWidth / kGrid, (j + 0.5f) * kHeight / kGrid};
          if (engine::UiButton* b = e->button_at(p); b && !within(&b->object(), *dialog)) {
            ADD_FAILURE() << "a tap at (" << p.x << ", " << p.y << ") clicks "
                          << b->object().path();
            ++leaks;
          }
          const engine::Vec2 world = cam->screen_to_world(engine::Vec3(p)).xy();
          if (engine::BoxCollider* c = e->collider_at(world); c && !within(&c->object(), *dialog)) {
            ADD_FAILURE() << "a tap at (" << p.x << ", " << p.y << ") presses "
                          << c->object().path();
            ++leaks;
          }
        }
      }
      // The dialog's own world controls (the quit dialog's "Yes") still get theirs.
      for (engine::BoxCollider* c : e->colliders()) {
        if (!c || !within(&c->object(), *dialog) || !c->object().get<engine::Script>()) continue;
        const engine::Rect box = c->bounds();
        EXPECT_EQ(e->collider_at({box.x + box.w / 2, box.y + box.h / 2}), c) << c->object().path();
      }
      for (auto* a : opened) a->set_active(false);
      e->step();
      ++dialogs_checked;
    }
  }
  EXPECT_GT(dialogs_checked, 30);  // the level scene alone has its hints and five dialogs
}

}  // namespace

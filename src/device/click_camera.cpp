#include "device/click_camera.hpp"

#include <filesystem>
#include <limits>

#include "input/utility.hpp"
#include "platform/services/sandbox.hpp"
#include "state/counters.hpp"
#include "state/pref_keys.hpp"

namespace game {

namespace {
constexpr const char* kFolder = "/../../../../DCIM/vexa";
constexpr const char* kFolderSlash = "/../../../../DCIM/vexa/";

// The persistent data folder followed by a script-built relative path, as
// the phone forms it.
std::string persistent(const std::string& rest) {
  return engine::world().services().sandbox().persistent_data_path().string() + rest;
}

// The platform's screen capture: a path relative to the persistent data
// folder, refused when it would leave the device sandbox. True when the
// picture was written.
bool capture_screenshot(const std::string& relative) {
  auto target = engine::world().services().sandbox().resolve(persistent(relative));
  if (!target) return false;
  return engine::world().capture_screen(target->string());
}

// True when the number is the last one and its picture is already there.
bool album_is_full(int number, const std::string& relative) {
  if (number != std::numeric_limits<int>::max()) return false;
  auto target = engine::world().services().sandbox().resolve(persistent(relative));
  std::error_code ec;
  return target && std::filesystem::symlink_status(*target, ec).type() !=
                       std::filesystem::file_type::not_found;
}
}  // namespace

void ClickCamera::start() {
  playerActivityContext = engine::JavaClass(engine::kPlayerClass).get_static("currentActivity");
  gallery = engine::java_new("com.qelt.galleryupdate.GalleryUpdate");
  if (keys::screenshot_number.stored()) {
    screenShotNumber = keys::screenshot_number.get();
  } else {
    keys::screenshot_number.set(screenShotNumber);
    engine::prefs().save();
  }
  CreateFolder();
}

void ClickCamera::CreateFolder() {
  auto folder = engine::world().services().sandbox().resolve(persistent(kFolder));
  if (!folder) return;
  std::error_code ec;
  if (!std::filesystem::exists(*folder)) std::filesystem::create_directories(*folder, ec);
  if (ec)
    engine::log().write("ClickCamera: cannot create " + folder->string() + ": " + ec.message());
}

void ClickCamera::update() {
  if (!ScreenShort || !Utility::isClicked_2D(&object()) || detected) return;
  detected = true;
  Buttons(false);
  for (auto& r : sp) r->set_enabled(false);
  TakeShot();
}

void ClickCamera::ScreenCaptureCal() {
  detected = true;
  Buttons(false);
  TakeShot();
}

void ClickCamera::TakeShot() {
  ssName = screenShotName + std::to_string(screenShotNumber) + ".png";
  engine::log().write("Camera Clicked " + ssName);
  // The player sees that it worked, as a phone shows it: a flash, and a note
  // naming the picture. Both come after the capture, so neither is in it.
  if (album_is_full(screenShotNumber, kFolderSlash + ssName)) {
    // The number stays at its limit, so this name is the last photo's:
    // writing would replace that photo.
    engine::log().write("ClickCamera: " + ssName +
                        " not saved: the photo number is at its limit and the photo with that "
                        "name is kept");
    engine::world().services().show_note("No more photos can be saved: the photo album is full");
  } else if (capture_screenshot(kFolderSlash + ssName)) {
    engine::world().services().camera_flash();
    auto& services = engine::world().services();
    const auto folder = services.sandbox().resolve(persistent(kFolder));
    services.show_note(services.photo_saved_note(ssName, folder.value_or("")));
  }
  start_routine(GalleryUpdateRoutine(ssName), "GalleryUpdateRoutine");
  // At the int limit the number stays (the last name is reused) rather than wrapping.
  screenShotNumber = add_within_limits(keys::screenshot_number.key, screenShotNumber, 1);
  keys::screenshot_number.set(screenShotNumber);
  engine::prefs().save();
}

void ClickCamera::Buttons(bool show) {
  for (auto& o : HideShow) o->set_active(show);
}

void ClickCamera::GalleryUpdate() {
  start_routine(GalleryUpdateRoutine(ssName), "GalleryUpdateRoutine");
}

engine::Routine ClickCamera::GalleryUpdateRoutine(std::string file) {
  co_await engine::wait_seconds(2);
  detected = false;
  gallery.call_static("GalleryRefresh", {playerActivityContext, persistent(kFolderSlash + file)});
  engine::log().write("Scene End");
  if (ScreenShort) engine::world().load_scene(3);
  engine::log().write("Ad Call");
}

void ClickCamera::describe(engine::ClassBuilder<ClickCamera>& c) {
  c.field("ScreenShort", &ClickCamera::ScreenShort)
      .field("sp", &ClickCamera::sp)
      .field("HideShow", &ClickCamera::HideShow)
      .field("detected", &ClickCamera::detected)
      .field("screenShotName", &ClickCamera::screenShotName)
      .field("screenShotNumber", &ClickCamera::screenShotNumber)
      .field("ssName", &ClickCamera::ssName)
      .method("ScreenCaptureCal", &ClickCamera::ScreenCaptureCal)
      .method("Buttons", &ClickCamera::Buttons)
      .method("CreateFolder", &ClickCamera::CreateFolder)
      .method("GalleryUpdate", &ClickCamera::GalleryUpdate);
}

}  // namespace game

/*
 * Drives the imitation Java bridge the way game scripts do: look up a class by name, fetch a
 * static field or create an object, then call methods on it by name. The calls end in the device,
 * gallery and sound pool services of the living World, and the tests compare the answers with the
 * state of those services. A World therefore has to exist before a class is looked up. Faults are
 * expected as JavaException, with the Java name of the error in the message.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/services/java.hpp"
#include "platform/services/every_service.hpp"
#include "platform/services/services_world.hpp"

namespace {

using engine::JavaArgs;
using engine::JavaClass;
using engine::JavaException;
using engine::JavaObject;
using engine::JavaValue;
using servicestest::World;
namespace fs = std::filesystem;

// The three entries give a package with a launcher, one without, and one in the short string form,
// which counts as having one.
const char* kDevice = R"({"packages": [
  {"name": "com.maker.shown", "launcher": true},
  {"name": "com.maker.service", "launcher": false},
  "com.maker.plain"]})";

class JavaTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::log().clear(); }

  // The installed-app query as the game's scripts make it.
  static JavaObject launch_intent(const std::string& pkg) {
    // The class is looked up by name alone, without a bridge, so it finds the World that is alive
    // at the time.
    JavaClass player(engine::kPlayerClass);
    JavaObject activity = player.get_static("currentActivity");
    JavaObject pm = activity.call("getPackageManager");
    return pm.call("getLaunchIntentForPackage", {pkg});
  }
};

TEST_F(JavaTest, LaunchIntentAnswersFromTheInstalledPackages) {
  World w(kDevice);
  struct Case {
    const char* pkg;
    bool has_intent;
  };
  const Case cases[] = {
      {"com.maker.shown", true},    {"com.maker.plain", true},
      {"com.maker.service", false},  // installed, but no launcher entry
      {"com.maker.absent", false},  {"", false},
      {"com.maker.show", false},  // a prefix of an installed name is another package
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pkg);
    // A package that cannot be launched gives a null object and not an exception, which is what
    // the scripts test for. The method is called further down only if an intent is expected, since
    // a call on a null object throws.
    JavaObject intent = launch_intent(c.pkg);
    EXPECT_EQ(!intent.is_null(), c.has_intent);
    if (c.has_intent) {
      EXPECT_EQ(intent.call("getPackage").as_string(), c.pkg);
    }
  }
}

TEST_F(JavaTest, TheGamesOwnPackageIsInstalledOnTheDefaultDevice) {
  World w;
  EXPECT_FALSE(launch_intent(w.services().sandbox().package()).is_null());
  EXPECT_TRUE(launch_intent("com.maker.other").is_null());
  JavaObject activity = JavaClass(engine::kPlayerClass).get_static("currentActivity");
  EXPECT_EQ(activity.call("getPackageName").as_string(), w.services().sandbox().package());
}

TEST_F(JavaTest, InstallAndRemoveChangeTheAnswerAtOnce) {
  World w;
  auto& device = w.services().device();
  device.install("com.maker.new", false);
  EXPECT_TRUE(launch_intent("com.maker.new").is_null());
  // Installing the same name again updates its launcher flag. The single removal below is then
  // enough to make it disappear, which shows that no second entry was added.
  device.install("com.maker.new", true);
  EXPECT_FALSE(launch_intent("com.maker.new").is_null());
  EXPECT_TRUE(device.remove("com.maker.new"));
  EXPECT_TRUE(launch_intent("com.maker.new").is_null());
  // The result tells whether the package was there, so removing it twice gives true and then
  // false.
  EXPECT_FALSE(device.remove("com.maker.new"));
}

TEST_F(JavaTest, ErrorsAreJavaExceptionsNamingTheFault) {
  World w;
  JavaObject activity = JavaClass(engine::kPlayerClass).get_static("currentActivity");
  JavaObject pm = activity.call("getPackageManager");
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message_part;
  };
  // Each action is wrapped in a function because some of them throw from a constructor, which has
  // to happen inside the try block below. The two objects are captured by reference and outlive
  // the table.
  const Case cases[] = {
      {"unknown class", [] { JavaClass c("com.nobody.Missing"); }, "ClassNotFoundException"},
      {"unknown static field", [] { JavaClass(engine::kPlayerClass).get_static("nothing"); },
       "NoSuchFieldError"},
      {"unknown method", [&] { activity.call("getNothing"); }, "NoSuchMethodError"},
      {"unknown static method", [] { JavaClass(engine::kPlayerClass).call_static("Nothing"); },
       "NoSuchMethodError"},
      {"missing argument", [&] { pm.call("getLaunchIntentForPackage"); },
       "IllegalArgumentException"},
      {"argument of the wrong type", [&] { pm.call("getLaunchIntentForPackage", {42}); },
       "IllegalArgumentException"},
      {"too many arguments",
       [&] {
         pm.call("getLaunchIntentForPackage", {"a", "b"});
       },
       "IllegalArgumentException"},
      {"null String", [&] { pm.call("getLaunchIntentForPackage", {nullptr}); },
       "NullPointerException"},
      {"call on none", [] { JavaObject().call("getPackageManager"); }, "NullPointerException"},
      {"new of a class the platform hands out",
       [] { JavaClass("android.content.pm.PackageManager").create(); }, "InstantiationException"},
      {"constructor arguments where there are none",
       [] { engine::java_new("com.qelt.galleryupdate.GalleryUpdate", {1}); },
       "IllegalArgumentException"},
      {"a String read as a long", [] { JavaValue("12").as_long(); }, "ClassCastException"},
      {"a long read as an object", [] { JavaObject o = JavaValue(12); }, "ClassCastException"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      // Reached when the call returns normally. An exception of another type passes the handler by
      // and fails the test as well.
      ADD_FAILURE() << "no exception";
    } catch (const JavaException& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

TEST_F(JavaTest, ObjectsKeptPastTheEngineThrowInsteadOfCrashing) {
  // Held by pointer so that the World can be destroyed in the middle of the test while the object
  // is still alive.
  auto w = std::make_unique<World>();
  JavaObject activity = JavaClass(engine::kPlayerClass).get_static("currentActivity");
  w.reset();
  EXPECT_THROW(activity.call("getPackageManager"), JavaException);
}

TEST_F(JavaTest, ClassesDefinedOnTheBridgeKeepStaticFieldsAndPassArguments) {
  World w;
  auto& bridge = w.services().java();
  // The definition returns something that further fields and methods can be chained onto. The
  // lambda keeps a reference to the bridge, which belongs to the World and so outlasts the calls
  // made here.
  bridge.define("com.test.Counter")
      .static_field("count", 0)
      .static_method("add", [&bridge](const JavaArgs& a) -> JavaValue {
        JavaClass self(bridge, "com.test.Counter");
        // The running total lives in the static field and not in the lambda, so it is kept between
        // calls: first 2^40, then 2^40 + 2. Both are beyond 32 bits, so a narrowing anywhere on
        // the way would show.
        const std::int64_t next = self.get_static("count").as_long() + a.at(0).as_long();
        self.set_static("count", next);
        return next;
      });
  JavaClass counter("com.test.Counter");
  EXPECT_EQ(counter.call_static("add", {std::int64_t{1} << 40}).as_long(), std::int64_t{1} << 40);
  EXPECT_EQ(counter.call_static("add", {2}).as_long(), (std::int64_t{1} << 40) + 2);
  // Setting a field that was not defined is an error; it does not create the field.
  EXPECT_THROW(counter.set_static("other", 1), JavaException);
}

class GalleryTest : public JavaTest {
 protected:
  // The absolute path the screenshot script hands over: the persistent data
  // folder followed by "/../../../../DCIM/vexa/NAME".
  static std::string shot_path(World& w, const std::string& name) {
    // The four steps up lead from the data folder to the device root. The path is handed over
    // unresolved, so the gallery has to work out where it leads.
    return w.services().sandbox().persistent_data_path().string() + "/../../../../DCIM/vexa/" +
           name;
  }
  static void refresh(const std::string& path) {
    JavaObject activity = JavaClass(engine::kPlayerClass).get_static("currentActivity");
    JavaObject gallery = engine::java_new("com.qelt.galleryupdate.GalleryUpdate");
    // The method is static but called through an object, and the arguments mix an object with a
    // string, as both fit in one list.
    gallery.call_static("GalleryRefresh", {activity, path});
  }
};

TEST_F(GalleryTest, AnExistingPictureInTheCameraRollIsRegisteredOnce) {
  World w;
  servicestest::write_file(w.device_root() / "DCIM" / "vexa" / "Zarnoth0.png", "png");
  refresh(shot_path(w, "Zarnoth0.png"));
  refresh(shot_path(w, "Zarnoth0.png"));
  // Stored relative to the device root. The second refresh adds no duplicate to the list, though
  // it is logged again, hence one entry and two log lines.
  EXPECT_EQ(w.services().gallery().files(), std::vector<std::string>{"DCIM/vexa/Zarnoth0.png"});
  EXPECT_EQ(servicestest::count_log_lines_containing("gallery: registered DCIM/vexa/Zarnoth0.png"),
            2);
  w.restart();
  EXPECT_EQ(w.services().gallery().files(), std::vector<std::string>{"DCIM/vexa/Zarnoth0.png"})
      << "the index lives in the device folder";
}

TEST_F(GalleryTest, NothingIsRegisteredForAMissingFileOrAPathOutsideTheDevice) {
  World w;
  const fs::path outside = w.base() / "outside.png";
  // The file really exists, so it is refused for where it lies and not because it is missing.
  servicestest::write_file(outside, "png");
  // Written just to make "folder" exist as a directory, which tells the folder case apart from the
  // missing one.
  servicestest::write_file(w.device_root() / "DCIM" / "vexa" / "folder" / "x", "");
  const std::string cases[] = {
      shot_path(w, "Missing.png"),
      shot_path(w, "folder"),  // a folder is not a picture
      w.services().sandbox().persistent_data_path().string() + "/../../../../../outside.png",
      outside.string(),
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    engine::log().clear();
    refresh(path);
    EXPECT_EQ(servicestest::count_log_lines_containing("gallery: not registered"), 1);
  }
  EXPECT_TRUE(w.services().gallery().files().empty());
  // A refusal leaves no trace on disk: the index is not created until there is something to put in
  // it.
  EXPECT_FALSE(fs::exists(w.services().gallery().index_file()));
}

TEST_F(JavaTest, SoundPoolInitStartsAPoolOfTheShippedClickSounds) {
  World w;
  servicestest::write_file(w.assets() / "sounds" / "click.ogg", "x");
  servicestest::write_file(w.assets() / "sounds" / "button_click2.wav", "x");
  // A sound without "click" in its name, present to show that the pool does not simply take the
  // whole folder.
  servicestest::write_file(w.assets() / "sounds" / "music.ogg", "x");
  JavaObject activity = JavaClass(engine::kPlayerClass).get_static("currentActivity");
  JavaObject pool = engine::java_new("com.qelt.soundpool.SoundPoool");
  EXPECT_FALSE(w.services().sound_pool().started());
  // Creating the object does not start the pool, and a call without the activity throws before
  // anything is started.
  EXPECT_THROW(pool.call("initSound"), JavaException);
  EXPECT_FALSE(w.services().sound_pool().started());
  pool.call("initSound", {activity});
  const auto& state = w.services().sound_pool();
  EXPECT_TRUE(state.started());
  EXPECT_GT(state.voices, 0);
  // The names are relative to the assets and in sorted order, not in the order the files were
  // written. Both file types are taken, and "click" may stand in the middle of the name.
  EXPECT_EQ(state.clips,
            (std::vector<std::string>{"sounds/button_click2.wav", "sounds/click.ogg"}));
  EXPECT_TRUE(engine::log().contains("sound pool: started"));
}

}  // namespace

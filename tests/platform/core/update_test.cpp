// The engine calls update() each frame only on scripts whose class has one
// of its own: it must still reach every class that does, however it got it.
#include <map>

#include "support/engine_probe.hpp"

namespace coretest {
namespace {

std::map<std::string, int> g_updates;  // by object name

class OwnUpdate : public engine::Script {
 public:
  void update() override { ++g_updates[object().name]; }
};
// Gets update() from a registered base.
class InheritedUpdate : public OwnUpdate {};
// Overrides update() where the registry cannot see it.
class HiddenUpdate : public engine::Script {
  void update() override { ++g_updates[object().name]; }
};
// No update(): called for the rest, never for that.
class NoUpdate : public engine::Script {
 public:
  void start() override { ++g_updates[object().name]; }
};

class UpdateWorld : public CoreWorld {
 protected:
  void SetUp() override {
    CoreWorld::SetUp();
    engine::register_class<OwnUpdate>("OwnUpdate");
    engine::register_class<InheritedUpdate>("InheritedUpdate");
    engine::register_class<HiddenUpdate>("HiddenUpdate");
    engine::register_class<NoUpdate>("NoUpdate");
    g_updates.clear();
  }
};

TEST_F(UpdateWorld, EveryScriptWithAnUpdateOfItsOwnIsUpdatedEachFrame) {
  load(R"({"name": "u", "objects": [
    {"name": "Own", "components": [{"type": "OwnUpdate"}]},
    {"name": "Inherited", "components": [{"type": "InheritedUpdate"}]},
    {"name": "Hidden", "components": [{"type": "HiddenUpdate"}]},
    {"name": "None", "components": [{"type": "NoUpdate"}]}]})");
  eng->run_frames(3);
  // Made after the scene, by type: the same rule.
  eng->create_object("Added").add<InheritedUpdate>();
  eng->run_frames(2);
  const std::map<std::string, int> want = {
      {"Own", 5}, {"Inherited", 5}, {"Hidden", 5}, {"None", 1}, {"Added", 2}};
  EXPECT_EQ(g_updates, want);
  EXPECT_TRUE(engine::log().lines().empty());
}

}  // namespace
}  // namespace coretest

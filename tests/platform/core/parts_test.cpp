// An engine is made whole or not at all: each of its parts is required at
// construction, and the services it builds are handed its clock and screen.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/headless/recording_audio.hpp"
#include "platform/scene/assets.hpp"
#include "platform/services/every_service.hpp"
#include "support/temp_dir.hpp"

namespace {

using engine::Engine;
using engine::EngineParts;

struct PartsSetup {
  testsupport::TempDir device{"pr-parts"};
  engine::EngineConfig config() const {
    engine::EngineConfig c;
    c.assets_root = PR_SOURCE_ASSETS_DIR;
    c.device_root = device.path();
    return c;
  }
  EngineParts parts() const {
    EngineParts p;
    p.assets = std::make_shared<engine::Assets>(PR_SOURCE_ASSETS_DIR);
    p.speaker = std::make_shared<engine::RecordingAudio>();
    p.services = [root = device.path().string()](engine::World& w) {
      return std::make_shared<engine::Services>(w, root, "com.example.parts", PR_SOURCE_ASSETS_DIR);
    };
    return p;
  }
};

TEST(EngineParts, AnEngineWithoutOneOfItsPartsIsRefusedAtConstruction) {
  struct Case {
    const char* missing;
    void (*drop)(EngineParts&);
    const char* message;
  };
  const Case cases[] = {
      {"assets", [](EngineParts& p) { p.assets = nullptr; }, "asset cache"},
      {"speaker", [](EngineParts& p) { p.speaker = nullptr; }, "speaker"},
      {"services", [](EngineParts& p) { p.services = nullptr; }, "services"},
      {"services built",
       [](EngineParts& p) {
         p.services = [](engine::World&) { return std::shared_ptr<engine::Services>(); };
       },
       "the builder made none"},
  };
  PartsSetup s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    EngineParts parts = s.parts();
    c.drop(parts);
    try {
      Engine e(s.config(), std::move(parts));
      ADD_FAILURE() << "an engine was built without its " << c.missing;
    } catch (const std::invalid_argument& err) {
      EXPECT_NE(std::string(err.what()).find(c.message), std::string::npos) << err.what();
    }
    // A refused engine leaves no current engine behind: a whole one can follow.
    EXPECT_EQ(Engine::current_or_null(), nullptr);
  }
  Engine whole(s.config(), s.parts());
  EXPECT_EQ(Engine::current_or_null(), &whole);
  whole.run_frames(2);
  EXPECT_EQ(whole.time().frameCount, 2u);
}

TEST(EngineParts, ServicesReadTheClockOfTheEngineThatBuiltThem) {
  PartsSetup s;
  Engine e(s.config(), s.parts());
  e.set_time_scale(0);  // unscaled time still runs
  e.step(5);
  e.step(5);
  // A note shown at 10 s stays up for its few seconds from 10 s on: the
  // services read the clock of this engine (a clock of their own at 0 would
  // have taken it down already).
  e.services().show_note("clock check");
  const double shown = e.time().unscaledTime;
  ASSERT_DOUBLE_EQ(shown, 10.0);
  EXPECT_EQ(e.services().notices().note(shown + 0.1), "clock check");
  EXPECT_EQ(e.services().notices().note(shown + 1000), "");
}

}  // namespace

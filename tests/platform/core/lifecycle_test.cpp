// The lifecycle, frame order, timed calls, routines, scene changes and
// templates, as driver transcripts over the fixture scenes in
// tests/fixtures/core (see engine_probe.hpp for the format).
#include "support/engine_probe.hpp"

namespace coretest {
namespace {

// One transcript and the fixture scene it starts in; several transcripts share a scene.
struct Case {
  const char* script;
  const char* scene;
};

class TranscriptTest : public CoreWorld, public ::testing::WithParamInterface<Case> {};

TEST_P(TranscriptTest, AnswersAsWritten) {
  const Case c = GetParam();
  // The transcript holds both sides: text() supplies the commands for the driver, and mismatch()
  // compares the driver's output with the expected answers, returning an empty string when they
  // agree.
  const Transcript t = Transcript::read(fixtures() / c.script);
  app::Options o;
  o.assets = fixtures();
  o.device_root = device.path();
  o.scene = c.scene;
  std::string error;
  auto game = app::boot(o, error);
  ASSERT_TRUE(game) << error;
  std::ostringstream out;
  engine::Driver driver(*game, out);
  std::istringstream in(t.text());
  const int status = driver.run(in);
  EXPECT_EQ(t.mismatch(split_lines(out.str())), "");
  // Checked apart from the answers, since the driver could print the right lines and still end
  // with a failure status.
  EXPECT_EQ(status, 0) << out.str();
}

INSTANTIATE_TEST_SUITE_P(Core, TranscriptTest,
                         ::testing::Values(Case{"lifecycle.script", "lifecycle"},
                                           Case{"timed.script", "lifecycle"},
                                           Case{"routines.script", "lifecycle"},
                                           Case{"scene_change.script", "lifecycle"},
                                           Case{"templates.script", "lifecycle"},
                                           Case{"frame_order.script", "order"}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the name
                           // stops at the dot: "scene_change.script" becomes "scene_change". Two
                           // scripts with the same stem would clash.
                           std::string n = info.param.script;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace coretest

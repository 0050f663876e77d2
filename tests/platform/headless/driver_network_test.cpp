// The driver's network modes: settled by default (a download started before
// a frame is reported in that frame, however slow the server), free-running
// on request (downloads finish in real time, frames do not wait).
#include <thread>

#include "platform/headless/driver.hpp"
#include "platform/net/download.hpp"
#include "support/engine_probe.hpp"
#include "support/http_server.hpp"

namespace coretest {
namespace {

using namespace std::chrono_literals;

class DriverNetworkTest : public CoreWorld {
 protected:
  // Starts a download the server answers only after 150 ms, runs one frame
  // through a driver with `options`, and says whether it was reported then.
  bool reported_after_one_frame(engine::HeadlessOptions options) {
    engine::Engine& e = make();
    std::ostringstream out;
    engine::Driver d(e, out, options);
    download = e.services().downloads().get(http.url("/hold"));
    std::thread release([this] {
      std::this_thread::sleep_for(150ms);
      http.release_held();
    });
    d.execute("frames 1");
    const bool done = download->done();
    release.join();
    return done;
  }
  testsupport::HttpServer http;
  std::shared_ptr<engine::Download> download;
};

TEST_F(DriverNetworkTest, ByDefaultAFrameWaitsForDownloadsStartedBeforeIt) {
  EXPECT_TRUE(reported_after_one_frame({}));
  EXPECT_EQ(download->text(), "released");
}

TEST_F(DriverNetworkTest, FreeRunningFramesDoNotWaitForTheNetwork) {
  EXPECT_FALSE(reported_after_one_frame({.settled_network = false}));
  ASSERT_TRUE(eng->services().downloads().wait_idle_for_tests(10s));
  EXPECT_EQ(download->text(), "released");
}

}  // namespace
}  // namespace coretest

// The default renderer's first question, answered from device nodes alone:
// is there a GPU for GL to draw with, or would GL fall back to the CPU?
#include "platform/desktop/graphics_device.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace {

TEST(GraphicsDevice, OnlyARenderNodeOrNvidiasControlNodeCounts) {
  const struct {
    const char* what;
    std::vector<std::string> nodes;  // below the /dev folder
    bool gpu;
  } cases[] = {
      {"no /dev/dri at all (a container, Xvfb)", {"null"}, false},
      {"an empty /dev/dri", {"dri/"}, false},
      {"a display-only card (firmware frame buffer, bare KMS)", {"dri/card0"}, false},
      {"a card with its render node", {"dri/card0", "dri/renderD128"}, true},
      {"a render node alone", {"dri/renderD129"}, true},
      {"NVIDIA's driver", {"nvidiactl"}, true},
      {"a look-alike name outside dri/", {"renderD128"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dev("pr-dev");
    for (const std::string& n : c.nodes) {
      if (n.back() == '/')
        std::filesystem::create_directories(dev.path() / n);
      else
        dev.write(n, "");
    }
    EXPECT_EQ(engine::has_graphics_device(dev.path()), c.gpu);
  }
}

}  // namespace

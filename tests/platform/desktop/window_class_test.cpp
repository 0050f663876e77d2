// Docks tie a window to its launcher by the window's class: it must be the
// desktop entry's name, and the entry must say so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/desktop/desktop.hpp"

namespace {

TEST(WindowClass, IsTheDesktopEntrysName) {
  const std::string cls = engine::kWindowClass;
  const auto entry = std::filesystem::path(PR_TESTS_DIR) / ".." / "packaging" / (cls + ".desktop");
  std::ifstream in(entry);
  ASSERT_TRUE(in) << "no desktop entry named after the window class: " << entry;
  std::string line, wm_class;
  while (std::getline(in, line))
    if (line.rfind("StartupWMClass=", 0) == 0) wm_class = line.substr(15);
  EXPECT_EQ(wm_class, cls);
}

}  // namespace

/*
 * Checks where the desktop log is kept and what its lines look like. The path is asked for with
 * and without a device root, then a real start and one written line are read back from disk and
 * matched by pattern.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/desktop.hpp"
#include "platform/core/log.hpp"
#include "support/temp_dir.hpp"

namespace {

TEST(DesktopLog, GoesToTheStateFolderOrTheGivenPhoneWithATimeOnEachLine) {
  testsupport::TempDir dir("pr-desktop-log");
  const auto state = dir.path() / "state";
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  app::Options opts;
  EXPECT_EQ(app::desktop_log_file(opts), state / "pocket-riddles" / "log.txt");
  opts.device_root = dir.path() / "phone";
  EXPECT_EQ(app::desktop_log_file(opts), dir.path() / "phone" / "log.txt");

  // With no device root the log falls back to the state folder set above, so this start writes
  // inside the temporary folder.
  opts.device_root.reset();
  app::start_desktop_log(opts);
  engine::log().write("a line of the game");
  // Replacing the sink detaches the file before it is read.
  engine::log().set_sink({});
  ::unsetenv("XDG_STATE_HOME");

  std::ifstream in(state / "pocket-riddles" / "log.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";
  EXPECT_TRUE(std::regex_search(
      text.str(), std::regex("^" + stamp + R"(pocket-riddles \S+ started \(pid \d+\)\n)")))
      << text.str();
  EXPECT_TRUE(std::regex_search(text.str(), std::regex(stamp + "a line of the game\n")))
      << text.str();
}

}  // namespace

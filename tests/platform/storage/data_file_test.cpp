// The file writer's own rules, beside what the folder can hold
// (sandbox_files_test.cpp): which names it takes when it must keep a file
// aside, the mode of what it makes, and a file size limit.
#include "platform/storage/data_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/engine_probe.hpp"

namespace coretest {
namespace {

int count_lines(const std::string& needle) {
  int n = 0;
  for (const auto& l : engine::log().lines()) n += l.find(needle) != std::string::npos;
  return n;
}

// Every way the search for a free "FILE.unreadable-…" name can fail ends it
// at once with one line; a hang ends the test process (SIGALRM).
TEST(SetAside, AnyFailureToCheckANameEndsTheSearchWithOneLine) {
  struct Case {
    const char* name;
    // Makes the setting below `dir` and returns the file to keep aside.
    std::function<fs::path(const fs::path& dir)> make;
    bool needs_permissions;  // a root process reads every folder
  };
  const std::vector<Case> cases = {
      {"a folder ~4060 bytes deep, where the new name is too long",
       [](const fs::path& dir) {
         fs::path deep = dir;
         while (deep.string().size() + 201 < 4060) deep /= std::string(200, 'd');
         deep /= std::string(4060 - deep.string().size() - 1, 'd');
         fs::create_directories(deep);
         const fs::path file = deep / "lb.json";
         std::ofstream(file) << "{";
         return file;
       },
       false},
      {"a name too long once the suffix is added",
       [](const fs::path& dir) {
         const fs::path file = dir / std::string(240, 'n');
         std::ofstream(file) << "{";
         return file;
       },
       false},
      {"a link loop on the way",
       [](const fs::path& dir) {
         fs::create_directory_symlink(dir / "loop", dir / "loop");
         return dir / "loop" / "leaderboard.json";
       },
       false},
      {"a folder the process cannot search",
       [](const fs::path& dir) {
         const fs::path shut = dir / "shut";
         fs::create_directories(shut);
         std::ofstream(shut / "leaderboard.json") << "{";
         fs::permissions(shut, fs::perms::none);
         return shut / "leaderboard.json";
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_permissions && geteuid() == 0) continue;
    TempDir dir;
    const fs::path file = c.make(dir.path());
    engine::log().clear();
    alarm(20);
    EXPECT_FALSE(engine::storage::set_aside(file, "leaderboard", "not JSON"));
    alarm(0);
    // One line (a path this long cuts it before its end).
    ASSERT_EQ(engine::log().lines().size(), 1u);
    EXPECT_TRUE(
        engine::log().lines()[0].starts_with("leaderboard: " + file.string().substr(0, 100)));
    if (file.string().size() < 1000) {
      EXPECT_EQ(count_lines("cannot be moved aside"), 1);
    }
    std::error_code ec;  // lets TempDir remove the shut folder
    fs::permissions(dir.path() / "shut", fs::perms::owner_all, fs::perm_options::add, ec);
  }
}

TEST(SetAside, TakenNamesAreNumberedAndTheSearchIsBounded) {
  TempDir dir;
  const fs::path file = dir.write("leaderboard.json", "{");
  ASSERT_TRUE(engine::storage::set_aside(file, "leaderboard", "not JSON"));
  dir.write("leaderboard.json", "{");
  ASSERT_TRUE(engine::storage::set_aside(file, "leaderboard", "not JSON"));
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir.path()))
    aside += e.path().filename().string().starts_with("leaderboard.json.unreadable-");
  // Two in the same second get two names; across a second boundary, too.
  EXPECT_EQ(aside, 2);
}

// New files take the process's umask, as every program's files do.
TEST(FileWriter, TheUmaskDecidesTheModeOfNewFiles) {
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  const std::vector<Case> cases = {{022, 0644}, {077, 0600}, {002, 0664}, {027, 0640}};
  for (const Case& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.umask));
    TempDir dir;
    const mode_t old = ::umask(c.umask);
    const bool replaced = engine::storage::replace_file(dir.path() / "a.json", "{}", "test");
    const bool appended = engine::storage::append_to_file(dir.path() / "b.txt", "x\n", "test");
    ::umask(old);
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(appended);
    for (const char* name : {"a.json", "b.txt"}) {
      struct stat st {};
      ASSERT_EQ(::stat((dir.path() / name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, c.mode) << name;
    }
  }
}

// A file size limit fails the write with the writer's line; the signal that
// would end the program there is ignored.
TEST(FileWriter, AFileSizeLimitFailsAScreenshotWithItsLineInsteadOfKillingTheRun) {
  TempDir scratch, phone;
  const fs::path shot = scratch.path() / "shot.png";
  const fs::path in = scratch.write("in.txt", "screenshot " + shot.string() + "\nscene\n");
  // ulimit -f counts blocks of 512 bytes: 8 KiB holds the store, not a picture.
  const std::string cmd = "ulimit -f 16; '" + std::string(PR_DRIVER_EXE) +
                          "' --headless --device-root '" + phone.path().string() + "' < '" +
                          in.string() + "' > '" + (scratch.path() / "out").string() + "' 2> '" +
                          (scratch.path() / "err").string() + "'";
  const int raw = std::system(cmd.c_str());
  std::ifstream err_file(scratch.path() / "err");
  const std::string err{std::istreambuf_iterator<char>(err_file), {}};
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by a signal: " << err;
  EXPECT_NE(err.find("png: cannot write " + shot.string()), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(shot));
}

}  // namespace
}  // namespace coretest

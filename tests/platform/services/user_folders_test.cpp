/*
 * Checks how the user's data and state folders are derived from the environment, and how paths are
 * shortened for display. Each case sets its variables through scope guards, calls the functions,
 * which see the changed environment of the whole process, and lets the guards put the old values
 * back before the next case.
 */
#include "platform/services/user_folders.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/services/sandbox.hpp"

namespace {

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied before the change below, because setenv or unsetenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // An empty old_ means the variable was unset, so it is unset again; a variable that was set but
  // empty comes back as empty.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Not copied, so the name must outlive the guard; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Asks the user database and not HOME, so the expected value holds while a case changes HOME.
// Without an entry it gives "".
std::string database_home() {
  const passwd* pw = ::getpwuid(::getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

TEST(UserFolders, FollowTheBaseDirectoryRules) {
  const std::string db = database_home();
  const struct {
    const char* what;
    // nullopt leaves the variable unset, while "" sets it to nothing; both must lead to the
    // default folder.
    std::optional<std::string> home, data, state;
    std::string want_data, want_state;
  } cases[] = {
      {"HOME only", "/home/kid", std::nullopt, std::nullopt, "/home/kid/.local/share",
       "/home/kid/.local/state"},
      {"absolute XDG values win", "/home/kid", "/x/data", "/x/state", "/x/data", "/x/state"},
      {"relative XDG values are ignored", "/home/kid", "rel/data", "rel/state",
       "/home/kid/.local/share", "/home/kid/.local/state"},
      {"empty XDG values are ignored", "/home/kid", "", "", "/home/kid/.local/share",
       "/home/kid/.local/state"},
      // Never the shared /tmp: the user database's home stands in for HOME.
      {"HOME unset", std::nullopt, std::nullopt, std::nullopt, db + "/.local/share",
       db + "/.local/state"},
      {"HOME relative", "kid", std::nullopt, std::nullopt, db + "/.local/share",
       db + "/.local/state"},
  };
  for (const auto& c : cases) {
    ScopedEnv home("HOME", c.home), data("XDG_DATA_HOME", c.data), state("XDG_STATE_HOME", c.state);
    EXPECT_EQ(engine::user_data_folder().string(), c.want_data) << c.what;
    EXPECT_EQ(engine::user_state_folder().string(), c.want_state) << c.what;
    // The device folder hangs off the data folder, not the state one: "/x/data" gives
    // "/x/data/pocket-riddles".
    EXPECT_EQ(engine::Sandbox::default_root().string(), c.want_data + "/pocket-riddles") << c.what;
  }
}

TEST(UserFolders, PathsAsAPersonReadsThem) {
  ScopedEnv home("HOME", "/home/kid");
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"/home/kid/.local/share/pocket-riddles/DCIM/vexa",
       "~/.local/share/pocket-riddles/DCIM/vexa"},
      {"/home/kid", "~"},
      {"/home/kid/a/../b", "~/b"},
      {"/home/kidz/photos", "/home/kidz/photos"},
      {"/tmp/phone/DCIM", "/tmp/phone/DCIM"},
  };
  // Dots are resolved before shortening, and HOME matches only as whole path components:
  // "/home/kidz" starts with the same letters but keeps its full path.
  for (const auto& c : cases) EXPECT_EQ(engine::for_people(c.path), c.shown) << c.path;
}

}  // namespace

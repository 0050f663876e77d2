/*
 * Finds a user's folders from the environment first, then the user database, handing an empty path
 * up when neither gives an absolute one, and shortens paths below home for display.
 */
#include "platform/services/user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

namespace {
fs::path absolute_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return {};
  fs::path p(v);
  return p.is_absolute() ? p : fs::path();
}

fs::path xdg_folder(const char* variable, const fs::path& under_home) {
  if (fs::path p = absolute_env(variable); !p.empty()) return p;
  const fs::path home = user_home_folder();
  return home.empty() ? fs::path() : home / under_home;
}
}  // namespace

fs::path user_home_folder() {
  if (fs::path home = absolute_env("HOME"); !home.empty()) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no fixed limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves `found` null.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir)
    return {};
  fs::path home(found->pw_dir);
  return home.is_absolute() && home != "/nonexistent" ? home : fs::path();
}

fs::path user_data_folder() { return xdg_folder("XDG_DATA_HOME", fs::path(".local") / "share"); }

fs::path user_state_folder() { return xdg_folder("XDG_STATE_HOME", fs::path(".local") / "state"); }

std::string for_people(const fs::path& path) {
  const fs::path home = user_home_folder();
  const fs::path p = path.lexically_normal();
  if (home.empty()) return p.string();
  const fs::path rel = p.lexically_relative(home);
  // Whole components are compared: with home /home/u, /home/u2/a becomes ../u2/a and is shown in
  // full, while /home/u/..a still becomes ~/..a.
  if (rel.empty() || *rel.begin() == "..") return p.string();
  return rel == "." ? "~" : "~/" + rel.string();
}

}  // namespace engine

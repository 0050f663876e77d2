#include "platform/services/sandbox.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/core/log.hpp"
#include "platform/services/user_folders.hpp"
#include "platform/storage/data_file.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {
// Absolute, symbolic links resolved, no trailing separator: the form that
// resolve() compares component by component.
fs::path normal_root(const fs::path& root) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(root, ec), ec).lexically_normal();
  if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
  return p;
}

// A screenshot cut short (written as NAME.png.part, renamed when whole) or
// a data file's temporary copy left by a process that died mid-write.
bool unfinished_file(const fs::path& p) {
  const std::string name = p.filename().string();
  return name.ends_with(".png.part") || storage::is_leftover_temporary(name);
}

// Removes unfinished files below `dir` (all of it when `deep`); symbolic
// links are neither followed nor removed. Returns how many went.
int remove_unfinished(const fs::path& dir, bool deep, std::string& first) {
  int removed = 0;
  std::error_code ec;
  auto consider = [&](const fs::directory_entry& entry) {
    std::error_code e;
    if (!entry.is_regular_file(e) || entry.is_symlink(e) || !unfinished_file(entry.path())) return;
    if (fs::remove(entry.path(), e) && !e) {
      if (removed++ == 0) first = entry.path().string();
    }
  };
  if (deep) {
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      consider(*it);
  } else {
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) consider(*it);
  }
  return removed;
}
}  // namespace

Sandbox::Sandbox(fs::path root, std::string package)
    : root_(normal_root(root)), package_(std::move(package)) {
  std::error_code ec;
  fs::create_directories(persistent_data_path(), ec);
  if (!ec) fs::create_directories(camera_roll(), ec);
  if (ec) log().write("sandbox: cannot create folders in " + root_.string() + ": " + ec.message());
  root_ = normal_root(root_);  // now that it exists, a link in its place is resolved too
  remove_leftovers();
}

void Sandbox::remove_leftovers() const {
  std::string first;
  const int n = remove_unfinished(root_, false, first) +
                remove_unfinished(camera_roll(), true, first) +
                remove_unfinished(persistent_data_path(), true, first);
  if (n > 0)
    log().write("sandbox: removed " + std::to_string(n) + " unfinished file" + (n == 1 ? "" : "s") +
                " left by an interrupted write (" + first + (n > 1 ? ", ..." : "") + ")");
}

fs::path Sandbox::persistent_data_path() const {
  return root_ / "Android" / "data" / package_ / "files";
}

std::optional<fs::path> Sandbox::resolve(const std::string& script_path) const {
  auto refuse = [&](const char* why) -> std::optional<fs::path> {
    log().write(std::string("sandbox: refused path ") + why + ": " + script_path);
    return std::nullopt;
  };
  if (script_path.find('\0') != std::string::npos) return refuse("with a NUL byte");
  fs::path p(script_path);
  if (p.is_relative()) p = persistent_data_path() / p;
  // Symbolic links are followed as far as the path exists, so a link inside
  // the sandbox that points out of it is caught too.
  std::error_code ec;
  fs::path norm = fs::weakly_canonical(p, ec);
  if (ec) return refuse("that cannot be resolved");
  norm = norm.lexically_normal();
  auto [root_end, rest] = std::mismatch(root_.begin(), root_.end(), norm.begin(), norm.end());
  (void)rest;
  if (root_end != root_.end()) return refuse("outside the device folder");
  return norm;
}

fs::path Sandbox::default_root() {
  const fs::path data = user_data_folder();
  return data.empty() ? fs::path() : data / "pocket-riddles";
}

}  // namespace engine

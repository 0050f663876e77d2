#pragma once
// The phone's media gallery: an index of the pictures registered by the
// gallery refresher, kept in <sandbox>/DCIM/.gallery-index.json as paths
// relative to the sandbox root ("DCIM/vexa/Zarnoth0.png").
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class Sandbox;

class Gallery {
 public:
  explicit Gallery(const Sandbox& sandbox) : sandbox_(sandbox) {}
  // Registers a file that exists inside the sandbox (absolute, or relative to
  // the persistent data folder). Logs one line either way; false when
  // refused. An index that cannot be read (not a regular file, a link, over
  // the size limit, not the index's JSON) is never written over: it is moved
  // aside (storage::set_aside, one log line) and a new index starts. The
  // index is rewritten whole through storage::replace_file, so a full disk
  // keeps the old one.
  bool register_file(const std::string& path);
  // The registered files, oldest first; an unreadable index reads as empty,
  // with one log line.
  std::vector<std::string> files() const;
  std::filesystem::path index_file() const;

 private:
  const Sandbox& sandbox_;
};

}  // namespace engine

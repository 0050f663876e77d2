#pragma once
// One process owns a device folder: two copies of the game on one folder
// would each keep their own copy of the store and write over each other's
// progress and photos. The owner holds an advisory lock (flock) on the file
// "in-use.lock" in the folder for its whole run; the kernel lets go of it
// when the process ends in any way, so a killed game never blocks the next.
#include <filesystem>
#include <string>

namespace engine::storage {

class FolderLock {
 public:
  enum class State {
    owned,        // this process owns the folder
    in_use,       // another process owns it: this one must not touch it
    unavailable,  // no lock can be made (a read-only or missing folder): nothing can be saved
                  // there anyway, so the run goes on
  };

  // Takes the lock of `folder` (creating the folder and its lock file when
  // missing); never waits.
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  State state() const { return state_; }
  // Why the lock is not owned, in one line for the player or the log.
  const std::string& why() const { return why_; }

  static constexpr const char* kFileName = "in-use.lock";

 private:
  int fd_ = -1;
  State state_ = State::unavailable;
  std::string why_;
};

}  // namespace engine::storage

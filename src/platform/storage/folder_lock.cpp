#include "platform/storage/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::storage {

namespace fs = std::filesystem;

FolderLock::FolderLock(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path file = folder / kFileName;
  // O_NOFOLLOW: a link in its place cannot make the game lock (or create)
  // a file elsewhere.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    why_ = "cannot make the lock file " + file.string() + " (" + std::strerror(errno) + ")";
    return;
  }
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      state_ = State::in_use;
      why_ = "Pocket Riddles is already open on the device folder " + folder.string() +
             " in another window or run; close that one first";
    } else {
      why_ = "cannot lock " + file.string() + " (" + std::strerror(errno) + ")";
    }
    ::close(fd_);
    fd_ = -1;
    return;
  }
  state_ = State::owned;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // lets go of the lock
}

}  // namespace engine::storage

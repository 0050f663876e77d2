#include "platform/storage/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/core/log.hpp"

namespace engine::storage {

namespace fs = std::filesystem;

LogFile::LogFile(fs::path file, std::size_t limit) : file_(std::move(file)), limit_(limit) {}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool LogFile::open() {
  fd_ = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC,
               0666);  // less the umask
  struct stat st {};
  std::string why;
  if (fd_ < 0) {
    why = errno == ELOOP ? "a symbolic link" : std::strerror(errno);
  } else if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) {
    // Written to the log itself: its other sinks (the terminal) still show it.
    if (!failed_) log().write("log: cannot write " + file_.string() + " (" + why + ")");
    failed_ = true;
    return false;
  }
  size_ = static_cast<std::size_t>(st.st_size);
  return true;
}

void LogFile::rotate() {
  ::close(fd_);
  fd_ = -1;
  fs::path old = file_;
  old += ".1";
  // A rename that fails (a folder named log.txt.1) ends the file copy
  // rather than letting log.txt grow past its limit.
  std::error_code ec;
  fs::rename(file_, old, ec);
  if (!ec) open();
}

void LogFile::write(std::string_view line) {
  if (fd_ < 0) return;
  std::string text(line);  // before rotate(), whose log line may move `line`'s storage
  text += '\n';
  if (size_ > 0 && size_ + text.size() > limit_) rotate();
  if (fd_ < 0) return;
  const ssize_t n = ::write(fd_, text.data(), text.size());
  if (n > 0) size_ += static_cast<std::size_t>(n);
  if (n != static_cast<ssize_t>(text.size()) && !failed_) {
    failed_ = true;
    const int fd = fd_;
    fd_ = -1;  // so the line below does not come back here
    ::close(fd);
    log().write("log: cannot write " + file_.string() + " (" +
                (n < 0 ? std::strerror(errno) : "the device is full") +
                "); the log goes on without it");
  }
}

}  // namespace engine::storage

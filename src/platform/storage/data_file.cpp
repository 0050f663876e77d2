#include "platform/storage/data_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/core/log.hpp"

namespace engine::storage {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempMarker = ".tmp-";
// Files set aside within one second are numbered; beyond this many the
// folder is not one the game should fill further.
constexpr int kMaxAsideNames = 1000;
constexpr std::size_t kTempRandomChars = 6;  // "Ab12Cd"

std::string errno_text(int err) { return std::strerror(err); }

// What sits at a path, in words, when it is not a regular file.
std::string not_regular(mode_t mode) {
  // Looks at the type bits alone, because callers that learn of a link from ELOOP have no stat
  // result and pass a bare S_IFLNK.
  if (S_ISLNK(mode)) return "a symbolic link, not a regular file";
  if (S_ISDIR(mode)) return "a folder, not a regular file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

// Sole owner of a descriptor, so that every early return closes it. A negative value means nothing
// is open, which lets a failed open() be wrapped first and tested afterwards.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a late write error (reported by close on some file
  // systems) is seen; the error text, or empty.
  std::string close() {
    // Forgets the number before closing, so the destructor cannot close it a second time, when it
    // might already belong to another file.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? std::string() : errno_text(errno);
  }

 private:
  int fd_;
};

// Writes all of `bytes`, retrying after signals; the error text, or empty.
std::string write_all(int fd, std::string_view bytes) {
  // write() may take only part: if 60 of 100 bytes go in, the next round offers the remaining 40.
  // Empty input succeeds without a call.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_text(errno);
    // Without this exit a device that keeps taking nothing would loop forever.
    if (n == 0) return "the device took no more bytes";
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// The last component as the kernel sees it, without following a link.
// Empty when it is a regular file or missing (then `exists` says which).
std::string check_in_place(const fs::path& file, bool& exists) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) {
    exists = false;
    // Only ENOENT counts as plainly missing. Other errors, such as a folder that may not be
    // searched, come back as text and stop the caller.
    return errno == ENOENT ? std::string() : errno_text(errno);
  }
  exists = true;
  return S_ISREG(st.st_mode) ? std::string() : not_regular(st.st_mode);
}

// Makes a new or renamed directory entry durable. It is best effort: the data is already in the
// file, so errors are ignored. A bare file name has an empty parent path, which stands for the
// current folder.
void sync_folder(const fs::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Creates "FILE.tmp-XXXXXX" beside `file` (a fresh name, never an existing
// file), its mode 0666 less the umask, as any new file of the process: the
// player's umask decides who may read the game's files. Sets `tmp` to its
// name; the descriptor, or -1 with errno set.
int create_temporary(const fs::path& file, std::string& tmp) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<std::uint64_t> counter{0};  // writers on any thread
  const std::string base = file.string() + std::string(kTempMarker);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Different across processes (pid, clock) and calls (counter).
    std::uint64_t x = static_cast<std::uint64_t>(::getpid()) * 0x9e3779b97f4a7c15ull ^
                      static_cast<std::uint64_t>(std::clock()) ^
                      (++counter * 0xbf58476d1ce4e5b9ull) ^
                      static_cast<std::uint64_t>(std::time(nullptr)) << 20;
    tmp = base;
    for (std::size_t i = 0; i < kTempRandomChars; ++i, x /= sizeof kChars - 1)
      tmp += kChars[x % (sizeof kChars - 1)];
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Always returns false, so that callers can log and leave in one statement.
bool fail(std::string_view who, const fs::path& file, const std::string& reason) {
  log().write(std::string(who) + ": cannot write " + file.string() + " (" + reason +
              "); the old file is kept");
  return false;
}

}  // namespace

ReadResult read_data_file(const fs::path& file, std::size_t max_bytes) {
  // The status starts as missing, so returning `r` untouched reports a missing file.
  ReadResult r;
  // Drops bytes already read, so a refused result never carries partial contents.
  auto refuse = [&](std::string reason) {
    r.status = ReadResult::Status::refused;
    r.reason = std::move(reason);
    r.bytes.clear();
    return r;
  };
  bool exists = false;
  if (std::string why = check_in_place(file, exists); !why.empty()) return refuse(why);
  if (!exists) return r;
  // O_NONBLOCK: a FIFO swapped in after the check opens at once instead of
  // waiting for a writer; O_NOFOLLOW: so does no link.
  Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    // The file was removed between the check and the open, which is the same to the caller as
    // never having been there.
    if (errno == ENOENT) return r;
    return refuse(errno == ELOOP ? not_regular(S_IFLNK) : errno_text(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return refuse(errno_text(errno));
  if (!S_ISREG(st.st_mode)) return refuse(not_regular(st.st_mode));
  const auto too_big = [&] {
    return refuse("larger than the limit of " + std::to_string(max_bytes) + " bytes");
  };
  // Turns down a large file before any memory is set aside for it.
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return too_big();
  // Read to the end, not to the size seen: the file may be growing.
  r.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  // The spare byte lets a file of unchanged size finish without growing the buffer: 100 bytes go
  // into 101, and the next read has room for one byte and returns 0.
  std::size_t got = 0;
  for (;;) {
    // A full buffer means the file grew. Capacity stops at max_bytes + 1, since one byte too many
    // already proves the file too large. It still grows each time, from 101 to 4298 under a high
    // limit, so read() is never asked for zero bytes, which would look like the end.
    if (got == r.bytes.size()) {
      if (got > max_bytes) return too_big();
      r.bytes.resize(std::min(max_bytes + 1, got * 2 + 4096));
    }
    const ssize_t n = ::read(fd.get(), r.bytes.data() + got, r.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(errno_text(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > max_bytes) return too_big();
  r.bytes.resize(got);
  r.status = ReadResult::Status::ok;
  return r;
}

bool replace_file(const fs::path& file, std::string_view bytes, std::string_view who) {
  bool exists = false;
  if (std::string why = check_in_place(file, exists); !why.empty()) return fail(who, file, why);
  std::string tmp;
  Fd fd(create_temporary(file, tmp));
  if (fd.get() < 0) return fail(who, file, errno_text(errno));
  auto give_up = [&](const std::string& reason) {
    ::unlink(tmp.c_str());
    return fail(who, file, reason);
  };
  if (std::string e = write_all(fd.get(), bytes); !e.empty()) return give_up(e);
  if (::fsync(fd.get()) != 0) return give_up(errno_text(errno));
  if (std::string e = fd.close(); !e.empty()) return give_up(e);
  if (::rename(tmp.c_str(), file.c_str()) != 0) return give_up(errno_text(errno));
  sync_folder(file.parent_path());
  return true;
}

bool append_to_file(const fs::path& file, std::string_view bytes, std::string_view who,
                    std::size_t max_size) {
  bool exists = false;
  if (std::string why = check_in_place(file, exists); !why.empty()) return fail(who, file, why);
  Fd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC,
               0666));  // less the umask
  if (fd.get() < 0)
    return fail(who, file, errno == ELOOP ? not_regular(S_IFLNK) : errno_text(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(who, file, errno_text(errno));
  if (!S_ISREG(st.st_mode)) return fail(who, file, not_regular(st.st_mode));
  if (static_cast<std::uintmax_t>(st.st_size) + bytes.size() > max_size)
    return fail(who, file,
                "it would grow past the limit of " + std::to_string(max_size) + " bytes");
  std::string error = write_all(fd.get(), bytes);
  if (error.empty() && ::fsync(fd.get()) != 0) error = errno_text(errno);
  if (!error.empty()) {
    // Whatever part of the line got in comes off again.
    if (::ftruncate(fd.get(), st.st_size) != 0) error += "; a partial line may remain";
    return fail(who, file, error);
  }
  if (std::string e = fd.close(); !e.empty()) return fail(who, file, e);
  if (!exists) sync_folder(file.parent_path());
  return true;
}

bool set_aside(const fs::path& file, std::string_view who, std::string_view why) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  const std::string head =
      std::string(who) + ": " + file.string() + " is unreadable (" + std::string(why) + "); ";
  auto kept = [&](const std::string& reason) {
    log().write(head + "it cannot be moved aside (" + reason +
                ") and is kept as it is; nothing new is written");
    return false;
  };
  // The first free name of "FILE.unreadable-STAMP", "…-2", "…-3"…; any
  // answer but "missing" that is not "taken" (a folder the process cannot
  // search, a name too long, a link loop) ends the search.
  std::string target = file.string() + ".unreadable-" + stamp;
  for (int n = 2;; ++n) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno == ENOENT) break;
      return kept(errno_text(errno));
    }
    if (n > kMaxAsideNames) return kept("no free name after " + std::to_string(n - 1) + " tries");
    target = file.string() + ".unreadable-" + stamp + "-" + std::to_string(n);
  }
  if (::rename(file.c_str(), target.c_str()) != 0) {
    return kept(errno_text(errno));
  }
  log().write(head + "moved it to " + target + " and started a new one");
  return true;
}

bool is_leftover_temporary(std::string_view name) {
  // Searches from the end, since the target's own name may contain the marker. A match at position
  // 0 has no target name before it and is not a leftover.
  const std::size_t at = name.rfind(kTempMarker);
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view tail = name.substr(at + kTempMarker.size());
  // mkostemp fills in exactly six letters or digits, so "a.tmp-Ab12C" and "a.tmp-Ab12C_" are both
  // left alone.
  if (tail.size() != kTempRandomChars) return false;
  for (char c : tail)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

int remove_leftover_temporaries(const fs::path& file) {
  const std::string prefix = file.filename().string() + std::string(kTempMarker);
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code e;
    if (!name.starts_with(prefix) || !is_leftover_temporary(name) || it->is_symlink(e) ||
        !it->is_regular_file(e))
      continue;
    if (fs::remove(it->path(), e) && !e) ++removed;
  }
  return removed;
}

}  // namespace engine::storage

#pragma once
// The log's copy in the device folder (<sandbox>/log.txt): one line per log
// line, appended as it comes. When the file would pass its size limit it
// is renamed to log.txt.1 (replacing the older one) and a new log.txt
// begins, so the two never hold more than twice the limit. Opened like
// every data file of the device folder: no link followed, only a regular
// file, never blocking; when it cannot be opened or written the game goes
// on without it (one line on the log says so).
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace engine::storage {

class LogFile {
 public:
  static constexpr std::size_t kDefaultLimit = 1u << 20;  // bytes per file

  explicit LogFile(std::filesystem::path file, std::size_t limit = kDefaultLimit);
  // Opens (creating) the file; false, with one log line, when it cannot be
  // used. Separate from the constructor so that the line reaches a sink
  // that holds this object.
  bool open();
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Appends `line` and a line break. No fsync: a crash may lose the last
  // lines, never the file.
  void write(std::string_view line);
  bool is_open() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return file_; }

 private:
  void rotate();
  std::filesystem::path file_;
  std::size_t limit_;
  std::size_t size_ = 0;
  int fd_ = -1;
  bool failed_ = false;  // reported once, then quiet
};

}  // namespace engine::storage

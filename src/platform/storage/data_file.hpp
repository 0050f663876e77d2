#pragma once
// Reading and writing the small data files of the device folder
// (leaderboard.json, opened-urls.txt, the gallery index, device.json, the
// log file), the one way the platform touches them.
//
// Reads take only a regular file, never through a symbolic link in the last
// path component, never blocking (a FIFO is refused at once, not waited on)
// and never more than a byte limit, so a hostile folder cannot hang the
// game or fill its memory.
//
// Writes never leave a half-written file in place of a good one: a
// replacement is written to a temporary file beside the target, flushed,
// checked, fsynced and renamed over it, and the folder is fsynced; an
// append that does not go through whole is cut back off. On any failure the
// old file stays as it was and one log line names the file and the reason.
// Each costs one fsync or two (milliseconds on a slow card): call them when
// something happened, not every frame.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine::storage {

// Default read limit: far above any file the game writes itself.
inline constexpr std::size_t kMaxDataFileBytes = 4u << 20;

struct ReadResult {
  enum class Status { ok, missing, refused };
  Status status = Status::missing;
  std::string bytes;   // the file's contents when ok
  std::string reason;  // why it was refused ("a FIFO, not a regular file")
  bool ok() const { return status == Status::ok; }
  bool missing() const { return status == Status::missing; }
};

// Reads the whole file when it is a regular file of at most max_bytes.
// A missing file is `missing` (nothing logged: callers decide whether that
// is normal); a link, a folder, a FIFO, a device, an oversize file or a read
// error is `refused` with the reason.
ReadResult read_data_file(const std::filesystem::path& file,
                          std::size_t max_bytes = kMaxDataFileBytes);

// Replaces the file's contents with `bytes` (creating it, not its folder).
// False, with one log line "WHO: cannot write FILE (REASON); the old file is
// kept", when anything fails; the target is then untouched.
bool replace_file(const std::filesystem::path& file, std::string_view bytes, std::string_view who);

// Appends `bytes` to the file (creating it), all or nothing, and fsyncs it.
// Refuses, with the same kind of log line, a link or non-regular file in
// its place and a file that would grow past max_size.
bool append_to_file(const std::filesystem::path& file, std::string_view bytes, std::string_view who,
                    std::size_t max_size = kMaxDataFileBytes);

// Renames a file that cannot be read as what it should be (damaged, a
// FIFO, a link, a folder) to "FILE.unreadable-<UTC time>" so that a new one
// can start without losing it, with one log line: "WHO: FILE is unreadable
// (WHY); moved it to … and started a new one". False (with the line saying
// so) when even that fails; then nothing may be written in its place.
bool set_aside(const std::filesystem::path& file, std::string_view who, std::string_view why);

// True for the name of a temporary file that replace_file() leaves behind
// when the process dies mid-write ("leaderboard.json.tmp-Ab12Cd").
bool is_leftover_temporary(std::string_view file_name);

// Removes the temporary copies of `file` ("FILE.tmp-XXXXXX" beside it) that
// a process killed while writing it left behind; links and other names are
// kept. For files outside the device folder, whose leftovers the sandbox's
// start-up sweep never sees (the driver's `screenshot FILE`). Returns how
// many went.
int remove_leftover_temporaries(const std::filesystem::path& file);

}  // namespace engine::storage

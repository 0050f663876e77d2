#pragma once
// What the phone's own system would show over the game for a moment: a
// short note (a toast: "Saved Zarnoth0.png", where a store link would go)
// and the camera's flash. The services post them, the frame renderer draws
// them over everything (platform/desktop/notice_overlay.hpp), the headless
// driver reads them (`device note`, `device flash`). Times are the engine's
// unscaled seconds, so a paused game (time scale 0) still lets a note go.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Notices {
 public:
  static constexpr double kNoteSeconds = 3.0;   // how long a note stays up
  static constexpr double kFlashSeconds = 0.3;  // the flash fades out over this
  static constexpr size_t kMaxNoteChars = 90;   // longer notes end in "..."

  // Replaces the note on screen (one at a time, as toasts do) for `seconds`
  // and writes "note: TEXT" to the log. Control bytes become '?', so a note
  // is one line.
  void show(std::string_view text, double now, double seconds = kNoteSeconds);

  // Progress cannot be saved (the store cannot reach the disk, the browser
  // refuses its storage): the player's parent is told once per run, in
  // words they understand, for kLastingSeconds; later calls only log.
  // `why` goes to the log. Both backends draw it as any note
  // (platform/desktop/notice_overlay.hpp); the browser calls it through
  // Services::report_progress_not_saved when its storage is refused.
  void progress_not_saved(std::string_view why, double now);
  static constexpr double kLastingSeconds = 8.0;
  static constexpr const char* kCannotSave = "Progress can't be saved on this computer right now";
  void flash(double now);

  // The note on screen at `now`; empty when none.
  const std::string& note(double now) const;
  // The flash's strength at `now`: 1 as it starts, 0 once it has faded.
  float flash_strength(double now) const;
  // Every note shown in this run, oldest first (tests, the driver's log).
  const std::vector<std::string>& shown() const { return shown_; }

 private:
  std::string note_;
  double note_until_ = -1;
  double flash_until_ = -1;
  std::vector<std::string> shown_;
  bool told_cannot_save_ = false;
};

}  // namespace engine

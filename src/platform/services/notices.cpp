/*
 * Keeps the current note and the flash as end times on the caller's clock, so nothing has to tick:
 * each reader passes the time and compares it.
 */
#include "platform/services/notices.hpp"

#include <algorithm>

#include "platform/core/log.hpp"

namespace engine {

void Notices::show(std::string_view text, double now, double seconds) {
  std::string line(text.substr(0, kMaxNoteChars));
  // A 120-byte text is cut to 90 bytes and the last three become dots: 87 bytes of text plus
  // "...".
  if (text.size() > kMaxNoteChars) line.replace(line.size() - 3, 3, "...");
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  note_ = line;
  note_until_ = now + seconds;
  log().write("note: " + line);
  shown_.push_back(std::move(line));
}

void Notices::progress_not_saved(std::string_view why, double now) {
  log().write("progress cannot be saved: " + std::string(why));
  if (told_cannot_save_) return;
  told_cannot_save_ = true;
  show(kCannotSave, now, kLastingSeconds);
}

void Notices::flash(double now) { flash_until_ = now + kFlashSeconds; }

const std::string& Notices::note(double now) const {
  // The result is a reference, so the empty string has to outlive the call.
  static const std::string none;
  return now < note_until_ ? note_ : none;
}

float Notices::flash_strength(double now) const {
  if (now >= flash_until_) return 0;
  // With 0.15 s of the 0.3 left, the strength is 0.5.
  return static_cast<float>(std::min(1.0, (flash_until_ - now) / kFlashSeconds));
}

}  // namespace engine

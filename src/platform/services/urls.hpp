#pragma once
// Opening a URL the way the phone would: store pages ("market://details?id=…")
// and web addresses (http, https) are written to the log and appended to
// <sandbox>/opened-urls.txt; anything else is refused with a log line. On the
// desktop (the desktop backend calls set_desktop(true)) a web address may also
// be handed to the desktop's opener program as one argv element, started
// directly (posix_spawnp), never through a shell. Every accepted address
// also gets a short note for the player (Notices): the browser opens it, or
// where it would go on a phone.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class UrlOpener {
 public:
  explicit UrlOpener(std::filesystem::path record_file);
  ~UrlOpener();

  // True when the address was accepted (recorded).
  bool open_url(std::string_view url);

  // The addresses accepted in this run, oldest first.
  const std::vector<std::string>& opened() const { return opened_; }
  const std::filesystem::path& record_file() const { return file_; }

  void set_desktop(bool on) { desktop_ = on; }
  bool desktop() const { return desktop_; }
  // The opener program, looked up on PATH when it has no slash ("xdg-open").
  void set_opener(std::string program) { opener_ = std::move(program); }
  // Where the player's note goes (Services posts it on screen); none: no note.
  void set_note(std::function<void(const std::string&)> note) { note_ = std::move(note); }
  // Hands a folder (an absolute path) to the desktop's opener, which shows
  // it in the file manager; false, with a log line, when not on the desktop
  // or the opener cannot start. Not recorded as an opened address.
  bool open_folder(const std::filesystem::path& folder);
  // Reaps finished opener processes; with `block`, waits for all of them.
  void reap(bool block = false);

  enum class Kind { StorePage, Web, Refused };
  static Kind classify(std::string_view url);
  // True for a web address made only of characters that no program on the
  // way to the browser can read as anything but the address.
  static bool safe_for_desktop(std::string_view url);

 private:
  // True when the opener program started.
  bool hand_to_desktop(const std::string& url);
  void say(const std::string& text) const {
    if (note_) note_(text);
  }
  std::filesystem::path file_;
  std::vector<std::string> opened_;
  bool desktop_ = false;
  std::string opener_ = "xdg-open";
  std::vector<pid_t> children_;
  std::function<void(const std::string&)> note_;
};

}  // namespace engine

/*
 * Classifies addresses, records the accepted ones and, on the desktop, starts an opener program
 * for web pages and folders. open_url() classifies first, then remembers, logs and appends the
 * address, and only then decides whether the desktop gets it. Started processes are kept in
 * children_ until reap() collects their exit status, so reap() has to be called now and then.
 */
#include "platform/services/urls.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/core/log.hpp"
#include "platform/storage/data_file.hpp"

extern char** environ;

namespace engine {

namespace {

constexpr size_t kMaxUrl = 8192;

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

UrlOpener::UrlOpener(std::filesystem::path record_file) : file_(std::move(record_file)) {}

// Collects what has finished but does not wait, so a running opener cannot delay the exit.
UrlOpener::~UrlOpener() { reap(false); }

UrlOpener::Kind UrlOpener::classify(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrl) return Kind::Refused;
  // A line break or other control byte would forge a second record line.
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7f) return Kind::Refused;
  if (starts_with_nocase(url, "market://") && url.size() > 9) return Kind::StorePage;
  if ((starts_with_nocase(url, "http://") && url.size() > 7) ||
      (starts_with_nocase(url, "https://") && url.size() > 8))
    return Kind::Web;
  return Kind::Refused;
}

bool UrlOpener::safe_for_desktop(std::string_view url) {
  // A web address starts with "http", so the opener cannot take its argument for an option.
  if (classify(url) != Kind::Web) return false;
  // No quotes, $, backquote, parentheses, *, [ ], < >, \ or |: the opener is
  // itself often a script, and these are the bytes a careless one could trip on.
  static constexpr std::string_view extra = "-._~:/?#@!&+,;=%";
  return std::all_of(url.begin(), url.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
  });
}

bool UrlOpener::open_url(std::string_view url) {
  const Kind kind = classify(url);
  if (kind == Kind::Refused) {
    // A refused text can be of any length and content, so the log gets at most 200 bytes with
    // control bytes masked.
    std::string shown(url.substr(0, 200));
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    log().write("url: refused (only market://, http:// and https:// open): " + shown);
    return false;
  }
  std::string u(url);
  opened_.push_back(u);
  log().write(
      std::string(kind == Kind::StorePage ? "url: opened store page " : "url: opened web page ") +
      u);
  storage::append_to_file(file_, u + '\n', "url");  // logs its own line on failure
  // Store pages end here, on the desktop too: they are recorded and noted, never handed over.
  if (kind == Kind::StorePage) {
    say("Store page (opens on a phone): " + u);
    return true;
  }
  bool handed = false;
  if (desktop_) {
    if (safe_for_desktop(u)) {
      handed = hand_to_desktop(u);
    } else {
      log().write("url: not handed to the desktop (unusual characters): " + u);
    }
  }
  say(handed ? "Opening in your browser: " + u : "Web page (not opened here): " + u);
  return true;
}

bool UrlOpener::open_folder(const std::filesystem::path& folder) {
  // An absolute path starts with a slash, so it cannot look like an option to the opener either.
  if (!desktop_ || !folder.is_absolute()) {
    log().write("url: no file manager here to show " + folder.string());
    return false;
  }
  log().write("url: showing folder " + folder.string());
  return hand_to_desktop(folder.string());
}

bool UrlOpener::hand_to_desktop(const std::string& url) {
  // Collects finished openers before adding another, so the list does not grow with each address
  // opened.
  reap(false);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The driver's stdout is a protocol: the opener must not write into it.
  // Its stderr (a browser's start-up complaints) is not the game's to show
  // on the player's terminal either; how it ended goes to the log (reap).
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // argv takes pointers to writable characters, hence the local copies, which live until the spawn
  // call has returned.
  std::string prog = opener_;
  std::string arg = url;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, prog.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself and does not report through errno.
  if (rc != 0) {
    log().write("url: cannot start " + prog + ": " + std::strerror(rc));
    return false;
  }
  children_.push_back(pid);
  log().write("url: handed to " + prog);
  return true;
}

void UrlOpener::reap(bool block) {
  std::erase_if(children_, [this, block](pid_t pid) {
    int status = 0;
    // Without blocking, 0 means still running and the pid is kept. The pid itself means finished,
    // and it is dropped after any failure is logged, such as "failed (exit status 3)". A negative
    // result drops it too, so it is not asked about again.
    const pid_t r = waitpid(pid, &status, block ? 0 : WNOHANG);
    if (r == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      log().write("url: " + opener_ + " failed (" +
                  (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                     : "signal " + std::to_string(WTERMSIG(status))) +
                  ")");
    }
    return r == pid || r < 0;
  });
}

}  // namespace engine

#pragma once
// The emulated leaderboard service: a local user who signs in after a
// delay with the outcome from device.json, and score reports kept in
// <sandbox>/leaderboard.json. Callbacks run on the main thread from
// Services::pump(), in the next frame at the earliest.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/device.hpp"

namespace engine {

class EventQueue;

struct ScoreReport {
  std::string board;
  std::int64_t score = 0;
  std::string account;
};

class Leaderboard {
 public:
  // `clock` is the engine's: the sign-in delay counts unscaled time.
  Leaderboard(Device& device, EventQueue& events, const Time& clock,
              std::filesystem::path reports_file);

  bool is_authenticated() const { return authenticated_; }
  const std::string& user_name() const;
  // Signs the local user in; `done(success)` runs after the configured delay.
  // A call while already signed in answers true in the next frame.
  void authenticate(std::function<void(bool success)> done);
  // Stores the report when signed in (`done(true)`); otherwise `done(false)`
  // and nothing is stored. `done` may be empty. The file is rewritten whole
  // through storage::replace_file; a failed write answers false with one log
  // line. A file that cannot be read back is moved aside (never written
  // over, so no earlier report is lost) and a new list starts.
  void report_score(std::int64_t score, const std::string& board,
                    std::function<void(bool success)> done = {});

  // Every report stored in the sandbox, oldest first (read from the file).
  std::vector<ScoreReport> reports() const;
  const std::filesystem::path& reports_file() const { return file_; }

 private:
  bool append(const ScoreReport& r);
  Device& device_;
  EventQueue& events_;
  const Time& clock_;
  std::filesystem::path file_;
  bool authenticated_ = false;
  bool signing_in_ = false;
  std::vector<std::function<void(bool)>> waiting_;
};

}  // namespace engine

/*
 * Emulates signing in to a score service and keeps the reported scores in a JSON file. Sign-in is
 * a delayed event whose outcome comes from the device's configuration, and a report is stored only
 * once a sign-in has succeeded. The file is the sole store: a report reads it, adds one entry and
 * replaces it whole, and reports() reads it afresh. Answers to callers go through the event queue
 * rather than being given inside the call.
 */
#include "platform/services/leaderboard.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/services/event_queue.hpp"
#include "platform/storage/data_file.hpp"

namespace engine {

using nlohmann::json;

namespace {
// The stored reports document; a missing file is an empty one. Nothing
// (with the reason) when the file is there but cannot be used.
std::optional<json> read_reports(const std::filesystem::path& file, std::string& why) {
  const storage::ReadResult r = storage::read_data_file(file);
  if (r.missing()) return json{{"reports", json::array()}};
  if (!r.ok()) {
    why = r.reason;
    return std::nullopt;
  }
  // A parse error comes back as a discarded value rather than an exception, so the next check
  // covers it together with a document of the wrong shape.
  json doc = json::parse(r.bytes, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("reports") ||
      !doc["reports"].is_array()) {
    why = "not a {\"reports\": [...]} document";
    return std::nullopt;
  }
  return doc;
}
}  // namespace

Leaderboard::Leaderboard(Device& device, EventQueue& events, const Time& clock,
                         std::filesystem::path reports_file)
    : device_(device), events_(events), clock_(clock), file_(std::move(reports_file)) {}

const std::string& Leaderboard::user_name() const { return device_.config().leaderboard.account; }

void Leaderboard::authenticate(std::function<void(bool)> done) {
  if (authenticated_) {
    events_.post(0, "leaderboard: sign-in", [done = std::move(done)] {
      if (done) done(true);
    });
    return;
  }
  waiting_.push_back(std::move(done));
  if (signing_in_) return;  // one sign-in answers every caller
  signing_in_ = true;
  const auto& spec = device_.config().leaderboard;
  log().write("leaderboard: signing in " + spec.account);
  events_.post(clock_.unscaledTime + spec.sign_in_delay, "leaderboard: sign-in", [this] {
    // Cleared before the callbacks run, so that one which calls authenticate() again after a
    // failure starts a new sign-in.
    signing_in_ = false;
    authenticated_ = device_.config().leaderboard.sign_in_succeeds;
    log().write(std::string("leaderboard: sign-in ") + (authenticated_ ? "succeeded" : "failed"));
    // Moved out first because a callback may call authenticate() and push onto waiting_, which
    // would upset a loop running over the member itself.
    auto callbacks = std::move(waiting_);
    waiting_.clear();
    for (auto& cb : callbacks)
      if (cb) cb(authenticated_);
  });
}

void Leaderboard::report_score(std::int64_t score, const std::string& board,
                               std::function<void(bool)> done) {
  bool ok = false;
  if (!authenticated_) {
    log().write("leaderboard: report of " + std::to_string(score) + " to " + board +
                " refused: not signed in");
  } else {
    // The file is written here, before the call returns; only the answer waits for the queue.
    ok = append({board, score, user_name()});
    if (ok) log().write("leaderboard: reported " + std::to_string(score) + " to " + board);
  }
  events_.post(0, "leaderboard: report", [ok, done = std::move(done)] {
    if (done) done(ok);
  });
}

bool Leaderboard::append(const ScoreReport& r) {
  std::string why;
  std::optional<json> doc = read_reports(file_, why);
  if (!doc) {
    // Kept under another name: written over, every earlier report would be lost.
    if (!storage::set_aside(file_, "leaderboard", why)) return false;
    doc = json{{"reports", json::array()}};
  }
  (*doc)["reports"].push_back({{"board", r.board}, {"score", r.score}, {"account", r.account}});
  return storage::replace_file(file_, doc->dump(2) + "\n", "leaderboard");
}

std::vector<ScoreReport> Leaderboard::reports() const {
  std::vector<ScoreReport> out;
  std::string why;
  const std::optional<json> doc = read_reports(file_, why);
  if (!doc) {
    log().write("leaderboard: " + file_.string() + " is unreadable (" + why + ")");
    return out;
  }
  for (const auto& r : (*doc)["reports"]) {
    // Skips an entry without a text board or a whole-number score (12.5 is left out, 12 is kept)
    // and goes on with the rest. append() does no such filtering, so skipped entries stay in the
    // file.
    if (!r.is_object() || !r.contains("board") || !r.contains("score") || !r["board"].is_string() ||
        !r["score"].is_number_integer())
      continue;
    out.push_back({r["board"].get<std::string>(), r["score"].get<std::int64_t>(),
                   r.value("account", std::string())});
  }
  return out;
}

}  // namespace engine

#include "platform/services/leaderboard.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/services/event_queue.hpp"

namespace engine {

using nlohmann::json;

namespace {
double clock_now() {
  Engine* e = Engine::current_or_null();
  return e ? e->time().unscaledTime : 0.0;
}

json read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return json::object();
  std::ostringstream text;
  text << in.rdbuf();
  json doc = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("reports") ||
      !doc["reports"].is_array()) {
    log().write("leaderboard: " + file.string() + " is unreadable; starting a new list");
    return json::object();
  }
  return doc;
}
}  // namespace

Leaderboard::Leaderboard(Device& device, EventQueue& events, std::filesystem::path reports_file)
    : device_(device), events_(events), file_(std::move(reports_file)) {}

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
  events_.post(clock_now() + spec.sign_in_delay, "leaderboard: sign-in", [this] {
    signing_in_ = false;
    authenticated_ = device_.config().leaderboard.sign_in_succeeds;
    log().write(std::string("leaderboard: sign-in ") + (authenticated_ ? "succeeded" : "failed"));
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
    ok = append({board, score, user_name()});
    if (ok) log().write("leaderboard: reported " + std::to_string(score) + " to " + board);
  }
  events_.post(0, "leaderboard: report", [ok, done = std::move(done)] {
    if (done) done(ok);
  });
}

bool Leaderboard::append(const ScoreReport& r) {
  json doc = read_file(file_);
  if (!doc.contains("reports")) doc["reports"] = json::array();
  doc["reports"].push_back({{"board", r.board}, {"score", r.score}, {"account", r.account}});
  // Written beside and renamed over, so a crash leaves the old list or the new one.
  const std::filesystem::path tmp = file_.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << doc.dump(2) << '\n';
    if (!out) {
      log().write("leaderboard: cannot write " + tmp.string());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file_, ec);
  if (ec) {
    log().write("leaderboard: cannot write " + file_.string() + ": " + ec.message());
    return false;
  }
  return true;
}

std::vector<ScoreReport> Leaderboard::reports() const {
  std::vector<ScoreReport> out;
  const json doc = read_file(file_);
  if (!doc.contains("reports")) return out;
  for (const auto& r : doc["reports"]) {
    if (!r.is_object() || !r.contains("board") || !r.contains("score") || !r["board"].is_string() ||
        !r["score"].is_number_integer())
      continue;
    out.push_back({r["board"].get<std::string>(), r["score"].get<std::int64_t>(),
                   r.value("account", std::string())});
  }
  return out;
}

}  // namespace engine

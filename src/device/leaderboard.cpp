/*
 * Signs the player in to the leaderboard service, reports the stored best score, and starts the
 * Java sound pool. The report does not wait for the sign-in: it goes out only if the player is
 * already signed in when ShowLeaderBoard is enabled. The sound pool shares no state with the other
 * two.
 */
#include "device/leaderboard.hpp"

#include "platform/services/java.hpp"
#include "platform/services/leaderboard.hpp"
#include "state/pref_keys.hpp"

namespace game {

namespace {
engine::Leaderboard& board() { return engine::world().services().leaderboard(); }
const char* bool_text(bool b) { return b ? "True" : "False"; }
}  // namespace

void PSActivate::start() {
  engine::log().write(std::string("IsSignIn ") + bool_text(board().is_authenticated()));
  if (board().is_authenticated()) return;
  engine::log().write("in SignIN");
  board().authenticate(
      [](bool ok) { engine::log().write(std::string("Authenticated ") + bool_text(ok)); });
}

void ShowLeaderBoard::on_enable() {
  // Read before the sign-in test, so temp2 is refreshed even when nothing is sent.
  temp2 = keys::best_score.get(0);
  if (!board().is_authenticated()) return;
  board().report_score(static_cast<std::int64_t>(temp2), id2, [](bool) {});
}

void ShowLeaderBoard::describe(engine::ClassBuilder<ShowLeaderBoard>& c) {
  c.field("id2", &ShowLeaderBoard::id2)
      .field("temp2", &ShowLeaderBoard::temp2)
      .method("Clicked", &ShowLeaderBoard::Clicked);
}

void SoundPoolInit::start() {
  playerActivityContext = engine::JavaClass(engine::kPlayerClass).get_static("currentActivity");
  activity = engine::java_new("com.qelt.soundpool.SoundPoool");
  activity.call("initSound", {playerActivityContext});
}

}  // namespace game

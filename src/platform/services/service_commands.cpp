// The driver's `ads …` and `device …` commands (docs/services.md).
#include <nlohmann/json.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/headless/driver.hpp"
#include "platform/services/services.hpp"

namespace engine {

namespace {

using Words = Driver::Words;

// Checks the exact word count. The subcommand itself is counted as w[0], so `ads fill banner on`
// has to give 3 and a bare `ads state` 1.
void need(const Words& w, size_t n, const char* usage) {
  if (w.size() != n) throw DriverError(std::string("usage: ") + usage);
}

AdKind to_kind(const std::string& word) {
  if (word == "banner") return AdKind::Banner;
  if (word == "interstitial") return AdKind::Interstitial;
  if (word == "rewarded") return AdKind::Rewarded;
  throw DriverError("KIND must be banner, interstitial or rewarded, not '" + word + "'");
}

// Quotes each item through the JSON library, so quotes and backslashes inside a name are escaped.
// Two items a and b give ["a", "b"], no items give [].
std::string json_list(const std::vector<std::string>& items) {
  std::string s = "[";
  for (size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + nlohmann::json(items[i]).dump();
  return s + "]";
}

// Refusals are thrown as DriverError, and only the state and requests branches reply. The empty
// check has to come first because w[0] is read right after it.
void ads_command(Driver& d, const Words& w) {
  if (w.empty()) throw DriverError("usage: ads fill|finish|skip|click|state|requests …");
  AdNetwork& ads = d.engine().services().ads();
  const std::string& sub = w[0];
  if (sub == "fill") {
    need(w, 3, "ads fill banner|interstitial|rewarded on|off");
    if (w[2] != "on" && w[2] != "off") throw DriverError("fill must be on or off");
    ads.set_fill(to_kind(w[1]), w[2] == "on");
  } else if (sub == "finish" || sub == "skip" || sub == "close") {
    need(w, 1, "ads finish|skip");
    // close is an accepted synonym that takes the skip() branch; the error below repeats whichever
    // word was typed.
    const bool done = sub == "finish" ? ads.finish() : ads.skip();
    if (!done) throw DriverError("ads " + sub + ": no ad on screen");
  } else if (sub == "click") {
    need(w, 1, "ads click");
    if (!ads.click()) throw DriverError("ads click: no ad on screen");
  } else if (sub == "state") {
    need(w, 1, "ads state");
    d.reply(ads.state_line());
  } else if (sub == "requests") {
    need(w, 1, "ads requests");
    const auto& r = ads.requests();
    std::string line = std::to_string(r.size());
    if (!r.empty())
      line += " last: " + std::string(to_string(r.back().kind)) + " " + r.back().unit_id + " " +
              r.back().request.describe();
    d.reply(line);
  } else {
    throw DriverError("unknown ads command '" + sub + "'");
  }
}

void device_command(Driver& d, const Words& w) {
  if (w.empty())
    throw DriverError(
        "usage: device install|remove|orientation|screen|packages|urls|gallery|leaderboard|"
        "sound-pool …");
  Services& s = d.engine().services();
  const std::string& sub = w[0];
  if (sub == "install") {
    // Tested before the word count so that a misspelt option is named in the error instead of
    // answered with the usage line.
    if (w.size() == 3 && w[2] != "--no-launcher") throw DriverError("unknown option " + w[2]);
    if (w.size() != 2 && w.size() != 3)
      throw DriverError("usage: device install PKG [--no-launcher]");
    // Two words mean the package gets a launcher entry; a third, already known to be
    // --no-launcher, means it does not.
    s.device().install(w[1], w.size() == 2);
    log().write("device: installed " + w[1] + (w.size() == 3 ? " (no launcher entry)" : ""));
  } else if (sub == "remove") {
    need(w, 2, "device remove PKG");
    log().write(s.device().remove(w[1]) ? "device: removed " + w[1]
                                        : "device: " + w[1] + " was not installed");
  } else if (sub == "orientation") {
    need(w, 2, "device orientation portrait|portrait-upside-down|landscape-left|landscape-right");
    Orientation o;
    // o has no value until the word is accepted; the throw keeps it from being read before then.
    if (!parse_orientation(w[1], o)) throw DriverError("unknown orientation '" + w[1] + "'");
    // The phone turns; the game's area follows as the scene allows.
    Engine& e = d.engine();
    // With a display, a copy is turned and handed back through set_display(), so the engine gets
    // the change as one call. Without one, the engine's screen is turned in place.
    if (e.has_display()) {
      Screen display = e.display();
      Device::turn(display, o);
      e.set_display(display);
    } else {
      Device::turn(e.screen(), o);
    }
  } else if (sub == "screen") {
    need(w, 1, "device screen");
    const Screen& sc = d.engine().screen();
    d.reply(std::to_string(sc.width) + "x" + std::to_string(sc.height) + " " +
            orientation_word(sc.orientation));
  } else if (sub == "packages") {
    need(w, 1, "device packages");
    std::vector<std::string> names;
    // An entry reads like the arguments of device install: app.x, or app.x --no-launcher when it
    // has no launcher entry.
    for (const auto& p : s.device().config().packages)
      names.push_back(p.launcher ? p.name : p.name + " --no-launcher");
    d.reply(json_list(names));
  } else if (sub == "urls") {
    need(w, 1, "device urls");
    d.reply(json_list(s.urls().opened()));
  } else if (sub == "gallery") {
    need(w, 1, "device gallery");
    d.reply(json_list(s.gallery().files()));
  } else if (sub == "leaderboard") {
    need(w, 1, "device leaderboard");
    // Reads the file once and uses that one list for both the count and the last entry. Two
    // reports ending with 120 on board easy give authenticated=true reports=2 last=easy:120 while
    // signed in; the count can include earlier runs.
    const auto reports = s.leaderboard().reports();
    std::string line = std::string("authenticated=") +
                       (s.leaderboard().is_authenticated() ? "true" : "false") +
                       " reports=" + std::to_string(reports.size());
    if (!reports.empty())
      line += " last=" + reports.back().board + ":" + std::to_string(reports.back().score);
    d.reply(line);
  } else if (sub == "sound-pool") {
    need(w, 1, "device sound-pool");
    const auto& sp = s.sound_pool();
    d.reply(std::string("started=") + (sp.started() ? "true" : "false") +
            " voices=" + std::to_string(sp.voices) + " clips=" + std::to_string(sp.clips.size()));
  } else {
    throw DriverError("unknown device command '" + sub + "'");
  }
}

}  // namespace

void add_service_driver_commands(Driver& d) {
  d.add_command("ads", ads_command);
  d.add_command("device", device_command);
}

}  // namespace engine

// The driver's `ads …` and `device …` commands (docs/services.md): each a
// table of sub-commands over the emulated services.
#include <nlohmann/json.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/value.hpp"
#include "platform/headless/driver.hpp"
#include "platform/headless/driver_words.hpp"
#include "platform/services/services.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/device.hpp"
#include "platform/services/gallery.hpp"
#include "platform/services/leaderboard.hpp"
#include "platform/services/sandbox.hpp"
#include "platform/services/gate.hpp"
#include "platform/services/java.hpp"
#include "platform/services/notices.hpp"
#include "platform/services/urls.hpp"

namespace engine {

namespace {

using Words = Driver::Words;
using driver_words::need;

// Runs the row of `table` named by w[0]; `usage` lists them for a bad name.
template <size_t N>
void dispatch(const char* group, const Driver::Command (&table)[N], Driver& d, const Words& w,
              const char* usage) {
  // Here w starts with the sub-command, so the counts given to need include it: "ads fill banner
  // on" arrives as three words. The empty check must precede the loop, which reads w[0].
  if (w.empty()) throw DriverError(usage);
  for (const auto& row : table)
    if (w[0] == row.name) return row.run(d, w);
  throw DriverError("unknown " + std::string(group) + " command '" + w[0] + "'");
}

// Throws on an unknown word, so ads_fill changes nothing for a bad kind.
AdKind to_kind(const std::string& word) {
  if (word == "banner") return AdKind::Banner;
  if (word == "interstitial") return AdKind::Interstitial;
  if (word == "rewarded") return AdKind::Rewarded;
  throw DriverError("KIND must be banner, interstitial or rewarded, not '" + word + "'");
}

// Each item is dumped as a JSON string, so quotes and line breaks inside it are escaped and the
// reply stays on one line. An empty list gives "[]".
std::string json_list(const std::vector<std::string>& items) {
  std::string s = "[";
  for (size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + nlohmann::json(items[i]).dump();
  return s + "]";
}

AdNetwork& ads_of(Driver& d) { return d.engine().services().ads(); }
Services& services_of(Driver& d) { return d.engine().services(); }

void ads_fill(Driver& d, const Words& w) {
  need(w, 3, "ads fill banner|interstitial|rewarded on|off");
  // Checked up front because the call below compares with "on" alone; without this, a typing slip
  // would count as off.
  if (w[2] != "on" && w[2] != "off") throw DriverError("fill must be on or off");
  ads_of(d).set_fill(to_kind(w[1]), w[2] == "on");
}

// finish, skip and close: the ad on screen ends (finish pays a video).
void ads_end(Driver& d, const Words& w) {
  need(w, 1, "ads finish|skip");
  // "close" also lands here and takes the skip branch, since only the word "finish" selects
  // finish().
  const bool done = w[0] == "finish" ? ads_of(d).finish() : ads_of(d).skip();
  if (!done) throw DriverError("ads " + w[0] + ": no ad on screen");
}

void ads_click(Driver& d, const Words& w) {
  need(w, 1, "ads click");
  if (!ads_of(d).click()) throw DriverError("ads click: no ad on screen");
}

void ads_state(Driver& d, const Words& w) {
  need(w, 1, "ads state");
  d.reply(ads_of(d).state_line());
}

void ads_requests(Driver& d, const Words& w) {
  need(w, 1, "ads requests");
  // The count stands alone when there were no requests; back() on an empty list would be
  // undefined.
  const auto& r = ads_of(d).requests();
  std::string line = std::to_string(r.size());
  if (!r.empty())
    line += " last: " + std::string(to_string(r.back().kind)) + " " + r.back().unit_id + " " +
            r.back().request.describe();
  d.reply(line);
}

// Three names share ads_end, which reads w[0] again to tell them apart, so renaming the "finish"
// row means changing the comparison there too.
constexpr Driver::Command kAds[] = {
    {"fill", ads_fill},   {"finish", ads_end},  {"skip", ads_end},          {"close", ads_end},
    {"click", ads_click}, {"state", ads_state}, {"requests", ads_requests},
};

void device_install(Driver& d, const Words& w) {
  // Tested before the word count so that a wrong third word is named in the error. Past both
  // checks, two words mean the package has a launcher entry and three mean it has none.
  if (w.size() == 3 && w[2] != "--no-launcher") throw DriverError("unknown option " + w[2]);
  if (w.size() != 2 && w.size() != 3)
    throw DriverError("usage: device install PKG [--no-launcher]");
  services_of(d).device().install(w[1], w.size() == 2);
  log().write("device: installed " + w[1] + (w.size() == 3 ? " (no launcher entry)" : ""));
}

void device_remove(Driver& d, const Words& w) {
  need(w, 2, "device remove PKG");
  // The removal happens inside the condition, and its result picks the log line. Removing a
  // package that is not installed is logged, not treated as an error.
  log().write(services_of(d).device().remove(w[1]) ? "device: removed " + w[1]
                                                   : "device: " + w[1] + " was not installed");
}

void device_orientation(Driver& d, const Words& w) {
  need(w, 2, "device orientation portrait|portrait-upside-down|landscape-left|landscape-right");
  Orientation o;
  // o has no value until parsing succeeds, so it must not be read before this test.
  if (!parse_orientation(w[1], o)) throw DriverError("unknown orientation '" + w[1] + "'");
  // The phone turns; the game's area follows as the scene allows.
  Engine& e = d.engine();
  // With a display, a copy is turned and handed back through set_display, so the engine learns of
  // the change. Without one, the game's own screen is turned in place.
  if (e.has_display()) {
    Screen display = e.display();
    Device::turn(display, o);
    e.set_display(display);
  } else {
    Device::turn(e.screen(), o);
  }
}

void device_screen(Driver& d, const Words& w) {
  need(w, 1, "device screen");
  // Reports the game's area, which can differ from the display that device_orientation turns.
  const Screen& sc = d.engine().screen();
  d.reply(std::to_string(sc.width) + "x" + std::to_string(sc.height) + " " +
          orientation_word(sc.orientation));
}

void device_packages(Driver& d, const Words& w) {
  need(w, 1, "device packages");
  std::vector<std::string> names;
  // A package without a launcher entry is listed with the same option that device install accepts.
  for (const auto& p : services_of(d).device().config().packages)
    names.push_back(p.launcher ? p.name : p.name + " --no-launcher");
  d.reply(json_list(names));
}

void device_urls(Driver& d, const Words& w) {
  need(w, 1, "device urls");
  d.reply(json_list(services_of(d).urls().opened()));
}

void device_gallery(Driver& d, const Words& w) {
  need(w, 1, "device gallery");
  d.reply(json_list(services_of(d).gallery().files()));
}

// The note on screen now as a JSON string, or none; the flash: true while it shows.
void device_note(Driver& d, const Words& w) {
  need(w, 1, "device note");
  // Uses unscaled time, so how long a note shows does not depend on the game's time scale.
  const std::string& note = services_of(d).notices().note(d.engine().time().unscaledTime);
  // The quotes of the JSON form separate a note whose text is none from the bare word for no note.
  d.reply(note.empty() ? "none" : nlohmann::json(note).dump());
}

void device_flash(Driver& d, const Words& w) {
  need(w, 1, "device flash");
  const float f = services_of(d).notices().flash_strength(d.engine().time().unscaledTime);
  // The strength is reduced to yes or no: 0.2 and 1 both print true, 0 prints false.
  d.reply(f > 0 ? "true" : "false");
}

void device_leaderboard(Driver& d, const Words& w) {
  need(w, 1, "device leaderboard");
  Leaderboard& board = services_of(d).leaderboard();
  const auto reports = board.reports();
  std::string line = std::string("authenticated=") + (board.is_authenticated() ? "true" : "false") +
                     " reports=" + std::to_string(reports.size());
  // The last report is added only when there is one, as in "authenticated=true reports=2
  // last=easy:40".
  if (!reports.empty())
    line += " last=" + reports.back().board + ":" + std::to_string(reports.back().score);
  d.reply(line);
}

void device_sound_pool(Driver& d, const Words& w) {
  need(w, 1, "device sound-pool");
  const auto& sp = services_of(d).sound_pool();
  d.reply(std::string("started=") + (sp.started() ? "true" : "false") +
          " voices=" + std::to_string(sp.voices) + " clips=" + std::to_string(sp.clips.size()));
}

// Each name here must also appear in the usage text in device(), which is written by hand.
constexpr Driver::Command kDevice[] = {
    {"install", device_install},
    {"remove", device_remove},
    {"orientation", device_orientation},
    {"screen", device_screen},
    {"packages", device_packages},
    {"urls", device_urls},
    {"gallery", device_gallery},
    {"leaderboard", device_leaderboard},
    {"sound-pool", device_sound_pool},
    {"note", device_note},
    {"flash", device_flash},
};

GrownUpsGate& gate_of(Driver& d) { return services_of(d).gate(); }

// The shared precondition of press, answer, cancel and solve: they get the gate only while it is
// showing, otherwise an error naming the command.
GrownUpsGate& open_gate(Driver& d, const char* command) {
  GrownUpsGate& g = gate_of(d);
  if (!g.showing()) throw DriverError(std::string(command) + ": no gate on screen");
  return g;
}

void gate_state(Driver& d, const Words& w) {
  need(w, 1, "gate state");
  const GrownUpsGate& g = gate_of(d);
  // Two shapes of reply: a hidden gate reports whether it is enabled, a showing one reports its
  // question and progress instead. Scripts should read the showing value first.
  if (!g.showing()) {
    d.reply(std::string("showing=false enabled=") + (g.enabled() ? "true" : "false"));
    return;
  }
  // Prompt and typed digits are JSON strings, so spaces in the prompt do not blur the fields and
  // nothing typed yet still shows as "".
  d.reply(std::string("showing=true kind=") +
          (g.kind() == GrownUpsGate::Kind::NumberInWords ? "words" : "multiplication") +
          " prompt=" + nlohmann::json(g.prompt()).dump() +
          " typed=" + nlohmann::json(g.typed()).dump() + " wrong=" + std::to_string(g.wrong()));
}

// A key of the pad: 0..9, erase or ok.
int gate_key(const std::string& word) {
  // Digits map to their own value, '7' - '0' being 7. The results also index GateLayout's keys in
  // gate_where, so erase and ok must stay valid positions in that array.
  if (word.size() == 1 && word[0] >= '0' && word[0] <= '9') return word[0] - '0';
  if (word == "erase") return GateLayout::kErase;
  if (word == "ok") return GateLayout::kOk;
  throw DriverError("gate key must be 0..9, erase or ok, not '" + word + "'");
}

void gate_press(Driver& d, const Words& w) {
  need(w, 2, "gate press 0..9|erase|ok");
  // The gate is fetched before the key is parsed, so with no gate on screen that is the error
  // reported, even for a bad key.
  GrownUpsGate& g = open_gate(d, "gate press");
  const int key = gate_key(w[1]);
  if (key == GateLayout::kErase)
    g.erase();
  else if (key == GateLayout::kOk)
    g.submit();
  else
    g.press_digit(key);
}

void gate_answer(Driver& d, const Words& w) {
  need(w, 2, "gate answer DIGITS");
  GrownUpsGate& g = open_gate(d, "gate answer");
  // All checks come before the first erase, so a refused answer leaves the digits already typed as
  // they were.
  if (w[1].empty() || w[1].size() > GrownUpsGate::kMaxDigits ||
      w[1].find_first_not_of("0123456789") != std::string::npos)
    throw DriverError("gate answer: DIGITS must be 1 to 3 digits, not '" + w[1] + "'");
  while (!g.typed().empty()) g.erase();
  for (char c : w[1]) g.press_digit(c - '0');
  g.submit();
}

void gate_cancel_or_solve(Driver& d, const Words& w) {
  need(w, 1, "gate cancel|solve");
  GrownUpsGate& g = open_gate(d, w[0] == "solve" ? "gate solve" : "gate cancel");
  // One function serves both table rows; any word other than "solve" cancels.
  if (w[0] == "solve")
    g.solve();
  else
    g.cancel();
}

// Where a key sits on the screen, for `tap X Y` and for a browser's touch.
void gate_where(Driver& d, const Words& w) {
  need(w, 2, "gate where 0..9|erase|ok|close");
  const Screen& s = d.engine().screen();
  // The layout is worked out from the screen size alone, so this answers even while no gate is
  // showing.
  const GateLayout l = gate_layout(s.width, s.height);
  // "close" is tested first because it is not a pad key and gate_key would reject it.
  const Rect r = w[1] == "close" ? l.close : l.keys[gate_key(w[1])];
  // The middle of the key: a key at x 100, y 200 that is 40 wide and 20 high gives (120, 210).
  d.reply(format_vec(Vec2{r.x + r.w / 2, r.y + r.h / 2}));
}

constexpr Driver::Command kGate[] = {
    {"state", gate_state},           {"press", gate_press},
    {"answer", gate_answer},         {"cancel", gate_cancel_or_solve},
    {"solve", gate_cancel_or_solve}, {"where", gate_where},
};

void gate(Driver& d, const Words& w) {
  dispatch("gate", kGate, d, w, "usage: gate state|press|answer|cancel|solve|where …");
}

void ads(Driver& d, const Words& w) {
  dispatch("ads", kAds, d, w, "usage: ads fill|finish|skip|click|state|requests …");
}

void device(Driver& d, const Words& w) {
  dispatch("device", kDevice, d, w,
           "usage: device install|remove|orientation|screen|packages|urls|gallery|leaderboard|"
           "sound-pool|note|flash …");
}

// The three groups the driver sees. Each passes its words on unchanged, so the sub-command is w[0]
// in the tables above.
constexpr Driver::Command kCommands[] = {{"ads", ads}, {"device", device}, {"gate", gate}};

}  // namespace

std::span<const Driver::Command> service_commands() { return kCommands; }

}  // namespace engine

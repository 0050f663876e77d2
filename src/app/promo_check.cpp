/*
 * Runs the game's cross-promotion download chain from a given address, with no window, and reports
 * each step. promo_check loads a small scene holding the CrossPromotion and GetSplashLink scripts,
 * hangs a Checker on GetSplashLink::trace and steps the engine until the chain ends. The Checker's
 * callbacks print events as they happen and keep the failures and warnings, which are listed after
 * the catalogue left in the scripts' static fields. The status is 0 when the chain completes, 1
 * when it does not, and 2 when the check cannot run.
 */
#include "app/promo_check.hpp"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/core/texture.hpp"
#include "platform/scene/scene_file.hpp"
#include "promotion/cross_promotion.hpp"
#include "promotion/get_splash_link.hpp"
#include "state/pref_keys.hpp"

namespace app {

nlohmann::json promo_scene(const std::string& name, const std::string& address) {
  // The JSON library reads a braced list as an object when each entry is a pair that starts with a
  // string, and otherwise as an array. The extra braces around a component therefore matter: they
  // make it an object inside an array. The address lands in the mainPlistUrl field, where the
  // script finds it as it would in a scene file.
  return {{"name", name},
          {"objects",
           {{{"name", "Promo"},
             {"components", {{{"type", "CrossPromotion"}}}},
             {"children",
              {{{"name", "Slot"}},
               {{"name", "Banner"}},
               {{"name", "Picture"}, {"active", false}, {"components", {{{"type", "Image"}}}}}}}},
            {{"name", "Fetcher"},
             {"components", {{{"type", "GetSplashLink"}, {"mainPlistUrl", address}}}}}}}};
}

namespace {

namespace fs = std::filesystem;
using game::PromoStep;

// JSON's string form adds quotes and escapes control characters, so a line break or a trailing
// space in a config value becomes visible in the report.
std::string as_text(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }

// The first "&name;" or "&#...;" in `s`, or empty.
std::string_view entity_in(std::string_view s) {
  // Tries each ampersand in turn. In "Tom & Jerry &amp; Co" the first is followed by a space and
  // yields no name, so the scan moves on and returns "&amp;".
  for (std::size_t at = s.find('&'); at != std::string_view::npos; at = s.find('&', at + 1)) {
    std::size_t end = at + 1;
    if (end < s.size() && s[end] == '#') ++end;
    const std::size_t name = end;
    while (end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])) != 0)) ++end;
    // There must be at least one letter or digit before the semicolon, so "&;" and "&#;" do not
    // count.
    if (end > name && end < s.size() && s[end] == ';') return s.substr(at, end - at + 1);
  }
  return {};
}

// Prints the chain as it runs and collects the warnings.
class Checker : public game::PromoTrace {
 public:
  explicit Checker(std::ostream& out) : out_(out) {}

  void download_started(PromoStep s, const std::string& url) override {
    ++step_;
    current_step_ = "[" + std::to_string(step_) + "] " + game::to_string(s);
    if (s == PromoStep::Icon || s == PromoStep::Picture)
      current_step_ += " " + std::to_string(entry_number(s));
    // Cleared for each download so that picture() cannot blame this step for the failure of an
    // earlier one.
    last_download_error_.clear();
    out_ << current_step_ << "  " << url << "\n";
  }
  void download_finished(PromoStep s, const engine::Download& dl) override {
    if (!dl.error().empty()) {
      // Kept for picture(), which reports it if nothing could be decoded. A failed config download
      // also becomes the end reason below; a failed icon or picture does not, because the chain
      // goes on past it.
      last_download_error_ = dl.error();
      out_ << "    download failed: " << dl.error() << "\n";
      if (s == PromoStep::Icon || s == PromoStep::Picture)
        out_ << "    (the game decodes whatever came back and goes on)\n";
      else
        end_reason_ = dl.error();
    } else {
      out_ << "    downloaded " << dl.bytes().size() << " bytes\n";
    }
  }
  void config_read(PromoStep s, const std::string& body, const game::PlistDict* dict,
                   const game::PlistError* error) override {
    // Both scans work on the raw text and run before the test of dict, so a rejected config still
    // gets their warnings. When dict is null, error must be set, since it is read without a check.
    scan_value_kinds(s, body);
    scan_empty_last_value(s, body);
    if (!dict) {
      out_ << "    the reader cannot pair this config: " << error->message() << "\n";
      end_reason_ = "the reader cannot pair this config: " + error->message();
      if (error->kind == game::PlistError::Kind::DuplicateKey)
        warn(s, "duplicate key " + as_text(error->key) + ": the game rejects the whole config");
      else
        warn(s, "key " + as_text(error->key) +
                    " has no value of its own: the game rejects the whole config");
      return;
    }
    out_ << "    read " << dict->size() << " keys:\n";
    if (s == PromoStep::InterstitialConfig && !dict->contains("IntCrossPromoFirst"))
      out_ << "    note: no IntCrossPromoFirst; the game keeps the CPF stored by an earlier run\n";
    for (const auto& [k, v] : dict->entries()) {
      out_ << "      " << as_text(k) << " = " << as_text(v) << "\n";
      // The key and the value are looked at separately and each reports only its first entity, so
      // one pair gives at most two warnings.
      for (std::string_view t : {k, v}) {
        const std::string_view ent = entity_in(t);
        if (!ent.empty())
          warn(s, "key " + as_text(k) + " holds the entity reference " + std::string(ent) +
                      ", which the game uses as written, undecoded");
      }
    }
  }
  void stored(const std::string& key, const std::string& value) override {
    out_ << "    stored preference " << as_text(key) << " = " << as_text(value) << "\n";
  }
  void key_missing(PromoStep s, const std::string& key) override {
    end_reason_ = "missing key " + as_text(key);
    // A walk's keys live in its config; name it unless that is the step shown.
    const std::string config = s == PromoStep::Icon      ? "more-games config"
                               : s == PromoStep::Picture ? "interstitial config"
                                                         : "";
    // During "[3] icon 0" a missing key gets " in the more-games config" added; when the step
    // shown is that config itself, the name would only be repeated. The test holds only while
    // these literals match the names game::to_string gives the config steps.
    if (!config.empty() && !current_step_.ends_with(config)) end_reason_ += " in the " + config;
    out_ << "    " << end_reason_ << ": the game ends the chain here\n";
  }
  void count_read(PromoStep, const std::string& text, std::optional<int> v) override {
    if (v) {
      out_ << "    entry count " << *v << "\n";
    } else {
      end_reason_ = "the entry count " + as_text(text) + " is not a whole number";
      out_ << "    " << end_reason_ << ": the game ends the chain here\n";
    }
  }
  void entry(PromoStep s, int n, const std::string& package, bool installed) override {
    if (s == PromoStep::Picture) last_picture_entry_ = n;
    out_ << "    entry " << n << " " << as_text(package)
         << (installed ? ": installed on the device, left out" : ": promoted") << "\n";
  }
  void picture(PromoStep s, int n, const std::string& url, bool decoded, int w, int h) override {
    if (decoded) {
      out_ << "    picture " << w << "x" << h << "\n";
    } else {
      out_ << "    picture not decoded, the game shows a 1x1 placeholder\n";
      // A failed download explains a missing picture better than the decoder can, so the decoder's
      // log line is looked up only when the download reported no error.
      const std::string why = last_download_error_.empty()
                                  ? decoder_reason(url)
                                  : "download failed: " + last_download_error_;
      failures_.push_back(std::string(game::to_string(s)) + " " + std::to_string(n) + " (" + url +
                          ") cannot be shown: " + why);
    }
  }
  void chain_ended(bool complete, const std::string& why) override {
    // The frame loop in promo_check waits for this flag. end_silently comes through here too, so
    // both kinds of end stop the loop, and an incomplete one always fills why_ and adds a failure.
    ended_ = true;
    complete_ = complete;
    if (complete) return;
    // In the checker's words: the step it reached and what stopped it there.
    // The game's own line is the fallback for an end no callback explained.
    const std::string reason = end_reason_.empty() ? why : end_reason_;
    why_ = current_step_.empty() ? "the chain ends before its first download: " + reason
                                 : "the chain ends at " + current_step_ + ": " + reason;
    failures_.push_back(why_);
  }

  bool ended() const { return ended_; }
  bool complete() const { return complete_; }
  const std::string& why() const { return why_; }
  const std::vector<std::string>& failures() const { return failures_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  void end_silently(const std::string& why) { chain_ended(false, why); }

 private:
  int entry_number(PromoStep s) const {
    // download_started is told the step but not the entry, so the number is read from the
    // fetcher's own counters, with 0 when there is no fetcher.
    auto* f = game::GetSplashLink::getSplashLink.get();
    if (!f) return 0;
    return s == PromoStep::Icon ? f->moreGameLocalCounter : f->myLocalCounter;
  }
  // The decoder's line for `url` without its "image <url>: " lead.
  static std::string decoder_reason(const std::string& url) {
    const auto& lines = engine::log().lines();
    const std::string lead = "image " + url + ": ";
    // Searched from the newest line back, so an address decoded more than once gives its latest
    // reason. rfind with position 0 only tests whether the line starts with the lead.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (it->rfind(lead, 0) == 0) return it->substr(lead.size());
    return "not a PNG or JPEG image";
  }
  void warn(PromoStep s, const std::string& text) {
    // Only the kept line carries the step's name: the one printed above already stands under its
    // step, while the closing list has no such context.
    const std::string line = std::string(game::to_string(s)) + ": " + text;
    out_ << "    warning: " << text << "\n";
    warnings_.push_back(line);
  }
  // A key must be followed by a string or integer element; anything else
  // (a boolean, a real, a date, an array, a dictionary, "<string/>") is read
  // into the key and shifts every later value.
  void scan_value_kinds(PromoStep s, std::string_view body) {
    // Works through the closing key tags in the raw text instead of the reader's pairs, because a
    // value of the wrong kind has already shifted those pairs.
    for (std::size_t at = body.find("</key>"); at != std::string_view::npos;
         at = body.find("</key>", at + 1)) {
      // The nearest opening tag before this closing one marks the key; the 5 below is the length
      // of "<key>". Without an opening tag the name stays empty, but the value is still checked.
      const std::size_t key_start = body.rfind("<key>", at);
      const std::string key =
          key_start == std::string_view::npos
              ? std::string()
              : std::string(game::trim_plist_space(body.substr(key_start + 5, at - key_start - 5)));
      // Starts after the 6 characters of "</key>". For "<key>A</key><true/>" this finds "<true/>",
      // which is neither of the accepted tags, so the warning names key A and "<true/>".
      const std::size_t next = body.find('<', at + 6);
      if (next == std::string_view::npos) continue;
      const std::string_view tag = body.substr(next);
      if (tag.starts_with("<string>") || tag.starts_with("<integer>")) continue;
      if (tag.starts_with("</dict>")) {
        warn(s, "key " + as_text(key) + " has no value before </dict>");
        continue;
      }
      const std::size_t close = tag.find('>');
      // A tag that never closes is cut to 20 characters, which keeps the rest of the config out of
      // the message.
      const std::string name(tag.substr(0, close == std::string_view::npos ? 20 : close + 1));
      warn(s, "key " + as_text(key) + " has a " + name +
                  " value: only <string> and <integer> are read, so this key takes the element "
                  "into its name and every later key gets the value of the key before it");
    }
  }
  // "<string></string></dict>": the reader finds no value at all there.
  void scan_empty_last_value(PromoStep s, std::string_view body) {
    // Only the text before the first closing dict tag is examined, and a config without one is
    // passed over.
    const std::size_t dict = body.find("</dict>");
    if (dict == std::string_view::npos) return;
    std::size_t open = std::string_view::npos;
    std::size_t open_len = 0;
    // Finds the opening tag closest before </dict>. Its length also tells which one it was: 8 for
    // <string>, 9 for <integer>, 5 for <key>.
    for (std::string_view marker : {"<string>", "<integer>", "<key>"}) {
      const std::size_t at = body.rfind(marker, dict);
      if (at != std::string_view::npos && (open == std::string_view::npos || at > open))
        open = at, open_len = marker.size();
    }
    // Length 5 means that the last tag is a key without a value, which scan_value_kinds has
    // already reported.
    if (open == std::string_view::npos || open_len == 5) return;
    // A closing tag right after the opening one means an empty element; even a single space
    // between them does not match.
    if (body.substr(open + open_len).starts_with("</"))
      warn(s,
           "the last value before </dict> is empty: the reader finds no value for its key "
           "and the game rejects the whole config (give it some text, or move it up)");
  }

  std::ostream& out_;
  int step_ = 0;
  int last_picture_entry_ = 0;
  bool ended_ = false;
  bool complete_ = false;
  std::string current_step_;         // "[3] icon 0": the step last started
  std::string last_download_error_;  // of that step's download
  std::string end_reason_;           // what stopped the chain, once known
  std::string why_;
  std::vector<std::string> failures_;  // what did not work
  std::vector<std::string> warnings_;  // quirks that silently change the result
};

void print_list(std::ostream& out, const std::vector<std::string>& items, const char* one,
                const char* many) {
  out << items.size() << " " << (items.size() == 1 ? one : many) << "\n";
  for (const auto& item : items) out << "  " << one << ": " << item << "\n";
}

// A local file path (no "scheme:" in front) is served as the game serves its
// bundled configs: as a file: address inside an assets folder (its own
// folder, or --assets when given), so the relative file: addresses in it
// resolve beside it. A file that is not there fails as a bundled one would.
struct LocalServing {
  std::string address;
  fs::path assets;
};

bool has_scheme(const std::string& a) {
  const std::size_t colon = a.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i)
    if (std::isalpha(static_cast<unsigned char>(a[i])) == 0) return false;
  return true;
}
std::optional<LocalServing> serve_local(const std::string& path,
                                        const std::optional<fs::path>& assets, std::string& error) {
  std::error_code ec;
  // weakly_canonical resolves links and dots but accepts a last part that does not exist, so only
  // the folder has to be there; a missing file shows up later as a failed download.
  const fs::path file = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec || !fs::is_directory(file.parent_path(), ec)) {
    error = "no folder for " + path + " (an address starts with http:, https: or file:)";
    return std::nullopt;
  }
  // Without --assets, /tmp/promo/main.plist becomes file:main.plist with /tmp/promo as the assets
  // folder.
  if (!assets) return LocalServing{"file:" + file.filename().string(), file.parent_path()};
  // The root is resolved the same way as the file because lexically_relative compares only the
  // path text; an unresolved link in either would make a file inside look as if it were outside.
  const fs::path root = fs::weakly_canonical(*assets, ec);
  const fs::path inside = file.lexically_relative(root);
  // For /a/main.plist against /a/assets the relative path is ../main.plist, so the leading ".."
  // shows that the file is outside. An empty path means that no relative form exists.
  if (ec || inside.empty() || *inside.begin() == "..") {
    error = path + " lies outside the --assets folder " + assets->string();
    return std::nullopt;
  }
  return LocalServing{"file:" + inside.generic_string(), root};
}

void print_catalogue(std::ostream& out) {
  using game::CrossPromotion;
  out << "catalogue the game would show:\n";
  out << "  more games (" << CrossPromotion::moreGamePackages.size() << " apps, "
      << CrossPromotion::moreGameLinks.size() << " icons):\n";
  for (std::size_t i = 0; i < CrossPromotion::moreGamePackages.size(); ++i) {
    out << "    " << i << " " << as_text(CrossPromotion::moreGamePackages[i]);
    // Packages and icons are separate lists matched by index. The icon list can be shorter or hold
    // an empty entry, so both are tested before the size is read.
    if (i < CrossPromotion::moreGameLinks.size() && CrossPromotion::moreGameLinks[i])
      out << "  icon " << CrossPromotion::moreGameLinks[i]->rect.w << "x"
          << CrossPromotion::moreGameLinks[i]->rect.h;
    else
      out << "  no icon";
    out << "\n";
  }
  out << "  custom interstitial (" << CrossPromotion::interstitialPackages.size() << " apps, "
      << CrossPromotion::interstitalLinks.size() << " pictures, "
      << "totalInterstitialLinks " << CrossPromotion::totalInterstitialLinks << "):\n";
  for (std::size_t i = 0; i < CrossPromotion::interstitialPackages.size(); ++i) {
    out << "    " << i << " " << as_text(CrossPromotion::interstitialPackages[i]);
    if (i < CrossPromotion::interstitalLinks.size() && CrossPromotion::interstitalLinks[i])
      out << "  picture " << CrossPromotion::interstitalLinks[i]->rect.w << "x"
          << CrossPromotion::interstitalLinks[i]->rect.h;
    else
      out << "  no picture";
    out << "\n";
  }
  out << "  more-games menu icon released: "
      << (game::GetSplashLink::moreGameDownloadingCcomplete ? "yes" : "no") << "\n";
  // These two are stored preferences, not part of the catalogue lists, so with --device-root they
  // may show what an earlier run left there.
  out << "  custom interstitial before the SDK one (CPF): "
      << (game::keys::cross_promo_first.is_true() ? "yes" : "no") << ", rotation repeats (Repeat): "
      << (game::keys::repeat_interstitials.is_true() ? "yes" : "no") << "\n";
}

}  // namespace

int promo_check(const Options& opts, std::ostream& out, std::ostream& err) {
  // rest holds the sub-command word and one address, hence 2. The refused options choose another
  // kind of run or scene, while this check builds its own scene and drives its own frames.
  if (opts.rest.size() != 2 || opts.headless || opts.demo || opts.script || opts.scene) {
    err << "usage: pocket-riddles promo-check ADDRESS|FILE [--device-root DIR] [--assets DIR]\n";
    return 2;
  }
  std::string address = opts.rest[1];
  std::optional<fs::path> assets = opts.assets;
  std::string local_note;
  if (!has_scheme(address)) {
    std::string error;
    const auto local = serve_local(address, opts.assets, error);
    if (!local) {
      err << "promo-check: " << error << "\n";
      return 2;
    }
    local_note = "serving " + address + " as the bundled file " + local->address + " of " +
                 local->assets.string() + "\n";
    address = local->address;
    // From here on the config's own folder, or the --assets folder when one was given, serves as
    // the engine's assets root, so the file: address resolves inside it.
    assets = local->assets;
  }
  register_game();
  engine::Registry::instance().reset_statics();

  // Without --device-root the check runs on a fresh phone: no preferences,
  // nothing installed but the game.
  fs::path device = opts.device_root.value_or(fs::path());
  fs::path scratch;
  if (device.empty()) {
    scratch =
        fs::temp_directory_path() / ("pocket-riddles-promo-check-" + std::to_string(getpid()));
    // The process id keeps two checks running at once apart; a folder left by an earlier process
    // with the same id is emptied here, so the phone really starts fresh.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    device = scratch;
  }
  int status = 1;
  {
    // The engine lives only inside this block, so it is destroyed before the scratch folder it
    // runs on is deleted below.
    engine::EngineConfig cfg;
    cfg.assets_root = assets ? *assets : default_assets_root();
    cfg.device_root = device;
    auto engine_owner = make_engine(cfg);
    engine::Engine& e = *engine_owner;
    // Set before the scene loads, so the scripts find the orientation in place when they start.
    // The width and height stay as they are.
    if (opts.portrait) e.screen().orientation = engine::Orientation::Portrait;
    Checker check(out);
    // This points at a local object, so it must be null again before the block is left, as the
    // catch below and the line after the loop make sure.
    game::GetSplashLink::trace = &check;
    out << "promo-check " << address << "\n" << local_note;
    out << "device: " << (scratch.empty() ? device.string() : "a fresh one") << ", screen "
        << (e.screen().orientation == engine::Orientation::Portrait ? "upright portrait"
                                                                    : "not upright portrait")
        << "\n";
    const nlohmann::json scene = promo_scene("promo-check", address);
    try {
      e.load_scene_now(engine::parse_scene_text(scene.dump(), "promo-check", e.assets()));
    } catch (const std::exception& ex) {
      err << "promo-check: " << ex.what() << "\n";
      game::GetSplashLink::trace = nullptr;
      return 2;
    }
    // The chain always ends: every download has its own time limits. A run
    // with nothing left to wait for and no end reported stopped on an error
    // the engine caught (the log's last line says which).
    int quiet_frames = 0;
    while (!check.ended()) {
      e.step();
      const bool waiting = e.running_routines() > 0 || !e.services().downloads().idle();
      // One busy frame resets the count, so it takes four quiet frames in a row to give up. That
      // leaves room for a short gap between one download and the next.
      quiet_frames = waiting ? 0 : quiet_frames + 1;
      if (quiet_frames > 3 && !check.ended()) {
        const auto& lines = engine::log().lines();
        check.end_silently(lines.empty() ? "stopped" : lines.back());
      }
      // Gives the downloads real time to move on between frames instead of spinning the processor.
      if (!check.ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    game::GetSplashLink::trace = nullptr;
    out << "\n";
    if (check.complete()) {
      out << "result: the chain completes\n";
      // Only the end of the chain decides the status: pictures that could not be shown and
      // warnings are listed below but leave it at 0.
      status = 0;
    } else {
      out << "result: " << check.why() << "\n";
    }
    print_catalogue(out);
    print_list(out, check.failures(), "failure", "failures");
    print_list(out, check.warnings(), "warning", "warnings");
  }
  if (!scratch.empty()) fs::remove_all(scratch);
  return status;
}

}  // namespace app

/*
 * Fills the promotion catalogue by a chain of downloads: the root config gives two links, the
 * more-games config leads to the icons, and after the icons the interstitial config leads to the
 * pictures. Each coroutine waits for one download and then starts the next step, so the chain has
 * one download under way at a time. The current config sits in ratingDictionary and is replaced by
 * the next one, so the icon walk has to finish before the interstitial config is read. A step that
 * cannot go on throws StepError, which is caught within the same step and reported through
 * end_chain.
 */
#include "promotion/get_splash_link.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "platform/image/decode.hpp"
#include "promotion/cross_promotion.hpp"
#include "state/pref_keys.hpp"

namespace game {

namespace {

// Ends the step that raised it; the message is the step's one log line.
struct StepError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Names the config whose keys a step reads, for error messages. Icon and Picture have no config of
// their own: their keys are looked up in the more-games and interstitial configs.
const char* config_name(PromoStep s) {
  switch (s) {
    case PromoStep::RootConfig:
      return "root config";
    case PromoStep::MoreGamesConfig:
    case PromoStep::Icon:
      return "more-games config";
    case PromoStep::InterstitialConfig:
    case PromoStep::Picture:
      return "interstitial config";
  }
  return "config";
}

// A 32-bit decimal integer with an optional sign; white space around it
// is allowed (the reader has trimmed it already).
std::optional<int> parse_count(std::string_view text) {
  text = trim_plist_space(text);
  // from_chars takes a minus sign but no plus, so "+5" needs its sign removed to give 5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up: "12a" stops before the end and "99999999999" is out of range
  // for int, so both give no value, as does an empty text.
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return {};
  return v;
}

// Chooses the picture set in examine_ads; any orientation value other than Portrait takes the
// landscape prefix.
bool upright_portrait() {
  return engine::world().screen().orientation == engine::Orientation::Portrait;
}

}  // namespace

// Names the step itself, where config_name names the config the step reads from.
const char* to_string(PromoStep s) {
  switch (s) {
    case PromoStep::RootConfig:
      return "root config";
    case PromoStep::MoreGamesConfig:
      return "more-games config";
    case PromoStep::Icon:
      return "icon";
    case PromoStep::InterstitialConfig:
      return "interstitial config";
    case PromoStep::Picture:
      return "interstitial picture";
  }
  return "?";
}

// --- helpers ----------------------------------------------------------------------

std::shared_ptr<engine::Download> GetSplashLink::fetch(PromoStep step, const std::string& url) {
  if (trace) trace->download_started(step, url);
  return engine::world().services().downloads().get(url);
}

// Expects www to hold a finished download without an error. On a parse failure it has already
// ended the chain, so the caller only has to return.
bool GetSplashLink::read_config(PromoStep step) {
  if (trace) trace->download_finished(step, *www);
  const std::string body = www->text();
  PlistError err;
  auto dict = manipulateXMLString(body, &err);
  if (trace) trace->config_read(step, body, dict ? &*dict : nullptr, dict ? nullptr : &err);
  if (!dict) {
    end_chain(false,
              std::string("Promotion ") + config_name(step) + " cannot be read: " + err.message());
    return false;
  }
  // The previous config is gone from here on; later lookups see only this one.
  ratingDictionary = std::move(*dict);
  return true;
}

std::string GetSplashLink::lookup(PromoStep step, const std::string& key) {
  // Handed out as a copy, so the caller's value does not depend on the dictionary staying loaded.
  if (const std::string_view* v = ratingDictionary.find(key)) return std::string(*v);
  if (trace) trace->key_missing(step, key);
  throw StepError(std::string("Promotion ") + config_name(step) + " has no key \"" + key + "\"");
}

// Later steps read these values back from the preferences: the links when they start a download,
// the counts in read_count.
void GetSplashLink::store(std::string_view key, const std::string& value) {
  engine::prefs().set_string(key, value);
  if (trace) trace->stored(std::string(key), value);
}

int GetSplashLink::read_count(PromoStep step, const std::string& pref_key) {
  // Reads the stored text, not the dictionary, so store must have run with the same key first.
  // Zero and negative numbers are returned as they are.
  const std::string text = engine::prefs().get_string(pref_key);
  const std::optional<int> v = parse_count(text);
  if (trace) trace->count_read(step, text, v);
  if (!v)
    throw StepError(std::string("Promotion ") + config_name(step) + ": the count \"" + text +
                    "\" is not a whole number");
  return *v;
}

// Reports the end but stops nothing itself; the caller has to return without starting another
// step. A complete chain is told to the trace only, an incomplete one is logged as well.
void GetSplashLink::end_chain(bool complete, const std::string& why) {
  if (!complete) engine::log().write(why);
  if (trace) trace->chain_ended(complete, why);
}

// Returns a sprite even when decoding fails, so the picture lists grow by one per download and
// stay in step with their packages.
engine::SpriteRef GetSplashLink::make_picture(PromoStep step, int number,
                                              const engine::Download& dl,
                                              std::shared_ptr<engine::Texture> texture) {
  if (trace) trace->download_finished(step, dl);
  // The download's error is not consulted: whatever came back is decoded,
  // and a failure (or a picture past the memory budget) leaves the 1x1
  // texture in the catalogue.
  const bool decoded =
      engine::decode_image(dl.bytes(), *texture, dl.url(), pixels_left_in_budget());
  if (trace) trace->picture(step, number, dl.url(), decoded, texture->width, texture->height);
  // Measured after decoding, which may have changed the texture's size, and before the texture is
  // moved into the sprite.
  const engine::Rect whole{0, 0, static_cast<float>(texture->width),
                           static_cast<float>(texture->height)};
  return engine::make_sprite(std::move(texture), whole, {0.5f, 0.5f}, 100.0f);
}

// Turns the memory still free into a pixel count for the decoder. With a budget of 16 MiB
// (16777216 bytes) and one 1024x1024 picture held (4194304 bytes), 12582912 bytes are left, which
// is 3145728 pixels. The texture being decoded is not in a list yet and is not counted.
std::size_t GetSplashLink::pixels_left_in_budget() const {
  constexpr std::size_t kBytesPerPixel = 4;
  const std::size_t budget =
      static_cast<std::size_t>(std::max(pictureBudgetMiB, 0)) * (std::size_t{1} << 20);
  std::size_t used = 0;
  // At most a few dozen pictures: a sum per download costs nothing.
  for (const auto* list : {&CrossPromotion::interstitalLinks, &CrossPromotion::moreGameLinks})
    for (const auto& sprite : *list)
      if (sprite && sprite->texture)
        used += static_cast<std::size_t>(sprite->texture->width) *
                static_cast<std::size_t>(sprite->texture->height) * kBytesPerPixel;
  // The comparison comes first because the subtraction is unsigned and would wrap to a huge number
  // once the budget is overdrawn. A budget of zero or less ends here as 0.
  return used >= budget ? 0 : (budget - used) / kBytesPerPixel;
}

// --- activation and the root config -------------------------------------------------

void GetSplashLink::awake() {
  // The lists are static and outlive a fetcher object; without clearing them, a new walk would
  // append to the old entries.
  CrossPromotion::interstitalLinks.clear();
  CrossPromotion::interstitialPackages.clear();
  CrossPromotion::moreGamePackages.clear();
  CrossPromotion::moreGameLinks.clear();
  engine::world().keep_across_scenes(object());
  getSplashLink = this;
  // Both settings must be 0 for the chain to start; otherwise the catalogue stays empty.
  if (keys::full_game.get() == 0 && keys::promo_remove_ads.get() == 0) {
    start_routine(portLandCheck(mainPlistUrl), "portLandCheck");
  } else {
    engine::log().write("Promotion configs not fetched: FullGame or RemoveAds is set");
    if (trace) trace->chain_ended(false, "FullGame or RemoveAds is set");
  }
}

engine::Routine GetSplashLink::portLandCheck(std::string url) {
  www = fetch(PromoStep::RootConfig, url);
  co_await engine::wait_done(www);
  if (!www->error().empty()) {
    // Traced here because read_config, which reports the finished download on the good path, is
    // not reached after an error.
    if (trace) trace->download_finished(PromoStep::RootConfig, *www);
    end_chain(false, "Interstial" + www->error());
    co_return;
  }
  if (!read_config(PromoStep::RootConfig)) co_return;
  try {
    engine::log().write("Interstial Custom Awake " + www->text());
    // Stored now but used last: start_interstitial_config reads it back once the icons are done.
    store(keys::interstitial_link.key, lookup(PromoStep::RootConfig, InterstitialLinks));
    engine::log().write("InterstitialLink: " + keys::interstitial_link.get());
    const std::string icons = lookup(PromoStep::RootConfig, "IconLinks");
    engine::log().write("IconLinks: " + icons);
    store(keys::icon_links.key, icons);
  } catch (const StepError& e) {
    end_chain(false, e.what());
    co_return;
  }
  // The root config has given all it is needed for, so the next routine may replace www and the
  // dictionary.
  start_routine(GetMoreGameUrl(keys::icon_links.get()), "GetMoreGameUrl");
}

// --- the more-games config and the icon walk ------------------------------------------

engine::Routine GetSplashLink::GetMoreGameUrl(std::string url) {
  www = fetch(PromoStep::MoreGamesConfig, url);
  co_await engine::wait_done(www);
  if (!www->error().empty()) {
    if (trace) trace->download_finished(PromoStep::MoreGamesConfig, *www);
    // Ending here also means no interstitials, since their config is requested only after the
    // more-games part has finished.
    end_chain(false, "MoreGame ERROR:" + www->error() + "   " + url);
    co_return;
  }
  engine::log().write("MoreGame config downloaded");
  if (!read_config(PromoStep::MoreGamesConfig)) co_return;
  try {
    // Store first, then read_count, which takes its text from the preference just written.
    store(NOMG, lookup(PromoStep::MoreGamesConfig, NumberOfGames));
    CrossPromotion::totalMoreGamesLinks = read_count(PromoStep::MoreGamesConfig, NOMG);
  } catch (const StepError& e) {
    end_chain(false, e.what());
    co_return;
  }
  engine::log().write("**********Number of games instaled" +
                      std::to_string(CrossPromotion::totalMoreGamesLinks));
  ReadMoreGamesLink();
}

// Collects every promoted package before the first icon is requested, so the package count can
// tell LoadMoreImage when the last icon has arrived.
void GetSplashLink::ReadMoreGamesLink() {
  moreGameInstalled.clear();
  try {
    for (int n = 0; n < CrossPromotion::totalMoreGamesLinks; ++n) {
      std::string package = lookup(PromoStep::MoreGamesConfig, "Game" + std::to_string(n));
      const bool installed = CrossPromotion::IsAppInstalled(package);
      // One flag per config entry, while moreGamePackages holds only apps that are not installed.
      // With Game1 of three installed, the flags are false, true, false and the packages are those
      // of Game0 and Game2.
      moreGameInstalled.push_back(installed);
      if (trace) trace->entry(PromoStep::MoreGamesConfig, n, package, installed);
      if (!installed) CrossPromotion::moreGamePackages.push_back(std::move(package));
    }
  } catch (const StepError& e) {
    end_chain(false, e.what());
    return;
  }
  engine::log().write(
      "moreGameLinks " + std::to_string(CrossPromotion::moreGameLinks.size()) +
      " moreGamePackages " + std::to_string(CrossPromotion::moreGamePackages.size()) +
      " totalMoreGamesLinks " + std::to_string(CrossPromotion::totalMoreGamesLinks));
  // With nothing to promote no icon download would follow, and it is the last icon that otherwise
  // starts the interstitial config.
  if (CrossPromotion::moreGamePackages.empty()) {
    start_interstitial_config();
  } else {
    CheckMoreImageToLoadOrNot();
  }
}

void GetSplashLink::start_interstitial_config() {
  start_routine(GetInterstitialUrl(keys::interstitial_link.get()), "GetInterstitialUrl");
}

void GetSplashLink::CheckMoreImageToLoadOrNot() {
  // Catches a missing key here, so that neither ReadMoreGamesLink nor the LoadMoreImage coroutine
  // has to handle it.
  try {
    examine_icons();
  } catch (const StepError& e) {
    end_chain(false, e.what());
  }
}

// Moves moreGameLocalCounter past installed entries and starts the download for the first one that
// is not. LoadMoreImage comes back here for the next entry, so each pass starts one icon.
void GetSplashLink::examine_icons() {
  // Installed-ness is the answer ReadMoreGamesLink got for the entry: icon i
  // belongs to package i for the whole walk.
  auto installed = [this](int n) {
    // An index outside the flags counts as not installed.
    return n >= 0 && static_cast<std::size_t>(n) < moreGameInstalled.size() &&
           moreGameInstalled[static_cast<std::size_t>(n)];
  };
  for (;;) {
    // Looked up before the flag is tested, so running past the config's last entry raises
    // StepError and ends the walk.
    const std::string package =
        lookup(PromoStep::Icon, "Game" + std::to_string(moreGameLocalCounter));
    if (!installed(moreGameLocalCounter)) break;
    if (trace) trace->entry(PromoStep::Icon, moreGameLocalCounter, package, true);
    // Trailing installed entries need no more icons, so the walk stops once there are as many
    // icons as packages.
    if (CrossPromotion::moreGameLinks.size() >= CrossPromotion::moreGamePackages.size()) {
      end_chain(false, "Promotion icon walk stopped: every promoted app has its icon");
      return;
    }
    ++moreGameLocalCounter;
  }
  // The key carries the config's index, not the list position: with Game1 installed, the second
  // icon's key ends in 2.
  start_routine(
      LoadMoreImage(lookup(PromoStep::Icon, IconImage + std::to_string(moreGameLocalCounter))),
      "LoadMoreImage");
}

engine::Routine GetSplashLink::LoadMoreImage(std::string url) {
  engine::log().write("GetImage Called");
  auto texture = engine::Texture::make(1, 1);
  // Held in a local variable, so www still refers to the config download.
  auto dl = fetch(PromoStep::Icon, url);
  co_await engine::wait_done(dl);
  CrossPromotion::moreGameLinks.push_back(
      make_picture(PromoStep::Icon, moreGameLocalCounter, *dl, std::move(texture)));
  // Counts icons against packages instead of comparing the counter with the total, as installed
  // entries after the last promoted app have no icon to wait for.
  if (CrossPromotion::moreGameLinks.size() == CrossPromotion::moreGamePackages.size()) {
    start_interstitial_config();
    moreGameDownloadingCcomplete = true;
    co_return;
  }
  // Advance first: examine_icons starts at the counter and would otherwise load the same icon
  // again.
  ++moreGameLocalCounter;
  CheckMoreImageToLoadOrNot();
}

// --- the interstitial config and its walk ----------------------------------------------

engine::Routine GetSplashLink::GetInterstitialUrl(std::string url) {
  www = fetch(PromoStep::InterstitialConfig, url);
  co_await engine::wait_done(www);
  if (!www->error().empty()) {
    if (trace) trace->download_finished(PromoStep::InterstitialConfig, *www);
    end_chain(false, "Interstitial ERROR:" + www->error() + "   " + url);
    co_return;
  }
  if (!read_config(PromoStep::InterstitialConfig)) co_return;
  try {
    // This key is optional; without it the preference keeps its earlier value. The keys read below
    // are required, and a missing one ends the chain.
    if (const std::string_view* first = ratingDictionary.find(IntCrossPromoFirst)) {
      store(CPF, std::string(*first));
    } else {
      engine::log().write("Interstitial No Key");
    }
    // The same string is both the config key and the preference key.
    store(Repeat, lookup(PromoStep::InterstitialConfig, Repeat));
    store(NOIG, lookup(PromoStep::InterstitialConfig, NumberOfGames));
    myLocalCounter = 0;
    // From here the total is the number of config entries and bounds the walk; when the walk ends
    // it becomes the number of pictures.
    CrossPromotion::totalInterstitialLinks = read_count(PromoStep::InterstitialConfig, NOIG);
  } catch (const StepError& e) {
    end_chain(false, e.what());
    co_return;
  }
  engine::log().write("**********Number of games instaled" +
                      std::to_string(CrossPromotion::totalInterstitialLinks));
  ReadAds();
}

void GetSplashLink::ReadAds() {
  try {
    examine_ads();
  } catch (const StepError& e) {
    // The walk ends here: its bound becomes what arrived, so the rotation
    // only ever steps over positions that have a picture.
    CrossPromotion::totalInterstitialLinks =
        static_cast<int>(CrossPromotion::interstitalLinks.size());
    end_chain(false, e.what());
  }
}

// Skips installed apps until it finds one to promote, starts that picture and returns. GetImage
// calls ReadAds again afterwards, so the pictures arrive one at a time and in config order.
void GetSplashLink::examine_ads() {
  for (;;) {
    engine::log().write("Reading Ads" + std::to_string(myLocalCounter));
    std::string package =
        lookup(PromoStep::InterstitialConfig, "Game" + std::to_string(myLocalCounter));
    const bool installed = CrossPromotion::IsAppInstalled(package);
    if (trace) trace->entry(PromoStep::Picture, myLocalCounter, package, installed);
    if (!installed) {
      // The picture's key first: a missing one must not leave the package
      // list a picture ahead of the pictures for good.
      const std::string& prefix = upright_portrait() ? PortIntImage : landIntImage;
      std::string url = lookup(PromoStep::Picture, prefix + std::to_string(myLocalCounter));
      // Added before the picture arrives. Until then the package list is one longer, which
      // UpdateIntList takes as the sign that the walk is running.
      CrossPromotion::interstitialPackages.push_back(std::move(package));
      start_routine(GetImage(std::move(url)), "GetImage");
      return;
    }
    ++myLocalCounter;
    // Reached when the last entries are installed apps. With 4 entries, the last two installed and
    // two pictures held, the counter gets to 4 and the total becomes 2.
    if (myLocalCounter >= CrossPromotion::totalInterstitialLinks) {
      CrossPromotion::totalInterstitialLinks =
          static_cast<int>(CrossPromotion::interstitalLinks.size());
      end_chain(true, "interstitial walk done");
      return;
    }
  }
}

engine::Routine GetSplashLink::GetImage(std::string url) {
  engine::log().write("GetImage Called");
  auto texture = engine::Texture::make(1, 1);
  auto dl = fetch(PromoStep::Picture, url);
  co_await engine::wait_done(dl);
  auto& links = CrossPromotion::interstitalLinks;
  // A failed download still adds its placeholder sprite, so the package added in examine_ads gets
  // its partner.
  links.push_back(make_picture(PromoStep::Picture, myLocalCounter, *dl, std::move(texture)));
  // The first picture is prepared at once, so it can be shown while the others download. Later
  // ones are picked up when a showing ends or ShowInterstitial asks.
  if (links.size() == 1) {
    if (CrossPromotion::cp) {
      CrossPromotion::cp->RequestInterstitial();
    } else {
      engine::log().write("GetImage: no CrossPromotion object to prepare the first picture");
    }
  }
  engine::log().write("Downloading Image");
  // Must move on before ReadAds, which examines the entry at the counter.
  ++myLocalCounter;
  if (myLocalCounter < CrossPromotion::totalInterstitialLinks) {
    ReadAds();
    co_return;
  }
  // The size is read afresh because RequestInterstitial above may have dropped an app that was
  // installed in the meantime.
  CrossPromotion::totalInterstitialLinks = static_cast<int>(links.size());
  const std::string n = std::to_string(links.size());
  engine::log().write("Problem is here " + n + "       " + n);
  end_chain(true, "interstitial walk done");
}

// Makes the root URL, key names, preference names and picture budget known to the engine by name;
// the two walk counters are left out.
void GetSplashLink::describe(engine::ClassBuilder<GetSplashLink>& c) {
  c.field("mainPlistUrl", &GetSplashLink::mainPlistUrl)
      .field("InterstitialLinks", &GetSplashLink::InterstitialLinks)
      .field("NumberOfGames", &GetSplashLink::NumberOfGames)
      .field("IntCrossPromoFirst", &GetSplashLink::IntCrossPromoFirst)
      .field("Repeat", &GetSplashLink::Repeat)
      .field("PortIntImage", &GetSplashLink::PortIntImage)
      .field("landIntImage", &GetSplashLink::landIntImage)
      .field("IconImage", &GetSplashLink::IconImage)
      .field("CPF", &GetSplashLink::CPF)
      .field("NOIG", &GetSplashLink::NOIG)
      .field("NOMG", &GetSplashLink::NOMG)
      .field("PutYourMenuName", &GetSplashLink::PutYourMenuName)
      .field("pictureBudgetMiB", &GetSplashLink::pictureBudgetMiB)
      .static_field("getSplashLink", &GetSplashLink::getSplashLink)
      .static_field("moreGameDownloadingCcomplete", &GetSplashLink::moreGameDownloadingCcomplete);
}

}  // namespace game

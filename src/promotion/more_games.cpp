/*
 * Shows the promoted apps of the CrossPromotion catalogue in two places: as icons taking turns on
 * a menu sprite, and as a panel of tiles that lead to store pages. Both only read the shared lists
 * moreGamePackages and moreGameLinks, which are matched by position: tile, icon and package with
 * the same index belong to one app. The menu waits for moreGameDownloadingCcomplete, while the
 * panel takes whatever icons are there when it awakes.
 */
#include "promotion/more_games.hpp"

#include <algorithm>

#include "ads/ad_manager.hpp"
#include "promotion/cross_promotion.hpp"
#include "promotion/get_splash_link.hpp"

namespace game {

void MoreGame::on_press() { engine::world().load_scene(SceneNumber); }

void MoreGame::describe(engine::ClassBuilder<MoreGame>& c) {
  c.field("SceneNumber", &MoreGame::SceneNumber);
}

void MoreGameMenuShow::on_enable() { OnEnable(); }

void MoreGameMenuShow::OnEnable() {
  if (!GetSplashLink::moreGameDownloadingCcomplete) {
    invoke_later("OnEnable", 5.0f);
    return;
  }
  // Reached only once the icons are complete, so the banner stays up during the wait.
  AdManager::Instance->HideAdmobBanner();
  engine::SceneObject* holder = object().parent();
  if (!holder) throw engine::NullReference(object().path() + " has no parent");
  holder->require<engine::SpriteRenderer>().set_enabled(true);
  holder->require<engine::BoxCollider>().set_enabled(true);
  holder->child(0).require<engine::SpriteRenderer>().set_enabled(true);
  component<engine::SpriteRenderer>().set_enabled(true);
  RepeatImage();
}

// With three icons and changeImage 0, successive calls show icons 0, 1, 2, then find 3 == count
// and show icon 0 again.
void MoreGameMenuShow::RepeatImage() {
  const auto& icons = CrossPromotion::moreGameLinks;
  const int count = static_cast<int>(icons.size());
  if (count == 0) {
    // Nothing to rotate yet; keep the 2 s rhythm so icons that arrive later show.
    if (!told_no_icon_) engine::log().write(object().path() + ": no more-games icon to show");
    told_no_icon_ = true;
  } else if (changeImage >= count || changeImage < 0) {
    // changeImage == count is the wrap of the rotation; past it only when the
    // catalogue was rebuilt smaller, which wraps the same way.
    component<engine::SpriteRenderer>().sprite = icons[0];
    // Icon 0 was just shown, so 1 is next; with a single icon, 1 equals count and this branch runs
    // every time.
    changeImage = 1;
  } else {
    component<engine::SpriteRenderer>().sprite = icons[static_cast<std::size_t>(changeImage)];
    ++changeImage;
  }
  invoke_later("RepeatImage", 2.0f);
}

// The method names here match the strings given to invoke_later above; rename both together.
void MoreGameMenuShow::describe(engine::ClassBuilder<MoreGameMenuShow>& c) {
  c.field("changeImage", &MoreGameMenuShow::changeImage)
      .method("OnEnable", &MoreGameMenuShow::OnEnable)
      .method("RepeatImage", &MoreGameMenuShow::RepeatImage);
}

void MoreGameShowTime::awake() {
  // Tiles carry this script too; without this exit each would fill the grid again.
  if (!parent) return;
  AdManager::Instance->HideAdmobBanner();
  // Read once: nothing in this class lays the panel out again if the screen turns later.
  const bool portrait = engine::world().screen().orientation == engine::Orientation::Portrait;
  engine::SceneObject& layout = portrait ? *port : *land;
  engine::SceneObject& grid = portrait ? *port1 : *land1;
  layout.set_active(true);

  // Fill what exists: a tile needs a tile object and an arrived icon.
  const std::size_t apps = CrossPromotion::moreGamePackages.size();
  const std::size_t tiles = static_cast<std::size_t>(grid.child_count());
  const std::size_t icons = CrossPromotion::moreGameLinks.size();
  // With 6 apps, 4 tiles and 5 icons, 4 tiles are filled and the log reports 2 of 6 left out.
  const std::size_t filled = std::min({apps, tiles, icons});
  for (std::size_t i = 0; i < filled; ++i) {
    engine::SceneObject& tile = grid.child(static_cast<int>(i));
    tile.set_active(true);
    engine::SceneObject& icon = tile.child(0);
    icon.require<engine::UiImage>().sprite = CrossPromotion::moreGameLinks[i];
    icon.set_active(true);
  }
  if (filled < apps) {
    engine::log().write("MoreGameShowTime: " + std::to_string(apps - filled) + " of " +
                        std::to_string(apps) + " promoted apps left out (" + std::to_string(tiles) +
                        " tiles, " + std::to_string(icons) + " icons arrived)");
  }
}

void MoreGameShowTime::MoreGameClicked() {
  // The tile's place among its siblings is its catalogue index, so reordering tiles or adding
  // other objects to the grid changes which app opens.
  const int i = object().sibling_index();
  const auto& packages = CrossPromotion::moreGamePackages;
  if (i < 0 || static_cast<std::size_t>(i) >= packages.size()) {
    engine::log().write(" : Clicked  : " + std::to_string(i) + " (no promoted app there)");
    return;
  }
  const std::string& package = packages[static_cast<std::size_t>(i)];
  engine::log().write(package + " : Clicked  : " + std::to_string(i));
  open_store_page(package);
}

void MoreGameShowTime::Cross() { engine::world().load_scene(1); }

void MoreGameShowTime::describe(engine::ClassBuilder<MoreGameShowTime>& c) {
  c.field("parent", &MoreGameShowTime::parent)
      .field("port", &MoreGameShowTime::port)
      .field("port1", &MoreGameShowTime::port1)
      .field("land", &MoreGameShowTime::land)
      .field("land1", &MoreGameShowTime::land1)
      .method("MoreGameClicked", &MoreGameShowTime::MoreGameClicked)
      .method("Cross", &MoreGameShowTime::Cross);
}

}  // namespace game

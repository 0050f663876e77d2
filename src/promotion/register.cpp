/*
 * Binds the promotion script classes to the text names the engine knows them by. Each text equals
 * the C++ class name, but nothing ties the two, so renaming a class leaves its text unchanged.
 */
#include "promotion/register.hpp"

#include "promotion/cross_promotion.hpp"
#include "promotion/get_splash_link.hpp"
#include "promotion/more_games.hpp"
#include "promotion/rate_us.hpp"

namespace game {

void register_promotion_scripts() {
  engine::register_class<CrossPromotion>("CrossPromotion");
  engine::register_class<GetSplashLink>("GetSplashLink");
  engine::register_class<MoreGame>("MoreGame");
  engine::register_class<MoreGameMenuShow>("MoreGameMenuShow");
  engine::register_class<MoreGameShowTime>("MoreGameShowTime");
  engine::register_class<RateUs>("RateUs");
  engine::register_class<RateUs1>("RateUs1");
}

}  // namespace game

/*
 * Opens the store page for the GameId field from two controls, a named click method and an object
 * press. Only the press is held back while AppController::isDialogue is set.
 */
#include "promotion/rate_us.hpp"

#include "promotion/cross_promotion.hpp"
#include "state/app_state.hpp"

namespace game {

void RateUs::Clicked() { open_store_page(GameId); }

void RateUs::describe(engine::ClassBuilder<RateUs>& c) {
  c.field("GameId", &RateUs::GameId).method("Clicked", &RateUs::Clicked);
}

void RateUs1::on_press() {
  if (!AppController::isDialogue) open_store_page(GameId);
}

void RateUs1::describe(engine::ClassBuilder<RateUs1>& c) { c.field("GameId", &RateUs1::GameId); }

}  // namespace game

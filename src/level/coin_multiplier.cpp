#include "level/coin_multiplier.hpp"

#include "level/level_support.hpp"

namespace game {

namespace {
constexpr float kStepSeconds = 0.1f;
constexpr int kLastCount = 15;  // the coins a right answer pays
}  // namespace

void CoinMultiplier::start() {
  counter = 0;
  start_routine(GiveCoins(), "GiveCoins");
}

engine::Routine CoinMultiplier::GiveCoins() {
  // Each pass is one run of the counting step.
  for (;;) {
    co_await engine::wait_seconds(kStepSeconds);
    if (counter >= kLastCount) co_return;
    ++counter;
    level::need<engine::UiText>(object(), "Text").set_text(std::to_string(counter));
  }
}

}  // namespace game

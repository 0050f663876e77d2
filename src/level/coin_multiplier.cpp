#include "level/coin_multiplier.hpp"

#include "level/level_support.hpp"

namespace game {

namespace {
constexpr float kStepSeconds = 0.1f;
constexpr int kLastCount = 15;  // the coins a right answer pays
}  // namespace

void CoinMultiplier::awake() {
  // The first coin shows in the very frame the dialog opens: a dialog that
  // opened on "+ 0" told a child who had just won that the win paid nothing.
  counter = 1;
  show();
}

void CoinMultiplier::start() { start_routine(GiveCoins(), "GiveCoins"); }

void CoinMultiplier::show() {
  level::need<engine::UiText>(object(), "Text").set_text(std::to_string(counter));
}

engine::Routine CoinMultiplier::GiveCoins() {
  // Each pass is one run of the counting step.
  for (;;) {
    co_await engine::wait_seconds(kStepSeconds);
    if (counter >= kLastCount) co_return;
    ++counter;
    show();
  }
}

}  // namespace game

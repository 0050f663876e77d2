#pragma once
// The level selection screen: opens unlocked levels, sells locked ones for
// 100 coins and hands out the starting hints. The level buttons are named
// by their level key and carry a PrefController; child 0 is the lock.
#include "platform/api.hpp"

namespace game {

class SelectionController : public engine::Script {
 public:
  engine::Ref<engine::UiText> CoinText;
  engine::Ref<engine::SceneObject> BuyDialouge;
  // The stars won on every level of the map together; may be none.
  engine::Ref<engine::UiText> StarTotal;
  // The level buttons (named by their level keys); may be none.
  engine::Ref<engine::SceneObject> Levels;

  void start() override;
  void update() override;

  void Click();  // a level button
  // The buy button, two levels below the buy dialog; VideoDialouge opens
  // when the coins are short.
  void UnlockLevel(engine::Ref<engine::SceneObject> VideoDialouge);
  void ChangeScene(std::string scenename);
  void playad();

  static constexpr int kLevelPrice = 100;
  static void describe(engine::ClassBuilder<SelectionController>& c);

 private:
  engine::Routine load1(std::string name);
  void play_click();
  engine::SceneObject* pressed_button(const char* call);
};

}  // namespace game

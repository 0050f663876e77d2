#pragma once
// Sign-in to the leaderboard service and the best-score report.
#include "platform/api.hpp"
#include "platform/services/java.hpp"

namespace game {

class PSActivate : public engine::Script {
 public:
  void start() override;
  static void describe(engine::ClassBuilder<PSActivate>&) {}
};

class ShowLeaderBoard : public engine::Script {
 public:
  std::string id2 = "pocket_riddles_best";  // the leaderboard id; a deployment setting
  int temp2 = 0;
  void on_enable() override;
  void Clicked() {}
  static void describe(engine::ClassBuilder<ShowLeaderBoard>& c);
};

// Starts the app's native sound pool.
class SoundPoolInit : public engine::Script {
 public:
  static inline engine::JavaObject activity;
  engine::JavaObject playerActivityContext;
  void start() override;
  static void describe(engine::ClassBuilder<SoundPoolInit>&) {}
};

}  // namespace game

#pragma once
// The splash scene's persistent object: survives every later scene change
// and hands its log switch to the shared state.
#include "platform/api.hpp"

namespace game {

class next : public engine::Script {
 public:
  bool canshowLogs = false;  // true silences the promotion display's debug lines
  void start() override;
  static void describe(engine::ClassBuilder<next>& c);
};

}  // namespace game

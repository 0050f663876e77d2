/*
 * Makes the level script classes known to the engine, pairing each C++ type with a string name in
 * a single function, which is why the scripts' headers come together here.
 */
#include "level/register.hpp"

#include "level/anim_controller.hpp"
#include "level/coin_multiplier.hpp"
#include "level/dialog_check.hpp"
#include "level/drag_itmes.hpp"
#include "level/dragable_items_one.hpp"
#include "level/drip_task.hpp"
#include "level/game_play_manager.hpp"
#include "level/gameplay_controller.hpp"
#include "level/level_change.hpp"
#include "level/level_controller.hpp"
#include "level/move_camera_verticle.hpp"
#include "level/star_fx_controller.hpp"
#include "level/timer_controller.hpp"
#include "level/type_writer_effect.hpp"
#include "level/vfx_controller.hpp"
#include "level/voice_over.hpp"
#include "level/win_explanation.hpp"

namespace game {

void register_level_scripts() {
  // Each string repeats the spelling of its C++ type, odd ones such as DragItmes and the
  // lower-case starFxController included. Whatever looks a script up by name depends on that exact
  // spelling, so renaming a type does not by itself call for a new string.
  engine::register_class<GamePlayManager>("GamePlayManager");
  engine::register_class<TypeWriterEffect>("TypeWriterEffect");
  engine::register_class<VoiceOver>("VoiceOver");
  // SpeakOnShow is implemented together with VoiceOver in voice_over.cpp, so no include here bears
  // its name.
  engine::register_class<SpeakOnShow>("SpeakOnShow");
  engine::register_class<GameplayController>("GameplayController");
  engine::register_class<LevelController>("LevelController");
  engine::register_class<DragItmes>("DragItmes");
  engine::register_class<DragableItemsOne>("DragableItemsOne");
  engine::register_class<DripTask>("DripTask");
  engine::register_class<TimerController>("TimerController");
  engine::register_class<DialogCheck>("DialogCheck");
  engine::register_class<CoinMultiplier>("CoinMultiplier");
  engine::register_class<starFxController>("starFxController");
  engine::register_class<vfxController>("vfxController");
  engine::register_class<LevelChange>("LevelChange");
  engine::register_class<MoveCameraVerticle>("MoveCameraVerticle");
  engine::register_class<AnimController>("AnimController");
  engine::register_class<LevelExplanation>("LevelExplanation");
  engine::register_class<WinExplanation>("WinExplanation");
}

}  // namespace game

/*
 * Registers the device script classes with the engine, each under a string that equals its C++
 * class name.
 */
#include "device/register.hpp"

#include "device/click_camera.hpp"
#include "device/dialog_helpers.hpp"
#include "device/grown_ups_corner.hpp"
#include "device/leaderboard.hpp"
#include "device/sound_settings.hpp"

namespace game {

// The string is separate from the template argument, so renaming a C++ class does not change the
// name it is registered under. Odd spellings such as "dialougeC" are part of that name. A new
// device script needs its own call here to be registered with the others.
void register_device_scripts() {
  engine::register_class<dialougeC>("dialougeC");
  engine::register_class<dialogclose>("dialogclose");
  engine::register_class<Activatebtns>("Activatebtns");
  engine::register_class<DestroyFader>("DestroyFader");
  engine::register_class<SetParticleSortingLayer>("SetParticleSortingLayer");
  engine::register_class<MusicOn>("MusicOn");
  engine::register_class<SoundOn>("SoundOn");
  engine::register_class<SoundInit>("SoundInit");
  engine::register_class<Audio>("Audio");
  engine::register_class<PlayAudio>("PlayAudio");
  engine::register_class<ClickCamera>("ClickCamera");
  engine::register_class<PSActivate>("PSActivate");
  engine::register_class<ShowLeaderBoard>("ShowLeaderBoard");
  engine::register_class<SoundPoolInit>("SoundPoolInit");
  engine::register_class<GrownUpsIcon>("GrownUpsIcon");
  engine::register_class<GrownUpsCorner>("GrownUpsCorner");
  engine::register_class<VolumeSlider>("VolumeSlider");
}

}  // namespace game

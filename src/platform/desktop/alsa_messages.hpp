#pragma once
// libasound prints its own diagnostics straight to stderr (eight "ALSA lib
// ..." lines on a machine with no sound card), on top of the game's one
// clear line that there is no sound device. This hands them to the game's
// log instead, as information: they help whoever reads log.txt, and the
// terminal keeps only the line that says what it means for the player.
namespace engine {

// Call before SDL opens its audio driver. Loads the system's libasound (the
// same copy SDL loads next) and installs the handler; does nothing where
// the library is missing.
void route_alsa_messages_to_log();

}  // namespace engine

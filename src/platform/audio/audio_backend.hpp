#pragma once
// Where audio sources send their playback: the speaker a backend provides
// (docs/backends.md). The interface itself lives in core
// (core/audio_backend.hpp); headless, playback is recorded (RecordingAudio in
// headless/) so tests can read what would have been heard; the desktop
// backend mixes it for real.
#include <string>

#include "platform/core/audio_backend.hpp"

namespace engine {

// Length in seconds of a WAV or Ogg Vorbis file from its headers; 0 when unknown.
float read_clip_length(const std::string& file);

}  // namespace engine

#pragma once
// A clip's length from its file's headers, for AudioClip.length before any
// backend has decoded it. (The speaker interface itself is
// core/audio_backend.hpp.)
#include <string>

namespace engine {

// Length in seconds of a WAV or Ogg Vorbis file from its headers; 0 when unknown.
float read_clip_length(const std::string& file);

}  // namespace engine

/*
 * Notes what would be heard instead of sounding it. play, stop and set_volume append an entry to
 * events_, while voices_ tracks which sounds would still be running. Time comes from the caller:
 * update moves now_ on and drops the voices that have ended. The remaining functions work out a
 * clip's length in seconds from its WAV or Ogg Vorbis headers.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/audio/audio_backend.hpp"
#include "platform/core/engine.hpp"

namespace engine {

void RecordingAudio::play(const PlayRequest& req) {
  // Frame 0 is recorded when no engine exists.
  const std::uint64_t frame = Engine::current_or_null() ? Engine::current().time().frameCount : 0;
  events_.push_back({frame, req.source->object().path(), req.clip->path,
                     req.one_shot ? "oneshot" : "play", req.audible && listener_, req.volume});
  // A source has at most one main voice, so a new play replaces it; one-shots pile up beside it.
  if (!req.one_shot) {
    std::erase_if(voices_, [&](const Voice& v) { return v.source == req.source && v.main; });
  }
  // A negative end marks a loop, which does not run out by itself. Started at 10, a 2-second clip
  // ends at 12; a clip of length 0 still counts for 0.05 seconds.
  voices_.push_back(
      {req.source, req.loop ? -1.0 : now_ + std::max(req.clip->length, 0.05f), !req.one_shot});
}

void RecordingAudio::stop(const AudioSource& src) {
  const std::uint64_t frame = Engine::current_or_null() ? Engine::current().time().frameCount : 0;
  events_.push_back({frame, src.object().path(), src.clip ? src.clip->path : "", "stop", false, 0});
  // Ends the source's one-shots as well as its main voice.
  std::erase_if(voices_, [&](const Voice& v) { return v.source == &src; });
}

void RecordingAudio::set_volume(const AudioSource& src, float volume) {
  const std::uint64_t frame = Engine::current_or_null() ? Engine::current().time().frameCount : 0;
  events_.push_back(
      {frame, src.object().path(), src.clip ? src.clip->path : "", "volume", listener_, volume});
}

bool RecordingAudio::is_playing(const AudioSource& src) const {
  // One-shots do not make a source count as playing.
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) {
    return v.source == &src && v.main && (v.ends < 0 || v.ends > now_);
  });
}

void RecordingAudio::update(double unscaled_now) {
  now_ = unscaled_now;
  std::erase_if(voices_, [&](const Voice& v) { return v.ends >= 0 && v.ends <= now_; });
}

// Leaves no event, unlike stop. Voices are matched by the source's address, so this is due before
// that address can be used again.
void RecordingAudio::forget(const AudioSource& src) {
  std::erase_if(voices_, [&](const Voice& v) { return v.source == &src; });
}

namespace {

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float wav_length(const std::vector<unsigned char>& d) {
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) || std::memcmp(d.data() + 8, "WAVE", 4))
    return 0;
  std::uint32_t byte_rate = 0;
  size_t p = 12;
  while (p + 8 <= d.size()) {
    const std::uint32_t len = le32(&d[p + 4]);
    // The byte rate sits 8 bytes into the chunk's body, which itself follows an 8-byte header,
    // hence p + 16.
    if (!std::memcmp(&d[p], "fmt ", 4) && p + 20 <= d.size()) byte_rate = le32(&d[p + 16]);
    if (!std::memcmp(&d[p], "data", 4))
      return byte_rate ? static_cast<float>(std::min<size_t>(len, d.size() - p - 8)) /
                             static_cast<float>(byte_rate)
                       : 0;
    // Chunks are padded to an even size: a 5-byte body moves p on by 8 + 5 + 1 = 14.
    p += 8 + static_cast<size_t>(len) + (len & 1);
  }
  return 0;
}

// Ogg Vorbis: the sample rate is in the identification header; the last
// page's granule position is the total number of samples.
float ogg_length(const std::vector<unsigned char>& d) {
  if (d.size() < 64 || std::memcmp(d.data(), "OggS", 4)) return 0;
  std::uint32_t rate = 0;
  for (size_t i = 0; i + 16 < std::min<size_t>(d.size(), 512); ++i)
    if (d[i] == 1 && !std::memcmp(&d[i + 1], "vorbis", 6)) {
      rate = le32(&d[i + 12]);
      break;
    }
  if (!rate) return 0;
  for (size_t i = d.size() - 14; i > 0; --i) {
    if (!std::memcmp(&d[i], "OggS", 4)) {
      std::uint64_t g = 0;
      for (int k = 7; k >= 0; --k) g = (g << 8) | d[i + 6 + static_cast<size_t>(k)];
      // 96000 samples at a rate of 48000 give 2 seconds.
      return static_cast<float>(static_cast<double>(g) / rate);
    }
  }
  return 0;
}

}  // namespace

float read_clip_length(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  if (auto w = wav_length(d); w > 0) return w;
  return ogg_length(d);
}

}  // namespace engine

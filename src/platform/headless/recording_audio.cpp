/*
 * Keeps two records of each request: a log of events that stays until cleared, and a list of live
 * voices from which is_playing answers. stop, forget and update drop voices, and update also moves
 * the clock from which play works out when a new voice ends.
 */
#include "platform/headless/recording_audio.hpp"

#include <algorithm>

#include "platform/core/engine.hpp"

namespace engine {

void RecordingAudio::play(const PlayRequest& req) {
  const std::uint64_t frame = Engine::current_or_null() ? Engine::current().time().frameCount : 0;
  events_.push_back({frame, req.source->object().path(), req.clip->path,
                     req.one_shot ? "oneshot" : "play", req.audible && listener_, req.volume});
  // A source has one main voice at most, so playing again replaces it; one-shots pile up beside
  // it.
  if (!req.one_shot) {
    std::erase_if(voices_, [&](const Voice& v) { return v.source == req.source && v.main; });
  }
  // The 0.05 floor keeps a zero-length clip alive briefly: played at 2.0, it ends at 2.05.
  voices_.push_back(
      {req.source, req.loop ? -1.0 : now_ + std::max(req.clip->length, 0.05f), !req.one_shot});
}

void RecordingAudio::stop(const AudioSource& src) {
  const std::uint64_t frame = Engine::current_or_null() ? Engine::current().time().frameCount : 0;
  events_.push_back({frame, src.object().path(), src.clip ? src.clip->path : "", "stop", false, 0});
  std::erase_if(voices_, [&](const Voice& v) { return v.source == &src; });
}

void RecordingAudio::set_volume(const AudioSource& src, float volume) {
  const std::uint64_t frame = Engine::current_or_null() ? Engine::current().time().frameCount : 0;
  events_.push_back(
      {frame, src.object().path(), src.clip ? src.clip->path : "", "volume", listener_, volume});
}

bool RecordingAudio::is_playing(const AudioSource& src) const {
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) {
    return v.source == &src && v.main && (v.ends < 0 || v.ends > now_);
  });
}

void RecordingAudio::update(double unscaled_now) {
  now_ = unscaled_now;
  std::erase_if(voices_, [&](const Voice& v) { return v.ends >= 0 && v.ends <= now_; });
}

// Voices hold bare pointers, so a source must be forgotten before it is destroyed; unlike stop,
// this logs no event.
void RecordingAudio::forget(const AudioSource& src) {
  std::erase_if(voices_, [&](const Voice& v) { return v.source == &src; });
}

}  // namespace engine

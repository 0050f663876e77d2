/*
 * Plays the engine's sounds through SDL_mixer. voices_ runs parallel to the mixer's channels:
 * entry i says which source owns channel i and the volume it asked for, so stops, volume changes
 * and queries search it by source address. play() takes a decoded clip from chunks_, claims a
 * channel, records the voice and starts it. update() sets the clock, frees idle clips, follows the
 * camera's listener switch and clears voices whose channel has ended.
 */
#include "platform/desktop/mixer_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/desktop/alsa_messages.hpp"
#include "platform/scene/assets.hpp"

namespace engine {

namespace {
constexpr int kInitialChannels = 16;
constexpr int kMaxChannels = 256;  // more sounds at once than anyone can hear apart
}  // namespace

std::unique_ptr<MixerAudio> MixerAudio::open(Engine& e) {
  auto no_device = [](const char* why) {
    // A warning, so the terminal shows it: the one line that says there is no sound.
    log().write(LogLevel::warning, std::string("audio: no sound device (") + why +
                                       "): the game plays on without sound");
    return nullptr;
  };
  route_alsa_messages_to_log();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return no_device(SDL_GetError());
  Mix_Init(MIX_INIT_OGG);  // WAV needs no decoder library; a missing OGG one shows per clip
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    // Copied before the clean-up, since those calls may replace the error text.
    const std::string why = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return no_device(why.c_str());
  }
  Mix_AllocateChannels(kInitialChannels);
  return std::unique_ptr<MixerAudio>(new MixerAudio(e));
}

MixerAudio::MixerAudio(Engine& e) : engine_(e), voices_(kInitialChannels) { chunks_.reserve(64); }

MixerAudio::~MixerAudio() {
  // Playback stops before the chunks are freed, and the chunks go while the mixer is still open;
  // the rest undoes open() in reverse.
  Mix_HaltChannel(-1);
  for (auto& [path, d] : chunks_)
    if (d.chunk) Mix_FreeChunk(d.chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const char* MixerAudio::driver() const {
  const char* d = SDL_GetCurrentAudioDriver();
  return d ? d : "none";
}

Mix_Chunk* MixerAudio::chunk(const AudioClip& clip) {
  if (auto it = chunks_.find(clip.path); it != chunks_.end()) {
    // A restart counts as use, so a clip played again within the idle time stays decoded.
    it->second.last_started = now_;
    return it->second.chunk;
  }
  Mix_Chunk* c = nullptr;
  const std::filesystem::path file = engine_.assets().file(clip.path);
  std::error_code ec;
  // A missing file was already reported when the clip was referenced.
  if (!file.empty() && std::filesystem::is_regular_file(file, ec)) {
    c = Mix_LoadWAV(file.c_str());
    if (!c) log().write("audio: sound cannot be decoded: " + clip.path + ": " + Mix_GetError());
  }
  // Failures are stored too, as a null chunk, so a bad clip is neither loaded nor logged again.
  chunks_.emplace(clip.path, Decoded{c, now_});
  return c;
}

size_t MixerAudio::decoded_clips() const {
  size_t n = 0;
  for (const auto& [path, d] : chunks_) n += d.chunk != nullptr;
  return n;
}

void MixerAudio::release_idle_clips() {
  for (auto it = chunks_.begin(); it != chunks_.end();) {
    Mix_Chunk* c = it->second.chunk;
    // A null chunk is never idle, so the record of a failed clip stays. A clip started at 5 s
    // becomes a candidate at 15 s.
    bool idle = c && now_ - it->second.last_started >= kIdleSecondsBeforeRelease;
    // A loop or long clip may still sound after that time, and freeing it would cut it off.
    // Mix_GetChunk can still name a finished channel's last chunk, hence the Mix_Playing test.
    for (int i = 0; idle && i < static_cast<int>(voices_.size()); ++i)
      if (Mix_Playing(i) && Mix_GetChunk(i) == c) idle = false;
    if (idle) {
      Mix_FreeChunk(c);
      it = chunks_.erase(it);
    } else {
      ++it;
    }
  }
}

// Returns the first silent channel, or doubles the pool when all are busy: 16 becomes 32 and
// channel 16 is handed out. At 256 it gives -1 and play() drops the sound. voices_ must grow with
// the mixer, as both share indices.
int MixerAudio::free_channel() {
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i)
    if (!Mix_Playing(i)) return i;
  const int n = static_cast<int>(voices_.size());
  if (n >= kMaxChannels) return -1;
  const int grown = std::min(n * 2, kMaxChannels);
  Mix_AllocateChannels(grown);
  voices_.resize(static_cast<size_t>(grown));
  return n;
}

// Muting leaves v.volume untouched, so the requested level returns with the listener. A request of
// 0.5 gives 64.5, cut to 64 of the mixer's 128 steps.
void MixerAudio::apply_volume(int ch) {
  const Voice& v = voices_[static_cast<size_t>(ch)];
  const float level = v.audible && listener_ ? std::clamp(v.volume, 0.0f, 1.0f) : 0.0f;
  Mix_Volume(ch, static_cast<int>(level * MIX_MAX_VOLUME + 0.5f));
}

void MixerAudio::play(const PlayRequest& req) {
  if (!req.source || !req.clip) return;
  Mix_Chunk* c = chunk(*req.clip);
  if (!req.one_shot) {
    // Runs even when the new clip failed to decode, so the source's old sound stops either way.
    for (int i = 0; i < static_cast<int>(voices_.size()); ++i) {
      Voice& v = voices_[static_cast<size_t>(i)];
      if (v.source == req.source && v.main) {
        Mix_HaltChannel(i);
        v = Voice{};
      }
    }
  }
  if (!c) return;
  const int ch = free_channel();
  if (ch < 0) return;
  voices_[static_cast<size_t>(ch)] = Voice{req.source, !req.one_shot, req.audible, req.volume};
  apply_volume(ch);  // before it starts, so no block is mixed at the old level
  if (Mix_PlayChannel(ch, c, req.loop ? -1 : 0) < 0) voices_[static_cast<size_t>(ch)] = Voice{};
}

void MixerAudio::stop(const AudioSource& src) {
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i) {
    Voice& v = voices_[static_cast<size_t>(i)];
    if (v.source != &src) continue;
    Mix_HaltChannel(i);
    v = Voice{};
  }
}

bool MixerAudio::is_playing(const AudioSource& src) const {
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i) {
    const Voice& v = voices_[static_cast<size_t>(i)];
    if (v.source == &src && v.main && Mix_Playing(i)) return true;
  }
  return false;
}

void MixerAudio::set_volume(const AudioSource& src, float volume) {
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i) {
    Voice& v = voices_[static_cast<size_t>(i)];
    // One-shots keep the volume they were started with.
    if (v.source != &src || !v.main) continue;
    v.volume = volume;
    apply_volume(i);
  }
}

MixerAudio::Sounding MixerAudio::sounding(const AudioSource& src) const {
  Sounding s;
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i) {
    if (voices_[static_cast<size_t>(i)].source != &src || !Mix_Playing(i)) continue;
    ++s.channels;
    // Passing -1 reads the channel's volume without changing it; 64 of 128 reports as 0.5.
    s.volume = std::max(s.volume, static_cast<float>(Mix_Volume(i, -1)) / MIX_MAX_VOLUME);
  }
  return s;
}

void MixerAudio::set_listener_enabled(bool on) {
  if (on == listener_) return;
  listener_ = on;
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i)
    if (voices_[static_cast<size_t>(i)].source) apply_volume(i);
}

void MixerAudio::update(double unscaled_now) {
  // Set first, because the sweep below measures idle time against it.
  now_ = unscaled_now;
  release_idle_clips();
  const Camera* cam = engine_.main_camera();
  set_listener_enabled(!cam || cam->listenerEnabled);
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i)
    if (voices_[static_cast<size_t>(i)].source && !Mix_Playing(i))
      voices_[static_cast<size_t>(i)] = Voice{};
}

void MixerAudio::forget(const AudioSource& src) { stop(src); }

}  // namespace engine

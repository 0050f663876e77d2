// Sound through the mixer, on SDL's dummy audio driver (no speaker needed):
// what the mixer's channels do for each source operation, and the fallback
// to recorded playback when there is no device at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/desktop/desktop_world.hpp"
#include "platform/desktop/mixer_audio.hpp"
#include "platform/headless/recording_audio.hpp"

namespace desktoptest {
namespace {

class MixerTest : public DesktopWorld {
 public:
  std::unique_ptr<engine::MixerAudio> mixer;

  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    DesktopWorld::SetUp();
    fs::create_directories(root / "assets" / "sounds");
    write_wav(root / "assets" / "sounds" / "long.wav", 3);
    write_wav(root / "assets" / "sounds" / "blip.wav", 2);
    std::ofstream(root / "assets" / "sounds" / "bad.wav") << "not a sound at all";
  }
  void TearDown() override {
    DesktopWorld::TearDown();  // the engine's sources let go of the mixer first
    mixer.reset();
  }

  void open_mixer() {
    mixer = engine::MixerAudio::open(*e);
    ASSERT_TRUE(mixer) << "the dummy audio driver opens";
    e->set_audio(mixer.get());
  }
  engine::AudioSource& source(const char* path) {
    return *e->find_path(path)->get<engine::AudioSource>();
  }
};

const char* kSources =
    R"({"name": "Music", "components": [{"type": "AudioSource", "clip": "sounds/long.wav", "volume": 0.5, "loop": true}]},
       {"name": "Quiet", "components": [{"type": "AudioSource", "clip": "sounds/long.wav", "mute": true}]},
       {"name": "Off", "components": [{"type": "AudioSource", "clip": "sounds/long.wav", "enabled": false}]},
       {"name": "Bad", "components": [{"type": "AudioSource", "clip": "sounds/bad.wav"}]})";

TEST_F(MixerTest, SourcesPlayRestartLayerAndStopOnMixerChannels) {
  open_mixer();
  scene(kSources);
  auto& music = source("/Music");
  EXPECT_FALSE(music.is_playing());

  music.play();
  EXPECT_TRUE(music.is_playing());
  EXPECT_EQ(mixer->sounding(music).channels, 1);
  EXPECT_NEAR(mixer->sounding(music).volume, 0.5f, 0.01f);

  music.play_one_shot(e->assets().clip("sounds/blip.wav"));
  EXPECT_EQ(mixer->sounding(music).channels, 2) << "a one-shot plays over the clip";
  music.play();
  EXPECT_EQ(mixer->sounding(music).channels, 2) << "play restarts the clip, it does not add one";
  EXPECT_TRUE(music.is_playing());

  music.stop();
  EXPECT_FALSE(music.is_playing());
  EXPECT_EQ(mixer->sounding(music).channels, 0) << "stop silences the one-shot too";
}

TEST_F(MixerTest, AVolumeChangeReachesTheClipThatIsPlaying) {
  open_mixer();
  scene(kSources);
  auto& music = source("/Music");
  music.play();
  music.set_volume(0.1f);
  EXPECT_NEAR(mixer->sounding(music).volume, 0.1f, 0.01f) << "lowered while it plays";
  music.set_volume(0.5f);
  EXPECT_NEAR(mixer->sounding(music).volume, 0.5f, 0.01f) << "and back";
  music.stop();
  music.set_volume(0.25f);
  music.play();
  EXPECT_NEAR(mixer->sounding(music).volume, 0.25f, 0.01f)
      << "the next play starts at the new level";
}

TEST_F(MixerTest, MutedDisabledAndListenerOffAreSilent) {
  open_mixer();
  scene(kSources);
  auto& quiet = source("/Quiet");
  quiet.play();
  EXPECT_TRUE(quiet.is_playing());
  EXPECT_EQ(mixer->sounding(quiet).volume, 0.0f) << "muted: plays at volume 0";

  auto& off = source("/Off");
  off.play();
  EXPECT_EQ(mixer->sounding(off).channels, 0) << "a disabled source does not play";

  auto& music = source("/Music");
  music.play();
  auto* cam = e->main_camera();
  cam->listenerEnabled = false;
  e->step();
  EXPECT_TRUE(music.is_playing());
  EXPECT_EQ(mixer->sounding(music).volume, 0.0f) << "the listener switch mutes what plays";
  cam->listenerEnabled = true;
  e->step();
  EXPECT_NEAR(mixer->sounding(music).volume, 0.5f, 0.01f);
}

TEST_F(MixerTest, UndecodableClipIsLoggedOnceAndNothingPlays) {
  open_mixer();
  scene(kSources);
  auto& bad = source("/Bad");
  bad.play();
  bad.play();
  EXPECT_FALSE(bad.is_playing());
  int lines = 0;
  for (const std::string& l : engine::log().lines())
    lines += l.find("sounds/bad.wav") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

// Decoded clips are held only while used: one neither sounding nor started
// for 10 s is freed (a child playing level after level would otherwise keep
// every spoken question), a looping one is kept however long ago it began,
// and a freed one is decoded again when it plays next.
TEST_F(MixerTest, ClipsUnusedForTenSecondsAreFreedAndDecodedAgainWhenPlayed) {
  open_mixer();
  scene(kSources);
  auto& music = source("/Music");
  auto& quiet = source("/Quiet");
  const auto blip = e->assets().clip("sounds/blip.wav");
  music.play();
  quiet.play();  // the same clip as the music, and the blip over it
  quiet.play_one_shot(blip);
  EXPECT_EQ(mixer->decoded_clips(), 2u);
  quiet.stop();
  e->run_frames(590);  // 9.8 s
  EXPECT_EQ(mixer->decoded_clips(), 2u);
  e->run_frames(30);  // 10.3 s
  EXPECT_EQ(mixer->decoded_clips(), 1u) << "the blip goes, the looping music stays";
  EXPECT_TRUE(music.is_playing());
  quiet.play_one_shot(blip);
  EXPECT_EQ(mixer->decoded_clips(), 2u);
  EXPECT_EQ(mixer->sounding(quiet).channels, 1);
}

TEST_F(MixerTest, NoSoundDeviceKeepsRecordedPlaybackAndSaysSoOnce) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = before ? before : "";
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto none = engine::MixerAudio::open(*e);
  if (saved.empty())
    ::unsetenv("SDL_AUDIODRIVER");
  else
    ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  EXPECT_FALSE(none);
  int lines = 0;
  for (const std::string& l : engine::log().lines())
    lines += l.find("no sound device") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // The engine keeps recording what would be heard.
  scene(kSources);
  source("/Music").play();
  EXPECT_TRUE(source("/Music").is_playing());
  EXPECT_EQ(static_cast<engine::RecordingAudio&>(e->audio()).events().size(), 1u);
}

// The sound library's own diagnostics (eight "ALSA lib ..." lines where
// there is no sound card) go to the log; the terminal is the game's.
TEST_F(MixerTest, TheSoundLibrarysOwnMessagesStayOffTheTerminal) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = before ? before : "";
  const std::string err_file = ::testing::TempDir() + "/mixer-stderr.txt";
  const int kept = ::dup(STDERR_FILENO);
  const int to_file = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(to_file, 0);
  ::dup2(to_file, STDERR_FILENO);
  ::close(to_file);
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  ::setenv("ALSA_CARD", "pr-no-such-card", 1);  // no card, even on a machine with one
  auto alsa = engine::MixerAudio::open(*e);
  alsa.reset();
  ::unsetenv("ALSA_CARD");
  ::dup2(kept, STDERR_FILENO);
  ::close(kept);
  if (saved.empty())
    ::unsetenv("SDL_AUDIODRIVER");
  else
    ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  std::ifstream in(err_file);
  const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
  EXPECT_TRUE(engine::log().contains("audio: ALSA ")) << "the messages reach the log";
}

}  // namespace
}  // namespace desktoptest

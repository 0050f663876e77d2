#pragma once
// The class-wide state every scene shares. Each field exists once per
// process, starts from the value below at launch and changes only through
// the scripts that own it; scene loads leave it alone.
#include "platform/api.hpp"

namespace game {

class AppController : public engine::Script {
 public:
  static inline bool isDialogue = false;   // a dialog carrying dialougeC is open
  static inline bool _isDialogue = false;  // a dialog carrying DialogCheck is open
  static inline int levelNum = 0;          // current level, counted from 0
  static inline engine::Ref<engine::SceneObject>
      UnlockObject;  // the locked level button tapped last
  static inline engine::Ref<engine::SceneObject>
      videodialouge;                              // the video offer to close after a coin reward
  static inline bool RewardInterstitial = false;  // an interstitial stands in for a video
  static inline bool isMusic = true;
  static inline bool isSound = true;
  // The source the background music plays on (SoundInit), which VoiceOver
  // lowers while it speaks; none before the music starts.
  static inline engine::Ref<engine::AudioSource> backgroundMusic;
  static inline int starCounter = 0;
  // The custom interstitial of the cross-promotion is on screen.
  static inline bool customInterstitialShown = false;
  // Something covers the whole screen: a full-screen ad of the ad network or
  // the custom interstitial. What the screen says waits until it is gone.
  static bool ScreenCovered();
  static void describe(engine::ClassBuilder<AppController>& c);
};

class AppControllerAds : public engine::Script {
 public:
  static inline bool PutOffLogs = true;
  static inline bool isAdMobBannerShowing = false;
  static inline bool isAdmobIntLoading = false;
  static void describe(engine::ClassBuilder<AppControllerAds>& c);
};

// The level countdown and the kind of the next video reward. Instances do
// nothing; only the class-wide fields and ResetSetting are used.
class GameManager : public engine::Script {
 public:
  static inline float SecondsToEnd = 0;
  static inline float TotalSeconds = 0;
  static inline float WrongClickTimer = 0.25f;
  static inline bool IsGameOver = false;
  static inline bool IsWinGame = false;
  static inline int RewardKey = 0;  // 0 pays 15 coins, anything else one hint
  static void ResetSetting();
  static void describe(engine::ClassBuilder<GameManager>& c);
};

// On a level button of the selection screen: the object's name is the
// level key, child 0 the lock overlay. A child "Stars" (may be none) shows
// the level's best stars once it is solved: its children are the stars, each
// lit by its own child 0.
class PrefController : public engine::Script {
 public:
  bool IsUnlocked = false;
  void start() override;
  // The best stars of the level `name` (a level key), 0 to kMostStars.
  static int BestStars(std::string_view name);
  static void describe(engine::ClassBuilder<PrefController>& c);
};

}  // namespace game

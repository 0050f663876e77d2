// The real window on a private X server: synthetic SDL mouse and key events
// go through the window's event loop, its letterbox mapping and the engine's
// frame, and reach a collider's script, the keys and the ad overlay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "platform/desktop/ad_overlay.hpp"
#include "platform/desktop/desktop.hpp"
#include "platform/desktop/mixer_audio.hpp"
#include "platform/services/gate.hpp"
#include "platform/services/services.hpp"
#include "platform/services/every_service.hpp"
#include "platform/desktop/desktop_world.hpp"

namespace desktoptest {
namespace {

// Under the address sanitizer the windows draw with the software painter: the
// GL driver behind the accelerated renderer leaks a few blocks when it is
// unloaded, and the leak checker can no longer name it to tell it apart.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSoftwareOnly = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSoftwareOnly = true;
#else
constexpr bool kSoftwareOnly = false;
#endif
#else
constexpr bool kSoftwareOnly = false;
#endif

class WindowProbe : public engine::Script {
 public:
  static inline int presses = 0, releases = 0, backs = 0, downs = 0, most_touches = 0;
  void on_press() override { ++presses; }
  void on_release() override { ++releases; }
  void update() override {
    engine::Input& in = engine::input();
    backs += in.key_down(engine::Key::Back);
    downs += in.key_down(engine::Key::Down);
    most_touches = std::max(most_touches, in.touch_count());
  }
  static void describe(engine::ClassBuilder<WindowProbe>&) {}
};

bool on_path(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && ::access((d + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// An X server of our own; it picks a free display number and tells us
// through -displayfd once it accepts connections.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

class WindowTest : public DesktopWorld {
 public:
  std::unique_ptr<Xvfb> x;
  std::unique_ptr<engine::Desktop> desk;

  // Opening a window again right after closing one can find the X server
  // still busy with the old connection on a loaded machine; a player's
  // program opens its window once, so a test that reopens allows a few tries.
  std::unique_ptr<engine::Desktop> reopen(const engine::DesktopOptions& opts, std::string& error) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (auto d = engine::Desktop::open(*e, opts, error)) return d;
      ::usleep(200 * 1000);
    }
    return nullptr;
  }

  void SetUp() override {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    DesktopWorld::SetUp();
    static bool registered = false;
    if (!registered) engine::register_class<WindowProbe>("WindowProbe");
    registered = true;
    WindowProbe::presses = WindowProbe::releases = WindowProbe::backs = WindowProbe::downs = 0;
    WindowProbe::most_touches = 0;
    x = std::make_unique<Xvfb>();
    ASSERT_FALSE(x->display().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", x->display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Without a session bus, SDL's D-Bus client tries to autolaunch one and
    // leaks doing so; a desktop session always names its bus.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    scene(R"({"name": "Target", "scale": [2, 2], "components": [
               {"type": "SpriteRenderer", "sprite": )" +
          pic("red") + R"(}, {"type": "BoxCollider"},
               {"type": "WindowProbe"}]})");
    std::string error;
    engine::DesktopOptions opts;
    opts.software = kSoftwareOnly;
    desk = engine::Desktop::open(*e, opts, error);
    ASSERT_TRUE(desk) << error;
  }
  void TearDown() override {
    desk.reset();
    DesktopWorld::TearDown();
    x.reset();
    ::unsetenv("SDL_VIDEODRIVER");
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(desk->frame(false));
  }
  // Window coordinates of a screen point, through the window's current fit.
  engine::Vec2 window_at(engine::Vec2 screen) const { return desk->view().to_output(screen); }
  engine::Vec2 target() const {
    return window_at(
        {static_cast<float>(e->screen().width) / 2, static_cast<float>(e->screen().height) / 2});
  }
  void click(engine::Vec2 w) {
    desk->push_mouse_button(w.x, w.y, true);
    frames(2);
    desk->push_mouse_button(w.x, w.y, false);
    frames(2);
  }
  void resize_until(int w, int h, auto done) {
    desk->resize_window(w, h);
    for (int i = 0; i < 300 && !done(); ++i) frames(1);
    ASSERT_TRUE(done()) << "the window reached " << w << "x" << h;
  }
};

TEST_F(WindowTest, MouseClickReachesTheColliderThroughTheLetterbox) {
  frames(2);
  click(target());
  EXPECT_EQ(WindowProbe::presses, 1);
  EXPECT_EQ(WindowProbe::releases, 1);

  click(window_at({100, 100}));
  EXPECT_EQ(WindowProbe::presses, 1) << "a click on the sky presses nothing";

  // A square window: bars above and below, the screen stays landscape.
  resize_until(1000, 1000, [&] { return desk->view().y > 1; });
  EXPECT_EQ(e->screen().width, 1280);
  EXPECT_EQ(e->screen().orientation, engine::Orientation::LandscapeLeft);
  click(target());
  EXPECT_EQ(WindowProbe::presses, 2);
  // The point where the sprite was before the resize is now sky.
  click({640, 360 - 200});
  EXPECT_EQ(WindowProbe::presses, 2);

  // A tall window turns the screen portrait.
  resize_until(600, 900, [&] { return e->screen().orientation == engine::Orientation::Portrait; });
  EXPECT_EQ(e->screen().width, 720);
  EXPECT_EQ(e->screen().height, 1280);
  click(target());
  EXPECT_EQ(WindowProbe::presses, 3);
}

// The window takes the phone's shape, not the scene's: a portrait phone
// (--portrait, a portrait --size) opens a portrait window, with the
// landscape scene in its middle.
TEST_F(WindowTest, APortraitPhoneOpensAPortraitWindow) {
  desk.reset();
  e->set_display({390, 844, engine::Orientation::Portrait});
  e->load_scene_now(engine::parse_scene_text(
      R"({"name": "wide", "shape": "landscape", "objects": []})", "wide.json", e->assets()));
  e->step();
  ASSERT_GT(e->screen().width, e->screen().height) << "the scene keeps its landscape shape";
  engine::log().clear();
  engine::DesktopOptions opts;
  opts.software = kSoftwareOnly;
  std::string error;
  desk = reopen(opts, error);
  ASSERT_TRUE(desk) << error;
  bool portrait_window = false;
  for (const std::string& l : engine::log().lines())
    if (l.find("window 390x844") != std::string::npos) portrait_window = true;
  EXPECT_TRUE(portrait_window) << "the window did not open at the phone's 390x844";
}

TEST_F(WindowTest, KeysAndTheHeldSecondFinger) {
  frames(2);
  desk->push_key(engine::Desktop::Key::Escape, true);
  desk->push_key(engine::Desktop::Key::Escape, false);
  frames(2);
  desk->push_key(engine::Desktop::Key::Back, true);
  frames(2);
  desk->push_key(engine::Desktop::Key::Down, true);
  frames(2);
  EXPECT_EQ(WindowProbe::backs, 2);
  EXPECT_EQ(WindowProbe::downs, 1);

  const engine::Vec2 t = target();
  desk->push_mouse_button(t.x, t.y, true);
  desk->push_key(engine::Desktop::Key::LeftShift, true);
  frames(2);
  EXPECT_EQ(WindowProbe::most_touches, 2);
  desk->push_key(engine::Desktop::Key::LeftShift, false);
  desk->push_mouse_button(t.x, t.y, false);
  frames(3);
  EXPECT_EQ(e->input().touch_count(), 0);
  EXPECT_EQ(WindowProbe::presses, 1);

  // Touch-screen fingers are fingers too: one on the target presses it.
  desk->push_touch(77, 0.5f, 0.5f, 0);
  frames(2);
  EXPECT_EQ(WindowProbe::presses, 2);
  EXPECT_EQ(e->input().touch_count(), 1);
  desk->push_touch(77, 0.5f, 0.5f, 2);
  frames(2);
  EXPECT_EQ(WindowProbe::releases, 2);
  EXPECT_EQ(e->input().touch_count(), 0);
}

TEST_F(WindowTest, F11FillsTheDisplayAndBackAgain) {
  frames(2);
  desk->push_key(engine::Desktop::Key::F11, true);
  for (int i = 0; i < 300 && desk->view().scale == 1.0f; ++i) frames(1);
  EXPECT_GT(desk->view().scale, 1.0f) << "the 1600x1200 display holds a bigger fit";
  click(target());
  EXPECT_EQ(WindowProbe::presses, 1);
  desk->push_key(engine::Desktop::Key::F11, true);
  for (int i = 0; i < 300 && desk->view().scale != 1.0f; ++i) frames(1);
  EXPECT_EQ(desk->view().scale, 1.0f);
}

// The window opens as the player left it: at its kept size, or filling the
// screen, and F11 then goes back to the kept size.
TEST_F(WindowTest, OpensAtTheKeptSizeOrFullScreenAndF11GoesBackToIt) {
  desk.reset();
  std::string error;
  engine::DesktopOptions opts;
  opts.software = kSoftwareOnly;
  opts.width = 960;
  opts.height = 540;
  desk = reopen(opts, error);
  ASSERT_TRUE(desk) << error;
  frames(2);
  EXPECT_EQ(desk->placement().width, 960);
  EXPECT_EQ(desk->placement().height, 540);
  EXPECT_FALSE(desk->placement().fullscreen);

  desk.reset();
  opts.fullscreen = true;
  desk = reopen(opts, error);
  ASSERT_TRUE(desk) << error;
  for (int i = 0; i < 300 && desk->view().scale <= 1.0f; ++i) frames(1);
  EXPECT_TRUE(desk->placement().fullscreen);
  EXPECT_GT(desk->view().scale, 1.0f) << "the 1600x1200 display holds a bigger fit";
  EXPECT_EQ(desk->placement().width, 960) << "full screen keeps the size to go back to";
  // This X server has no window manager to act on a full-screen request: the
  // picture is drawn for the whole display only if the window really covers it.
  const auto server = desk->on_server();
  ASSERT_TRUE(server);
  EXPECT_EQ(server->width, 1600);
  EXPECT_EQ(server->height, 1200);
  desk->push_key(engine::Desktop::Key::F11, true);
  for (int i = 0; i < 300 && desk->placement().fullscreen; ++i) frames(1);
  for (int i = 0; i < 300 && desk->placement().width != 960; ++i) frames(1);
  EXPECT_FALSE(desk->placement().fullscreen);
  EXPECT_EQ(desk->placement().width, 960);
  EXPECT_EQ(desk->placement().height, 540);
  for (int i = 0; i < 300 && desk->on_server()->width != 960; ++i) frames(1);
  EXPECT_EQ(desk->on_server()->width, 960);
  EXPECT_EQ(desk->on_server()->height, 540);
  EXPECT_EQ(desk->view().scale, 960.0f / 1280.0f) << "the picture fits the window it is in";
}

TEST_F(WindowTest, FullScreenAdTakesThePressAndItsCloseControlClosesIt) {
  auto& ads = e->services().ads();
  e->services().device().config().ads.load_delay = 0;  // filled in the next frame
  auto inter = ads.create_interstitial("inter-unit");
  inter->load(engine::AdRequest());
  for (int i = 0; i < 10 && !inter->is_loaded(); ++i) frames(1);
  ASSERT_TRUE(inter->is_loaded());
  inter->show();
  frames(2);
  ASSERT_NE(ads.overlay().full, engine::AdOverlay::Full::None);

  click(target());
  EXPECT_EQ(WindowProbe::presses, 0) << "the ad covers the game";

  const engine::AdOverlayLayout l =
      engine::ad_overlay_layout(e->screen().width, e->screen().height);
  click(window_at({l.close.x + l.close.w / 2, l.close.y + l.close.h / 2}));
  EXPECT_EQ(ads.overlay().full, engine::AdOverlay::Full::None);
  click(target());
  EXPECT_EQ(WindowProbe::presses, 1);
}

// The grown-ups' gate in the window: it takes the mouse before the game and
// before the ad under it, the keyboard types on its pad, Esc cancels it.
TEST_F(WindowTest, TheGateTakesTheMouseAndTheKeyboard) {
  engine::Services& s = e->services();
  s.configure(engine::ServiceSettings{});
  frames(2);
  s.open_url("https://maker.example/");
  ASSERT_TRUE(s.gate().showing());
  click(target());
  EXPECT_EQ(WindowProbe::presses, 0) << "the gate covers the game";
  const engine::GateLayout l = engine::gate_layout(e->screen().width, e->screen().height);
  const engine::Rect seven = l.keys[7];
  click(window_at({seven.x + seven.w / 2, seven.y + seven.h / 2}));
  EXPECT_EQ(s.gate().typed(), "7");
  desk->push_digit(3, true);
  desk->push_digit(3, false);
  desk->push_key(engine::Desktop::Key::Backspace, true);
  desk->push_key(engine::Desktop::Key::Backspace, false);
  desk->push_digit(1, true);
  desk->push_digit(1, false);
  frames(2);
  EXPECT_EQ(s.gate().typed(), "71");
  desk->push_key(engine::Desktop::Key::Escape, true);
  desk->push_key(engine::Desktop::Key::Escape, false);
  frames(2);
  EXPECT_FALSE(s.gate().showing());
  EXPECT_EQ(WindowProbe::backs, 0) << "Esc closed the gate, not the game's screen";
  EXPECT_TRUE(s.urls().opened().empty());
  click(target());
  EXPECT_EQ(WindowProbe::presses, 1);
}

// A picture that has not changed is neither painted nor presented; a moved
// sprite or a changed text is, in the frame it changed, and a capture is
// always taken from a painted frame.
TEST_F(WindowTest, UnchangedFramesAreNotPresented) {
  frames(3);
  const std::uint64_t settled = desk->presented_frames();
  frames(30);
  EXPECT_EQ(desk->presented_frames(), settled) << "30 idle frames";
  engine::SceneObject* target = e->find_path("/Target");
  ASSERT_TRUE(target);
  target->set_local_position(target->local_position() +
                             engine::Vec3{2, 0, 0});  // world units: 144 screen pixels right
  frames(1);
  EXPECT_EQ(desk->presented_frames(), settled + 1) << "the sprite moved";
  frames(10);
  EXPECT_EQ(desk->presented_frames(), settled + 1);
  engine::Texture shown;
  desk->capture_next_frame(&shown);
  frames(1);
  ASSERT_EQ(shown.width, 1280);
  EXPECT_TRUE(near(at(shown, 640 + 144, 360), kRed)) << "what is shown is the moved sprite";
  EXPECT_TRUE(near(at(shown, 640 - 100, 360), kSky));
}

TEST_F(WindowTest, WindowShowsWhatTheHeadlessFrameShows) {
  // A UI image half filled and a text above the fixture's sprite.
  scene(
      R"({"name": "Target", "scale": [2, 2], "components": [{"type": "SpriteRenderer", "sprite": )" +
      pic("red") +
      R"(}]}, {"name": "C", "components": [{"type": "Canvas"}], "children": [
           {"name": "Bar", "position": [0, 200], "size": [400, 60],
            "components": [{"type": "Image", "color": [0, 0, 1, 1], "fillAmount": 0.5}]},
           {"name": "T", "position": [0, -200], "size": [400, 100],
            "components": [{"type": "Text", "text": "Hello", "fontSize": 40, "color": [1, 1, 1, 1]}]}]})");
  render();
  const engine::Texture headless = picture;
  for (bool software : {false, true}) {
    if (kSoftwareOnly && !software) continue;
    desk.reset();
    engine::DesktopOptions opts;
    opts.software = software;
    std::string error;
    desk = reopen(opts, error);
    ASSERT_TRUE(desk) << error;
    ASSERT_EQ(desk->view().scale, 1.0f) << "a window the size of the screen";
    engine::Texture shown;
    frames(1);
    desk->capture_next_frame(&shown);
    frames(1);
    ASSERT_EQ(shown.width, 1280);
    ASSERT_EQ(shown.height, 720);
    const char* path = software ? "software window" : desk->renderer_name();
    for (auto [x, y] : {std::pair{640, 360}, {100, 100}, {540, 560}, {740, 560}, {1200, 700}}) {
      EXPECT_TRUE(near(at(shown, x, y), at(headless, x, y), 12))
          << path << " at (" << x << ", " << y << "): window " << at(shown, x, y) << ", headless "
          << at(headless, x, y);
    }
    auto ink = [](const engine::Texture& t) {
      int n = 0;
      for (int y = 110; y < 210; ++y)
        for (int x = 440; x < 840; ++x) n += !near(at(t, x, y), kSky, 24);
      return n;
    };
    EXPECT_NEAR(ink(shown), ink(headless), ink(headless) / 4 + 10)
        << path << ": about as much text ink";
  }
}

TEST_F(WindowTest, MusicStartedBeforeTheWindowPlaysOnThroughTheMixer) {
  desk.reset();
  fs::create_directories(root / "assets" / "sounds");
  write_wav(root / "assets" / "sounds" / "music.wav", 2);
  scene(R"({"name": "Music", "components": [{"type": "AudioSource", "clip": "sounds/music.wav",
             "playOnAwake": true, "loop": true}]})");
  auto& music = *e->find_path("/Music")->get<engine::AudioSource>();
  ASSERT_TRUE(music.is_playing()) << "recorded while there is no window";
  std::string error;
  engine::DesktopOptions opts;
  opts.software = kSoftwareOnly;
  desk = reopen(opts, error);
  ASSERT_TRUE(desk) << error;
  frames(2);
  auto* mixer = dynamic_cast<engine::MixerAudio*>(&e->audio());
  ASSERT_NE(mixer, nullptr) << "the dummy sound device opened";
  EXPECT_TRUE(music.is_playing());
  EXPECT_EQ(mixer->sounding(music).channels, 1);
  desk.reset();  // the mixer goes with the window; the engine records again
  EXPECT_EQ(dynamic_cast<engine::MixerAudio*>(&e->audio()), nullptr);
}

TEST_F(WindowTest, QuitRequestEndsTheLoop) {
  frames(1);
  desk->push_quit();
  EXPECT_FALSE(desk->frame(false));
  EXPECT_GT(desk->first_present_ms(), 0);
}

}  // namespace
}  // namespace desktoptest

// The headless driver: value forms, what the commands do, and malformed
// lines (error naming the line, status 2, nothing after it runs).
#include "support/engine_probe.hpp"

namespace coretest {
namespace {

class DriverTest : public CoreWorld {
 protected:
  // Boots `scene` (a build-list name of the fixtures, or a file) and runs
  // `script`; returns the answers.
  std::vector<std::string> run(const std::string& scene, const std::string& script) {
    if (!eng) {
      app::Options o;
      o.assets = fixtures();
      o.device_root = device.path();
      o.scene = scene;
      std::string error;
      eng = app::boot(o, error);
      if (!eng) throw std::runtime_error(error);
    }
    std::ostringstream out;
    engine::Driver d(*eng, out);
    std::istringstream in(script);
    status = d.run(in);
    return split_lines(out.str());
  }
  int status = -1;
};

std::string values_scene() { return (fixtures() / "values.json").string(); }

struct FormRow {
  const char* query;
  const char* answer;
};

// Values print as true/false, decimal integers, shortest round-trip floats,
// JSON strings, (x, y[, z]), paths or none, [lists], WxH or none for
// pictures, names for enumerations.
TEST_F(DriverTest, ValuesPrintInTheirForms) {
  const std::vector<FormRow> rows = {
      {"get /V Values.flag", "true"},
      {"get /V Values.count", "-3"},
      {"get /V Values.ratio", "0.1"},
      {"get /V Values.label", R"("say \"hi\"\n")"},
      {"get /V Values.v2", "(1.5, -2)"},
      {"get /V Values.v3", "(1, 2, 0)"},
      {"get /V Values.tint", "(1, 0, 0, 0.5019608)"},
      {"get /V Values.target", "/V/Kid"},
      {"get /V Values.caption", "/Label"},
      {"get /V Values.numbers", "[1, 2, 3]"},
      {"get /V Values.items", "[/V/Kid, /Label]"},
      {"get /V Values.picture", "40x20"},
      {"get /V Values.sound", R"("sounds/none.wav")"},
      {"get /V Values.tmpl", R"("templates/tick.json")"},
      {"get /V Values.mood", "Busy"},
      {"get /V Values.phase", "Stationary"},
      {"get /Empty Values.flag", "false"},
      {"get /Empty Values.ratio", "0"},
      {"get /Empty Values.label", R"("")"},
      {"get /Empty Values.target", "none"},
      {"get /Empty Values.numbers", "[]"},
      {"get /Empty Values.picture", "none"},
      {"get /Empty Values.tmpl", "none"},
      {"get /Nowhere Values.flag", "missing"},
      {"get /V SceneObject.position", "(0, 0, 0)"},
      {"get /Canvas/Go Button.onClick", R"(["/Label SceneObject.SetActive"])"},
      {"static Values.shared", "7"},
      {"static AppController.UnlockObject", "none"},
      {"active /V/Kid", "true"},
      {"active /Nowhere", "missing"},
      {"text /Label", R"("Hello")"},
      {"text /Nowhere", "missing"},
      {"scene", "values"},
      {"call Utility.getPositionVector2", "(0, 0)"},
      {"call /V SceneObject.SetActive false", "ok"},
      {"active /V/Kid", "false"},
  };
  std::string script;
  for (auto& r : rows) script += std::string(r.query) + "\n";
  const auto answers = run(values_scene(), script);
  ASSERT_EQ(answers.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(answers[i], rows[i].answer) << rows[i].query;
  EXPECT_EQ(status, 0);
}

TEST(ValueForms, FloatsAndTexts) {
  struct Row {
    float f;
    const char* text;
  };
  for (const Row& r :
       {Row{0.1f, "0.1"}, Row{1.0f / 3, "0.33333334"}, Row{-0.0f, "0"}, Row{2.5f, "2.5"},
        Row{1e8f, "1e+08"}, Row{123456.79f, "123456.79"}, Row{-7, "-7"}, Row{1e-7f, "1e-07"}})
    EXPECT_EQ(engine::format_float(r.f), r.text) << r.text;
  EXPECT_EQ(engine::format_string("tab\tquote\" é \x01"), R"("tab\tquote\" é \u0001")");
}

// The preference store through the driver: typed answers, absent keys, and
// texts with blanks quoted or not.
TEST_F(DriverTest, PrefsReadAndWrite) {
  const auto answers = run(values_scene(), R"(pref coins
set-pref int coins 15
pref coins
set-pref float soundValue 0.5
pref soundValue
set-pref text Repeat "two words"
pref Repeat
set-pref text Name hello  world
pref Name
set-pref int "with blank" 3
pref "with blank"
set-pref int coins -2
pref coins
)");
  EXPECT_EQ(answers,
            (std::vector<std::string>{"absent", "int 15", "float 0.5", R"(text "two words")",
                                      R"(text "hello world")", "int 3", "int -2"}));
  EXPECT_EQ(engine::prefs().get_int("coins"), -2);
}

TEST_F(DriverTest, CommandsDriveTheGame) {
  auto answers = run("lifecycle", R"(advance 0.5
call Probe.Frame
call Probe.SetTimeScale 0
advance 0.25
call Probe.Frame
call Probe.SetTimeScale 1
call Probe.take
tap-object /A
call Probe.take
drag /A 100 100 3
call Probe.take
call Utility.getPositionVector2
call /A Probe.Boom
log
)");
  ASSERT_EQ(answers.size(), 11u);
  EXPECT_EQ(answers[0], "30");  // 0.5 s of unscaled time at 60 frames a second
  EXPECT_EQ(answers[2], "45");  // time scale 0 does not stop `advance`
  EXPECT_EQ(answers[5], R"(["f46 A.press", "f47 A.release"])");
  EXPECT_EQ(answers[6], R"(["f48 A.press", "f52 A.release"])");  // down, 3 moves, up
  // The finger was last at pixel (100, 100): 540 px left of the centre at 72
  // px a unit is -7.5; 260 px below it is -3.6111.
  EXPECT_EQ(answers[7], "(-7.5, -3.6111112)");
  EXPECT_EQ(answers[8], "exception");
  EXPECT_EQ(answers[9], "log: Exception in Probe.Boom on /A: boom");
  EXPECT_EQ(answers[10], "end");
  EXPECT_EQ(status, 0);

  // A key goes down in the next frame only.
  run("", "key back\nframes 1\n");
  EXPECT_TRUE(eng->input().key_down(engine::Key::Back));
  EXPECT_FALSE(eng->input().key_down(engine::Key::Down));
  run("", "frames 1\n");
  EXPECT_FALSE(eng->input().key_down(engine::Key::Back));
}

// One way to capture the screen: the driver's screenshot and a script's
// capture both go through the engine's capture, whichever renderer it has.
TEST_F(DriverTest, ScreenshotsAndScriptCapturesTakeTheEnginesOneCapture) {
  run(values_scene(), "frames 1\n");
  std::vector<std::string> written;
  eng->set_screen_capture([&written](const std::filesystem::path& png) {
    written.push_back(png.filename().string());
    return true;
  });
  const fs::path shot = device.path() / "driver.png";
  EXPECT_EQ(run(values_scene(), "screenshot " + shot.string() + "\n"),
            std::vector<std::string>{"ok"});
  EXPECT_TRUE(engine::world().capture_screen((device.path() / "script.png").string()));
  EXPECT_EQ(written, (std::vector<std::string>{"driver.png", "script.png"}));
  // Without a renderer both say so instead of writing.
  eng->set_screen_capture(nullptr);
  EXPECT_FALSE(engine::world().capture_screen((device.path() / "none.png").string()));
  EXPECT_EQ(written.size(), 2u);
}

TEST_F(DriverTest, ClickRunsTheButtonsCalls) {
  const auto answers = run(values_scene(), "active /Label\nclick /Canvas/Go\nactive /Label\n");
  EXPECT_EQ(answers, (std::vector<std::string>{"true", "false"}));
  EXPECT_EQ(eng->selected_ui(), &obj("/Canvas/Go"));
}

struct BadLine {
  const char* line;
  const char* message;
};

class DriverErrors : public DriverTest, public ::testing::WithParamInterface<BadLine> {};

TEST_P(DriverErrors, NameTheLineAndEndTheRun) {
  const BadLine b = GetParam();
  const auto answers =
      run("lifecycle", std::string("frames 1\n# a comment\n\n") + b.line + "\nframes 1\nscene\n");
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers.back(), std::string("error: line 4: ") + b.message);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(eng->time().frameCount, 1u);  // the lines after it did not run
}

INSTANTIATE_TEST_SUITE_P(
    Core, DriverErrors,
    ::testing::Values(
        BadLine{"bogus", "unknown command 'bogus'"}, BadLine{"frames", "usage: frames N"},
        BadLine{"frames x", "N must be an integer, got 'x'"},
        BadLine{"frames -1", "N must not be negative"},
        BadLine{"advance -1", "SECONDS must not be negative"},
        BadLine{"advance nan", "SECONDS must be a number, got 'nan'"},
        BadLine{"frames 2000000000", "N must be at most 1000000"},
        BadLine{"frames 1000001", "N must be at most 1000000"},
        BadLine{"advance 3.4e38", "SECONDS must be at most 16666 (1000000 frames)"},
        BadLine{"touch 0 pressed 1 1",
                "touch phase must be began, moved, stationary, ended or cancelled, got 'pressed'"},
        BadLine{"touch 12 began 1 1", "FINGER must be 0..9"}, BadLine{"tap 1", "usage: tap X Y"},
        BadLine{"tap-object /Nowhere", "no object at /Nowhere"},
        BadLine{"tap-object /Quiet", "/Quiet has neither a collider nor a UI rectangle"},
        BadLine{"drag /A 1 2 0", "N must be at least 1"}, BadLine{"click /A", "/A has no Button"},
        BadLine{"key up", "key must be back or down"},
        BadLine{"call", "usage: call [PATH] Class.method [ARG…]"},
        BadLine{"call Foo.bar", "unknown class 'Foo'"},
        BadLine{"call Probe.Nope", "Probe has no operation 'Nope'"},
        BadLine{"call Probe.Ping", "Probe.Ping needs an object: call PATH Probe.Ping"},
        BadLine{"call /Nowhere Probe.Ping", "no object at /Nowhere"},
        BadLine{"call /Main Camera Probe.Ping", "expected Class.member, got 'Camera'"},
        BadLine{"call \"/Main Camera\" Probe.Ping", "/Main Camera has no Probe"},
        BadLine{"call /A Probe.Later Ping soon", "Probe.Later: argument 2 'soon' is not a float"},
        BadLine{"call /A Probe.Later Ping", "Probe.Later: takes 2 argument(s), got 1"},
        BadLine{"call /A Probe.Say \"open", "unterminated quoted text"},
        BadLine{"get /A Probe.nope", "Probe has no field 'nope'"},
        BadLine{"get /A Probe", "expected Class.member, got 'Probe'"},
        BadLine{"get /A Camera.aspect", "/A has no Camera"},
        BadLine{"static Probe.nope", "Probe has no class-wide field 'nope'"},
        BadLine{"pref", "usage: pref KEY"},
        BadLine{"set-pref long k 1", "type must be int, float or text"},
        BadLine{"set-pref int k x", "VALUE must be an integer, got 'x'"},
        BadLine{"set-pref float k", "usage: set-pref int|float|text KEY VALUE"},
        BadLine{"text /A", "/A has no Text"}, BadLine{"scene extra", "usage: scene"},
        BadLine{"quit now", "usage: quit"}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// The program itself: answers on stdout, the game's log on stderr, status 2
// after a bad line, 0 after `quit` (later lines do not run).
TEST(DriverProgram, ExitStatusAndStreams) {
  TempDir scratch, device;
  const std::vector<std::string> args = {
      "--device-root", device.path().string(),
      "--scene",       (fixtures() / "game" / "pointer.json").string(),
      "--assets",      (fixtures() / "game").string(),
      "--script",      "-"};
  ExeRun r = run_driver_exe(args, "scene\nset-pref int coins 3\nbogus\npref coins\n", scratch);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "pointer\nerror: line 3: unknown command 'bogus'\n");
  r = run_driver_exe(args, "call /Nope SceneObject.SetActive true\n", scratch);
  EXPECT_EQ(r.status, 2);
  r = run_driver_exe(args, "pref coins\nquit\nbogus\n", scratch);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "int 3\n");  // the store kept the write of the first run
  r = run_driver_exe({"--scene", "no-such-scene", "--assets", (fixtures() / "game").string(),
                      "--device-root", device.path().string()},
                     "", scratch);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no-such-scene"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace coretest

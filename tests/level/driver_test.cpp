// The level scene played through the headless driver, as a tester would.
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "level/level_world.hpp"

namespace leveltest {
namespace {

// The status stays -1 when the pipe cannot be opened or its process does not exit normally, so a
// test that asks for 0 fails in those cases too.
struct DriverRun {
  std::vector<std::string> out;
  int status = -1;
};

// Runs the driver on the level fixture with `script`; stdout one line per
// entry (the game's log on stderr is dropped).
DriverRun drive(const std::string& script) {
  TempDir dir;
  const fs::path file = dir.path() / "script.txt";
  // The temporary stream closes at the end of this statement, so the whole script is on disk
  // before the driver starts.
  std::ofstream(file) << script;
  const std::string cmd =
      std::string("'") + PR_DRIVER_EXE + "' --headless --assets '" + fixture_dir().string() +
      "' --device-root '" + (dir.path() / "phone").string() +
      "' --size 1024x512 --scene gameplay --script '" + file.string() + "' 2>/dev/null";
  DriverRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  // Reads to end of file before pclose; closing earlier would cut the driver's output short.
  std::string all;
  while (size_t n = fread(buf, 1, sizeof buf, p)) all.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::istringstream lines(all);
  for (std::string l; std::getline(lines, l);) r.out.push_back(l);
  return r;
}

// Checks, taps and payouts in one run: the coins go from absent to 15, 30 and 45. tap-object,
// click, advance and frames print nothing, so each answer belongs to a text, pref, active, static
// or call line. Pref "2" is the key MoveNext writes when levelNum becomes 1.
TEST(LevelDriver, APlayerSolvesTwoLevelsAndRetriesTheSecond) {
  const DriverRun r = drive(R"(frames 1
text /HUD/Level
tap-object /Levels/Tap/Pieces/Stone
pref coins
tap-object /Levels/Tap/Pieces/Apple
pref coins
advance 2
active /Dialogs/Win
static AppController._isDialogue
click /Dialogs/Win/Next
static AppController.levelNum
pref "2"
advance 0.5
frames 1
active /Levels/Number
active /Levels/Tap
text /HUD/Level
static AppController._isDialogue
click /Levels/Number/Keys/B4
click /Levels/Number/Keys/B42
pref coins
call /GamePlayManager GamePlayManager.RetrySceneToload
advance 0.5
frames 1
text /HUD/Level
call /Levels LevelController.Submit 42
call /Levels LevelController.Submit "42"
call /Levels LevelController.Submit 7
pref coins
log
quit
)");
  ASSERT_EQ(r.status, 0);
  // The script gives 18 answers before the log lines; min keeps a shorter output from being read
  // past its end, and the comparison then fails.
  const std::vector<std::string> answers(r.out.begin(),
                                         r.out.begin() + std::min<size_t>(r.out.size(), 18));
  // After the retry the number pays once: the right text and the wrong
  // number after it change nothing.
  EXPECT_EQ(answers,
            (std::vector<std::string>{"\"Level 1\"", "absent", "int 15", "true", "true", "1",
                                      "int 1", "true", "false", "\"Level 2\"", "false", "int 30",
                                      "ok", "\"Level 2\"", "ok", "ok", "ok", "int 45"}));
  // Matches whole lines, case included, at any position, so "Wrong answer!" and "wrong answer!"
  // are two separate checks.
  auto has = [&](const std::string& line) {
    return std::find(r.out.begin(), r.out.end(), line) != r.out.end();
  };
  EXPECT_TRUE(has("log: Wrong answer!"));
  EXPECT_TRUE(has("log: Right answer!"));
  EXPECT_TRUE(has("log: 15"));
  EXPECT_TRUE(has("log: wrong answer!"));
  // "end" closes the log listing; quit itself prints nothing, as the next test's answers show.
  EXPECT_EQ(r.out.back(), "end");
}

// Drag targets are screen pixels with the world origin at 512, 256 and 64 pixels to a unit: 704
// 256 is (3, 0), where Star and Drop touch their targets, and 512 96 is (0, -2.5), where Moon is
// let go.
TEST(LevelDriver, DraggedItemsAndTheDripAreReachedThroughTheLevelsInTurn) {
  // MoveNext from the number level three times: word, drag, tools; then the drip.
  const DriverRun r = drive(R"(frames 1
call /GamePlayManager GamePlayManager.MoveNext
advance 0.5
call /GamePlayManager GamePlayManager.MoveNext
advance 0.5
call /GamePlayManager GamePlayManager.MoveNext
advance 0.5
frames 15
active /Levels/Drag
drag /Levels/Drag/Moon 512 96 4
get /Levels/Drag/Moon DragItmes.canMove
drag /Levels/Drag/Star 704 256 4
active /Levels/Drag/Star
call /GamePlayManager GamePlayManager.MoveNext
advance 0.5
call /GamePlayManager GamePlayManager.MoveNext
advance 0.5
frames 1
drag /Levels/Drip/Drop 704 256 4
active /Levels/Drip/Drop
active /Levels/Drip/PlacedDrop
get /Levels/Drip/Sun BoxCollider.enabled
quit
)");
  ASSERT_EQ(r.status, 0);
  // Moon's canMove is true because it is still gliding home, and Star is "missing" because placing
  // it destroys the object, while the placed Drop is only inactive.
  EXPECT_EQ(r.out, (std::vector<std::string>{"ok", "ok", "ok", "true", "true", "missing", "ok",
                                             "ok", "false", "true", "true"}));
}

}  // namespace
}  // namespace leveltest

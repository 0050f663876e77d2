// One process owns a device folder: a second copy of the game on it is told
// so, exits (1 for a window, 2 for a driver run) and writes nothing; a
// killed owner never blocks the next run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/storage/folder_lock.hpp"
#include "support/engine_probe.hpp"

namespace coretest {
namespace {

const std::string kInUse = "pocket-riddles: Pocket Riddles is already open on the device folder ";

// A driver run that owns `device` until it is killed: it waits for commands
// on a pipe that is never written.
class Owner {
 public:
  explicit Owner(const fs::path& device) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::execl(PR_DRIVER_EXE, PR_DRIVER_EXE, "--headless", "--device-root", device.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    // Started and settled once it answers a query.
    const char query[] = "pref coins\n";
    char answer[16] = {};
    if (::write(stdin_, query, sizeof query - 1) == sizeof query - 1)
      ready_ = ::read(stdout_, answer, sizeof answer) > 0;
  }
  bool ready() const { return ready_; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(stdin_);
    ::close(stdout_);
    pid_ = -1;
  }
  ~Owner() { kill(); }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1;
  bool ready_ = false;
};

TEST(OneOwner, ASecondDriverRunOnTheFolderExitsWith2AndWritesNothing) {
  TempDir device, scratch;
  Owner owner(device.path());
  ASSERT_TRUE(owner.ready());
  const auto before = std::distance(fs::directory_iterator(device.path()), {});
  ExeRun r =
      run_driver_exe({"--device-root", device.path().string()}, "set-pref int coins 7\n", scratch);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            kInUse + device.path().string() + " in another window or run; close that one first\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(std::distance(fs::directory_iterator(device.path()), {}), before);
  // Killed, the owner lets go at once: the next run plays.
  owner.kill();
  r = run_driver_exe({"--device-root", device.path().string()},
                     "set-pref int coins 7\npref coins\n", scratch);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "int 7\n");
}

// A second window says so in one line (and on screen, in a message window,
// where there is a display: here there is none to reach) and exits with 1
// without writing its log into the owner's folder.
TEST(OneOwner, ASecondWindowSaysSoAndExitsWith1) {
  TempDir device, scratch;
  engine::storage::FolderLock held(device.path());
  ASSERT_EQ(held.state(), engine::storage::FolderLock::State::owned);
  const fs::path err = scratch.path() / "err.txt";
  // As in the window tests: a named session bus keeps SDL's D-Bus client
  // from trying to autolaunch one.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string cmd =
      "timeout 30 env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:4093 "
      "DBUS_SESSION_BUS_ADDRESS='" +
      std::string(bus && *bus ? bus : "disabled:") + "' '" + std::string(PR_DRIVER_EXE) +
      "' --device-root '" + device.path().string() + "' 2> '" + err.string() + "' < /dev/null";
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  std::ifstream in(err);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first,
            kInUse + device.path().string() + " in another window or run; close that one first");
  EXPECT_FALSE(fs::exists(device.path() / "log.txt"));
}

TEST(OneOwner, TheLockIsHeldUntilItsOwnerEnds) {
  TempDir device;
  using State = engine::storage::FolderLock::State;
  {
    engine::storage::FolderLock first(device.path());
    EXPECT_EQ(first.state(), State::owned);
    // Even in the same process a second lock is refused (its own open file).
    engine::storage::FolderLock second(device.path());
    EXPECT_EQ(second.state(), State::in_use);
  }
  engine::storage::FolderLock again(device.path());
  EXPECT_EQ(again.state(), State::owned);
  // A folder that cannot be made: no lock, and the run goes on.
  std::ofstream(device.path() / "file") << "x";
  engine::storage::FolderLock none(device.path() / "file" / "below");
  EXPECT_EQ(none.state(), State::unavailable);
  EXPECT_NE(none.why().find("cannot make the lock file"), std::string::npos) << none.why();
}

}  // namespace
}  // namespace coretest

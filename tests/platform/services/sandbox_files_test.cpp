// The device folder's data files against hostile folders and disks: what
// sits where a file should be (a folder, a FIFO, links out of the folder or
// to /dev/zero, an oversize file), a full disk, a read-only folder, and the
// leftovers of interrupted writes.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "platform/prefs/pref_store.hpp"
#include "platform/services/device.hpp"
#include "platform/services/gallery.hpp"
#include "platform/services/leaderboard.hpp"
#include "platform/services/notices.hpp"
#include "platform/services/urls.hpp"
#include "platform/storage/data_file.hpp"
#include "platform/services/every_service.hpp"
#include "platform/services/services_world.hpp"

namespace {

namespace fs = std::filesystem;
using servicestest::World;

// A hang (a FIFO read or written in blocking mode) ends the test process
// with SIGALRM instead of waiting for ctest's time-out.
class SandboxFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { alarm(60); }
  void TearDown() override { alarm(0); }
};

// What can sit where a data file should be. `outside` is a file out of the
// device folder that nothing may read into the game or write.
struct Hostile {
  const char* name;
  std::function<void(const fs::path& where, const fs::path& outside)> make;
};

const std::vector<Hostile>& hostile_things() {
  static const std::vector<Hostile> things = {
      {"a folder",
       [](const fs::path& where, const fs::path&) {
         fs::create_directories(where);
         servicestest::write_file(where / "inside", "x");
       }},
      {"a FIFO",
       [](const fs::path& where, const fs::path&) { ASSERT_EQ(mkfifo(where.c_str(), 0644), 0); }},
      {"a link out of the device folder",
       [](const fs::path& where, const fs::path& outside) { fs::create_symlink(outside, where); }},
      {"a link to /dev/zero",
       [](const fs::path& where, const fs::path&) { fs::create_symlink("/dev/zero", where); }},
      {"a file over the size limit",
       [](const fs::path& where, const fs::path&) {
         servicestest::write_file(where, "");
         fs::resize_file(where, engine::storage::kMaxDataFileBytes + 1);  // sparse: no disk used
       }},
  };
  return things;
}

constexpr const char* kOutsideText = R"({"reports": [], "files": [], "screen": {"width": 7}})";

// Runs `use` once per hostile thing at the path `where(w)` (made while the
// engine is stopped, so start-up reads meet it too) and checks the promises
// every data file keeps: the call returns, the file outside is untouched,
// and the log names the file.
void for_each_hostile(const std::function<fs::path(World&)>& where,
                      const std::function<void(World&, const Hostile&)>& use) {
  for (const Hostile& h : hostile_things()) {
    SCOPED_TRACE(h.name);
    World w;
    const fs::path outside = w.base() / "outside.json";
    servicestest::write_file(outside, kOutsideText);
    const fs::path file = where(w);
    w.stop();
    h.make(file, outside);
    engine::log().clear();
    w.restart();
    use(w, h);
    EXPECT_EQ(servicestest::read_file(outside), kOutsideText);
    EXPECT_TRUE(engine::log().contains(file.string())) << "no log line names " << file;
  }
}

TEST_F(SandboxFilesTest, DeviceJsonThatIsNotARegularFileGivesTheDefaultDevice) {
  for_each_hostile([](World& w) { return w.device_root() / "device.json"; },
                   [](World& w, const Hostile&) {
                     EXPECT_EQ(w.services().device().config().screen.width, 1280);
                     EXPECT_EQ(servicestest::count_log_lines_containing("device: cannot read"), 1);
                   });
}

TEST_F(SandboxFilesTest, LeaderboardKeepsWhatSitsInItsPlaceAsideAndStoresTheReport) {
  for_each_hostile([](World& w) { return w.services().leaderboard().reports_file(); },
                   [](World& w, const Hostile&) {
                     auto& lb = w.services().leaderboard();
                     lb.authenticate({});
                     w.advance(1);
                     bool stored = false;
                     lb.report_score(9, "board", [&](bool ok) { stored = ok; });
                     w.frames(1);
                     EXPECT_TRUE(stored);
                     ASSERT_EQ(lb.reports().size(), 1u);
                     EXPECT_EQ(lb.reports()[0].score, 9);
                     EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lb.reports_file())));
                     EXPECT_EQ(servicestest::count_log_lines_containing("is unreadable"), 1);
                   });
}

TEST_F(SandboxFilesTest, GalleryKeepsWhatSitsInPlaceOfItsIndexAsideAndRegisters) {
  for_each_hostile([](World& w) { return w.services().gallery().index_file(); },
                   [](World& w, const Hostile&) {
                     const fs::path shot = w.device_root() / "DCIM" / "vexa" / "Zarnoth0.png";
                     servicestest::write_file(shot, "png");
                     auto& g = w.services().gallery();
                     EXPECT_TRUE(g.files().empty());
                     EXPECT_TRUE(g.register_file(shot.string()));
                     EXPECT_EQ(g.files(), std::vector<std::string>{"DCIM/vexa/Zarnoth0.png"});
                     // One when read, one when set aside.
                     EXPECT_EQ(servicestest::count_log_lines_containing("is unreadable"), 2);
                   });
}

TEST_F(SandboxFilesTest, OpenedUrlsAreNeverRecordedThroughWhatSitsInTheFilesPlace) {
  const fs::path urls_name = "opened-urls.txt";
  for_each_hostile([&](World& w) { return w.device_root() / urls_name; },
                   [](World& w, const Hostile&) {
                     EXPECT_TRUE(w.services().open_url("https://maker.example/"));
                     EXPECT_EQ(servicestest::count_log_lines_containing("url: cannot write"), 1);
                   });
}

// --- full disk and read-only folder ------------------------------------------------

// A disk that takes no file past `bytes`: writes beyond fail with EFBIG,
// as they fail with ENOSPC on a full disk, after a short write up to it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit l = old_;
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

// Makes `dir` read-only for this process: a read-only bind mount when
// running as root (who writes through permissions), else permissions.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(fs::path dir) : dir_(std::move(dir)) {
    if (geteuid() != 0) {
      fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write,
                      fs::perm_options::remove);
      ok_ = true;
    } else if (mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) == 0) {
      ok_ = mount(nullptr, dir_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
      mounted_ = true;
    }
  }
  ~ReadOnlyFolder() {
    if (mounted_) umount(dir_.c_str());
    if (geteuid() != 0) fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add);
  }
  bool ok() const { return ok_; }

 private:
  fs::path dir_;
  bool ok_ = false;
  bool mounted_ = false;
};

// Every file the game rewrites or appends to, each with one write that
// succeeds and one more to try on a broken disk.
struct Rewritten {
  const char* name;
  std::function<fs::path(World&)> file;
  std::function<bool(World&, int n)> write;  // the n-th write; true when reported done
};

std::vector<Rewritten> rewritten_files() {
  // The pictures exist before the disk breaks, as the game's screenshots do.
  auto shot = [](World& w, int n) {
    auto name = [&](int k) {
      return w.device_root() / "DCIM" / "vexa" /
             ("Zarnoth" + std::to_string(k) + std::string(40, 'x') + ".png");
    };
    for (int k = 1; k <= 3; ++k)
      if (!fs::exists(name(k))) servicestest::write_file(name(k), "png");
    return name(n);
  };
  return {
      {"gallery index", [](World& w) { return w.services().gallery().index_file(); },
       [shot](World& w, int n) {
         return w.services().gallery().register_file(shot(w, n).string());
       }},
      {"leaderboard", [](World& w) { return w.services().leaderboard().reports_file(); },
       [](World& w, int n) {
         auto& lb = w.services().leaderboard();
         if (!lb.is_authenticated()) {
           lb.authenticate({});
           w.advance(1);
         }
         bool stored = false;
         lb.report_score(n, "board" + std::string(40, 'b'), [&](bool ok) { stored = ok; });
         w.frames(1);
         return stored;
       }},
      {"opened URLs", [](World& w) { return w.services().urls().record_file(); },
       [](World& w, int n) {
         const size_t before = engine::log().lines().size();
         w.services().open_url("https://maker.example/" + std::to_string(n) + std::string(60, 'u'));
         for (size_t i = before; i < engine::log().lines().size(); ++i)
           if (engine::log().lines()[i].find("cannot write") != std::string::npos) return false;
         return true;
       }},
  };
}

void expect_old_file_kept(World& w, const Rewritten& f,
                          const std::function<void()>& break_disk_and_write) {
  ASSERT_TRUE(f.write(w, 1));
  const fs::path file = f.file(w);
  const std::string before = servicestest::read_file(file);
  ASSERT_FALSE(before.empty());
  engine::log().clear();
  break_disk_and_write();
  EXPECT_EQ(servicestest::read_file(file), before) << "the old file must stay as it was";
  EXPECT_EQ(servicestest::count_log_lines_containing("cannot write " + file.string()), 1);
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    EXPECT_FALSE(engine::storage::is_leftover_temporary(e.path().filename().string())) << e.path();
  // Once the disk is well again, writing works again.
  EXPECT_TRUE(f.write(w, 3));
}

TEST_F(SandboxFilesTest, AFullDiskKeepsTheOldFileAndSaysSo) {
  for (const Rewritten& f : rewritten_files()) {
    SCOPED_TRACE(f.name);
    World w;
    expect_old_file_kept(w, f, [&] {
      const auto size = fs::file_size(f.file(w));
      FileSizeLimit full(size + 8);  // room for a few bytes, not for the new text
      EXPECT_FALSE(f.write(w, 2));
    });
  }
}

TEST_F(SandboxFilesTest, AReadOnlyDeviceFolderKeepsTheOldFileAndSaysSo) {
  {
    World probe;
    if (!ReadOnlyFolder(probe.device_root()).ok())
      GTEST_SKIP() << "this machine lets the test make no folder read-only";
  }
  for (const Rewritten& f : rewritten_files()) {
    SCOPED_TRACE(f.name);
    World w;
    expect_old_file_kept(w, f, [&] {
      ReadOnlyFolder read_only(f.file(w).parent_path());
      EXPECT_FALSE(f.write(w, 2));
    });
  }
}

// --- progress that cannot be saved -------------------------------------------------

// The window has no terminal: when the store cannot reach the disk the
// player's parent is told on screen, once per run, whatever else fails.
TEST_F(SandboxFilesTest, ProgressThatCannotBeSavedIsToldOnScreenOncePerRun) {
  const std::vector<std::string> once = {engine::Notices::kCannotSave};
  struct Case {
    const char* name;
    const char* why;  // in the log line
    std::function<void(World&)> break_and_play;
  };
  const std::vector<Case> cases = {
      {"the device folder cannot be made", "no store file could be opened at",
       [](World& w) {
         w.stop();
         fs::remove_all(w.device_root());
         servicestest::write_file(w.device_root(), "a file where the folder should be");
         w.restart();
       }},
      {"the disk is full", "prefs.db failed",
       [](World& w) {
         const auto size = fs::file_size(w.device_root() / "prefs.db");
         FileSizeLimit full(size + 1024);
         w.services().prefs().set_string("photo", std::string(64 * 1024, 'p'));
         w.frames(1);
       }},
      {"the browser refuses its storage", "storage refused by the browser",
       [](World& w) { w.services().report_progress_not_saved("storage refused by the browser"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    engine::log().clear();
    w.frames(2);
    EXPECT_TRUE(w.services().notices().shown().empty());
    c.break_and_play(w);
    w.frames(2);
    w.services().prefs().set_int("coins", 45);
    w.services().report_progress_not_saved("again");
    w.frames(2);
    EXPECT_EQ(w.services().notices().shown(), once);
    EXPECT_EQ(w.services().notices().note(w.now()), engine::Notices::kCannotSave);
    w.advance(engine::Notices::kLastingSeconds);
    EXPECT_EQ(w.services().notices().note(w.now()), "");
    EXPECT_EQ(servicestest::count_log_lines_containing(std::string("progress cannot be saved: ")),
              2);
    EXPECT_TRUE(engine::log().contains(c.why));
  }
}

// --- leftovers of interrupted writes -----------------------------------------------

TEST_F(SandboxFilesTest, UnfinishedFilesOfInterruptedWritesAreRemovedAtStart) {
  World w;
  const fs::path root = w.device_root();
  const fs::path data = w.services().sandbox().persistent_data_path();
  w.stop();
  const std::vector<fs::path> unfinished = {
      root / "DCIM" / "vexa" / "Zarnoth3.png.part",
      data / "shots" / "Zarnoth4.png.part",
      root / "leaderboard.json.tmp-Ab12Cd",
      root / "DCIM" / ".gallery-index.json.tmp-x0Y9zQ",
  };
  const std::vector<fs::path> kept = {
      root / "DCIM" / "vexa" / "Zarnoth2.png", root / "DCIM" / "notes.part",
      root / "leaderboard.json.tmp-toolong",
      root / "elsewhere" / "Zarnoth5.png.part",  // not a folder the game writes pictures to
  };
  for (const auto& p : unfinished) servicestest::write_file(p, "half");
  for (const auto& p : kept) servicestest::write_file(p, "whole");
  const fs::path outside = w.base() / "outside.png.part";
  servicestest::write_file(outside, "not ours");
  fs::create_symlink(outside, root / "DCIM" / "link.png.part");
  engine::log().clear();
  w.restart();
  for (const auto& p : unfinished) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(servicestest::count_log_lines_containing("sandbox: removed 4 unfinished files"), 1);
  engine::log().clear();
  w.restart();
  EXPECT_EQ(servicestest::count_log_lines_containing("sandbox: removed"), 0);
}

}  // namespace

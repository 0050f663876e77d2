// Libraries load on demand: a headless run never loads the desktop backend's
// libraries (SDL) nor libcurl; the first screenshot opens the desktop module,
// the first http(s) download opens libcurl, and file: addresses never do.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>

#include "platform/net/download.hpp"
#include "support/http_server.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  std::string loader_log;  // the dynamic loader's own lines (LD_DEBUG=libs) and the game's log
  // Stays -1 if the program could not be started or was ended by a signal, so a test asking for 0
  // fails in both cases.
  int status = -1;
};

// Runs the program headless on `script`, with the dynamic loader telling
// which libraries it opens.
ProgramRun run_headless(const testsupport::TempDir& dir, const std::string& script) {
  const fs::path file = dir.write("script.txt", script);
  // The order of the redirections matters: stderr is first pointed at the pipe, then stdout alone
  // is thrown away. Swapped, both would go to /dev/null and the log would be empty.
  const std::string cmd = std::string("LD_DEBUG=libs '") + PR_DRIVER_EXE +
                          "' --headless --device-root '" + (dir.path() / "phone").string() +
                          "' --script '" + file.string() + "' 2>&1 >/dev/null";
  ProgramRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.loader_log.append(buf, n);
  // Called only after reading to the end, because a child blocked on a full pipe would never exit
  // and pclose would wait for it.
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// A plain substring search, so "libSDL2" also matches names with a version suffix, and any mention
// in the game's own log counts too.
bool opened(const ProgramRun& r, const std::string& library) {
  return r.loader_log.find(library) != std::string::npos;
}

TEST(BackendLoading, AHeadlessRunLoadsNeitherTheWindowsLibrariesNorLibcurl) {
  testsupport::TempDir dir("pr-loading");
  const ProgramRun r = run_headless(dir, "frames 30\nquit\n");
  // Checked first because a run that failed early would have an almost empty log, and the checks
  // for absence below would pass for nothing.
  ASSERT_EQ(r.status, 0) << r.loader_log.substr(0, 2000);
  EXPECT_FALSE(opened(r, "libSDL2")) << "SDL loaded by a headless run";
  EXPECT_FALSE(opened(r, "libcurl")) << "libcurl loaded with no http(s) download";
  EXPECT_FALSE(opened(r, "pocket-riddles-desktop")) << "desktop module loaded with no screenshot";
}

#ifdef PR_HAVE_DESKTOP
TEST(BackendLoading, TheFirstScreenshotOpensTheDesktopModule) {
  testsupport::TempDir dir("pr-loading");
  const fs::path png = dir.path() / "shot.png";
  const ProgramRun r = run_headless(dir, "frames 1\nscreenshot " + png.string() + "\nquit\n");
  ASSERT_EQ(r.status, 0) << r.loader_log.substr(0, 2000);
  EXPECT_TRUE(opened(r, "libSDL2"));
  EXPECT_TRUE(fs::file_size(png) > 0);
}
#endif

bool libcurl_loaded() {
  // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
  // load it. A handle obtained this way still adds a reference, which dlclose gives back.
  void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

TEST(BackendLoading, LibcurlOpensAtTheFirstHttpDownloadNotForBundledFiles) {
  ASSERT_FALSE(libcurl_loaded()) << "this test needs a process that has not used libcurl";
  testsupport::TempDir assets("pr-loading-assets");
  assets.write("promo/root.plist", "<plist/>");
  testsupport::HttpServer http;
  http.serve("a.txt", "over the network", "text/plain");

  engine::Downloader dl(assets.path());
  // The bundled file must come first: once the http download has brought libcurl in, its absence
  // could no longer be shown.
  auto bundled = dl.get("file:promo/root.plist");
  ASSERT_TRUE(dl.wait_idle_for_tests(std::chrono::seconds(5)));
  EXPECT_EQ(bundled->error(), "");
  EXPECT_EQ(bundled->text(), "<plist/>");
  EXPECT_FALSE(libcurl_loaded());

  auto remote = dl.get(http.url("/static/a.txt"));
  ASSERT_TRUE(dl.wait_idle_for_tests(std::chrono::seconds(10)));
  EXPECT_EQ(remote->error(), "");
  EXPECT_EQ(remote->text(), "over the network");
  EXPECT_TRUE(libcurl_loaded());
}

}  // namespace

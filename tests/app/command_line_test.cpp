// What the person at the keyboard sees from the command line: help once with
// a line per option, the version, one line for a wrong option or folder, and
// the exit statuses scripts rely on (0 asked for, 2 wrong use).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// `env` goes before the program: "VAR=value ..." or "env -u VAR ...".
Outcome run(const std::string& args, const std::string& env = "") {
  const std::string err_file = ::testing::TempDir() + "/command-line-err.txt";
  const std::string cmd =
      env + " '" + PR_DRIVER_EXE + "' " + args + " </dev/null 2>'" + err_file + "'";
  Outcome r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  const int st = ::pclose(p);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  if (FILE* f = std::fopen(err_file.c_str(), "r")) {
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) r.err.append(buf, n);
    std::fclose(f);
  }
  return r;
}

int lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

TEST(CommandLine, HelpVersionAndWrongUse) {
  const struct {
    const char* args;
    int status;
    std::vector<std::string> out;  // each in stdout
    int err_lines;
    const char* err;  // in stderr
  } cases[] = {
      {"--help", 0, {"usage: pocket-riddles", "--renderer", "--assets DIR", "--version"}, 0, ""},
      {"--version", 0, {"pocket-riddles "}, 0, ""},
      {"--colour", 2, {}, 1, "unknown option --colour"},
      {"--renderer fast", 2, {}, 1, "--renderer needs software or accelerated"},
      {"--fps", 2, {}, 1, "--fps needs"},
      {"--download-timeout 0", 2, {}, 1, "--download-timeout needs milliseconds"},
      {"--download-timeout soon", 2, {}, 1, "--download-timeout needs milliseconds"},
      {"--headless --assets /nonexistent/pr-assets",
       2,
       {},
       1,
       "no assets folder at /nonexistent/pr-assets"},
      {"--demo --assets /", 2, {}, 1, "has no build.json"},
      // The driver may run services alone, but says that no scene is loaded.
      {"--headless --assets /", 0, {}, 1, "has no build.json: no scene is loaded"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    for (const auto& w : c.out) EXPECT_NE(r.out.find(w), std::string::npos) << c.args << ": " << w;
    if (c.status != 0) {
      EXPECT_EQ(r.out.find("usage:"), std::string::npos) << c.args;
    }
    EXPECT_EQ(lines(r.err), c.err_lines) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
  }
  // Once, with a line of its own for every option.
  const Outcome help = run("--help");
  EXPECT_EQ(help.out.find("usage:"), help.out.rfind("usage: pocket-riddles [")) << help.out;
  for (const char* opt : {"--headless", "--demo", "--script", "--device-root", "--settings",
                          "--assets", "--scene", "--size", "--portrait", "--fps", "--shots",
                          "--free-network", "--download-timeout", "--renderer", "--help", "--version"})
    EXPECT_NE(help.out.find("\n  " + std::string(opt)), std::string::npos) << opt;
}

}  // namespace

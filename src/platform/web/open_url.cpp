// A page cannot start programs: the one program the platform starts is the
// desktop's web-page opener (UrlOpener, services/urls.cpp), and in the
// browser the page itself is that opener. This posix_spawnp opens the address
// (argv[1]) in a new tab; the pid it reports is -1, which the opener's reaper
// drops at once.
#include <emscripten/emscripten.h>
#include <spawn.h>

#include <cerrno>

// EM_ASM names its arguments $0, $1, ...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

extern "C" int posix_spawnp(pid_t* pid, const char*, const posix_spawn_file_actions_t*,
                            const posix_spawnattr_t*, char* const argv[], char* const[]) {
  if (!argv || !argv[0] || !argv[1]) return EINVAL;
  EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, argv[1]);
  if (pid) *pid = -1;
  return 0;
}

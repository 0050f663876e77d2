#include "platform/desktop/alsa_messages.hpp"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/core/log.hpp"

namespace engine {

#ifndef __EMSCRIPTEN__
namespace {
// snd_lib_error_handler_t of <alsa/error.h>; declared here so the build
// needs no ALSA headers.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void alsa_to_log(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  std::string out = "audio: ALSA ";
  out += file ? file : "?";
  out += ':' + std::to_string(line) + " (" + (function ? function : "?") + ") " + text;
  if (err != 0) out += " [" + std::to_string(err) + "]";
  log().write(LogLevel::info, out);
}
}  // namespace

void route_alsa_messages_to_log() {
  // Kept loaded for the process's life: the handler must outlive SDL's use.
  static void* const lib = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!lib) return;
  auto set = reinterpret_cast<SetAlsaErrorHandler>(::dlsym(lib, "snd_lib_error_set_handler"));
  if (set) set(&alsa_to_log);
}
#else
// The browser has no ALSA, and this build no dlopen.
void route_alsa_messages_to_log() {}
#endif

}  // namespace engine

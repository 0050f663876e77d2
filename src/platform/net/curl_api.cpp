/*
 * Opens libcurl at run time and fills a table of function pointers through which callers reach the
 * library. The steps run in order: open it, look up each symbol, initialise it globally, stopping
 * at the first that fails. This happens once per process, and the outcome is kept, so later calls
 * get the same table or the same error text.
 */
#include "platform/net/curl_api.hpp"

#include <dlfcn.h>

#include <mutex>

namespace engine {

namespace {

template <typename Fn>
bool bind(void* lib, const char* name, Fn& out) {
  // The symbol takes whatever type the field has, so a wrong signature in CurlApi would still
  // compile and only misbehave when called.
  out = reinterpret_cast<Fn>(dlsym(lib, name));
  return out != nullptr;
}

bool load(CurlApi& api, std::string& error) {
  // The soname of libcurl 7.x and 8.x (the ABI has not changed since 7.16).
  void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    // dlerror() clears its message as it returns it, so one result serves both the test and the
    // text.
    const char* why = dlerror();
    error = std::string("libcurl unavailable: ") + (why ? why : "not found");
    return false;
  }
  const bool ok = bind(lib, "curl_global_init", api.global_init) &&
                  bind(lib, "curl_easy_init", api.easy_init) &&
                  bind(lib, "curl_easy_setopt", api.easy_setopt) &&
                  bind(lib, "curl_easy_getinfo", api.easy_getinfo) &&
                  bind(lib, "curl_easy_cleanup", api.easy_cleanup) &&
                  bind(lib, "curl_easy_reset", api.easy_reset) &&
                  bind(lib, "curl_easy_strerror", api.easy_strerror) &&
                  bind(lib, "curl_multi_init", api.multi_init) &&
                  bind(lib, "curl_multi_cleanup", api.multi_cleanup) &&
                  bind(lib, "curl_multi_add_handle", api.multi_add_handle) &&
                  bind(lib, "curl_multi_remove_handle", api.multi_remove_handle) &&
                  bind(lib, "curl_multi_perform", api.multi_perform) &&
                  bind(lib, "curl_multi_info_read", api.multi_info_read) &&
                  bind(lib, "curl_multi_poll", api.multi_poll) &&
                  bind(lib, "curl_multi_wakeup", api.multi_wakeup);
  if (!ok) {
    error = "libcurl unavailable: too old (needs curl_multi_poll and curl_multi_wakeup)";
    return false;
  }
  if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    error = "libcurl unavailable: global initialisation failed";
    return false;
  }
  return true;  // the library stays loaded: its threads and handles outlive any caller
}

}  // namespace

const CurlApi* curl_api(std::string& error) {
  static CurlApi api{};
  static std::string load_error;
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] { loaded = load(api, load_error); });
  // A failed load also uses up the flag, so it is not tried again; on success `error` is left
  // untouched.
  if (!loaded) error = load_error;
  return loaded ? &api : nullptr;
}

}  // namespace engine

#pragma once
// libcurl, opened with dlopen at the first http(s) download instead of being
// linked: a run that fetches nothing over the network (every headless test,
// bundled file: addresses) does not pay for loading libcurl and the ~30
// libraries behind it at start-up. Only the functions the downloader calls.
#include <curl/curl.h>

#include <string>

namespace engine {

struct CurlApi {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  void (*easy_reset)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  CURLM* (*multi_init)();
  CURLMcode (*multi_cleanup)(CURLM*);
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int*);
  CURLMsg* (*multi_info_read)(CURLM*, int*);
  CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd[], unsigned int, int, int*);
  CURLMcode (*multi_wakeup)(CURLM*);
};

// The library, loaded and globally initialised at the first call (thread
// safe); nullptr with `error` set when it cannot be loaded.
const CurlApi* curl_api(std::string& error);

}  // namespace engine

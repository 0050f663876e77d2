#pragma once
// What a request carries from get() to its handle, on either download
// transport (the host's libcurl worker in download.cpp, the browser's fetch
// in web/fetch_download.cpp); each transport's Job extends it with the state
// of its transfer. The Downloader parts both transports share (opening a
// request, delivering finished jobs in pump()) are in download_common.cpp.
// Platform-internal.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/download.hpp"

namespace engine {

struct Downloader::Result {
  virtual ~Result() = default;

  std::shared_ptr<Download> target;  // main thread only
  std::string url;
  DownloadLimits limits;  // those in force when get() was called

  // The outcome, moved into the handle by deliver(); a transport writes it
  // before the job is handed back.
  std::vector<std::uint8_t> body;
  std::string error;
  long status = 0;
};

}  // namespace engine

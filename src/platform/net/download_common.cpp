// The Downloader parts both transports share: the limits, opening a request
// (the address check, bundled files read at once) and pump()'s delivery of
// finished jobs to their handles. Each transport provides the rest of
// Downloader (its Job and Worker, get(), settle(), take_finished()).
#include <algorithm>
#include <string>
#include <utility>

#include "platform/core/log.hpp"
#include "platform/net/address_rules.hpp"
#include "platform/net/download_job.hpp"

namespace engine {

using namespace net_rules;

void Downloader::set_limits(DownloadLimits l) {
  const DownloadLimits defaults;
  auto fix = [](long& value, long fallback, const char* name) {
    log().write(std::string("downloads: ") + name + " " + std::to_string(value) +
                " would lift the limit; using " + std::to_string(fallback));
    value = fallback;
  };
  if (l.connect_timeout_ms <= 0)
    fix(l.connect_timeout_ms, defaults.connect_timeout_ms, "connect_timeout_ms");
  if (l.total_timeout_ms <= 0)
    fix(l.total_timeout_ms, defaults.total_timeout_ms, "total_timeout_ms");
  if (l.max_redirects < 0) fix(l.max_redirects, defaults.max_redirects, "max_redirects");
  // A negative low-speed setting just switches that check off; the total
  // time-out still bounds the transfer.
  l.low_speed_bytes = std::max(0L, l.low_speed_bytes);
  l.low_speed_seconds = std::max(0L, l.low_speed_seconds);
  limits_ = l;
}

bool Downloader::open(Result& job, std::string url) {
  job.target = std::shared_ptr<Download>(new Download(url));
  job.url = std::move(url);
  job.limits = limits_;
  longest_timeout_ms_ = std::max(longest_timeout_ms_, limits_.total_timeout_ms);
  ++pending_;
  bool is_file = false;
  job.error = refusal(job.url, is_file);
  if (!job.error.empty()) return false;
  if (!is_file) return true;
  // A bundled file is read at once, on this thread, without the transport.
  if (auto path = resolve_asset(job.url, assets_, job.error))
    read_asset(*path, job.limits.max_body, job.body, job.error);
  return false;
}

void Downloader::deliver(Result& job, bool log_failure) {
  Download& d = *job.target;
  d.bytes_ = std::move(job.body);
  d.error_ = std::move(job.error);
  d.status_ = job.status;
  d.done_ = true;
  --pending_;
  if (log_failure && !d.error_.empty())
    log().write("download " + for_log(d.url_) + ": " + d.error_);
}

void Downloader::deliver_all(Results& jobs, bool log_failure) {
  for (auto& job : jobs) deliver(*job, log_failure);
  jobs.clear();
}

void Downloader::pump() {
  if (pending_ == 0) return;
  if (settled_ && ready_.size() != pending_) settle();
  deliver_all(ready_, true);
  take_finished(delivering_);
  deliver_all(delivering_, true);
}

}  // namespace engine

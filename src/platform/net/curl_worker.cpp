// The worker thread's side of the host's downloads: one libcurl multi
// handle, the transfers' options and callbacks, and how a transfer's end
// becomes the job's outcome.
#include "platform/net/curl_worker.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

namespace engine {

using namespace curl_worker;

namespace {

constexpr const char* kAllowedProtocols = "http,https";
constexpr std::size_t kMaxReasonLength = 64;

}  // namespace

std::size_t Downloader::Worker::on_body(char* data, std::size_t size, std::size_t count,
                                        void* user) {
  auto* job = static_cast<Job*>(user);
  std::size_t len = size * count;
  // body.size() <= max_body always holds, so the subtraction cannot wrap.
  if (len > job->limits.max_body - job->body.size()) {
    job->over_limit = true;
    return 0;  // anything but `len` aborts the transfer
  }
  if (job->body.capacity() == 0) {
    curl_off_t announced = -1;
    curl().easy_getinfo(job->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0)
      job->body.reserve(std::min(static_cast<std::size_t>(announced), job->limits.max_body));
  }
  job->body.insert(job->body.end(), data, data + len);
  return len;
}

// Keeps the reason phrase of the latest status line ("HTTP/1.1 404 Not
// Found"), reduced to printable ASCII because it goes into log lines.
std::size_t Downloader::Worker::on_header(char* data, std::size_t size, std::size_t count,
                                          void* user) {
  auto* job = static_cast<Job*>(user);
  std::size_t len = size * count;
  std::string_view line(data, len);
  if (line.starts_with("HTTP/")) {
    job->reason.clear();
    auto sp1 = line.find(' ');
    auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 != std::string_view::npos) {
      for (char c : line.substr(sp2 + 1)) {
        if (c == '\r' || c == '\n' || job->reason.size() >= kMaxReasonLength) break;
        job->reason.push_back(c >= 0x20 && c < 0x7f ? c : '?');
      }
    }
  }
  return len;
}

void Downloader::Worker::begin(std::unique_ptr<Job> job) {
  CURL* e = spare ? std::exchange(spare, nullptr) : curl().easy_init();
  if (!e) {
    job->error = "cannot start a transfer (libcurl unavailable)";
    hand_back(std::move(job));
    return;
  }
  job->easy = e;
  const DownloadLimits& l = job->limits;
  // The protocol restriction is what keeps redirects away from file: and
  // friends; a libcurl that cannot apply it gets no transfer at all.
  bool ok = curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, kAllowedProtocols) == CURLE_OK &&
            curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols) == CURLE_OK;
  ok = ok && curl().easy_setopt(e, CURLOPT_URL, job->url.c_str()) == CURLE_OK;
  if (!ok) {
    job->error = "cannot start a transfer for this address";
    recycle(e);
    job->easy = nullptr;
    hand_back(std::move(job));
    return;
  }
  curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl().easy_setopt(e, CURLOPT_MAXREDIRS, l.max_redirects);
  curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, l.connect_timeout_ms);
  curl().easy_setopt(e, CURLOPT_TIMEOUT_MS, l.total_timeout_ms);
  curl().easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, l.low_speed_bytes);
  curl().easy_setopt(e, CURLOPT_LOW_SPEED_TIME, l.low_speed_seconds);
  // Lets libcurl refuse an announced oversize body before it arrives; the
  // write callback enforces the limit for bodies sent without a length.
  // (0 would mean "no limit" here, so it is left out then.)
  if (l.max_body > 0) {
    auto cap = std::min<std::size_t>(l.max_body, std::numeric_limits<curl_off_t>::max());
    curl().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
  }
  curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl().easy_setopt(e, CURLOPT_USERAGENT, "pocket-riddles/1");
  curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl().easy_setopt(e, CURLOPT_WRITEDATA, job.get());
  curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl().easy_setopt(e, CURLOPT_HEADERDATA, job.get());
  curl().easy_setopt(e, CURLOPT_ERRORBUFFER, job->errbuf);
  curl().easy_setopt(e, CURLOPT_PRIVATE, job.get());
  if (curl().multi_add_handle(multi, e) != CURLM_OK) {
    job->error = "cannot start a transfer (libcurl refused the handle)";
    recycle(e);
    job->easy = nullptr;
    hand_back(std::move(job));
    return;
  }
  job->active_slot = active.size();
  active.push_back(std::move(job));
}

void Downloader::Worker::complete(CURL* easy, CURLcode result) {
  // The handle carries its job (CURLOPT_PRIVATE) and the job its place in
  // `active`: found in O(1), however many transfers run at once.
  char* mine = nullptr;
  curl().easy_getinfo(easy, CURLINFO_PRIVATE, &mine);
  auto* found = reinterpret_cast<Job*>(mine);
  if (!found || found->active_slot >= active.size() || active[found->active_slot].get() != found)
    return;
  std::unique_ptr<Job> job = std::move(active[found->active_slot]);
  if (job->active_slot + 1 != active.size()) {
    active[job->active_slot] = std::move(active.back());
    active[job->active_slot]->active_slot = job->active_slot;
  }
  active.pop_back();

  if (result == CURLE_OK) {
    long code = 0;
    curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    job->status = code;
    if (code < 200 || code > 299) {
      job->error = "HTTP " + std::to_string(code);
      if (!job->reason.empty()) job->error += " " + job->reason;
    }
  } else {
    job->body = {};
    if (job->over_limit || result == CURLE_FILESIZE_EXCEEDED) {
      job->error =
          "body larger than the limit of " + std::to_string(job->limits.max_body) + " bytes";
    } else {
      std::string_view detail = job->errbuf[0] ? job->errbuf : curl().easy_strerror(result);
      while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r'))
        detail.remove_suffix(1);
      // The address itself was checked in get(), so an unsupported
      // protocol after a redirect is the redirect's; without one it is an
      // answer that is not HTTP at all (a garbage status line).
      long redirects = 0;
      curl().easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
      if (result == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0)
        job->error =
            "refused: redirect to a scheme other than http or https (" + std::string(detail) + ")";
      else if (result == CURLE_UNSUPPORTED_PROTOCOL)
        job->error = "the server's answer is not HTTP (" + std::string(detail) + ")";
      else
        job->error = std::string(detail);
    }
  }
  end_transfer(*job);
  hand_back(std::move(job));
}

void Downloader::Worker::run() {
  std::vector<std::unique_ptr<Job>> batch;
  for (;;) {
    {
      std::lock_guard lock(mu);
      if (stop) break;
      has_incoming.store(false, std::memory_order_relaxed);
      batch.swap(incoming);
    }
    for (auto& job : batch) begin(std::move(job));
    batch.clear();

    int running = 0;
    curl().multi_perform(multi, &running);
    int left = 0;
    bool completed = false;
    while (CURLMsg* msg = curl().multi_info_read(multi, &left)) {
      if (msg->msg == CURLMSG_DONE) {
        complete(msg->easy_handle, msg->data.result);
        completed = true;
      }
    }
    // A script that waited for this result often asks for the next address
    // as soon as it has it: catch that request without falling asleep.
    if (completed && active.empty() && kCanSpin) {
      {
        std::lock_guard lock(mu);
        spinning = true;
      }
      bool asked = spin_for([this] { return has_incoming.load(std::memory_order_acquire); },
                            std::chrono::steady_clock::time_point::max());
      {
        std::lock_guard lock(mu);
        spinning = false;
        asked = asked || !incoming.empty();
      }
      if (asked) continue;
    }
    // Sleeps until a socket is ready, libcurl's next time-out, or a wake-up
    // from get() or the destructor.
    curl().multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // Shutting down: everything not finished ends as cancelled.
  std::vector<std::unique_ptr<Job>> rest;
  {
    std::lock_guard lock(mu);
    rest.swap(incoming);
  }
  for (auto& job : active) {
    end_transfer(*job);
    rest.push_back(std::move(job));
  }
  active.clear();
  for (auto& job : rest) {
    job->body = {};
    job->status = 0;
    job->error = kCancelled;
    hand_back(std::move(job));
  }
}

bool Downloader::Worker::wait_handed_back(std::chrono::steady_clock::time_point deadline,
                                          std::uint64_t count) {
  auto reached = [this, count] { return handed_back.load(std::memory_order_acquire) >= count; };
  if (kCanSpin && spin_for(reached, deadline)) return true;
  std::unique_lock lock(mu);
  return cv.wait_until(lock, deadline, reached);
}

}  // namespace engine

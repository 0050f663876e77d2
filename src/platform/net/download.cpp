#include "platform/net/download.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/core/log.hpp"
#include "platform/net/address_rules.hpp"
#include "platform/net/curl_api.hpp"

namespace engine {

using namespace net_rules;

namespace {

constexpr const char* kAllowedProtocols = "http,https";
constexpr const char* kCancelled = "cancelled: downloader shut down";
constexpr std::size_t kMaxReasonLength = 64;

// How long a thread that expects the other one's answer within microseconds
// spins before it sleeps. Waking a sleeping thread costs 20-60 us on a
// loaded machine, as much as a whole loopback transfer; a hand-off in each
// direction per download doubled the time of a sequential chain. The spin
// costs at most this much CPU per hand-off when the answer is slow.
constexpr auto kSpin = std::chrono::microseconds(250);

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// One core: a spinning thread would only hold up the one it waits for.
const bool kCanSpin = std::thread::hardware_concurrency() > 1;

// Spins on `ready` for up to kSpin (never past `deadline`); true once it holds.
template <typename Ready>
bool spin_for(Ready ready, std::chrono::steady_clock::time_point deadline) {
  const auto until = std::min(deadline, std::chrono::steady_clock::now() + kSpin);
  do {
    if (ready()) return true;
    cpu_relax();
  } while (std::chrono::steady_clock::now() < until);
  return ready();
}

// The loaded library; only called once Worker::start() has loaded it.
const CurlApi& curl() {
  std::string unused;
  return *curl_api(unused);
}

}  // namespace

struct Downloader::Job {
  std::shared_ptr<Download> target;  // main thread only
  std::string url;
  DownloadLimits limits;

  // Results, written by the worker before the job is handed back.
  std::vector<std::uint8_t> body;
  std::string error;
  long status = 0;

  // Transfer state, worker only.
  CURL* easy = nullptr;
  bool over_limit = false;
  std::string reason;  // reason phrase of the latest status line
  char errbuf[CURL_ERROR_SIZE] = {};
};

struct Downloader::Worker {
  CURLM* multi = nullptr;  // null until the first http(s) download
  // The handle of the last finished transfer, reset, for the next one: a
  // fresh handle would allocate its buffers and state again.
  CURL* spare = nullptr;

  std::mutex mu;
  std::condition_variable cv;                  // signalled when `finished` grows
  std::vector<std::unique_ptr<Job>> incoming;  // guarded by mu
  std::vector<std::unique_ptr<Job>> finished;  // guarded by mu
  bool stop = false;                           // guarded by mu
  // The worker is spinning for the next request, so get() need not wake it
  // (a wake-up left pending would cost the next transfer an idle poll).
  bool spinning = false;  // guarded by mu
  // Lock-free mirrors for the spinning waits: jobs ever handed back (written
  // under mu), and whether `incoming` may hold a job.
  std::atomic<std::uint64_t> handed_back{0};
  std::atomic<bool> has_incoming{false};

  std::vector<std::unique_ptr<Job>> active;  // worker thread only
  std::thread thread;

  ~Worker() {
    if (spare) curl().easy_cleanup(spare);
    if (multi) curl().multi_cleanup(multi);
  }

  void hand_back(std::unique_ptr<Job> job) {
    {
      std::lock_guard lock(mu);
      finished.push_back(std::move(job));
      handed_back.fetch_add(1, std::memory_order_release);
    }
    cv.notify_all();
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user);
  void run();
  void begin(std::unique_ptr<Job> job);
  void complete(CURL* easy, CURLcode result);
  // Takes the handle off the multi (its connection stays in the multi's
  // cache for the next transfer to the same host) and keeps it as the spare.
  void end_transfer(Job& job) {
    curl().multi_remove_handle(multi, job.easy);
    recycle(job.easy);
    job.easy = nullptr;
  }
  void recycle(CURL* easy) {
    if (spare) {
      curl().easy_cleanup(easy);
      return;
    }
    // Back to libcurl's defaults: nothing of one transfer's options (limits,
    // callbacks, the job pointer) survives into the next.
    curl().easy_reset(easy);
    spare = easy;
  }
};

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
  active.push_back(std::move(job));
}

void Downloader::Worker::complete(CURL* easy, CURLcode result) {
  auto it = std::find_if(active.begin(), active.end(),
                         [easy](const std::unique_ptr<Job>& j) { return j->easy == easy; });
  if (it == active.end()) return;
  std::unique_ptr<Job> job = std::move(*it);
  *it = std::move(active.back());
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

Downloader::Downloader(std::filesystem::path assets_root, DownloadLimits limits) {
  set_limits(limits);
  worker_ = std::make_unique<Worker>();
  std::error_code ec;
  auto root = std::filesystem::canonical(assets_root, ec);
  if (!ec && std::filesystem::is_directory(root, ec)) {
    assets_ = root;
  } else {
    log().write("downloads: assets folder " + assets_root.string() +
                " not found; file: addresses will be refused");
  }
}

bool Downloader::start_worker() {
  if (worker_->thread.joinable()) return true;
  if (!worker_error_.empty()) return false;
  const CurlApi* api = curl_api(worker_error_);
  if (api) worker_->multi = api->multi_init();
  if (!worker_->multi) {
    if (worker_error_.empty()) worker_error_ = "libcurl could not start";
    log().write("downloads: " + worker_error_ + "; every http(s) download will fail");
    return false;
  }
  worker_->thread = std::thread([w = worker_.get()] { w->run(); });
  return true;
}

Downloader::~Downloader() {
  if (worker_->thread.joinable()) {
    {
      std::lock_guard lock(worker_->mu);
      worker_->stop = true;
    }
    curl().multi_wakeup(worker_->multi);
    worker_->thread.join();
  }
  // The worker has handed everything back; close every handle without log
  // lines (the log may be going away with the engine).
  for (auto& job : ready_) deliver(*job, false);
  for (auto& job : worker_->incoming) {
    job->error = kCancelled;
    deliver(*job, false);
  }
  for (auto& job : worker_->finished) deliver(*job, false);
}

std::shared_ptr<Download> Downloader::get(std::string url) {
  auto job = std::make_unique<Job>();
  job->target = std::shared_ptr<Download>(new Download(url));
  job->url = std::move(url);
  job->limits = limits_;
  longest_timeout_ms_ = std::max(longest_timeout_ms_, limits_.total_timeout_ms);
  auto handle = job->target;
  ++pending_;

  bool is_file = false;
  job->error = refusal(job->url, is_file);
  if (is_file && job->error.empty()) {
    // A bundled file is read at once, on this thread, without libcurl.
    if (auto path = resolve_asset(job->url, assets_, job->error))
      read_asset(*path, job->limits.max_body, job->body, job->error);
    ready_.push_back(std::move(job));
    return handle;
  }
  if (job->error.empty() && !start_worker())
    job->error = "cannot start a transfer (" + worker_error_ + ")";
  if (!job->error.empty()) {
    ready_.push_back(std::move(job));
    return handle;
  }
  bool wake = true;
  {
    std::lock_guard lock(worker_->mu);
    worker_->incoming.push_back(std::move(job));
    worker_->has_incoming.store(true, std::memory_order_release);
    wake = !worker_->spinning;
  }
  ++handed_out_;
  if (wake) curl().multi_wakeup(worker_->multi);
  return handle;
}

void Downloader::deliver(Job& job, bool log_failure) {
  Download& d = *job.target;
  d.bytes_ = std::move(job.body);
  d.error_ = std::move(job.error);
  d.status_ = job.status;
  d.done_ = true;
  --pending_;
  if (log_failure && !d.error_.empty())
    log().write("download " + for_log(d.url_) + ": " + d.error_);
}

void Downloader::pump() {
  if (pending_ == 0) return;
  if (settled_ && ready_.size() != pending_) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(longest_timeout_ms_ + 1000);
    if (!wait_finished_until(deadline))
      log().write("downloads: a transfer outlived its time limit; the frame goes on without it");
  }
  for (auto& job : ready_) deliver(*job, true);
  ready_.clear();
  {
    std::lock_guard lock(worker_->mu);
    if (worker_->finished.empty()) return;
    delivering_.swap(worker_->finished);
  }
  taken_back_ += delivering_.size();
  for (auto& job : delivering_) deliver(*job, true);
  delivering_.clear();
}

bool Downloader::wait_until(std::chrono::steady_clock::time_point deadline,
                            std::uint64_t handed_back) {
  auto reached = [this, handed_back] {
    return worker_->handed_back.load(std::memory_order_acquire) >= handed_back;
  };
  if (kCanSpin && spin_for(reached, deadline)) return true;
  std::unique_lock lock(worker_->mu);
  return worker_->cv.wait_until(lock, deadline, reached);
}

bool Downloader::wait_idle_for_tests(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pump();
    if (idle()) return true;
    if (!wait_until(deadline, taken_back_ + 1)) {
      pump();
      return idle();
    }
  }
}

bool Downloader::wait_finished_until(std::chrono::steady_clock::time_point deadline) {
  return wait_until(deadline, handed_out_);
}

bool Downloader::wait_finished_for_tests(std::chrono::milliseconds timeout) {
  return wait_finished_until(std::chrono::steady_clock::now() + timeout);
}

}  // namespace engine

#include "platform/net/download.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/core/log.hpp"
#include "platform/net/curl_api.hpp"

namespace engine {

namespace {

constexpr const char* kAllowedProtocols = "http,https";
constexpr const char* kCancelled = "cancelled: downloader shut down";
constexpr std::size_t kMaxUrlInLog = 200;
constexpr std::size_t kMaxReasonLength = 64;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// The scheme of an absolute address, lower-cased; empty when there is none.
std::string scheme_of(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_alpha(url[0])) return {};
  std::string out;
  for (char c : url.substr(0, colon)) {
    bool ok = is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return {};
    out.push_back(lower(c));
  }
  return out;
}

// Addresses go into log lines: shortened, and control characters shown as
// '?' so that no address can split a line or forge another one.
std::string for_log(std::string_view url) {
  std::string out(url.substr(0, kMaxUrlInLog));
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  if (url.size() > kMaxUrlInLog) out += "...";
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Resolves a file: address to a regular file inside `assets` (canonical).
// Accepted forms: file:///abs/path, file://localhost/abs/path, file:/abs/path
// and file:relative/path (relative to the assets folder); %XX escapes are
// decoded. Returns nothing and sets `error` when the address is refused.
std::optional<std::filesystem::path> resolve_asset(std::string_view url,
                                                   const std::filesystem::path& assets,
                                                   std::string& error) {
  std::string_view rest = url.substr(5);  // after "file:"
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    auto slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !iequals(host, "localhost")) {
      error = "refused: file: address names a host";
      return std::nullopt;
    }
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  }
  if (rest.find_first_of("?#") != std::string_view::npos) {
    error = "refused: file: address with a query or fragment";
    return std::nullopt;
  }
  std::string decoded;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      decoded.push_back(rest[i]);
      continue;
    }
    int hi = i + 2 < rest.size() ? hex_value(rest[i + 1]) : -1;
    int lo = i + 2 < rest.size() ? hex_value(rest[i + 2]) : -1;
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
      error = "refused: file: address with a bad %-escape";
      return std::nullopt;
    }
    decoded.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  if (decoded.empty()) {
    error = "refused: file: address without a path";
    return std::nullopt;
  }
  if (assets.empty()) {
    error = "refused: file: address but the assets folder is missing";
    return std::nullopt;
  }
  std::filesystem::path p(decoded);
  if (p.is_relative()) p = assets / p;
  std::error_code ec;
  // Symbolic links and ".." are resolved before the check, so neither can
  // lead out of the folder.
  std::filesystem::path resolved = std::filesystem::weakly_canonical(p, ec);
  if (ec) {
    error = "refused: file: address cannot be resolved (" + ec.message() + ")";
    return std::nullopt;
  }
  auto in_root = std::mismatch(assets.begin(), assets.end(), resolved.begin(), resolved.end());
  if (in_root.first != assets.end()) {
    error = "refused: file: address resolves outside the assets folder";
    return std::nullopt;
  }
  return resolved;
}

void read_asset(const std::filesystem::path& path, std::size_t max_body,
                std::vector<std::uint8_t>& body, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "file not found in the assets folder: " + path.filename().string();
    return;
  }
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "cannot read asset " + path.filename().string() + ": " + ec.message();
    return;
  }
  if (size > max_body) {
    error = "body larger than the limit of " + std::to_string(max_body) + " bytes";
    return;
  }
  std::ifstream in(path, std::ios::binary);
  body.resize(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(size))) {
    body.clear();
    error = "cannot read asset " + path.filename().string();
  }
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

  std::mutex mu;
  std::condition_variable cv;                  // signalled when `finished` grows
  std::vector<std::unique_ptr<Job>> incoming;  // guarded by mu
  std::vector<std::unique_ptr<Job>> finished;  // guarded by mu
  bool stop = false;                           // guarded by mu

  std::vector<std::unique_ptr<Job>> active;  // worker thread only
  std::thread thread;

  ~Worker() {
    if (multi) curl().multi_cleanup(multi);
  }

  void hand_back(std::unique_ptr<Job> job) {
    {
      std::lock_guard lock(mu);
      finished.push_back(std::move(job));
    }
    cv.notify_all();
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user);
  void run();
  void begin(std::unique_ptr<Job> job);
  void complete(CURL* easy, CURLcode result);
  void end_transfer(Job& job) {
    curl().multi_remove_handle(multi, job.easy);
    curl().easy_cleanup(job.easy);
    job.easy = nullptr;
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
  CURL* e = curl().easy_init();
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
    curl().easy_cleanup(e);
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
    curl().easy_cleanup(e);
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
      // protocol can only come from a redirect.
      job->error = result == CURLE_UNSUPPORTED_PROTOCOL
                       ? "refused: redirect to a scheme other than http or https (" +
                             std::string(detail) + ")"
                       : std::string(detail);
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
      batch.swap(incoming);
    }
    for (auto& job : batch) begin(std::move(job));
    batch.clear();

    int running = 0;
    curl().multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl().multi_info_read(multi, &left)) {
      if (msg->msg == CURLMSG_DONE) complete(msg->easy_handle, msg->data.result);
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

  std::string scheme = scheme_of(job->url);
  bool blank = std::any_of(job->url.begin(), job->url.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
  if (blank) {
    job->error = "refused: address contains a blank or control character";
  } else if (scheme == "file") {
    // A bundled file is read at once, on this thread, without libcurl.
    if (auto path = resolve_asset(job->url, assets_, job->error))
      read_asset(*path, job->limits.max_body, job->body, job->error);
    ready_.push_back(std::move(job));
    return handle;
  } else if (scheme != "http" && scheme != "https") {
    job->error = scheme.empty() ? "refused: not an absolute address"
                                : "refused: scheme \"" + scheme + "\" is not allowed";
  }
  if (job->error.empty() && !start_worker())
    job->error = "cannot start a transfer (" + worker_error_ + ")";
  if (!job->error.empty()) {
    ready_.push_back(std::move(job));
    return handle;
  }
  {
    std::lock_guard lock(worker_->mu);
    worker_->incoming.push_back(std::move(job));
  }
  curl().multi_wakeup(worker_->multi);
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
  for (auto& job : delivering_) deliver(*job, true);
  delivering_.clear();
}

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

bool Downloader::wait_idle_for_tests(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pump();
    if (idle()) return true;
    std::unique_lock lock(worker_->mu);
    if (!worker_->cv.wait_until(lock, deadline, [this] { return !worker_->finished.empty(); })) {
      lock.unlock();
      pump();
      return idle();
    }
  }
}

bool Downloader::wait_finished_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(worker_->mu);
  return worker_->cv.wait_until(
      lock, deadline, [this] { return worker_->finished.size() + ready_.size() == pending_; });
}

bool Downloader::wait_finished_for_tests(std::chrono::milliseconds timeout) {
  return wait_finished_until(std::chrono::steady_clock::now() + timeout);
}

std::string Download::text() const { return utf8_text(bytes_); }

std::string utf8_text(std::span<const std::uint8_t> in) {
  std::size_t i = 0;
  if (in.size() >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF) i = 3;
  std::string out;
  out.reserve(in.size() - i);
  while (i < in.size()) {
    std::uint8_t b = in[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Length and the allowed range of the second byte (RFC 3629 table),
    // which rules out overlong forms, surrogates and values past U+10FFFF.
    std::size_t len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    std::size_t n = 1;  // bytes of a well-formed prefix
    if (len != 0) {
      while (n < len && i + n < in.size()) {
        std::uint8_t c = in[i + n];
        bool fits = n == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
        if (!fits) break;
        ++n;
      }
    }
    if (len != 0 && n == len) {
      out.append(reinterpret_cast<const char*>(in.data() + i), len);
    } else {
      out.append("\xEF\xBF\xBD");  // one U+FFFD per maximal ill-formed prefix
    }
    i += n;
  }
  return out;
}

}  // namespace engine

/*
 * Runs the downloader against a local HTTP server, raw socket peers and a temporary assets folder,
 * and checks the outcome on the handle that get() returns. A running downloader leaves a handle
 * not done until pump() delivers its result, so tests use a helper that waits until the downloader
 * is idle, or wait for the transfers and pump by hand. Two tables cover network transfers and file
 * addresses, with errors matched by part of their text and by one log line. The remaining tests
 * cover delivery, shutdown, changing limits and UTF-8 conversion.
 */
#include "platform/net/download.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/core/log.hpp"
#include "support/http_server.hpp"

namespace {

using namespace std::chrono_literals;
using engine::Download;
using engine::Downloader;
using engine::DownloadLimits;
namespace fs = std::filesystem;

// Short limits keep the failure cases fast: no case here waits longer than
// about one second for a limit to strike.
DownloadLimits test_limits() {
  DownloadLimits l;
  l.connect_timeout_ms = 2000;
  l.total_timeout_ms = 5000;
  // The sizes in the tests are chosen around this: 50000 bytes just fit, 50001 do not, and big.bin
  // has 60000.
  l.max_body = 50000;
  return l;
}

std::vector<std::string> log_since(std::size_t mark) {
  const auto& lines = engine::log().lines();
  return {lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end()};
}

std::string as_string(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// Builds an assets folder with places around it that must stay out of reach, in a root named after
// the process and the test so that parallel runs do not collide.
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("pr-download-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(root_);
    assets_ = root_ / "assets";
    fs::create_directories(assets_ / "promo");
    // This name begins with the name of the assets folder, so comparing paths as plain text by
    // prefix would let it in.
    fs::create_directories(root_ / "assets-evil");
    fs::create_directories(root_ / "elsewhere");
    write(assets_ / "promo" / "config.xml", "<plist/>");
    write(assets_ / "big.bin", std::string(60000, 'b'));
    write(root_ / "outside.txt", "secret");
    write(root_ / "assets-evil" / "x.txt", "secret");
    write(root_ / "elsewhere" / "outside.txt", "secret");
    // These links sit inside the assets folder but lead out of it, which shows only after they are
    // resolved.
    fs::create_symlink(root_ / "outside.txt", assets_ / "promo" / "link-out");
    fs::create_directory_symlink(root_ / "elsewhere", assets_ / "promo" / "link-dir");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& p, const std::string& content) {
    std::ofstream(p, std::ios::binary) << content;
  }

  std::shared_ptr<Download> fetch(Downloader& dl, const std::string& url) {
    auto d = dl.get(url);
    // Waiting for idle also delivers the results, so the handle is done on return. The 15 seconds
    // are well above the 5-second limit of a transfer, so running out of them means it got stuck.
    EXPECT_TRUE(dl.wait_idle_for_tests(15s)) << url << " did not finish";
    return d;
  }

  testsupport::HttpServer http_;  // outlives every Downloader of a test
  fs::path root_, assets_;
};

struct TransferCase {
  const char* name;
  // A function, because the server's port and the temporary folder are known only while the test
  // runs.
  std::function<std::string(testsupport::HttpServer&, const fs::path& assets)> url;
  std::function<void(DownloadLimits&)> tighten;  // may be empty
  const char* error;                             // expected part of error(); "" for success
  long status;
  // An empty optional leaves the body unchecked; an empty string demands that there is none.
  std::optional<std::string> body;  // expected body, when it is checked
};

TEST_F(DownloadTest, EveryTransferEndsDoneWithItsOutcome) {
  // These peers must outlive the table, whose functions hold references to them.
  auto reset = testsupport::RawPeer::reset_mid_body(40000, 4000);
  auto unsized_ok = testsupport::RawPeer::unsized_body(50000);
  auto unsized_over = testsupport::RawPeer::unsized_body(200000);
  auto not_http = std::make_unique<testsupport::RawPeer>("SSH-2.0-OpenBanner\r\n\r\n",
                                                         testsupport::RawPeer::End::close);
  auto peer = [](const std::unique_ptr<testsupport::RawPeer>& p) {
    return [&p](testsupport::HttpServer&, const fs::path&) { return p->url(); };
  };
  const int closed_port = testsupport::unused_port();
  auto path = [](const char* p) {
    return [p](testsupport::HttpServer& s, const fs::path&) { return s.url(p); };
  };
  auto pattern = [](std::size_t n) { return as_string(testsupport::pattern_bytes(n)); };
  // An HTTP error such as 404 keeps its status and body, while a transfer that breaks off, exceeds
  // a limit or is refused reports status 0 and no body. Bodies around the size limit come in three
  // forms, with a length, chunked and unannounced, because the first can be refused from its
  // header and the others only while bytes arrive.
  const std::vector<TransferCase> cases = {
      {"ok with a length", path("/bytes/50000"), {}, "", 200, pattern(50000)},
      {"ok chunked, exactly at the body limit",
       path("/chunked/50000"),
       {},
       "",
       200,
       pattern(50000)},
      {"ok without length, exactly at the limit", peer(unsized_ok), {}, "", 200, pattern(50000)},
      {"404 keeps the body",
       path("/status/404"),
       {},
       "HTTP 404 Not Found",
       404,
       std::string("status 404")},
      {"500", path("/status/500"), {}, "HTTP 500 Internal Server Error", 500, std::nullopt},
      {"connection refused",
       [closed_port](testsupport::HttpServer&, const fs::path&) {
         return "http://127.0.0.1:" + std::to_string(closed_port) + "/x";
       },
       {},
       "connect",
       0,
       std::string()},
      {"reset in the middle of the body", peer(reset), {}, "reset by peer", 0, std::string()},
      {"server slower than the time-out", path("/stall"),
       [](DownloadLimits& l) { l.total_timeout_ms = 1000; }, "timed out", 0, std::string()},
      {"body slower than the low-speed limit", path("/trickle"),
       [](DownloadLimits& l) {
         // Fewer than 1000 bytes a second over one second counts as too slow; this has to strike
         // before the total limit of 5 seconds.
         l.low_speed_bytes = 1000;
         l.low_speed_seconds = 1;
       },
       "too slow", 0, std::string()},
      {"announced body over the limit",
       path("/bytes/50001"),
       {},
       "body larger than the limit of 50000 bytes",
       0,
       std::string()},
      {"chunked body over the limit",
       path("/chunked/50001"),
       {},
       "body larger than the limit of 50000 bytes",
       0,
       std::string()},
      {"unannounced body over the limit",
       peer(unsized_over),
       {},
       "body larger than the limit of 50000 bytes",
       0,
       std::string()},
      {"five redirects are followed",
       path("/redirect-chain/5"),
       {},
       "",
       200,
       std::string("arrived")},
      {"a sixth is not", path("/redirect-chain/6"), {}, "Maximum (5) redirects", 0, std::string()},
      {"no redirect at all when the limit is 0", path("/redirect-chain/1"),
       [](DownloadLimits& l) { l.max_redirects = 0; }, "Maximum (0) redirects", 0, std::string()},
      {"redirect loop", path("/redirect-loop"), {}, "redirects", 0, std::string()},
      {"redirect to a player's file",
       path("/redirect?to=file:///etc/passwd"),
       {},
       "refused",
       0,
       std::string()},
      {"redirect even to a bundled asset",
       [](testsupport::HttpServer& s, const fs::path& assets) {
         // The same file may be fetched when it is asked for directly; coming from a server's
         // redirect, it is refused.
         return s.url("/redirect?to=file://" + (assets / "promo/config.xml").string());
       },
       {},
       "refused",
       0,
       std::string()},
      {"redirect to another scheme",
       path("/redirect?to=ftp://127.0.0.1/x"),
       {},
       "refused: redirect",
       0,
       std::string()},
      {"an answer that is not HTTP is no redirect",
       peer(not_http),
       {},
       "the server's answer is not HTTP",
       0,
       std::string()},
  };
  // One downloader for the whole table: each transfer after the first runs
  // on the handle the one before it left, however that one ended, so nothing
  // of a transfer (its limits, its redirects, its failure) may carry over.
  Downloader dl(assets_, test_limits());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadLimits limits = test_limits();
    if (c.tighten) c.tighten(limits);
    dl.set_limits(limits);
    const std::string url = c.url(http_, assets_);
    const std::size_t mark = engine::log().lines().size();
    auto d = fetch(dl, url);
    ASSERT_TRUE(d->done());
    EXPECT_EQ(d->url(), url);
    // Success needs its own check: searching for an empty text would match any error.
    if (*c.error == '\0') {
      EXPECT_EQ(d->error(), "");
    } else {
      EXPECT_NE(d->error().find(c.error), std::string::npos) << "error: " << d->error();
    }
    EXPECT_EQ(d->status(), c.status);
    if (c.body) {
      EXPECT_EQ(d->bytes().size(), c.body->size());
      // Compared as a plain condition so that a mismatch does not print 50000 bytes.
      EXPECT_TRUE(as_string(d->bytes()) == *c.body) << "the body differs";
    }
    // Success is silent; a failure adds one line made of the address and the handle's error text.
    auto lines = log_since(mark);
    if (d->error().empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], "download " + url + ": " + d->error());
    }
  }
}

// Like TransferCase but without status and body, which follow from the outcome in this table:
// status 0, and the config file's text or nothing.
struct AddressCase {
  const char* name;
  std::function<std::string(const fs::path& root, const fs::path& assets)> url;
  const char* error;  // expected part of error(); "" for success
};

TEST_F(DownloadTest, FileAddressesReachOnlyTheAssetsFolder) {
  auto plain = [](const char* u) {
    return [u](const fs::path&, const fs::path&) { return std::string(u); };
  };
  auto in_assets = [](const char* prefix, const char* rest) {
    return [prefix, rest](const fs::path&, const fs::path& assets) {
      return prefix + assets.string() + rest;
    };
  };
  auto in_root = [](const char* prefix, const char* rest) {
    return [prefix, rest](const fs::path& root, const fs::path&) {
      return prefix + root.string() + rest;
    };
  };
  // Escapes are decoded before the folder is checked: %63 is c, and
  // promo/%2e%2e/%2e%2e/outside.txt becomes promo/../../outside.txt, which climbs one level above
  // the assets. A detour that ends up inside is allowed, so it is the resolved place that counts
  // and not the presence of dots.
  const std::vector<AddressCase> cases = {
      {"relative to the assets", plain("file:promo/config.xml"), ""},
      {"scheme in capitals", plain("FILE:promo/config.xml"), ""},
      {"percent escapes", plain("file:promo/%63onfig.xml"), ""},
      {"a detour that stays inside", plain("file:promo/../promo/config.xml"), ""},
      {"absolute, empty host", in_assets("file://", "/promo/config.xml"), ""},
      {"absolute, localhost", in_assets("file://localhost", "/promo/config.xml"), ""},
      {"absolute, no host part", in_assets("file:", "/promo/config.xml"), ""},
      {"dot-dot out of the folder", plain("file:../outside.txt"), "outside the assets folder"},
      {"dot-dot in escapes", plain("file:promo/%2e%2e/%2e%2e/outside.txt"),
       "outside the assets folder"},
      {"absolute path elsewhere", in_root("file://", "/outside.txt"), "outside the assets folder"},
      {"a folder whose name starts like the assets'", in_root("file://", "/assets-evil/x.txt"),
       "outside the assets folder"},
      {"symlinked file pointing out", plain("file:promo/link-out"), "outside the assets folder"},
      {"symlinked folder pointing out", plain("file:promo/link-dir/outside.txt"),
       "outside the assets folder"},
      {"the player's files", plain("file:///etc/passwd"), "outside the assets folder"},
      {"another host", plain("file://example.com/etc/passwd"), "names a host"},
      {"encoded NUL", plain("file:promo/config.xml%00.png"), "bad %-escape"},
      {"broken escape", plain("file:promo/config.xml%4"), "bad %-escape"},
      {"query", plain("file:promo/config.xml?x=1"), "query"},
      {"no path", plain("file:"), "without a path"},
      {"missing file", plain("file:missing.xml"), "file not found"},
      {"a folder", plain("file:promo"), "file not found"},
      {"asset over the body limit", plain("file:big.bin"),
       "body larger than the limit of 50000 bytes"},
      {"other scheme", plain("ftp://127.0.0.1/x"), "scheme \"ftp\" is not allowed"},
      {"script scheme", plain("javascript:alert(1)"), "is not allowed"},
      {"relative address", plain("promo/config.xml"), "not an absolute address"},
      {"empty address", plain(""), "not an absolute address"},
      {"blank inside", plain("http://127.0.0.1/a b"), "blank or control character"},
      {"line break inside", plain("http://127.0.0.1/a\nb"), "blank or control character"},
  };
  Downloader dl(assets_, test_limits());
  for (const auto& c : cases) {
    const std::string url = c.url(root_, assets_);
    SCOPED_TRACE(std::string(c.name) + ": " + url);
    const std::size_t mark = engine::log().lines().size();
    auto d = fetch(dl, url);
    ASSERT_TRUE(d->done());
    auto lines = log_since(mark);
    if (*c.error == '\0') {
      EXPECT_EQ(d->error(), "");
      EXPECT_EQ(d->text(), "<plist/>");
      EXPECT_TRUE(lines.empty());
    } else {
      EXPECT_NE(d->error().find(c.error), std::string::npos) << "error: " << d->error();
      EXPECT_TRUE(d->bytes().empty());
      // One line, whatever the address holds.
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].find('\n'), std::string::npos) << lines[0];
    }
    // No HTTP exchange takes place, so the status is 0 even on success.
    EXPECT_EQ(d->status(), 0);
  }
}

TEST_F(DownloadTest, WithoutAnAssetsFolderEveryFileAddressIsRefused) {
  const std::size_t mark = engine::log().lines().size();
  Downloader dl(root_ / "no-such-folder", test_limits());
  // The missing folder is reported once, when the downloader is made; a file request after that
  // still gets a handle, with the error on it.
  ASSERT_EQ(log_since(mark).size(), 1u);
  auto d = fetch(dl, "file:promo/config.xml");
  EXPECT_NE(d->error().find("assets folder is missing"), std::string::npos) << d->error();
}

TEST_F(DownloadTest, ResultsReachTheHandlesOnlyInPump) {
  Downloader dl(assets_, test_limits());
  auto http = dl.get(http_.url("/bytes/100"));
  auto file = dl.get("file:promo/config.xml");
  // Refused for its scheme, yet this handle too stays open until pump(), so callers see one
  // behaviour for all three outcomes.
  auto refused = dl.get("gopher://127.0.0.1/");
  EXPECT_FALSE(dl.idle());
  // Waits for the work to end without delivering it, unlike wait_idle_for_tests().
  ASSERT_TRUE(dl.wait_finished_for_tests(10s));
  for (const auto& d : {http, file, refused}) {
    EXPECT_FALSE(d->done()) << d->url();
    EXPECT_TRUE(d->bytes().empty()) << d->url();
  }
  // Finished but undelivered results still count as work.
  EXPECT_FALSE(dl.idle());
  dl.pump();
  EXPECT_TRUE(dl.idle());
  for (const auto& d : {http, file, refused}) EXPECT_TRUE(d->done()) << d->url();
  EXPECT_EQ(http->bytes(), testsupport::pattern_bytes(100));
  EXPECT_EQ(file->text(), "<plist/>");
  EXPECT_NE(refused->error(), "");
}

TEST_F(DownloadTest, AHeldTransferDoesNotHoldUpTheOthers) {
  Downloader dl(assets_, test_limits());
  auto held = dl.get(http_.url("/hold"));
  auto quick = dl.get(http_.url("/bytes/1000"));
  auto deadline = std::chrono::steady_clock::now() + 10s;
  // The held transfer keeps the downloader from becoming idle, so this pumps by hand in steps of
  // 10 ms, with a deadline so that a failure cannot hang the test.
  while (!quick->done() && std::chrono::steady_clock::now() < deadline) {
    dl.wait_finished_for_tests(10ms);
    dl.pump();
  }
  ASSERT_TRUE(quick->done());
  EXPECT_EQ(quick->error(), "");
  EXPECT_FALSE(held->done());
  // Without this the held transfer would run into its time limit.
  http_.release_held();
  ASSERT_TRUE(dl.wait_idle_for_tests(10s));
  EXPECT_EQ(held->error(), "");
  EXPECT_EQ(held->text(), "released");
}

// Settled (headless runs): one pump() reports every transfer started before
// it, however slow the server; the wait ends at the transfer's time limit.
TEST_F(DownloadTest, ASettledPumpReportsEveryTransferStartedBeforeIt) {
  Downloader dl(assets_, test_limits());
  dl.set_settled(true);
  auto held = dl.get(http_.url("/hold"));
  auto quick = dl.get(http_.url("/bytes/1000"));
  // pump() blocks this thread until the held answer comes, so another thread has to release it.
  std::thread release([this] {
    std::this_thread::sleep_for(150ms);
    http_.release_held();
  });
  dl.pump();
  // Joined before the fatal checks: leaving the test with a joinable thread would end the whole
  // program.
  release.join();
  ASSERT_TRUE(held->done());
  ASSERT_TRUE(quick->done());
  EXPECT_EQ(held->text(), "released");
  EXPECT_EQ(quick->bytes(), testsupport::pattern_bytes(1000));
  EXPECT_TRUE(dl.idle());
}

TEST_F(DownloadTest, ASettledPumpWaitsNoLongerThanTheTransfersTimeLimit) {
  DownloadLimits tight = test_limits();
  tight.total_timeout_ms = 300;
  Downloader dl(assets_, tight);
  dl.set_settled(true);
  auto stalled = dl.get(http_.url("/stall"));
  const auto t0 = std::chrono::steady_clock::now();
  dl.pump();
  const auto waited = std::chrono::steady_clock::now() - t0;
  ASSERT_TRUE(stalled->done());
  EXPECT_NE(stalled->error(), "");
  // Far above the 300 ms limit to allow for a slow machine, yet below the 5 seconds of the
  // ordinary limits, so using the wrong limit would show.
  EXPECT_LT(waited, 2500ms) << "the time limit bounds the frame's wait";
}

TEST_F(DownloadTest, ShuttingDownEndsRunningTransfersAsCancelled) {
  // Held by pointer so that it can be destroyed while the handles live on; the destructor delivers
  // their result without a pump().
  auto dl = std::make_unique<Downloader>(assets_, test_limits());
  auto held = dl->get(http_.url("/hold"));
  auto queued = dl->get(http_.url("/hold"));
  dl.reset();
  for (const auto& d : {held, queued}) {
    ASSERT_TRUE(d->done());
    EXPECT_EQ(d->error(), "cancelled: downloader shut down");
    EXPECT_TRUE(d->bytes().empty());
  }
}

TEST_F(DownloadTest, LimitsAreThoseInForceWhenTheRequestStarts) {
  DownloadLimits roomy = test_limits();
  // 60000 bytes fit under this limit but not under the 50000 set afterwards, so each result tells
  // which limits its request took.
  roomy.max_body = 100000;
  Downloader dl(assets_, roomy);
  auto before = dl.get(http_.url("/bytes/60000"));
  dl.set_limits(test_limits());
  auto after = dl.get(http_.url("/bytes/60000"));
  ASSERT_TRUE(dl.wait_idle_for_tests(10s));
  EXPECT_EQ(before->error(), "");
  EXPECT_EQ(before->bytes().size(), 60000u);
  EXPECT_NE(after->error().find("body larger than the limit"), std::string::npos);
}

TEST_F(DownloadTest, LimitsThatWouldLiftAProtectionFallBackToTheDefaults) {
  Downloader dl(assets_, test_limits());
  // A time-out of 0 or less and a negative redirect count are replaced, each with its own log
  // line, hence three. Zero redirects is a legal setting, used in the table above.
  DownloadLimits open;
  open.connect_timeout_ms = 0;
  open.total_timeout_ms = -1;
  open.max_redirects = -1;
  const std::size_t mark = engine::log().lines().size();
  dl.set_limits(open);
  const DownloadLimits defaults;
  EXPECT_EQ(dl.limits().connect_timeout_ms, defaults.connect_timeout_ms);
  EXPECT_EQ(dl.limits().total_timeout_ms, defaults.total_timeout_ms);
  EXPECT_EQ(dl.limits().max_redirects, defaults.max_redirects);
  EXPECT_EQ(log_since(mark).size(), 3u);
}

TEST(Utf8Text, MalformedSequencesBecomeReplacementCharacters) {
  // U+FFFD, the replacement character, in UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  // A sequence cut short counts as one error: E2 82 before A gives one replacement. Where the
  // second byte is already impossible, each byte is replaced by itself, so E0 80 AF gives three.
  // The string with a NUL is built with its length, since a plain literal would end there.
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"ascii", "plain <key>", "plain <key>"},
      {"leading byte-order mark dropped",
       "\xEF\xBB\xBF"
       "abc",
       "abc"},
      {"byte-order mark later kept", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
      {"two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"stray continuation", "a\x80z", "a" + r + "z"},
      {"overlong slash", "\xC0\xAF", r + r},
      {"overlong three-byte", "\xE0\x80\xAF", r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"invalid lead", "\xF5", r},
      {"truncated at the end", "ok\xE2\x82", "ok" + r},
      {"truncated before ascii",
       "\xE2\x82"
       "A",
       r + "A"},
      {"embedded NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes(c.in.begin(), c.in.end());
    EXPECT_EQ(engine::utf8_text(bytes), c.out) << c.name;
  }
}

}  // namespace

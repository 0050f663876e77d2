/*
 * Decides which addresses a download may use, maps file: addresses to files inside the assets
 * folder, and turns downloaded bytes into valid UTF-8. The steps depend on each other: refusal
 * screens an address and flags file: ones, resolve_asset takes only those and needs the folder as
 * assets_folder returns it, and read_asset loads the path that comes out. Failures are reported as
 * text, and an empty string from refusal means the address is allowed.
 */
#include "platform/net/address_rules.hpp"

#include <algorithm>
#include <fstream>

#include "platform/core/log.hpp"
#include "platform/net/download.hpp"

namespace engine {

namespace net_rules {

namespace {

constexpr std::size_t kMaxUrlInLog = 200;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  // The sizes must match first, because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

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

std::string for_log(std::string_view url) {
  std::string out(url.substr(0, kMaxUrlInLog));
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    // A line break in an address would otherwise split the log line.
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  if (url.size() > kMaxUrlInLog) out += "...";
  return out;
}

std::optional<std::filesystem::path> resolve_asset(std::string_view url,
                                                   const std::filesystem::path& assets,
                                                   std::string& error) {
  // The caller must have checked the scheme: substr throws on fewer than five characters, and the
  // prefix is not tested here.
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
  // Done before decoding, so an escaped %3F or %23 still counts as part of a file name.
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
    // A cut-off escape such as "%4" at the end fails through the -1 values. %00 is refused because
    // a zero byte would end the path early in system calls. "%41" gives 4 * 16 + 1 = 65, the
    // letter A.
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
  // This must come before the folder check below: an empty folder path has no components to
  // mismatch, so every path would count as inside.
  if (assets.empty()) {
    error = "refused: file: address but the assets folder is missing";
    return std::nullopt;
  }
  std::filesystem::path p(decoded);
  // An absolute path is kept as it is and must itself lie in the assets folder.
  if (p.is_relative()) p = assets / p;
  std::error_code ec;
  // Symbolic links and ".." are resolved before the check, so neither can
  // lead out of the folder.
  std::filesystem::path resolved = std::filesystem::weakly_canonical(p, ec);
  if (ec) {
    error = "refused: file: address cannot be resolved (" + ec.message() + ")";
    return std::nullopt;
  }
  // Compares whole path components, not characters, so with the folder /d/assets the path
  // /d/assets2/x does not pass. The folder must already be canonical, or paths inside it could
  // fail to match.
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
  // Checked before the body is sized, so an oversized file costs no memory.
  if (size > max_body) {
    error = "body larger than the limit of " + std::to_string(max_body) + " bytes";
    return;
  }
  std::ifstream in(path, std::ios::binary);
  body.resize(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(size))) {
    // A short read leaves no partial bytes behind.
    body.clear();
    error = "cannot read asset " + path.filename().string();
  }
}

std::string refusal(std::string_view url, bool& is_file) {
  is_file = false;
  // Runs before the scheme is looked at, so it covers file: addresses too. Bytes above 0x7f pass.
  const bool blank = std::any_of(url.begin(), url.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
  if (blank) return "refused: address contains a blank or control character";
  const std::string scheme = scheme_of(url);
  if (scheme == "file") {
    is_file = true;
    return {};
  }
  if (scheme == "http" || scheme == "https") return {};
  return scheme.empty() ? "refused: not an absolute address"
                        : "refused: scheme \"" + scheme + "\" is not allowed";
}

std::filesystem::path assets_folder(const std::filesystem::path& root) {
  std::error_code ec;
  auto folder = std::filesystem::canonical(root, ec);
  if (!ec && std::filesystem::is_directory(folder, ec)) return folder;
  log().write("downloads: assets folder " + root.string() +
              " not found; file: addresses will be refused");
  // The empty path is the signal on which resolve_asset refuses file: addresses.
  return {};
}

}  // namespace net_rules

std::string Download::text() const { return utf8_text(bytes_); }

std::string utf8_text(std::span<const std::uint8_t> in) {
  std::size_t i = 0;
  // A leading byte order mark is dropped and not passed on as text.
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
    // Bytes that cannot start a sequence (0x80 to 0xC1 and 0xF5 upwards) keep len at 0 and are
    // replaced one at a time.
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
        // The byte that does not fit is left for the next round: E2 82 41 gives one U+FFFD for the
        // first two bytes, then "A".
        if (!fits) break;
        ++n;
      }
    }
    if (len != 0 && n == len) {
      out.append(reinterpret_cast<const char*>(in.data() + i), len);
    } else {
      out.append("\xEF\xBF\xBD");  // one U+FFFD per maximal ill-formed prefix
    }
    // n is at least 1, so the loop moves forward on any input.
    i += n;
  }
  return out;
}

}  // namespace engine

#pragma once
// The address rules every download transport applies (the host's libcurl
// worker, the browser's fetch): which addresses are allowed, how a file:
// address maps into the bundled assets folder, and how addresses appear in
// log lines. Platform-internal; see download.hpp for the rules themselves.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::net_rules {

// The scheme of an absolute address, lower-cased; empty when there is none.
std::string scheme_of(std::string_view url);
// Addresses go into log lines: shortened, and control characters shown as
// '?' so that no address can split a line or forge another one.
std::string for_log(std::string_view url);
// Why `url` may not be fetched at all (empty when it may); `is_file` says it is a file: address.
std::string refusal(std::string_view url, bool& is_file);
// Resolves a file: address to a regular file inside `assets` (canonical).
// Accepted forms: file:///abs/path, file://localhost/abs/path, file:/abs/path
// and file:relative/path (relative to the assets folder); %XX escapes are
// decoded. Returns nothing and sets `error` when the address is refused.
std::optional<std::filesystem::path> resolve_asset(std::string_view url,
                                                   const std::filesystem::path& assets,
                                                   std::string& error);
// The canonical assets folder that file: addresses may reach; empty, with
// one log line, when `root` is no folder (every file: address is refused then).
std::filesystem::path assets_folder(const std::filesystem::path& root);
// Reads a resolved asset into `body`, or sets `error` (missing, unreadable, over `max_body`).
void read_asset(const std::filesystem::path& path, std::size_t max_body,
                std::vector<std::uint8_t>& body, std::string& error);

}  // namespace engine::net_rules

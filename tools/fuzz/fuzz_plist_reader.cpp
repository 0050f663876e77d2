// libFuzzer target for the promotion configs' reader. Any text must give
// either a dictionary whose every key finds its own value, with every key
// and value trimmed, or a failure that names a key the reader really saw.
//
// Build and run for a bounded time (60 s here) from the repository root:
//
//   mkdir -p build-fuzz/plist-corpus
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined \
//       -fno-sanitize-recover=undefined -Isrc tools/fuzz/fuzz_plist_reader.cpp \
//       src/promotion/plist_reader.cpp -o build-fuzz/fuzz_plist_reader
//   build-fuzz/fuzz_plist_reader -max_total_time=60 -max_len=65536 \
//       -dict=tools/fuzz/plist.dict build-fuzz/plist-corpus assets/promo tests/fixtures/promotion
//
// (the first folder collects the corpus; the other two seed it with real configs).
// A crash leaves crash-* in the current folder; replay it with
//   build-fuzz/fuzz_plist_reader crash-XXXX
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "promotion/plist_reader.hpp"

namespace {

bool trimmed(std::string_view s) { return game::trim_plist_space(s).size() == s.size(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  game::PlistError error;
  game::PlistPieces pieces;
  auto dict = game::read_plist(text, &error, &pieces);
  for (const auto& k : pieces.keys)
    if (!trimmed(k)) std::abort();
  for (const auto& v : pieces.values)
    if (!trimmed(v)) std::abort();
  if (dict) {
    if (dict->size() != pieces.keys.size() || pieces.values.size() < pieces.keys.size())
      std::abort();
    for (std::size_t i = 0; i < dict->size(); ++i) {
      const auto& [k, v] = dict->entries()[i];
      if (k != pieces.keys[i] || v != pieces.values[i]) std::abort();
      const std::string_view* found = dict->find(k);
      if (!found || *found != v) std::abort();
    }
  } else {
    if (error.index >= pieces.keys.size() || error.key != pieces.keys[error.index]) std::abort();
    if (error.kind == game::PlistError::Kind::MissingValue && error.index < pieces.values.size())
      std::abort();
    if (error.kind == game::PlistError::Kind::DuplicateKey) {
      std::set<std::string> earlier(pieces.keys.begin(),
                                    pieces.keys.begin() + static_cast<std::ptrdiff_t>(error.index));
      if (!earlier.count(error.key)) std::abort();
    }
  }
  return 0;
}

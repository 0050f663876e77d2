// The promotion configs' reader (see the header for the rules). One piece,
// just over the usual size, because the marker scan and the open-addressing
// table it fills are tuned together.
#include "promotion/plist_reader.hpp"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>

namespace game {

namespace {

constexpr std::string_view kKeyOpen = "<key>";
constexpr std::string_view kStringOpen = "<string>";
constexpr std::string_view kIntegerOpen = "<integer>";
constexpr std::string_view kKeyClose = "</key>";
constexpr std::string_view kStringClose = "</string>";
constexpr std::string_view kIntegerClose = "</integer>";
constexpr std::string_view kDictClose = "</dict>";
constexpr std::size_t npos = std::string_view::npos;

bool ascii_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the UTF-8 encoded white-space character starting at s[i], or 0.
std::size_t unicode_space_at(std::string_view s, std::size_t i) {
  const std::size_t left = s.size() - i;
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if (left >= 2 && b(0) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (left < 3) return 0;
  const unsigned char c0 = b(0), c1 = b(1), c2 = b(2);
  if (c0 == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
  if (c0 == 0xE2 && c1 == 0x80 &&
      ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))
    return 3;                                            // U+2000-200A, 2028, 2029, 202F
  if (c0 == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
  if (c0 == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  return 0;
}

// Length of the white-space character that ends s, or 0.
std::size_t unicode_space_before_end(std::string_view s) {
  if (s.size() >= 2 && unicode_space_at(s, s.size() - 2) == 2) return 2;
  if (s.size() >= 3 && unicode_space_at(s, s.size() - 3) == 3) return 3;
  return 0;
}

std::string_view trim_slow(std::string_view s);

// Most keys and values start and end with a plain character, or carry only
// ASCII space around them.
inline std::string_view trim(std::string_view s) {
  const auto plain = [](char c) {
    return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x80;
  };
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\n' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\n' || s[e - 1] == '\t' || s[e - 1] == '\r'))
    --e;
  if (b == e) return s.substr(b, 0);
  if (plain(s[b]) && plain(s[e - 1])) return s.substr(b, e - b);
  return trim_slow(s.substr(b, e - b));
}

// The first '<' at or after p; the text ends with a '<' sentinel and enough
// padding for a 16-byte load at any position up to it.
inline const char* next_angle(const char* p) {
#if defined(__SSE2__)
  const __m128i angle = _mm_set1_epi8('<');
  for (;;) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, angle));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#else
  while (*p != '<') ++p;
  return p;
#endif
}

struct Piece {
  std::size_t begin = 0, end = 0;
  std::size_t first_close = npos;  // first "</" of any kind
  std::size_t key_at = npos, string_at = npos, integer_at = npos;
  std::uint32_t keys = 0, strings = 0, integers = 0, dicts = 0;
};

std::string_view trim_slow(std::string_view s) { return trim_plist_space(s); }

}  // namespace

std::string_view trim_plist_space(std::string_view s) {
  if (s.empty()) return s;
  std::size_t b = 0;
  while (b < s.size()) {
    if (ascii_space(static_cast<unsigned char>(s[b]))) {
      ++b;
    } else if (static_cast<unsigned char>(s[b]) >= 0xC2) {
      const std::size_t n = unicode_space_at(s, b);
      if (n == 0) break;
      b += n;
    } else {
      break;
    }
  }
  s.remove_prefix(b);
  while (!s.empty()) {
    if (ascii_space(static_cast<unsigned char>(s.back()))) {
      s.remove_suffix(1);
    } else if (static_cast<unsigned char>(s.back()) >= 0x80) {
      const std::size_t n = unicode_space_before_end(s);
      if (n == 0) break;
      s.remove_suffix(n);
    } else {
      break;
    }
  }
  return s;
}

std::string PlistError::message() const {
  if (kind == Kind::DuplicateKey) return "the key \"" + key + "\" appears twice";
  return "the key \"" + key + "\" (key " + std::to_string(index + 1) + ") has no value";
}

constexpr std::size_t kPadding =
    16;  // zero bytes after the copy: markers compare without bounds checks

inline bool at_marker(const char* p, std::string_view m) {
  return std::memcmp(p, m.data(), m.size()) == 0;
}

// Mixes the length with the first and the last eight bytes: config keys
// share prefixes ("Game", "IconImage") and differ in their numbers at the
// end. Equal hashes are always confirmed by comparing the keys.
inline std::uint32_t hash_of(std::string_view key) {
  std::uint64_t a = 0, b = 0;
  const std::size_t n = key.size();
  if (n >= 8) {
    std::memcpy(&a, key.data(), 8);
    std::memcpy(&b, key.data() + n - 8, 8);
  } else {
    for (std::size_t i = 0; i < n; ++i) a = (a << 8) | static_cast<unsigned char>(key[i]);
  }
  std::uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b + n) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<std::uint32_t>(h >> 32);
}

void PlistDict::grow() {
  const std::size_t cap = slots_.empty() ? 64 : slots_.size() * 2;
  std::vector<Slot> old(cap);
  old.swap(slots_);
  const std::size_t mask = cap - 1;
  for (const Slot s : old) {
    if (s.index == 0) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].index != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

[[gnu::always_inline]] inline bool PlistDict::insert(std::string_view key, std::string_view value) {
  if ((entries_.size() + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t h = hash_of(key);
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot s = slots_[i];
    if (s.index == 0) {
      entries_.emplace_back(key, value);
      slots_[i] = {static_cast<std::uint32_t>(entries_.size()), h};
      return true;
    }
    if (s.hash == h && entries_[s.index - 1].first == key) return false;
  }
}

// Builds the dictionary while the text is scanned. Key i pairs with value i
// as soon as both are known, which gives the same result as pairing the two
// complete lists afterwards: a repeated key is met in index order, and a key
// left without a value can only be found at the end.
struct PlistBuilder {
  PlistDict& dict;
  std::string_view text;  // the dictionary's own copy
  PlistPieces* pieces = nullptr;
  std::vector<std::string_view> keys_ahead, values_ahead;  // not yet paired, oldest first
  std::size_t keys_head = 0, values_head = 0;
  std::string_view one_key;  // a single unpaired key, kept out of keys_ahead
  bool have_one_key = false;
  std::size_t key_count = 0;
  bool failed = false;
  PlistError error;

  // The piece with every `marker` removed, trimmed. The common case (one
  // marker, only white space on one side of it) is a view into the text.
  [[gnu::always_inline]] std::string_view remove_and_trim(const Piece& p, std::string_view marker,
                                                          std::uint32_t count, std::size_t first) {
    if (count == 1) {
      std::string_view before = trim(text.substr(p.begin, first - p.begin));
      const std::size_t after_at = first + marker.size();
      std::string_view after = trim(text.substr(after_at, p.end - after_at));
      if (after.empty()) return before;
      if (before.empty()) return after;
    }
    return splice(p, marker);
  }

  std::string_view splice(const Piece& p, std::string_view marker) {
    std::string joined;
    joined.reserve(p.end - p.begin);
    std::string_view rest = text.substr(p.begin, p.end - p.begin);
    for (std::size_t at; (at = rest.find(marker)) != npos;) {
      joined.append(rest.substr(0, at));
      rest.remove_prefix(at + marker.size());
    }
    joined.append(rest);
    std::string_view t = trim(joined);
    if (t.size() != joined.size()) joined = std::string(t);
    dict.spliced_.push_front(std::move(joined));
    return dict.spliced_.front();
  }

  [[gnu::always_inline]] void pair(std::string_view key, std::string_view value) {
    if (failed) return;
    const std::size_t index = dict.entries_.size();
    if (!dict.insert(key, value)) {
      failed = true;
      error.kind = PlistError::Kind::DuplicateKey;
      error.index = index;
      error.key = std::string(key);
    }
  }
  [[gnu::always_inline]] void add_key(std::string_view k) {
    ++key_count;
    if (pieces) pieces->keys.emplace_back(k);
    if (values_head < values_ahead.size()) {
      pair(k, values_ahead[values_head++]);
    } else if (!have_one_key && keys_ahead.empty()) {
      one_key = k, have_one_key = true;  // the usual case: its value comes next
    } else {
      if (have_one_key) keys_ahead.push_back(one_key), have_one_key = false;
      keys_ahead.push_back(k);
    }
  }
  [[gnu::always_inline]] void add_value(std::string_view v) {
    if (pieces) pieces->values.emplace_back(v);
    if (have_one_key) {
      have_one_key = false;
      pair(one_key, v);
    } else if (keys_head < keys_ahead.size()) {
      pair(keys_ahead[keys_head++], v);
      if (keys_head == keys_ahead.size()) keys_ahead.clear(), keys_head = 0;
    } else {
      values_ahead.push_back(v);
    }
  }
  // The oldest key still without a value.
  std::string_view first_unpaired() const { return have_one_key ? one_key : keys_ahead[keys_head]; }

  // The common piece: text, one closing marker of a key or value, white
  // space, and the next opening marker. Takes it and moves `begin` past that
  // opener; false (nothing taken) for any other piece, which the general
  // rules then read from the same place. Same result, fewer branches.
  [[gnu::always_inline]] bool take_plain(std::size_t& begin) {
    const char* const base = text.data();
    const char* q = next_angle(base + begin);
    const std::size_t close_at = static_cast<std::size_t>(q - base);
    if (close_at >= text.size() || q[1] != '/') return false;
    int kind;
    std::size_t len;
    if (at_marker(q, kKeyClose)) {
      kind = 0, len = kKeyClose.size();
    } else if (at_marker(q, kStringClose)) {
      kind = 1, len = kStringClose.size();
    } else if (at_marker(q, kIntegerClose)) {
      kind = 1, len = kIntegerClose.size();
    } else {
      return false;
    }
    const char* r = q + len;
    while (*r == ' ' || *r == '\n' || *r == '\t' || *r == '\r') ++r;
    if (*r != '<' || static_cast<std::size_t>(r - base) >= text.size()) return false;
    std::size_t opener;
    if (at_marker(r, kKeyOpen)) {
      opener = kKeyOpen.size();
    } else if (at_marker(r, kStringOpen)) {
      opener = kStringOpen.size();
    } else if (at_marker(r, kIntegerOpen)) {
      opener = kIntegerOpen.size();
    } else {
      return false;
    }
    const std::string_view item = trim(text.substr(begin, close_at - begin));
    if (kind == 0) {
      add_key(item);
    } else {
      add_value(item);
    }
    begin = static_cast<std::size_t>(r - base) + opener;
    return true;
  }

  [[gnu::always_inline]] void take(const Piece& p) {
    if (p.keys > 0) add_key(remove_and_trim(p, kKeyClose, p.keys, p.key_at));
    std::string_view closer;
    std::uint32_t count = 0;
    std::size_t first = npos;
    if (p.strings > 0) {
      closer = kStringClose, count = p.strings, first = p.string_at;
    } else if (p.integers > 0) {
      closer = kIntegerClose, count = p.integers, first = p.integer_at;
    } else {
      return;
    }
    if (p.dicts > 0) {
      // The last value of the dictionary: cut at the first "</" whatever it
      // closes; when the piece starts with one there is no value at all.
      if (p.first_close > p.begin) add_value(trim(text.substr(p.begin, p.first_close - p.begin)));
      return;
    }
    add_value(remove_and_trim(p, closer, count, first));
  }
};

const std::string_view* PlistDict::find(std::string_view key) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t h = hash_of(key);
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot s = slots_[i];
    if (s.index == 0) return nullptr;
    if (s.hash != h) continue;
    const auto& e = entries_[s.index - 1];
    if (e.first == key) return &e.second;
  }
}

std::optional<PlistDict> read_plist(std::string_view xml, PlistError* error, PlistPieces* pieces) {
  PlistDict dict;
  dict.text_ = std::unique_ptr<char[]>(new char[xml.size() + kPadding]);  // left uninitialised
  if (!xml.empty()) std::memcpy(dict.text_.get(), xml.data(), xml.size());
  // A '<' right after the text stops the scan below without a bounds test;
  // it is never part of the text the pieces are cut from.
  std::memset(dict.text_.get() + xml.size(), 0, kPadding);
  dict.text_[xml.size()] = '<';
  const std::string_view text(dict.text_.get(), xml.size());
  PlistBuilder build{dict, text, pieces, {}, {}, 0, 0, {}, false, 0, false, {}};
  if (pieces) *pieces = {};
  // A key and its value take well over 40 bytes in any real config.
  const std::size_t expected = xml.size() / 48 + 4;
  dict.entries_.reserve(expected);
  std::size_t slots = 64;
  while (slots < expected * 2) slots *= 2;
  dict.slots_.resize(slots);

  // One pass over the '<' characters: an opening marker ends the current
  // piece; a "</" inside a piece is counted for the piece's rules.
  Piece piece;
  const char* const base = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (;;) {
    const char* p = next_angle(base + i);
    const std::size_t at = static_cast<std::size_t>(p - base);
    if (at >= n) break;
    std::size_t opener = 0;
    if (p[1] == '/') {
      if (piece.first_close == npos) piece.first_close = at;
      if (at_marker(p, kKeyClose)) {
        if (piece.keys++ == 0) piece.key_at = at;
      } else if (at_marker(p, kStringClose)) {
        if (piece.strings++ == 0) piece.string_at = at;
      } else if (at_marker(p, kIntegerClose)) {
        if (piece.integers++ == 0) piece.integer_at = at;
      } else if (at_marker(p, kDictClose)) {
        ++piece.dicts;
      }
    } else if (at_marker(p, kKeyOpen)) {
      opener = kKeyOpen.size();
    } else if (at_marker(p, kStringOpen)) {
      opener = kStringOpen.size();
    } else if (at_marker(p, kIntegerOpen)) {
      opener = kIntegerOpen.size();
    }
    if (opener == 0) {
      i = at + 1;
      continue;
    }
    piece.end = at;
    build.take(piece);
    if (build.failed && !pieces) break;  // the result is a failure whatever follows
    piece = Piece{};
    piece.begin = at + opener;
    while (!(build.failed && !pieces) && build.take_plain(piece.begin)) {
    }
    i = piece.begin;
  }
  if (!build.failed || pieces) {
    piece.end = n;
    build.take(piece);
  }

  if (!build.failed && dict.entries_.size() < build.key_count) {
    build.failed = true;
    build.error.kind = PlistError::Kind::MissingValue;
    build.error.index = dict.entries_.size();
    build.error.key = std::string(build.first_unpaired());
  }
  if (build.failed) {
    if (error) *error = std::move(build.error);
    return std::nullopt;
  }
  return dict;
}

}  // namespace game

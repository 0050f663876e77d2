#pragma once
// The promotion configs' reader: a deliberately small reader of the
// property-list layout (docs/promotion.md, "How the game reads a config").
// It is not an XML parser. The text is cut at every "<key>", "<string>" and
// "<integer>"; a piece holding "</key>" gives a key, a piece holding
// "</string>" or "</integer>" gives a value, and keys and values are then
// paired by position. Nothing is decoded and nothing else is recognised, so
// a boolean, a real, an array or a nested dictionary after a key puts every
// later key and value out of step, exactly as the game has always read it.
//
// Cost: one pass over the text to find the markers plus one hash insertion
// per key. The dictionary keeps one copy of the text and points into it; only
// a key or value that had a marker removed from its middle is copied again.
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

// The reader's result: text keys to text values, in document order.
class PlistDict {
 public:
  PlistDict() = default;
  PlistDict(PlistDict&&) noexcept = default;
  PlistDict& operator=(PlistDict&&) noexcept = default;
  PlistDict(const PlistDict&) = delete;
  PlistDict& operator=(const PlistDict&) = delete;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // The value of `key`, or nullptr. The view lives as long as the dictionary.
  const std::string_view* find(std::string_view key) const;
  // (key, value) pairs in the order the keys stand in the document.
  const std::vector<std::pair<std::string_view, std::string_view>>& entries() const {
    return entries_;
  }

 private:
  friend struct PlistBuilder;
  friend std::optional<PlistDict> read_plist(std::string_view, struct PlistError*,
                                             struct PlistPieces*);
  bool insert(std::string_view key, std::string_view value);  // false when the key is taken
  void grow();
  struct Slot {
    std::uint32_t index = 0;  // entry index + 1; 0 = free
    std::uint32_t hash = 0;
  };

  std::unique_ptr<char[]> text_;            // the document copy the views point into
  std::forward_list<std::string> spliced_;  // keys/values with a marker cut out of their middle
  std::vector<std::pair<std::string_view, std::string_view>> entries_;
  std::vector<Slot> slots_;  // open addressing, at most half full
};

// Why a document could not be paired; `key` names the key concerned.
struct PlistError {
  enum class Kind { DuplicateKey, MissingValue } kind = Kind::DuplicateKey;
  std::size_t index = 0;  // position of the key among the keys, from 0
  std::string key;
  std::string message() const;
};

// What the two lists held before pairing; filled on request (the checker
// and the tests look at the raw lists, the game does not).
struct PlistPieces {
  std::vector<std::string> keys;
  std::vector<std::string> values;
};

// Reads `xml`. Returns the dictionary, or nothing with `error` set when a
// key repeats or a key has no value at its position. Values beyond the
// number of keys are ignored.
std::optional<PlistDict> read_plist(std::string_view xml, PlistError* error = nullptr,
                                    PlistPieces* pieces = nullptr);

// Trims the characters that count as white space for the reader: ASCII
// space, tab, line feed, vertical tab, form feed, carriage return, and the
// Unicode spaces and separators (U+0085, U+00A0, U+1680, U+2000-U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000) written as UTF-8.
std::string_view trim_plist_space(std::string_view s);

}  // namespace game

#pragma once
// A strict JSON reader for scene files (RFC 8259 grammar: no comments, no
// trailing commas, no leading zeros, escapes checked, UTF-16 surrogates
// paired; the bytes of strings are taken as they are).
//
// Why not the general JSON library for the whole file: a scene of 2,000
// objects is about 350 KB, and building the library's tree of maps and
// strings for it, then freeing it, costs several milliseconds. This reader
// keeps the nodes in one vector with strings pointing into the text (only
// strings with escapes are copied), so reading the same file takes a small
// fraction of that. A scene's root objects can be taken one at a time as
// they are read (ElementSink), so the arena stays the size of one of them.
// Values the scene loader does not keep in its own form reach the codecs as
// the library's values (to_library()): they are few and small.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::json {

struct SyntaxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

// Where a string's unescaped text is: in the text, or in the copies.
struct Span {
  std::uint32_t at, size;
};

// 32 bytes: a scene of 100k objects makes about two million nodes, and
// the arena's size is what its reading costs beyond a few thousand objects
// (fresh pages and cache misses). Strings are kept as places in the text
// (or in the document's copies of strings that had escapes); the elements
// of a container follow it in the arena, its first element right after it.
struct Node {
  Kind kind = Kind::Null;
  bool boolean = false;
  bool integer = false;      // a number written without fraction or exponent that fits in 64 bits
  std::uint8_t flags = 0;    // kKeyCopied / kTextCopied: the string is in the escaped copies
  std::uint32_t offset = 0;  // byte offset in the text, for messages
  std::uint32_t next = 0;    // the next element of the same container, 0 for none
  std::uint32_t count = 0;   // Array/Object: number of elements
  Span key_place{0, 0};      // a member of an object: its key
  union {
    double real = 0;     // Number, not integer
    std::int64_t whole;  // Number, integer
    Span str;            // String: the unescaped text
  };

  static constexpr std::uint8_t kKeyCopied = 1, kTextCopied = 2, kStreamed = 4;
  bool streamed() const { return flags & kStreamed; }  // a list whose elements went to a sink
  double number() const { return integer ? static_cast<double>(whole) : real; }
  std::int64_t int_value() const { return integer ? whole : 0; }
};

static_assert(sizeof(Node) == 32);

class Document;

// Takes the elements of one list of the root object as they are read, one
// at a time, so that a scene's objects never sit in the arena all at once:
// a root object's nodes are read, used while they are hot in the cache, and
// their room reused for the next one.
class ElementSink {
 public:
  virtual ~ElementSink() = default;
  // `element` and the nodes under it are valid during the call only. What
  // it throws ends the reading.
  virtual void element(const Document& doc, const Node& element, std::uint32_t index) = 0;
};

class Document {
 public:
  // Reads `text` (kept as a copy). Throws SyntaxError: "syntax error at line
  // L, column C: what" (lines and columns from 1, columns in bytes).
  explicit Document(std::string text);
  // Reads `text`, which must outlive the document. The elements of the root
  // object's list `streamed_key` go to `sink` as they are read; that list
  // keeps none (it reads as an empty list, streamed()).
  Document(std::string_view text, std::string_view streamed_key, ElementSink& sink);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  const Node& root() const { return nodes_[1]; }
  // String: its unescaped text; a member of an object: its key.
  std::string_view text(const Node& n) const { return view(n.flags & Node::kTextCopied, n.str); }
  std::string_view key(const Node& n) const {
    return view(n.flags & Node::kKeyCopied, n.key_place);
  }

  // Iterates the elements of an array or the members of an object.
  class Range {
   public:
    struct It {
      const Document* doc;
      std::uint32_t i;
      const Node& operator*() const { return doc->nodes_[i]; }
      It& operator++() {
        i = doc->nodes_[i].next;
        return *this;
      }
      bool operator!=(const It& o) const { return i != o.i; }
    };
    It begin() const { return {doc_, first_}; }
    It end() const { return {doc_, 0}; }
    Range(const Document* d, std::uint32_t first) : doc_(d), first_(first) {}

   private:
    const Document* doc_;
    std::uint32_t first_;
  };
  Range items(const Node& container) const { return Range(this, first(container)); }
  // The member of an object with that key, or nullptr.
  const Node* member(const Node& object, std::string_view key) const;
  // The i-th element of an array (i < count).
  const Node& element(const Node& array, std::uint32_t i) const;

  // The node as the general library's value (for the codecs).
  nlohmann::json to_library(const Node& n) const;
  // "line L, column C" of a node, for messages about values.
  std::string where(const Node& n) const;

 private:
  friend class Parser;
  std::uint32_t first(const Node& container) const {
    return container.count ? static_cast<std::uint32_t>(&container - nodes_.data()) + 1 : 0;
  }
  std::string_view view(bool copied, Span s) const {
    return {(copied ? escaped_.data() : text_.data()) + s.at, s.size};
  }
  void read();
  std::string owned_;  // the text, when the document keeps a copy
  std::string_view text_;
  std::string_view streamed_key_;
  ElementSink* sink_ = nullptr;
  std::vector<Node> nodes_;  // [0] unused: index 0 means "none"
  std::string escaped_;      // unescaped copies of strings that had escapes, one after another
};

// The kind of a node as words for messages: "a number", "a list", …
const char* describe(const Node& n);

}  // namespace engine::json

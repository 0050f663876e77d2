// One piece: the tokenizer, the node arena and the conversion to library
// values share the node layout and its invariants (about 470 lines).
#include "platform/scene/json_reader.hpp"

#include <charconv>
#include <cstring>
#include <limits>

#include "platform/core/float_chars.hpp"

namespace engine::json {

namespace {
constexpr int kMaxDepth = 256;  // deeper nesting is refused, not recursed into

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Encodes one code point in one to four bytes: 0x20AC takes the third branch and gives E2 82 AC.
// The caller has already joined or refused surrogates, so none arrive here.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Both numbers start at 1, and columns count bytes, not characters. It scans from the start of the
// text, so it is meant for messages: nodes keep only an offset.
std::string position_of(std::string_view text, size_t offset) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}
}  // namespace

// A recursive descent reader in one pass. Each reading method starts with p_ on the first
// character of its token and leaves it just past the last. Nodes go into one array in the order in
// which they begin, so a container is followed directly by its first child and then by that
// child's whole subtree; siblings are chained through next. Index 0 is a placeholder, which lets 0
// mean "no node".
class Parser {
 public:
  explicit Parser(Document& d) : d_(d), s_(d.text_.data()), n_(d.text_.size()) {}

  void run() {
    // A node takes at least two bytes of text ("0,"), scenes average about
    // seven: a quarter of the length is enough not to regrow in practice.
    // Streamed, the arena holds one element at a time.
    d_.nodes_.reserve(d_.sink_ ? 1024 : n_ / 4 + 16);
    d_.nodes_.emplace_back();  // index 0: none
    skip_ws();
    value(0);
    skip_ws();
    if (p_ != n_) fail("text after the end of the document");
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { fail_at(p_, what); }
  [[noreturn]] void fail_at(size_t at, const std::string& what) const {
    throw SyntaxError("syntax error at " + position_of(d_.text_, at) + ": " + what);
  }
  std::string shown(size_t at) const {
    if (at >= n_) return "the end of the text";
    const char c = s_[at];
    if (static_cast<unsigned char>(c) < 0x20) return "a control character";
    return std::string("'") + c + "'";
  }

  void skip_ws() {
    while (p_ < n_ && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\t' || s_[p_] == '\r')) ++p_;
  }

  // Must run before the token is consumed, because it records p_ as the node's position. It
  // returns an index, since a reference would dangle once push_back moves the array.
  std::uint32_t add(Kind k) {
    Node n;
    n.kind = k;
    n.offset = static_cast<std::uint32_t>(p_);
    d_.nodes_.push_back(n);
    return static_cast<std::uint32_t>(d_.nodes_.size() - 1);
  }

  std::uint32_t value(int depth) {
    if (p_ >= n_) fail("expected a value, got the end of the text");
    switch (s_[p_]) {
      case '{':
        return object(depth);
      case '[':
        return array(depth);
      case '"': {
        // The node is added first so that its offset is the opening quote; string() adds no nodes,
        // so the index still names the last one.
        const std::uint32_t i = add(Kind::String);
        const Place t = string();
        Node& node = d_.nodes_[i];
        node.str = t.span;
        if (t.copied) node.flags |= Node::kTextCopied;
        return i;
      }
      case 't':
        return literal("true", Kind::Bool, true);
      case 'f':
        return literal("false", Kind::Bool, false);
      case 'n':
        return literal("null", Kind::Null, false);
      default:
        if (s_[p_] == '-' || is_digit(s_[p_])) return number();
        fail("expected a value, got " + shown(p_));
    }
  }

  // Checks only the word itself. In "truex" the x is left over, and the caller refuses it where it
  // expects a comma, a bracket or the end.
  std::uint32_t literal(const char* word, Kind k, bool b) {
    const size_t len = std::strlen(word);
    if (n_ - p_ < len || std::memcmp(s_ + p_, word, len) != 0)
      fail("expected a value, got " + shown(p_));
    const std::uint32_t i = add(k);
    d_.nodes_[i].boolean = b;
    p_ += len;
    return i;
  }

  // Checks the grammar by hand while collecting digits, then picks the cheapest exact conversion:
  // the collected integer, from_chars for long integers, one division for short decimals, and
  // float_from_chars for the rest.
  std::uint32_t number() {
    const size_t start = p_;
    bool integer = true;
    // Digits so far as an integer, for the fast path below.
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    // Leading zeros are not counted: "0.05" gives mantissa 5, digits 1 and fraction 2. Only the
    // first 19 digits enter the mantissa, which fits 64 unsigned bits, but digits keeps counting,
    // so the tests below notice a longer number.
    auto digit = [&](char c) {
      if (digits < 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      if (mantissa || c != '0') ++digits;
    };
    const bool negative = s_[p_] == '-';
    if (negative) ++p_;
    if (p_ >= n_ || !is_digit(s_[p_])) fail("a number needs digits after '-'");
    if (s_[p_] == '0') {
      ++p_;
      if (p_ < n_ && is_digit(s_[p_])) fail_at(start, "a number must not start with 0");
    } else {
      while (p_ < n_ && is_digit(s_[p_])) digit(s_[p_++]);
    }
    if (p_ < n_ && s_[p_] == '.') {
      integer = false;
      ++p_;
      if (p_ >= n_ || !is_digit(s_[p_])) fail("a number needs digits after '.'");
      while (p_ < n_ && is_digit(s_[p_])) {
        digit(s_[p_++]);
        ++fraction;
      }
    }
    // Decided before the exponent is read, because the mantissa and fraction know nothing of it:
    // "1.5e3" must not be taken for 15 / 10.
    const bool plain_decimal = !integer && (p_ >= n_ || (s_[p_] != 'e' && s_[p_] != 'E'));
    if (p_ < n_ && (s_[p_] == 'e' || s_[p_] == 'E')) {
      integer = false;
      ++p_;
      if (p_ < n_ && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
      if (p_ >= n_ || !is_digit(s_[p_])) fail("a number needs digits in its exponent");
      while (p_ < n_ && is_digit(s_[p_])) ++p_;
    }
    const std::uint32_t i = add(Kind::Number);
    Node& node = d_.nodes_[i];
    // add() recorded the end of the number, as p_ has moved on by now; messages should point to
    // its start.
    node.offset = static_cast<std::uint32_t>(start);
    const char* b = s_ + start;
    const char* e = s_ + p_;
    if (integer && digits <= 18) {  // below 10^18: no overflow in the digits read
      node.whole =
          negative ? -static_cast<std::int64_t>(mantissa) : static_cast<std::int64_t>(mantissa);
      node.integer = true;
    } else if (integer) {
      // Nineteen digits may or may not fit: 9223372036854775807 does, while one more is out of
      // range and is read as a double below.
      std::int64_t whole = 0;
      auto r = std::from_chars(b, e, whole);
      node.integer = r.ec == std::errc() && r.ptr == e;
      if (node.integer) node.whole = whole;
    }
    if (node.integer) return i;
    // For "-12.50" the mantissa is 1250 and fraction is 2, so the result is 1250 / 100 = 12.5,
    // negated afterwards.
    if (plain_decimal && digits <= 15 && fraction <= 22) {
      // "0.25": an integer below 2^53 over an exact power of ten; IEEE
      // division rounds that correctly, as from_chars would.
      static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      node.real = static_cast<double>(mantissa) / kPow10[fraction];
      if (negative) node.real = -node.real;
    } else {
      auto r = float_from_chars(b, e, node.real);
      // Past a double's range (1e400, 1e-400) it is a number still, kept
      // as NaN: the field that reads it refuses it with its path.
      if (r.ec == std::errc::result_out_of_range && r.ptr == e)
        node.real = std::numeric_limits<double>::quiet_NaN();
      else if (r.ec != std::errc() || r.ptr != e)
        fail_at(start, "malformed number");
    }
    return i;
  }

  // Where a string's bytes are: copied false means that the span indexes the source text, true
  // that it indexes the escaped_ buffer. Reading it with the wrong flag gives unrelated bytes.
  struct Place {
    bool copied;
    Span span;
  };

  // At the opening quote; leaves p_ after the closing one.
  Place string() {
    const size_t start = ++p_;
    while (p_ < n_) {
      const char c = s_[p_];
      if (c == '"') {
        ++p_;
        // The span excludes both quotes. With the opening quote at 10, "ab" has start 11 and p_ 14
        // after the closing quote, so its length is 14 - 1 - 11 = 2.
        return {false,
                {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(p_ - 1 - start)}};
      }
      // Plain strings are never copied. The first backslash switches to the copying path, with p_
      // still on it.
      if (c == '\\') return escaped_string(start);
      if (static_cast<unsigned char>(c) < 0x20)
        fail("a control character in a string (write it as an escape)");
      ++p_;
    }
    fail_at(start - 1, "a string without its closing quote");
  }

  // Starts just after the u and consumes four digits, high digit first: 00e9 gives 0xE9.
  std::uint32_t hex4() {
    if (n_ - p_ < 4) fail("\\u needs four hex digits");
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[p_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else
        fail_at(p_ - 1, "\\u needs four hex digits");
    }
    return v;
  }

  Place escaped_string(size_t start) {
    std::string& out = d_.escaped_;
    // All unescaped strings share one buffer. Spans hold offsets into it, not pointers, so they
    // stay valid when it grows. The part before the first backslash is copied first, so the result
    // is in one piece.
    const size_t from = out.size();
    out.append(s_ + start, p_ - start);
    while (p_ < n_) {
      const char c = s_[p_];
      if (c == '"') {
        ++p_;
        return {true,
                {static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(out.size() - from)}};
      }
      if (static_cast<unsigned char>(c) < 0x20)
        fail("a control character in a string (write it as an escape)");
      if (c != '\\') {
        out += c;
        ++p_;
        continue;
      }
      // A backslash as the very last character leaves the loop and is reported as a missing
      // closing quote.
      if (++p_ >= n_) break;
      const char e = s_[p_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (n_ - p_ < 2 || s_[p_] != '\\' || s_[p_ + 1] != 'u')
              fail("an unpaired UTF-16 surrogate");
            p_ += 2;
            const std::uint32_t lo = hex4();
            if (lo < 0xDC00 || lo > 0xDFFF) fail("an unpaired UTF-16 surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail("an unpaired UTF-16 surrogate");
          }
          append_utf8(out, cp);
          break;
        }
        default:
          fail_at(p_ - 1, std::string("unknown escape \\") + e);
      }
    }
    fail_at(start - 1, "a string without its closing quote");
  }

  // The first element of a container is the node right after it.
  void link(std::uint32_t container, std::uint32_t& last, std::uint32_t child) {
    // The first child needs no link, since its place right after the container says where it is;
    // last is 0 only then.
    if (last) d_.nodes_[last].next = child;
    last = child;
    ++d_.nodes_[container].count;
  }

  std::uint32_t array(int depth) {
    // The root has depth 0, so 256 containers may nest and the 257th is refused. This bounds the
    // recursion here and in to_library as well.
    if (depth >= kMaxDepth) fail("nested too deep");
    const std::uint32_t a = add(Kind::Array);
    // A list of the root object's that goes to the sink: its elements leave
    // the arena as soon as the sink has seen them.
    const bool stream = depth == 1 && streamed_member_;
    // A streamed list links no elements and keeps count 0, so this flag is what tells it from an
    // empty one.
    if (stream) d_.nodes_[a].flags |= Node::kStreamed;
    std::uint32_t streamed = 0;
    ++p_;
    skip_ws();
    std::uint32_t last = 0;
    if (p_ < n_ && s_[p_] == ']') {
      ++p_;
      return a;
    }
    for (;;) {
      skip_ws();
      const std::uint32_t v = value(depth + 1);
      if (stream) {
        d_.sink_->element(d_, d_.nodes_[v], streamed++);
        // An element's descendants all come after it in the array, so cutting back to v drops the
        // whole element. The sink must therefore not keep references to nodes once element()
        // returns.
        d_.nodes_.resize(v);
      } else {
        link(a, last, v);
      }
      skip_ws();
      if (p_ < n_ && s_[p_] == ',') {
        ++p_;
        skip_ws();
        // Tested here so that a trailing comma gets its own message instead of "expected a value".
        if (p_ < n_ && s_[p_] == ']') fail("a comma before ']'");
        continue;
      }
      if (p_ < n_ && s_[p_] == ']') {
        ++p_;
        return a;
      }
      fail("expected ',' or ']' in a list, got " + shown(p_));
    }
  }

  std::uint32_t object(int depth) {
    if (depth >= kMaxDepth) fail("nested too deep");
    const std::uint32_t o = add(Kind::Object);
    ++p_;
    skip_ws();
    std::uint32_t last = 0;
    if (p_ < n_ && s_[p_] == '}') {
      ++p_;
      return o;
    }
    for (;;) {
      skip_ws();
      if (p_ >= n_ || s_[p_] != '"') fail("expected a key in quotes, got " + shown(p_));
      const Place key = string();
      // Set anew for each key of the root, before its value is read; array() looks at it only at
      // depth 1. If the chosen member is not a list, it is stored like the others.
      if (depth == 0)
        streamed_member_ = d_.sink_ && d_.view(key.copied, key.span) == d_.streamed_key_;
      skip_ws();
      if (p_ >= n_ || s_[p_] != ':') fail("expected ':' after a key, got " + shown(p_));
      ++p_;
      skip_ws();
      const std::uint32_t v = value(depth + 1);
      // The reference is taken only after value() returns, because reading the value may move the
      // array. The key is stored in the value's own node, so members need no separate key nodes.
      Node& member = d_.nodes_[v];
      member.key_place = key.span;
      if (key.copied) member.flags |= Node::kKeyCopied;
      link(o, last, v);
      skip_ws();
      if (p_ < n_ && s_[p_] == ',') {
        ++p_;
        skip_ws();
        if (p_ < n_ && s_[p_] == '}') fail("a comma before '}'");
        continue;
      }
      if (p_ < n_ && s_[p_] == '}') {
        ++p_;
        return o;
      }
      fail("expected ',' or '}' in an object, got " + shown(p_));
    }
  }

  Document& d_;
  bool streamed_member_ = false;  // the root object's member being read goes to the sink
  const char* s_;
  size_t n_;
  size_t p_ = 0;
};

// Keeps its own copy of the text, to which plain string spans refer. A syntax error is thrown from
// the constructor, so a document that exists has been read to its end.
Document::Document(std::string text) : owned_(std::move(text)), text_(owned_) { read(); }

// Does not copy the text, so the caller must keep it alive as long as the document is used. The
// sink is called during construction, before the caller has the document itself.
Document::Document(std::string_view text, std::string_view streamed_key, ElementSink& sink)
    : text_(text), streamed_key_(streamed_key), sink_(&sink) {
  read();
}

void Document::read() {
  Parser p(*this);
  p.run();
}

// Walks the members in text order and returns the first match, or null, so the cost grows with the
// size of the object.
const Node* Document::member(const Node& object, std::string_view key) const {
  for (std::uint32_t i = first(object); i; i = nodes_[i].next)
    if (this->key(nodes_[i]) == key) return &nodes_[i];
  return nullptr;
}

// Follows the chain from the start, so a loop over indexes costs quadratic time. An index past the
// end runs into 0 and returns the placeholder node instead of reading outside the array.
const Node& Document::element(const Node& array, std::uint32_t index) const {
  std::uint32_t i = first(array);
  for (std::uint32_t k = 0; k < index && i; ++k) i = nodes_[i].next;
  return nodes_[i];
}

// Builds a deep copy that no longer depends on the document. When a key occurs twice, the later
// value replaces the earlier one.
nlohmann::json Document::to_library(const Node& n) const {
  switch (n.kind) {
    case Kind::Null:
      return nullptr;
    case Kind::Bool:
      return n.boolean;
    case Kind::Number:
      if (n.integer) return n.whole;
      return n.real;
    case Kind::String:
      return std::string(text(n));
    case Kind::Array: {
      nlohmann::json a = nlohmann::json::array();
      a.get_ref<nlohmann::json::array_t&>().reserve(n.count);
      for (const Node& e : items(n)) a.push_back(to_library(e));
      return a;
    }
    case Kind::Object: {
      nlohmann::json o = nlohmann::json::object();
      for (const Node& e : items(n)) o[std::string(key(e))] = to_library(e);
      return o;
    }
  }
  return nullptr;
}

std::string Document::where(const Node& n) const { return position_of(text_, n.offset); }

const char* describe(const Node& n) {
  switch (n.kind) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return "a boolean";
    case Kind::Number:
      // An integer too large for 64 bits was stored as a double, so it is described as "a number".
      return n.integer ? "an integer" : "a number";
    case Kind::String:
      return "a string";
    case Kind::Array:
      return "a list";
    case Kind::Object:
      return "an object";
  }
  return "?";
}

}  // namespace engine::json

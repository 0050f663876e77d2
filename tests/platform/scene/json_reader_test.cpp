// The scene files' JSON reader: it reads what the general library reads, to
// the same values, and refuses what the library refuses, saying where.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/scene/json_reader.hpp"

namespace {

using engine::json::Document;

TEST(JsonReader, ReadsWhatTheLibraryReads) {
  for (
      const char* text : {
          R"({"name": "a", "objects": [], "comment": ""})",
          R"([1, -1, 0, -0, 2.5, -0.125, 1e3, 2E-2, 6.02e+23, 9223372036854775807, 9223372036854775808, -9223372036854775808])",
          R"(["plain", "tab\tnew\nquote\"back\\slash\/", "\u00e9\u4e2d\ud83d\ude00", "", "é raw"])",
          R"({"t": true, "f": false, "n": null, "nested": {"a": [{"b": [[], {}]}]}})",
          " \n\t {\r\n \"spaced\" :\n[ 1 ,2 ] } \n",
          "0",
          R"("just a text")",
          // Decimals, short ones on the reader's fast path and long ones off it: the same doubles.
          "[0.1, 0.3, 0.05, -0.5, 123.456, 0.000000000000000000001, 999999999999999.9, "
          "1.000000000000001, "
          "3.14159265358979323846, 0.1e1, -0.0, 12345678901234567890.5]",
      }) {
    Document d{std::string(text)};
    EXPECT_EQ(d.to_library(d.root()), nlohmann::json::parse(text)) << text;
  }
}

TEST(JsonReader, KeepsOrderKeysAndIntegerness) {
  Document d{std::string(R"({"z": 1, "a": 2.0, "m": [3, 4]})")};
  std::string keys;
  for (const auto& n : d.items(d.root())) keys += std::string(d.key(n)) + ",";
  EXPECT_EQ(keys, "z,a,m,");
  EXPECT_TRUE(d.member(d.root(), "z")->integer);
  EXPECT_FALSE(d.member(d.root(), "a")->integer);
  EXPECT_EQ(d.element(*d.member(d.root(), "m"), 1).int_value(), 4);
  EXPECT_EQ(d.member(d.root(), "q"), nullptr);
}

// A number past a double's range is still a number, kept as NaN for the
// field that reads it to refuse with its path (scene_format.md).
TEST(JsonReader, NumbersPastADoublesRangeReadAsNaN) {
  Document d{std::string("[1e400, -1.8e308, 1e-400, 2.5]")};
  for (std::uint32_t i = 0; i < 3; ++i) {
    const auto& n = d.element(d.root(), i);
    EXPECT_EQ(n.kind, engine::json::Kind::Number) << i;
    EXPECT_TRUE(std::isnan(n.number())) << i;
  }
  EXPECT_EQ(d.element(d.root(), 3).number(), 2.5);
}

// A streamed list's elements reach the sink one by one, whole, in order;
// the list itself then reads as empty. Lists elsewhere, and lists of the
// same key deeper down, are kept as usual.
TEST(JsonReader, StreamsTheElementsOfOneRootList) {
  struct Sink : engine::json::ElementSink {
    std::vector<std::string> seen;
    void element(const Document& d, const engine::json::Node& e, std::uint32_t index) override {
      seen.push_back(std::to_string(index) + ":" + d.to_library(e).dump());
    }
  } sink;
  const std::string text =
      R"({"a": [1], "objects": [{"k": [2, "x\ty"]}, 3, {"objects": [4]}], "z": {"objects": [5]}})";
  Document d(text, "objects", sink);
  EXPECT_EQ(sink.seen,
            (std::vector<std::string>{R"(0:{"k":[2,"x\ty"]})", "1:3", R"(2:{"objects":[4]})"}));
  const auto* list = d.member(d.root(), "objects");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->streamed());
  EXPECT_EQ(d.to_library(*list), nlohmann::json::array());
  EXPECT_EQ(d.to_library(*d.member(d.root(), "a")), nlohmann::json::parse("[1]"));
  EXPECT_EQ(d.to_library(*d.member(d.root(), "z")), nlohmann::json::parse(R"({"objects": [5]})"));
}

struct Bad {
  std::string text;
  const char* message;  // after "syntax error at "
  bool grammar = true;  // false: valid JSON past one of the reader's own limits
};

class JsonReaderRefuses : public ::testing::TestWithParam<Bad> {};

TEST_P(JsonReaderRefuses, NamingLineAndColumn) {
  const Bad& b = GetParam();
  try {
    Document d{b.text};
    ADD_FAILURE() << "accepted: " << b.text;
  } catch (const engine::json::SyntaxError& e) {
    EXPECT_EQ(std::string(e.what()), std::string("syntax error at ") + b.message) << b.text;
  }
  if (b.grammar) {
    EXPECT_FALSE(nlohmann::json::accept(b.text)) << "the library reads it: " << b.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Core, JsonReaderRefuses,
    ::testing::Values(
        Bad{"", "line 1, column 1: expected a value, got the end of the text"},
        Bad{"[1, 2,]", "line 1, column 7: a comma before ']'"},
        Bad{"{\"a\": 1,\n }", "line 2, column 2: a comma before '}'"},
        Bad{"{\"a\": 1,, }", "line 1, column 9: expected a key in quotes, got ','"},
        Bad{"{a: 1}", "line 1, column 2: expected a key in quotes, got 'a'"},
        Bad{"{'a': 1}", "line 1, column 2: expected a key in quotes, got '''"},
        Bad{"{\"a\" 1}", "line 1, column 6: expected ':' after a key, got '1'"},
        Bad{"[1 2]", "line 1, column 4: expected ',' or ']' in a list, got '2'"},
        Bad{"[01]", "line 1, column 2: a number must not start with 0"},
        Bad{"[1.]", "line 1, column 4: a number needs digits after '.'"},
        Bad{"[.5]", "line 1, column 2: expected a value, got '.'"},
        Bad{"[-]", "line 1, column 3: a number needs digits after '-'"},
        Bad{"[1e]", "line 1, column 4: a number needs digits in its exponent"},
        Bad{"[+1]", "line 1, column 2: expected a value, got '+'"},
        Bad{"[NaN]", "line 1, column 2: expected a value, got 'N'"},
        Bad{"[tru]", "line 1, column 2: expected a value, got 't'"},
        Bad{"[1] // note", "line 1, column 5: text after the end of the document"},
        Bad{"{} {}", "line 1, column 4: text after the end of the document"},
        Bad{"[\"a\tb\"]",
            "line 1, column 4: a control character in a string (write it as an escape)"},
        Bad{"[\"a\\xb\"]", "line 1, column 5: unknown escape \\x"},
        Bad{"[\"\\u12g4\"]", "line 1, column 7: \\u needs four hex digits"},
        Bad{"[\"\\ud800\"]", "line 1, column 9: an unpaired UTF-16 surrogate"},
        Bad{"[\"\\udc00\"]", "line 1, column 9: an unpaired UTF-16 surrogate"},
        Bad{"[\"open", "line 1, column 2: a string without its closing quote"},
        // Nesting is bounded so that a hostile file cannot exhaust the stack.
        Bad{std::string(300, '[') + std::string(300, ']'), "line 1, column 257: nested too deep",
            false}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

}  // namespace

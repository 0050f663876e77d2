// The promotion configs' reader, case by case. Each row is a document and
// the keys and values the game must see (or the failure it must report).
#include "promotion/plist_reader.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using game::PlistError;
using game::read_plist;
using Map = std::map<std::string, std::string>;

// The body is spliced in right after the opening dictionary tag. Nothing in this header contains a
// key marker, so it falls under the text before the first key, which the reader skips.
constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n";
// The tail begins with the dictionary's closing tag and no line break before it. The row with an
// empty last value depends on that: a body ending in an empty string element meets the closing tag
// directly, while a blank there would make the value the empty text.
constexpr const char* kTail = "</dict>\n</plist>\n";

std::string doc(const std::string& body) { return kHead + body + kTail; }

// The map sorts by key, so a comparison through it says nothing about document order; the
// large-document test checks that separately.
Map as_map(const game::PlistDict& d) {
  Map m;
  for (const auto& [k, v] : d.entries()) m.emplace(std::string(k), std::string(v));
  return m;
}

// The defaults let a row that succeeds stop after its map. Its failure kind is then a filler,
// since the table test compares the failure fields only when the row is expected to fail.
struct ReaderCase {
  ReaderCase(const char* n, std::string t, bool good, Map m,
             PlistError::Kind f = PlistError::Kind::DuplicateKey, std::string key = {})
      : name(n),
        text(std::move(t)),
        ok(good),
        expected(std::move(m)),
        failure(f),
        failing_key(std::move(key)) {}
  const char* name;
  std::string text;
  bool ok;
  Map expected;              // when ok
  PlistError::Kind failure;  // when not ok
  std::string failing_key;   // when not ok
};

// Keys and values are gathered as two lists and paired by position, which explains the odd rows.
// An element's text runs on to the next opening marker with closing tags dropped, so whatever
// stands between joins it. The last value is instead cut at its first closing tag, and a last key
// with no marker after it runs to the end of the document.
std::vector<ReaderCase> reader_cases() {
  // In the row where a boolean shifts the values, the keys are Flag<true/>, Repeat and Count and
  // the values are true, 2 and extra. The boolean adds no value, so Repeat takes the 2 meant for
  // Count, and only the extra string keeps Count from failing as a missing value.
  return {
      {"plain strings",
       doc("<key>A</key><string>1</string><key>B</key><string>two</string>"),
       true,
       {{"A", "1"}, {"B", "two"}}},
      {"padding and line breaks are trimmed",
       doc("<key>\n\t  Game0 \r\n</key>\n   <string>\n  com.qelt.one\t\n</string>\n"
           "<key>B</key><string>x</string>"),
       true,
       {{"Game0", "com.qelt.one"}, {"B", "x"}}},
      {"unicode spaces are trimmed too",
       doc("<key>\xC2\xA0K\xE3\x80\x80</key><string>\xE2\x80\x83v\xE2\x80\xA8</string>"
           "<key>Z</key><string>z</string>"),
       true,
       {{"K", "v"}, {"Z", "z"}}},
      {"an integer element gives its text",
       doc("<key>NumberOfGames</key>\n<integer>3</integer>\n<key>X</key><string>y</string>"),
       true,
       {{"NumberOfGames", "3"}, {"X", "y"}}},
      {"the last value is cut at the first closing tag",
       doc("<key>A</key><string>a</string><key>Last</key><string>end</string>\n"),
       true,
       {{"A", "a"}, {"Last", "end"}}},
      {"the last value keeps text up to a stray closing tag",
       "<dict><key>A</key><string>a</b> rest</string></dict>",
       true,
       {{"A", "a"}}},
      {"an empty value in the middle is the empty text",
       doc("<key>A</key><string></string><key>B</key><string>b</string>"),
       true,
       {{"A", ""}, {"B", "b"}}},
      {"a blank last value before the end of the dictionary is the empty text",
       "<dict><key>A</key><string> </string></dict>",
       true,
       {{"A", ""}}},
      {"an empty last value right before the end of the dictionary fails",
       doc("<key>A</key><string>a</string><key>B</key><string></string>"),
       false,
       {},
       PlistError::Kind::MissingValue,
       "B"},
      {"a repeated key fails",
       doc("<key>A</key><string>1</string><key>A</key><string>2</string><key>C</key>"
           "<string>3</string>"),
       false,
       {},
       PlistError::Kind::DuplicateKey,
       "A"},
      {"surplus values are ignored",
       doc("<key>A</key><string>1</string><string>2</string><string>3</string>"),
       true,
       {{"A", "1"}}},
      {"a boolean shifts every later value by one",
       doc("<key>Flag</key><true/><key>Repeat</key><string>true</string>"
           "<key>Count</key><string>2</string><string>extra</string>"),
       true,
       {{"Flag<true/>", "true"}, {"Repeat", "2"}, {"Count", "extra"}}},
      {"a boolean leaves the last key without a value",
       doc("<key>IntCrossPromoFirst</key><true/><key>Repeat</key><string>true</string>"
           "<key>NumberOfGames</key><string>2</string>"),
       false,
       {},
       PlistError::Kind::MissingValue,
       "NumberOfGames"},
      {"a boolean on the last key leaves it without a value",
       doc("<key>A</key><string>1</string><key>B</key><false/>"),
       false,
       {},
       PlistError::Kind::MissingValue,
       "B<false/></dict>\n</plist>"},
      {"entities are not decoded",
       doc("<key>A&amp;B</key><string>x&lt;y</string><key>C</key><string>c</string>"),
       true,
       {{"A&amp;B", "x&lt;y"}, {"C", "c"}}},
      {"text after a closing tag joins the key",
       doc("<key>A</key>junk<string>1</string><key>B</key><string>2</string>"),
       true,
       {{"Ajunk", "1"}, {"B", "2"}}},
      {"text after a closing tag joins the value",
       doc("<key>A</key><string>1</string> tail <key>B</key><string>2</string>"),
       true,
       {{"A", "1 tail"}, {"B", "2"}}},
      {"markers are case-sensitive",
       doc("<KEY>A</KEY><key>B</key><String>x</String><string>y</string>"),
       true,
       {{"B<String>x</String>", "y"}}},
      {"text before the first key is ignored",
       "garbage <dict> <key>A</key><string>1</string></dict>",
       true,
       {{"A", "1"}}},
      {"no keys at all is an empty dictionary", "<plist><dict></dict></plist>", true, {}},
      {"empty text is an empty dictionary", "", true, {}},
  };
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
// bytes of the struct.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, ReadsAsTheGameDoes) {
  const ReaderCase& c = GetParam();
  PlistError err;
  auto dict = read_plist(c.text, &err);
  // This has to be an assertion that stops the test, because the lines below dereference the
  // dictionary. The error text is added only when there is no dictionary.
  ASSERT_EQ(dict.has_value(), c.ok) << (dict ? "" : err.message());
  if (c.ok) {
    EXPECT_EQ(as_map(*dict), c.expected);
    // The map comparison goes through the entry list. This loop asks for the same pairs through
    // the lookup, so the two views of the dictionary must agree.
    for (const auto& [k, v] : c.expected) {
      ASSERT_NE(dict->find(k), nullptr) << k;
      EXPECT_EQ(*dict->find(k), v);
    }
  } else {
    EXPECT_EQ(err.kind, c.failure);
    EXPECT_EQ(err.key, c.failing_key);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderTable, ::testing::ValuesIn(reader_cases()),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in a test
                           // name, and names must be unique in the suite. Two rows whose names
                           // differ only in punctuation would therefore collide. The cast is
                           // needed because isalnum is undefined for negative char values.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// The numbered keys make order visible: sorted as text, Game10 would come right after Game1, but
// here it must sit at index 10.
TEST(PlistReader, KeepsDocumentOrderAndFindsEveryKeyOfALargeDocument) {
  std::string body;
  for (int i = 0; i < 3000; ++i)
    body += "<key>Game" + std::to_string(i) + "</key>\n\t<string>com.qelt.app" + std::to_string(i) +
            "</string>\n";
  auto dict = read_plist(doc(body));
  ASSERT_TRUE(dict);
  ASSERT_EQ(dict->size(), 3000u);
  for (int i = 0; i < 3000; ++i) {
    const std::string key = "Game" + std::to_string(i);
    EXPECT_EQ(dict->entries()[static_cast<std::size_t>(i)].first, key);
    ASSERT_NE(dict->find(key), nullptr);
    EXPECT_EQ(*dict->find(key), "com.qelt.app" + std::to_string(i));
  }
  // One past the last key, and the empty key, must give null and not a neighbouring entry.
  EXPECT_EQ(dict->find("Game3000"), nullptr);
  EXPECT_EQ(dict->find(""), nullptr);
}

TEST(PlistReader, ValuesOutliveTheTextAndSurviveAMove) {
  // Declared outside the block so that it outlives both the text and the dictionary first read
  // from it.
  std::optional<game::PlistDict> moved;
  {
    std::string text =
        doc("<key>A</key><string>x</string>y</string><key>B</key><string>b</string>");
    auto dict = read_plist(text);
    ASSERT_TRUE(dict);
    // Overwriting the text in place, at the same length, means a dictionary that still pointed
    // into it would show # characters in the checks below.
    text.assign(text.size(), '#');
    moved = std::move(dict);
  }
  // A second move, so the lookups run on an object that is neither the one read nor the one first
  // moved to.
  game::PlistDict d = std::move(*moved);
  ASSERT_NE(d.find("A"), nullptr);
  // The stray closing tag inside the value is dropped and the text on both sides joins up.
  EXPECT_EQ(*d.find("A"), "xy");
  EXPECT_EQ(*d.find("B"), "b");
}

// The lists show the shift before it is hidden by pairing: two keys and two values, where the key
// that swallowed the boolean will take b and B will take c. Passing null for the error is allowed.
TEST(PlistReader, ReportsTheRawListsBeforePairing) {
  game::PlistPieces pieces;
  auto dict = read_plist(doc("<key>A</key><true/><key>B</key><string>b</string><string>c</string>"),
                         nullptr, &pieces);
  ASSERT_TRUE(dict);
  EXPECT_EQ(pieces.keys, (std::vector<std::string>{"A<true/>", "B"}));
  EXPECT_EQ(pieces.values, (std::vector<std::string>{"b", "c"}));
}

TEST(PlistReader, TrimsOnlyWhiteSpace) {
  // The escape before the letter a is a form feed, so the a itself is text. The blank between a
  // and b stays because only the ends are trimmed, and the final two bytes are the next-line
  // character U+0085.
  EXPECT_EQ(game::trim_plist_space(" \t\r\n\v\fa b\xC2\x85"), "a b");
  // This character shares its first byte with U+0085 and the no-break space, so trimming has to
  // match the whole sequence and not just the lead byte.
  EXPECT_EQ(game::trim_plist_space("\xC2\xA9x\xC2\xA9"), "\xC2\xA9x\xC2\xA9");  // (c) stays
  EXPECT_EQ(game::trim_plist_space("\xE2\x80"), "\xE2\x80");  // a cut sequence stays
  EXPECT_EQ(game::trim_plist_space("   "), "");
}

}  // namespace

// The C-library float conversions the browser build uses (its libc++ has no
// floating-point to_chars/from_chars) give the standard library's answers,
// so values print and read the same in both builds.
#include "platform/core/float_chars.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace {

std::string c_text(float v) {
  char buf[64];
  auto r = engine::c_float_to_chars(buf, buf + sizeof buf, v);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : "error";
}

std::string std_text(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

TEST(FloatChars, PrintsAsTheStandardLibrary) {
  // Fixed where it is shorter (360, 0.001), scientific where that is (1e+08, 1e-05).
  for (float v : {0.0f, -0.0f, 1.0f, -2.5f, 360.0f, 604.0f, 0.1f, 0.001f, 1e-5f, 1e8f, 123456.7f,
                  1.0f / 3, 16777216.0f, 1e38f, std::numeric_limits<float>::min(),
                  std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
    EXPECT_EQ(c_text(v), std_text(v)) << "bits " << std::bit_cast<std::uint32_t>(v);
  // A sweep over the bit patterns: every sign, exponent and many mantissas.
  int differ = 0;
  for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 65537) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (v != v) continue;  // NaN payloads print differently and never reach a driver answer
    if (c_text(v) != std_text(v) && ++differ <= 5)
      ADD_FAILURE() << "bits " << bits << ": " << c_text(v) << " vs " << std_text(v);
  }
  EXPECT_EQ(differ, 0);
}

TEST(FloatChars, ReadsAsTheStandardLibrary) {
  struct Case {
    const char* text;
    std::errc ec;
    std::size_t used;  // characters read
    float value;
  };
  const Case cases[] = {{"360", std::errc(), 3, 360.0f},
                        {"-0.5x", std::errc(), 4, -0.5f},
                        {"1e+08", std::errc(), 5, 1e8f},
                        {"1e", std::errc(), 1, 1.0f},
                        {"0x10", std::errc(), 1, 0.0f},
                        {"+1", std::errc::invalid_argument, 0, 0},
                        {" 1", std::errc::invalid_argument, 0, 0},
                        {"", std::errc::invalid_argument, 0, 0},
                        {"1e99", std::errc::result_out_of_range, 4, 0}};
  for (const Case& c : cases) {
    const std::string text = c.text;
    float mine = 0, theirs = 0;
    auto a = engine::c_float_from_chars(text.data(), text.data() + text.size(), mine);
    auto b = std::from_chars(text.data(), text.data() + text.size(), theirs);
    EXPECT_EQ(a.ec, c.ec) << c.text;
    EXPECT_EQ(b.ec, c.ec) << c.text << " (the standard library)";
    EXPECT_EQ(a.ptr - text.data(), static_cast<long>(c.used)) << c.text;
    if (c.ec == std::errc()) {
      EXPECT_EQ(mine, c.value) << c.text;
    }
  }
}

}  // namespace

#pragma once
// Locale-independent float <-> text on every toolchain. The host's standard
// library has floating-point std::from_chars/std::to_chars; the WebAssembly
// toolchain's libc++ (14) has only the integer overloads, so there the C
// library does it (the browser build always runs in the "C" locale, so '.'
// is the decimal point). Same contract as std::from_chars/std::to_chars.
// The C-library versions are compiled everywhere, so the host's tests hold
// them to the standard library's answers (tests/platform/core/float_chars_test.cpp).
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {

template <typename F>
std::from_chars_result c_float_from_chars(const char* first, const char* last, F& value) {
  // strtod needs a terminated string: numbers here are short, so a copy is cheap.
  const std::string text(first, last);
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || text[0] == '+')
    return {first, std::errc::invalid_argument};
  const size_t sign = text[0] == '-' ? 1 : 0;  // from_chars reads no hexadecimal here
  if (text.size() > sign + 1 && text[sign] == '0' && (text[sign + 1] | 0x20) == 'x') {
    value = 0;
    return {first + sign + 1, std::errc()};
  }
  char* end = nullptr;
  errno = 0;
  const double d = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* ptr = first + (end - text.c_str());
  if (errno == ERANGE || (std::isfinite(d) && !std::isfinite(static_cast<F>(d))))
    return {ptr, std::errc::result_out_of_range};
  value = static_cast<F>(d);
  return {ptr, std::errc()};
}
// Shortest text that reads back as the same float, in fixed or scientific
// notation, whichever is shorter (fixed on a tie), as std::to_chars chooses.
inline std::to_chars_result c_float_to_chars(char* first, char* last, float value) {
  char sci[32], fixed[64];
  int n = 0, digits = 1;
  const double v = static_cast<double>(value);
  for (; digits <= 9; ++digits) {  // 9 significant digits always read back
    n = std::snprintf(sci, sizeof sci, "%.*e", digits - 1, v);
    if (std::strtof(sci, nullptr) == value) break;
  }
  const char* text = sci;
  if (std::isfinite(value)) {
    const char* e = std::strchr(sci, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    const int decimals = std::max(0, digits - 1 - exponent);
    const int m = std::snprintf(fixed, sizeof fixed, "%.*f", decimals, v);
    if (m > 0 && m <= n && std::strtof(fixed, nullptr) == value) {
      text = fixed;
      n = m;
    }
  }
  if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, text, static_cast<size_t>(n));
  return {first + n, std::errc()};
}

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
template <typename F>
std::from_chars_result float_from_chars(const char* first, const char* last, F& value) {
  return c_float_from_chars(first, last, value);
}
inline std::to_chars_result float_to_chars(char* first, char* last, float value) {
  return c_float_to_chars(first, last, value);
}
#else
template <typename F>
std::from_chars_result float_from_chars(const char* first, const char* last, F& value) {
  return std::from_chars(first, last, value);
}
inline std::to_chars_result float_to_chars(char* first, char* last, float value) {
  return std::to_chars(first, last, value);
}
#endif

}  // namespace engine

#pragma once
// Locale-independent float <-> text on every toolchain. The host's standard
// library has floating-point std::from_chars/std::to_chars; the WebAssembly
// toolchain's libc++ (14) has only the integer overloads, so there the C
// library does it (the browser build always runs in the "C" locale, so '.'
// is the decimal point). Same contract as std::from_chars/std::to_chars.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
template <typename F>
std::from_chars_result float_from_chars(const char* first, const char* last, F& value) {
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
// Shortest text that reads back as the same float (at most 9 significant digits).
inline std::to_chars_result float_to_chars(char* first, char* last, float value) {
  char buf[32];
  int n = 0;
  for (int digits = 1; digits <= 9; ++digits) {
    n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value) break;
  }
  if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
  for (int i = 0; i < n; ++i) first[i] = buf[i];
  return {first + n, std::errc()};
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

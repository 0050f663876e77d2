// Clip lengths from the files' own headers, without decoding them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio/clip_length.hpp"

namespace engine {

namespace {

// The top byte is widened to unsigned first, as a value of 128 or more shifted by 24 does not fit
// a signed int.
std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float wav_length(const std::vector<unsigned char>& d) {
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) || std::memcmp(d.data() + 8, "WAVE", 4))
    return 0;
  std::uint32_t byte_rate = 0;
  size_t p = 12;
  // Goes from chunk to chunk while a whole 8-byte head fits. The format chunk must come before the
  // data chunk, or the rate is still 0 and so is the result.
  while (p + 8 <= d.size()) {
    const std::uint32_t len = le32(&d[p + 4]);
    if (!std::memcmp(&d[p], "fmt ", 4) && p + 20 <= d.size()) byte_rate = le32(&d[p + 16]);
    // A length beyond the end of the file is cut to the bytes present; 176400 bytes at 88200 a
    // second give 2 s.
    if (!std::memcmp(&d[p], "data", 4))
      return byte_rate ? static_cast<float>(std::min<size_t>(len, d.size() - p - 8)) /
                             static_cast<float>(byte_rate)
                       : 0;
    // Chunk bodies are padded to an even size, so a length of 5 moves on by 14.
    p += 8 + static_cast<size_t>(len) + (len & 1);
  }
  return 0;
}

// Ogg Vorbis: the sample rate is in the identification header; the last
// page's granule position is the total number of samples.
float ogg_length(const std::vector<unsigned char>& d) {
  // The minimum size also keeps the subtraction of 14 below from wrapping round.
  if (d.size() < 64 || std::memcmp(d.data(), "OggS", 4)) return 0;
  std::uint32_t rate = 0;
  for (size_t i = 0; i + 16 < std::min<size_t>(d.size(), 512); ++i)
    if (d[i] == 1 && !std::memcmp(&d[i + 1], "vorbis", 6)) {
      rate = le32(&d[i + 12]);
      break;
    }
  if (!rate) return 0;
  // Searches backwards from the last place where the eight position bytes at i + 6 still fit.
  for (size_t i = d.size() - 14; i > 0; --i) {
    if (!std::memcmp(&d[i], "OggS", 4)) {
      std::uint64_t g = 0;
      for (int k = 7; k >= 0; --k) g = (g << 8) | d[i + 6 + static_cast<size_t>(k)];
      return static_cast<float>(static_cast<double>(g) / rate);
    }
  }
  return 0;
}

}  // namespace

float read_clip_length(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  if (auto w = wav_length(d); w > 0) return w;
  return ogg_length(d);
}

}  // namespace engine

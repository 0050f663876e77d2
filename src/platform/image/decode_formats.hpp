#pragma once
// The two decoders behind decode.hpp, each in its own file (png_decode.cpp,
// jpeg_decode.cpp), and what they share. Private to platform/image/.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/image/decode.hpp"

namespace engine::image_detail {

// Rows go to the caller in bands of this many: a band of a 1280-pixel-wide
// picture is 80 KiB, warm in the cache when the caller takes it.
inline constexpr int kBandRows = 16;

// False (and `reason`) for a picture with no pixels, a side over
// kMaxImageSide or more than `max_pixels` pixels: checked from the header,
// before any pixel memory is reserved.
bool size_ok(unsigned long w, unsigned long h, std::size_t max_pixels, std::string& reason);

// The picture's rows to `out`; false with `reason` (without "image X: ") on
// any failure.
bool decode_png(std::span<const std::uint8_t> bytes, std::size_t max_pixels, ImageRows& out,
                std::string& reason);
bool decode_jpeg(std::span<const std::uint8_t> bytes, std::size_t max_pixels, ImageRows& out,
                 std::string& reason);

}  // namespace engine::image_detail

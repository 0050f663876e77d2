#pragma once
// Small encoded images for the decoder's tests, the fuzzer's seeds and the
// benchmarks, written with libpng and libjpeg directly so they do not depend
// on the code under test. Pixel content is a function of (x, y), so a test
// can say what every decoded pixel must be.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// palette2_trns: the 4-colour palette of palette_trns at 2 bits a pixel.
enum class PngLayout {
  gray1,
  gray8,
  gray_alpha8,
  rgb8,
  rgba8,
  palette_trns,
  palette2_trns,
  rgb16,
  rgba16
};
std::string to_string(PngLayout layout);

std::vector<std::uint8_t> make_png(int width, int height, PngLayout layout,
                                   bool interlaced = false);
// The RGBA8 value a decoder must produce at (x, y) of make_png's image.
std::array<std::uint8_t, 4> png_pixel(PngLayout layout, int x, int y);

// Smooth colour (or grey) gradients, so the lossy result stays close to
// jpeg_pixel at a high quality.
std::vector<std::uint8_t> make_jpeg(int width, int height, bool colour, bool progressive,
                                    int quality = 95);
std::array<std::uint8_t, 4> jpeg_pixel(bool colour, int width, int height, int x, int y);
// Four-channel JPEG in the inverted (Adobe) CMYK convention whose decoded
// colour is jpeg_pixel(true, ...).
std::vector<std::uint8_t> make_cmyk_jpeg(int width, int height);

// A copy of a PNG whose header claims another size (the header checksum is
// recomputed, so only the size is wrong).
std::vector<std::uint8_t> with_png_size(std::vector<std::uint8_t> png, std::uint32_t width,
                                        std::uint32_t height);
// A copy of a baseline or progressive JPEG whose frame header claims another size.
std::vector<std::uint8_t> with_jpeg_size(std::vector<std::uint8_t> jpeg, std::uint16_t width,
                                         std::uint16_t height);

}  // namespace testsupport

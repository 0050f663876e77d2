#pragma once
// PNG and JPEG bytes to textures, textures to sprites, and textures back to
// PNG files (screenshots). The decoders are libpng and libjpeg-turbo; the
// bytes may come from anywhere (a download, a file), so the limits below are
// checked from the image header before any pixel memory is reserved, and a
// failure leaves the texture as it was with exactly one log line.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "platform/core/math.hpp"
#include "platform/core/texture.hpp"

namespace engine {

inline constexpr int kMaxImageSide = 4096;                // pixels, either direction
inline constexpr std::size_t kMaxImageBytes = 16u << 20;  // encoded size, as for downloads

// Decodes a PNG or JPEG (told apart by their signatures) into RGBA8, row 0
// at the top, and on success replaces the texture's pixels and size, sets its
// source to `what_for_log` and bumps its revision. On failure returns false,
// leaves `into` unchanged and writes one log line naming `what_for_log`.
// Cost: one pass of the decoder plus one width * height * 4 allocation.
bool decode_image(std::span<const std::uint8_t> bytes, Texture& into,
                  std::string_view what_for_log);
// The same, refusing (from the header, before any pixel memory is reserved)
// an image of more than `max_pixels` pixels: the caller's budget of decoded
// memory, 4 bytes a pixel. The failure line says so.
bool decode_image(std::span<const std::uint8_t> bytes, Texture& into, std::string_view what_for_log,
                  std::size_t max_pixels);

// A decoded picture handed over a band of rows at a time, top to bottom: a
// reader that keeps the pixels in a form of its own (a painter's texture)
// never holds a whole decoded copy beside it.
class ImageRows {
 public:
  virtual ~ImageRows() = default;
  // The picture's size, before any row; false refuses it (the decode fails).
  virtual bool begin(int width, int height) = 0;
  // `count` rows from row `y`: straight-alpha RGBA8, rows `pitch` bytes
  // apart, valid during the call only. False stops the decode (it fails).
  virtual bool rows(int y, int count, const std::uint8_t* rgba, std::size_t pitch) = 0;
};

// decode_image's checks and log line, the pixels handed to `out` as they are
// decoded (several bands, or the whole picture at once when interlaced). A
// failure after some rows were handed over still returns false.
bool decode_image_rows(std::span<const std::uint8_t> bytes, ImageRows& out,
                       std::string_view what_for_log, std::size_t max_pixels);
// The same for a bundled image file.
bool read_image_file_rows(const std::filesystem::path& path, ImageRows& out);

// A sprite over `rect` (texture pixels, origin bottom-left) of `texture`. A
// rectangle reaching past the texture is clipped to it with a log line; a
// missing texture gives nullptr and a log line.
std::shared_ptr<Sprite> make_sprite(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot,
                                    float pixels_per_unit);

// Reads and decodes a bundled image file; nullptr and one log line on failure.
std::shared_ptr<Texture> load_texture_file(const std::filesystem::path& path);

// Writes the texture as an 8-bit RGBA PNG. The file appears complete or not
// at all (written beside it, fsynced, then renamed; a picture already there
// is kept on failure). False and one log line on failure.
bool write_png(const std::filesystem::path& path, const Texture& texture);

}  // namespace engine

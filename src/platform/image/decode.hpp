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

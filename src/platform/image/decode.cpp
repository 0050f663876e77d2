// Decoding PNG and JPEG (png_decode.cpp, jpeg_decode.cpp: the two libraries
// behind one set of checks and one log line) and writing PNG.
#include "platform/image/decode.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/image/decode_formats.hpp"
#include "platform/storage/data_file.hpp"

namespace engine {

namespace image_detail {

// The side limit is tested before the product, which keeps w * h at or below 4096 * 4096 =
// 16777216, so the multiplication cannot overflow. An image of exactly max_pixels pixels is
// accepted.
bool size_ok(unsigned long w, unsigned long h, std::size_t max_pixels, std::string& reason) {
  if (w == 0 || h == 0) {
    reason = "image has no pixels";
    return false;
  }
  if (w > static_cast<unsigned long>(kMaxImageSide) ||
      h > static_cast<unsigned long>(kMaxImageSide)) {
    reason = std::to_string(w) + "x" + std::to_string(h) + " pixels exceeds the limit of " +
             std::to_string(kMaxImageSide) + "x" + std::to_string(kMaxImageSide);
    return false;
  }
  if (static_cast<std::size_t>(w) * h > max_pixels) {
    reason = std::to_string(w) + "x" + std::to_string(h) + " pixels is more than the " +
             std::to_string(max_pixels) + " pixels left in its memory budget";
    return false;
  }
  return true;
}

}  // namespace image_detail

using image_detail::decode_jpeg;
using image_detail::decode_png;

namespace {

// Holds a picture while it is being decoded, so that the caller's texture is not touched until the
// whole decode has succeeded.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The whole picture in one buffer (decode_image).
class WholePicture final : public ImageRows {
 public:
  // Keeps a reference, so the Pixels must outlive this object.
  explicit WholePicture(Pixels& px) : px_(px) {}
  bool begin(int width, int height) override {
    px_.width = width;
    px_.height = height;
    // Four bytes a pixel: 2x3 needs 24. The full size is reserved here because rows() copies
    // straight into the buffer and never grows it, so begin must come first.
    px_.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return true;
  }
  bool rows(int y, int count, const std::uint8_t* rgba, std::size_t pitch) override {
    const std::size_t row = static_cast<std::size_t>(px_.width) * 4;
    // Copied row by row because the source rows lie pitch bytes apart while the target is packed.
    // At width 100 a row is 400 bytes, so a band starting at y 16 lands at byte 6400.
    for (int i = 0; i < count; ++i)
      std::memcpy(px_.rgba.data() + static_cast<std::size_t>(y + i) * row,
                  rgba + static_cast<std::size_t>(i) * pitch, row);
    return true;
  }

 private:
  Pixels& px_;
};

bool is_png(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length is tested first, so shorter data is never read past its end.
  return b.size() >= 8 && std::equal(sig, sig + 8, b.begin());
}

bool is_jpeg(std::span<const std::uint8_t> b) {
  return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

std::string first_bytes(std::span<const std::uint8_t> b) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  // At most four bytes, two hex digits each: 0x3C splits into 3 and 12 and prints as "3c". Shorter
  // data prints what there is.
  for (std::size_t i = 0; i < b.size() && i < 4; ++i) {
    if (i) out.push_back(' ');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 15]);
  }
  return out;
}

void log_failure(std::string_view what, const std::string& reason) {
  log().write("image " + std::string(what) + ": " + reason);
}

}  // namespace

bool decode_image(std::span<const std::uint8_t> bytes, Texture& into,
                  std::string_view what_for_log) {
  // With no budget given, the side limit in size_ok is what bounds the decoded size.
  return decode_image(bytes, into, what_for_log, std::numeric_limits<std::size_t>::max());
}

bool decode_image_rows(std::span<const std::uint8_t> bytes, ImageRows& out,
                       std::string_view what_for_log, std::size_t max_pixels) {
  std::string reason;
  bool ok = false;
  // The size and the signature are settled before a decoder runs. Each failing path fills in a
  // reason and leaves ok false, so the single log call at the end covers them all.
  if (bytes.size() > kMaxImageBytes) {
    reason = std::to_string(bytes.size()) + " bytes exceeds the limit of " +
             std::to_string(kMaxImageBytes);
  } else if (bytes.empty()) {
    reason = "no data";
  } else if (is_png(bytes)) {
    ok = decode_png(bytes, max_pixels, out, reason);
  } else if (is_jpeg(bytes)) {
    ok = decode_jpeg(bytes, max_pixels, out, reason);
  } else {
    reason = "not a PNG or JPEG image (starts with " + first_bytes(bytes) + ")";
  }
  if (!ok) log_failure(what_for_log, reason);
  return ok;
}

bool decode_image(std::span<const std::uint8_t> bytes, Texture& into, std::string_view what_for_log,
                  std::size_t max_pixels) {
  Pixels px;
  WholePicture whole(px);
  // The failure has already been logged by the call, so this returns without adding a second line.
  if (!decode_image_rows(bytes, whole, what_for_log, max_pixels)) return false;
  into.width = px.width;
  into.height = px.height;
  into.rgba = std::move(px.rgba);
  into.source = std::string(what_for_log);
  // Called last, once size, pixels and source all belong to the new picture, so the new revision
  // stands for a complete change.
  into.touch();
  return true;
}

std::shared_ptr<Sprite> make_sprite(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot,
                                    float pixels_per_unit) {
  if (!texture) {
    log().write("sprite: no texture");
    return nullptr;
  }
  const float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
  Rect clipped;
  // The corner is clamped first, then the far edge between that corner and the texture's edge, so
  // the size cannot turn negative. On a 100-pixel-wide texture, x -10 and width 30 become x 0 and
  // width 20; x 120 and width 10 become x 100 and width 0.
  clipped.x = std::clamp(rect.x, 0.0f, w);
  clipped.y = std::clamp(rect.y, 0.0f, h);
  clipped.w = std::clamp(rect.x + rect.w, clipped.x, w) - clipped.x;
  clipped.h = std::clamp(rect.y + rect.h, clipped.y, h) - clipped.y;
  if (!(clipped == rect)) {
    log().write("sprite: rectangle (" + std::to_string(rect.x) + ", " + std::to_string(rect.y) +
                ", " + std::to_string(rect.w) + ", " + std::to_string(rect.h) +
                ") reaches past the " + std::to_string(texture->width) + "x" +
                std::to_string(texture->height) + " texture " + texture->source + "; clipped");
  }
  // The texture is moved away here, so anything that reads it, such as the log line above, has to
  // come before.
  return Sprite::create(std::move(texture), clipped, pivot, pixels_per_unit);
}

namespace {
// A bundled image file's bytes; false and one log line when it cannot be read.
bool read_image_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  // Tested before the size, because on an error file_size returns the largest possible value,
  // which would be logged as a file that is too big.
  if (ec) {
    log().write("image " + path.string() + ": cannot read (" + ec.message() + ")");
    return false;
  }
  if (size > kMaxImageBytes) {
    log().write("image " + path.string() + ": " + std::to_string(size) +
                " bytes exceeds the limit of " + std::to_string(kMaxImageBytes));
    return false;
  }
  // The limit was checked above, so at most kMaxImageBytes are reserved. An empty file reads
  // successfully as zero bytes and is refused later as "no data".
  bytes.resize(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  // Also catches a file that failed to open, and one that shrank after its size was taken, since
  // read fails when fewer bytes arrive.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    log().write("image " + path.string() + ": cannot read");
    return false;
  }
  return true;
}
}  // namespace

std::shared_ptr<Texture> load_texture_file(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  if (!read_image_file(path, bytes)) return nullptr;
  auto texture = std::make_shared<Texture>();
  // Both steps log their own failure, so the caller gets nullptr and one line whichever of them
  // fails.
  if (!decode_image(bytes, *texture, path.string())) return nullptr;
  return texture;
}

// The encoded file is held whole in memory, but the decoded pixels go to out band by band. The &&
// keeps a failed read from reaching the decoder.
bool read_image_file_rows(const std::filesystem::path& path, ImageRows& out) {
  std::vector<std::uint8_t> bytes;
  return read_image_file(path, bytes) &&
         decode_image_rows(bytes, out, path.string(), std::numeric_limits<std::size_t>::max());
}

bool write_png(const std::filesystem::path& path, const Texture& texture) {
  auto fail = [&](const std::string& reason) {
    log().write("png " + path.string() + ": " + reason);
    return false;
  };
  // libpng takes the pixel pointer without a length, so a buffer smaller than width * height * 4
  // would be read past its end. This check is what rules that out.
  if (texture.width <= 0 || texture.height <= 0 ||
      texture.rgba.size() !=
          static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height) * 4)
    return fail("texture of " + std::to_string(texture.width) + "x" +
                std::to_string(texture.height) + " has " + std::to_string(texture.rgba.size()) +
                " bytes of pixels");
  png_image image;
  // libpng requires the struct zeroed, its opaque pointer included, before the version and the
  // other fields are set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(texture.width);
  image.height = static_cast<png_uint_32>(texture.height);
  image.format = PNG_FORMAT_RGBA;
  // Fast settings: a screenshot is written while the game runs (the demo
  // writes dozens), and a few more bytes cost less than ten times the time.
  image.flags = PNG_IMAGE_FLAG_FAST;
  // Encoded in memory in one pass, into room for the largest file these
  // pixels can make (libpng's bound), so the file itself goes through the one
  // careful replace of the storage layer: fsynced before the rename, the old
  // picture kept on any failure. The room is left uninitialised: libpng
  // writes what is used.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  // The nothrow form turns a failed allocation into a null pointer, and so into a log line and
  // false rather than an exception.
  std::unique_ptr<char[]> room(new (std::nothrow) char[size]);
  if (!room) return fail("no memory for " + std::to_string(size) + " bytes");
  // size goes in as the room available and comes out as the bytes written. The zero after it keeps
  // the samples as they are, and the zero row stride means the rows are packed.
  if (!png_image_write_to_memory(&image, room.get(), &size, 0, texture.rgba.data(), 0, nullptr)) {
    std::string reason = image.message;
    png_image_free(&image);
    return fail(reason);
  }
  // Built after the write, so it covers just the bytes used and not the whole room. It only points
  // into room, which lives until replace_file has returned.
  const std::string_view bytes(room.get(), size);
  return storage::replace_file(path, bytes, "png");
}

}  // namespace engine

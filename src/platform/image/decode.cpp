// Decoding PNG and JPEG and writing PNG through the C libraries. Kept as one
// piece (just over the usual size) because both decoders share the header
// checks, the size and memory budget and the error-to-log-line path.
#include "platform/image/decode.hpp"

// clang-format off
#include <cstdio>   // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/storage/data_file.hpp"

namespace engine {

namespace {

// Only progressive JPEGs have more than a few scans; every scan is another
// pass over the whole image, so a file with thousands of tiny scans would
// cost seconds. Real encoders write about a dozen.
constexpr int kMaxJpegScans = 100;

// Rows go to the caller in bands of this many: a band of a 1280-pixel-wide
// picture is 80 KiB, warm in the cache when the caller takes it.
constexpr int kBandRows = 16;

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The whole picture in one buffer (decode_image).
class WholePicture final : public ImageRows {
 public:
  explicit WholePicture(Pixels& px) : px_(px) {}
  bool begin(int width, int height) override {
    px_.width = width;
    px_.height = height;
    px_.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return true;
  }
  bool rows(int y, int count, const std::uint8_t* rgba, std::size_t pitch) override {
    const std::size_t row = static_cast<std::size_t>(px_.width) * 4;
    for (int i = 0; i < count; ++i)
      std::memcpy(px_.rgba.data() + static_cast<std::size_t>(y + i) * row,
                  rgba + static_cast<std::size_t>(i) * pitch, row);
    return true;
  }

 private:
  Pixels& px_;
};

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

bool is_png(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return b.size() >= 8 && std::equal(sig, sig + 8, b.begin());
}

bool is_jpeg(std::span<const std::uint8_t> b) {
  return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

std::string first_bytes(std::span<const std::uint8_t> b) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < b.size() && i < 4; ++i) {
    if (i) out.push_back(' ');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 15]);
  }
  return out;
}

// ---- PNG -------------------------------------------------------------------
// libpng reports errors through a callback that must not return; it jumps
// back to the setjmp of the phase that called the library. Each phase is its
// own function whose locals are all trivial, so the jump skips no C++
// destructor, and pixel memory is reserved by the caller between phases,
// after the header has been checked. Samples are taken as stored: no gamma
// or colour-profile conversion, as for every other sprite of the game.
struct PngSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
  char message[160];
};

void png_read_bytes(png_structp png, png_bytep out, size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > src->size - src->pos) png_error(png, "file is truncated");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

[[noreturn]] void png_on_error(png_structp png, png_const_charp message) {
  auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(src->message, sizeof src->message, "%s", message);
  png_longjmp(png, 1);
}

void png_on_warning(png_structp, png_const_charp) {}

bool png_header_phase(png_structp png, png_infop info, png_uint_32& w, png_uint_32& h) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  w = png_get_image_width(png, info);
  h = png_get_image_height(png, info);
  return true;
}

// Asks libpng for 8-bit RGBA whatever the file holds, except for a palette
// picture read row by row: its rows come as one palette index a byte, which
// decode_png turns into RGBA through a table (several times faster than
// libpng's own expansion, and most of the game's pictures have a palette).
bool png_layout_phase(png_structp png, png_infop info, bool indexed, size_t& row_bytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  int colour = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (indexed) {
    if (depth < 8) png_set_packing(png);
  } else {
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (trns) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
      png_set_gray_to_rgb(png);
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !trns) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  row_bytes = png_get_rowbytes(png, info);
  return true;
}

bool png_pixel_phase(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

// What the row phase works with, all plain pointers (see above).
struct PngBands {
  png_bytep raw;  // kBandRows rows as libpng gives them
  std::size_t raw_pitch;
  std::uint8_t* rgba;            // the same rows as RGBA, when `palette` is set
  const std::uint32_t* palette;  // index -> RGBA bytes (as one word), or nullptr
  int width, height;
  ImageRows* out;
  bool refused;  // the caller stopped the decode
};

bool png_rows_phase(png_structp png, PngBands& b) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int y = 0; y < b.height; y += kBandRows) {
    const int n = std::min(kBandRows, b.height - y);
    for (int i = 0; i < n; ++i)
      png_read_row(png, b.raw + static_cast<std::size_t>(i) * b.raw_pitch, nullptr);
    const std::uint8_t* band = b.raw;
    std::size_t pitch = b.raw_pitch;
    if (b.palette) {
      const std::size_t count = static_cast<std::size_t>(b.width);
      for (int i = 0; i < n; ++i) {
        const std::uint8_t* idx = b.raw + static_cast<std::size_t>(i) * b.raw_pitch;
        std::uint8_t* o = b.rgba + static_cast<std::size_t>(i) * count * 4;
        for (std::size_t x = 0; x < count; ++x) std::memcpy(o + x * 4, &b.palette[idx[x]], 4);
      }
      band = b.rgba;
      pitch = count * 4;
    }
    if (!b.out->rows(y, n, band, pitch)) {
      b.refused = true;
      return false;
    }
  }
  return true;
}

// The palette with its transparency as RGBA words; indices past the
// palette are opaque black, as libpng's own expansion makes them.
void palette_table(png_structp png, png_infop info, std::uint32_t (&table)[256]) {
  png_colorp colours = nullptr;
  int n = 0;
  png_get_PLTE(png, info, &colours, &n);
  png_bytep alpha = nullptr;
  int n_alpha = 0;
  png_color_16p unused = nullptr;
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_get_tRNS(png, info, &alpha, &n_alpha, &unused);
  for (int i = 0; i < 256; ++i) {
    std::uint8_t px[4] = {0, 0, 0, 255};
    if (i < n) {
      px[0] = colours[i].red;
      px[1] = colours[i].green;
      px[2] = colours[i].blue;
    }
    if (alpha && i < n_alpha) px[3] = alpha[i];
    std::memcpy(&table[i], px, 4);
  }
}

bool decode_png(std::span<const std::uint8_t> bytes, std::size_t max_pixels, ImageRows& out,
                std::string& reason) {
  PngSource src{bytes.data(), bytes.size(), 0, {}};
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, png_on_error, png_on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    reason = "out of memory";
    return false;
  }
  png_set_read_fn(png, &src, png_read_bytes);
  png_uint_32 w = 0, h = 0;
  size_t row_bytes = 0;
  bool ok = png_header_phase(png, info, w, h);
  if (ok && !size_ok(w, h, max_pixels, reason)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // An interlaced picture is only whole after its last pass: it is decoded
  // into one buffer and handed over at once. Any other comes a band at a time.
  const bool banded = ok && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
  const bool indexed = banded && png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  ok = ok && png_layout_phase(png, info, indexed, row_bytes);
  if (ok && row_bytes != static_cast<size_t>(w) * (indexed ? 1 : 4)) {
    std::snprintf(src.message, sizeof src.message, "unexpected row layout");
    ok = false;
  }
  bool refused = false;
  if (ok && !out.begin(static_cast<int>(w), static_cast<int>(h))) {
    ok = false;
    refused = true;
  } else if (ok && banded) {
    std::vector<std::uint8_t> raw(row_bytes * kBandRows), rgba;
    std::uint32_t table[256];
    if (indexed) {
      palette_table(png, info, table);
      rgba.resize(static_cast<std::size_t>(w) * 4 * kBandRows);
    }
    PngBands b{raw.data(),          row_bytes,           rgba.data(), indexed ? table : nullptr,
               static_cast<int>(w), static_cast<int>(h), &out,        false};
    ok = png_rows_phase(png, b);
    refused = b.refused;
  } else if (ok) {
    std::vector<std::uint8_t> whole(row_bytes * h);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = whole.data() + row_bytes * y;
    ok = png_pixel_phase(png, rows.data());
    if (ok && !out.rows(0, static_cast<int>(h), whole.data(), row_bytes)) {
      ok = false;
      refused = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (refused)
    reason = "not taken by its reader";
  else if (!ok)
    reason = std::string("bad PNG: ") + src.message;
  return ok;
}

// ---- JPEG ------------------------------------------------------------------
// Same structure as the PNG reader: an error callback that jumps back to the
// phase's setjmp. libjpeg's memory source never reads past the buffer; at
// its end it supplies an end-of-image marker and warns.
struct JpegGuard {
  jpeg_error_mgr mgr;  // first member: libjpeg hands back a pointer to it
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  std::uint8_t* band;  // kBandRows rows, kept here rather than in a local the jump could clobber
  ImageRows* out;
  bool refused;  // the caller stopped the decode
  bool data_lost;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpeg_on_error(j_common_ptr c) {
  auto* g = reinterpret_cast<JpegGuard*>(c->err);
  (*c->err->format_message)(c, g->message);
  std::longjmp(g->jump, 1);
}

// Warnings are level -1. The ones that mean pixels are missing (a short
// file, a damaged data segment) fail the decode; the library would fill the
// rest with grey and call it a success.
void jpeg_on_message(j_common_ptr c, int level) {
  if (level >= 0) return;
  auto* g = reinterpret_cast<JpegGuard*>(c->err);
  ++c->err->num_warnings;
  int code = c->err->msg_code;
  if (!g->data_lost &&
      (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC)) {
    g->data_lost = true;
    (*c->err->format_message)(c, g->message);
  }
}

void jpeg_on_progress(j_common_ptr c) {
  if (!c->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  if (d->input_scan_number > kMaxJpegScans) {
    auto* g = reinterpret_cast<JpegGuard*>(c->err);
    std::snprintf(g->message, sizeof g->message, "more than %d scans", kMaxJpegScans);
    std::longjmp(g->jump, 1);
  }
}

bool jpeg_header_phase(jpeg_decompress_struct& cinfo, JpegGuard& g, const std::uint8_t* data,
                       std::size_t size) {
  cinfo.err = jpeg_std_error(&g.mgr);
  g.mgr.error_exit = jpeg_on_error;
  g.mgr.emit_message = jpeg_on_message;
  g.data_lost = false;
  g.message[0] = '\0';
  if (setjmp(g.jump)) return false;
  jpeg_create_decompress(&cinfo);
  g.progress.progress_monitor = jpeg_on_progress;
  cinfo.progress = &g.progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  return true;
}

bool jpeg_pixel_phase(jpeg_decompress_struct& cinfo, JpegGuard& g) {
  if (setjmp(g.jump)) return false;
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // Four bytes a pixel either way, so CMYK lands in the same buffer and is
  // turned into RGBA in place below.
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 4;
  if (cinfo.output_components != 4) {
    std::snprintf(g.message, sizeof g.message, "unexpected output layout");
    return false;
  }
  JSAMPROW rows[kBandRows];
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION y = cinfo.output_scanline;
    for (int i = 0; i < kBandRows; ++i) rows[i] = g.band + static_cast<std::size_t>(i) * stride;
    const JDIMENSION n =
        jpeg_read_scanlines(&cinfo, rows, std::min<JDIMENSION>(kBandRows, cinfo.output_height - y));
    if (n == 0) {
      std::snprintf(g.message, sizeof g.message, "no rows after row %u", y);
      return false;
    }
    if (cmyk) {
      // Adobe writes CMYK inverted (255 = no ink), which is what this assumes;
      // libjpeg has already turned YCCK into that CMYK.
      for (std::uint8_t *p = g.band, *end = g.band + stride * n; p != end; p += 4) {
        unsigned k = p[3];
        p[0] = static_cast<std::uint8_t>(p[0] * k / 255);
        p[1] = static_cast<std::uint8_t>(p[1] * k / 255);
        p[2] = static_cast<std::uint8_t>(p[2] * k / 255);
        p[3] = 255;
      }
    }
    // A damaged file's rows are not handed on: the decode fails below.
    if (!g.data_lost && !g.out->rows(static_cast<int>(y), static_cast<int>(n), g.band, stride)) {
      g.refused = true;
      return false;
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

bool decode_jpeg(std::span<const std::uint8_t> bytes, std::size_t max_pixels, ImageRows& out,
                 std::string& reason) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  JpegGuard g;
  g.refused = false;
  bool ok = jpeg_header_phase(cinfo, g, bytes.data(), bytes.size());
  if (ok && !size_ok(cinfo.image_width, cinfo.image_height, max_pixels, reason)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  std::vector<std::uint8_t> band;
  if (ok && !out.begin(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height))) {
    ok = false;
    g.refused = true;
  } else if (ok) {
    band.resize(static_cast<std::size_t>(cinfo.image_width) * 4 * kBandRows);
    g.band = band.data();
    g.out = &out;
    ok = jpeg_pixel_phase(cinfo, g);
  }
  jpeg_destroy_decompress(&cinfo);
  if (g.refused) {
    reason = "not taken by its reader";
    return false;
  }
  if (!ok) {
    reason = std::string("bad JPEG: ") + g.message;
    return false;
  }
  if (g.data_lost) {
    reason = std::string("truncated or damaged JPEG: ") + g.message;
    return false;
  }
  return true;
}

void log_failure(std::string_view what, const std::string& reason) {
  log().write("image " + std::string(what) + ": " + reason);
}

}  // namespace

bool decode_image(std::span<const std::uint8_t> bytes, Texture& into,
                  std::string_view what_for_log) {
  return decode_image(bytes, into, what_for_log, std::numeric_limits<std::size_t>::max());
}

bool decode_image_rows(std::span<const std::uint8_t> bytes, ImageRows& out,
                       std::string_view what_for_log, std::size_t max_pixels) {
  std::string reason;
  bool ok = false;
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
  if (!decode_image_rows(bytes, whole, what_for_log, max_pixels)) return false;
  into.width = px.width;
  into.height = px.height;
  into.rgba = std::move(px.rgba);
  into.source = std::string(what_for_log);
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
  return Sprite::create(std::move(texture), clipped, pivot, pixels_per_unit);
}

namespace {
// A bundled image file's bytes; false and one log line when it cannot be read.
bool read_image_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    log().write("image " + path.string() + ": cannot read (" + ec.message() + ")");
    return false;
  }
  if (size > kMaxImageBytes) {
    log().write("image " + path.string() + ": " + std::to_string(size) +
                " bytes exceeds the limit of " + std::to_string(kMaxImageBytes));
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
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
  if (!decode_image(bytes, *texture, path.string())) return nullptr;
  return texture;
}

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
  if (texture.width <= 0 || texture.height <= 0 ||
      texture.rgba.size() !=
          static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height) * 4)
    return fail("texture of " + std::to_string(texture.width) + "x" +
                std::to_string(texture.height) + " has " + std::to_string(texture.rgba.size()) +
                " bytes of pixels");
  png_image image;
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
  std::unique_ptr<char[]> room(new (std::nothrow) char[size]);
  if (!room) return fail("no memory for " + std::to_string(size) + " bytes");
  if (!png_image_write_to_memory(&image, room.get(), &size, 0, texture.rgba.data(), 0, nullptr)) {
    std::string reason = image.message;
    png_image_free(&image);
    return fail(reason);
  }
  const std::string_view bytes(room.get(), size);
  return storage::replace_file(path, bytes, "png");
}

}  // namespace engine

/*
 * Builds PNG and JPEG files in memory from formulas that also give the expected pixels. make_png
 * packs each row as its layout demands and passes the rows to libpng; encode_jpeg feeds libjpeg
 * one scanline at a time for both JPEG makers. Because encoder and expectation share png_pixel,
 * palette_index and jpeg_pixel, a change to one of these moves both sides together. The
 * with_..._size functions work on finished files and rewrite only header fields, leaving the
 * compressed data as it was.
 */
#include "support/image_fixtures.hpp"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

namespace {

// Wraps at 256: (20, 10) gives 140 + 130 = 270, stored as 14.
std::uint8_t wave(int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF); }
std::uint8_t alpha_wave(int x, int y) { return static_cast<std::uint8_t>((x * 5 + y * 3) & 0xFF); }

constexpr png_color kPalette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
constexpr png_byte kPaletteAlpha[3] = {255, 128, 0};  // entry 3 has no tRNS value: opaque
// Row 0 runs 0, 1, 2, 3 and row 1 runs 2, 3, 0, 1, so any four neighbours in a row use the whole
// palette.
int palette_index(int x, int y) { return (x + 2 * y) % 4; }

// libpng calls this for each piece of output; the I/O pointer is the vector given to
// png_set_write_fn.
void append(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Has to exist although it does nothing: given a null flush function, libpng uses its own, which
// takes the I/O pointer for a FILE*.
void no_flush(png_structp) {}

struct PngFormat {
  int color_type;
  int bit_depth;
  int samples;  // per pixel
};

// Palette layouts have one sample a pixel, the index; their colours and alpha are set in
// write_rows.
PngFormat format_of(PngLayout l) {
  switch (l) {
    case PngLayout::gray1:
      return {PNG_COLOR_TYPE_GRAY, 1, 1};
    case PngLayout::gray8:
      return {PNG_COLOR_TYPE_GRAY, 8, 1};
    case PngLayout::gray_alpha8:
      return {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2};
    case PngLayout::rgb8:
      return {PNG_COLOR_TYPE_RGB, 8, 3};
    case PngLayout::rgba8:
      return {PNG_COLOR_TYPE_RGBA, 8, 4};
    case PngLayout::palette_trns:
      return {PNG_COLOR_TYPE_PALETTE, 8, 1};
    case PngLayout::palette2_trns:
      return {PNG_COLOR_TYPE_PALETTE, 2, 1};
    case PngLayout::rgb16:
      return {PNG_COLOR_TYPE_RGB, 16, 3};
    case PngLayout::rgba16:
      return {PNG_COLOR_TYPE_RGBA, 16, 4};
  }
  return {};
}

// Everything between png_create and png_destroy that may jump back on error;
// its locals are trivial so the jump skips no destructor.
bool write_rows(png_structp png, png_infop info, int w, int h, PngFormat f, bool interlaced,
                png_bytepp rows, std::vector<std::uint8_t>* out) {
  // libpng's default error handling jumps back here, so this must precede the calls that can fail.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, append, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), f.bit_depth,
               f.color_type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Palette and alpha must be set before png_write_info, which writes them out ahead of the image
  // data.
  if (f.color_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, kPalette, 4);
    png_set_tRNS(png, info, kPaletteAlpha, 3, nullptr);
  }
  png_write_info(png, info);
  // Makes all the Adam7 passes itself, so the same full rows serve plain and interlaced images.
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in only for a set bit.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

// PNG stores integers with the high byte first: 320 becomes 00 00 01 40.
void put_be32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

std::string to_string(PngLayout l) {
  switch (l) {
    case PngLayout::gray1:
      return "gray1";
    case PngLayout::gray8:
      return "gray8";
    case PngLayout::gray_alpha8:
      return "gray_alpha8";
    case PngLayout::rgb8:
      return "rgb8";
    case PngLayout::rgba8:
      return "rgba8";
    case PngLayout::palette_trns:
      return "palette_trns";
    case PngLayout::palette2_trns:
      return "palette2_trns";
    case PngLayout::rgb16:
      return "rgb16";
    case PngLayout::rgba16:
      return "rgba16";
  }
  return "?";
}

// The 16-bit layouts share the answers of the 8-bit ones, because make_png stores each 8-bit value
// in both bytes of a sample.
std::array<std::uint8_t, 4> png_pixel(PngLayout l, int x, int y) {
  std::uint8_t v = wave(x, y), a = alpha_wave(x, y);
  auto lx = static_cast<std::uint8_t>(x & 0xFF), ly = static_cast<std::uint8_t>(y & 0xFF);
  switch (l) {
    case PngLayout::gray1: {
      // A checkerboard: black at (0, 0), white at (1, 0).
      std::uint8_t g = ((x + y) & 1) ? 255 : 0;
      return {g, g, g, 255};
    }
    case PngLayout::gray8:
      return {v, v, v, 255};
    case PngLayout::gray_alpha8:
      return {v, v, v, a};
    case PngLayout::rgb8:
    case PngLayout::rgb16:
      return {v, lx, ly, 255};
    case PngLayout::rgba8:
    case PngLayout::rgba16:
      return {v, lx, ly, a};
    case PngLayout::palette_trns:
    case PngLayout::palette2_trns: {
      int i = palette_index(x, y);
      return {kPalette[i].red, kPalette[i].green, kPalette[i].blue,
              i < 3 ? kPaletteAlpha[i] : std::uint8_t{255}};
    }
  }
  return {};
}

std::vector<std::uint8_t> make_png(int w, int h, PngLayout layout, bool interlaced) {
  PngFormat f = format_of(layout);
  // Rounds up to whole bytes: ten gray1 pixels are 10 bits, (10 + 7) / 8 = 2 bytes.
  std::size_t row_bytes =
      (static_cast<std::size_t>(w) * static_cast<std::size_t>(f.samples * f.bit_depth) + 7) / 8;
  // Must start at zero, since the packed layouts only OR bits in.
  std::vector<std::uint8_t> raw(row_bytes * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = raw.data() + row_bytes * static_cast<std::size_t>(y);
    for (int x = 0; x < w; ++x) {
      auto px = png_pixel(layout, x, y);
      if (layout == PngLayout::gray1) {
        // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
        if (px[0]) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        continue;
      }
      if (layout == PngLayout::palette2_trns) {  // four pixels a byte, the first in the top bits
        row[x / 4] |= static_cast<std::uint8_t>(palette_index(x, y) << (6 - 2 * (x % 4)));
        continue;
      }
      std::uint8_t samples[4];
      switch (f.color_type) {
        case PNG_COLOR_TYPE_GRAY:
          samples[0] = px[0];
          break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
          samples[0] = px[0], samples[1] = px[3];
          break;
        case PNG_COLOR_TYPE_PALETTE:
          samples[0] = static_cast<std::uint8_t>(palette_index(x, y));
          break;
        default:
          for (int s = 0; s < 4; ++s) samples[s] = px[s];
      }
      // The default case above fills four samples, but only f.samples are stored, so RGB layouts
      // drop the alpha.
      for (int s = 0; s < f.samples; ++s) {
        if (f.bit_depth == 16) {
          // v * 257 scales back to exactly v at 8 bits.
          row[(x * f.samples + s) * 2] = samples[s];
          row[(x * f.samples + s) * 2 + 1] = samples[s];
        } else {
          row[x * f.samples + s] = samples[s];
        }
      }
    }
  }
  // These point into raw, which must not be resized until the image is written.
  std::vector<png_bytep> rows(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    rows[static_cast<std::size_t>(y)] = raw.data() + row_bytes * static_cast<std::size_t>(y);

  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = write_rows(png, info, w, h, f, interlaced, rows.data(), &out);
  // Runs before the check, so libpng's structures are freed on failure too.
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error("make_png: libpng refused the image");
  return out;
}

// Each ramp reaches 255 at the far edge, or for grey at the far corner. With w = 5, x = 2 gives
// 510 / 4 = 127. std::max avoids dividing by zero when the image is one pixel wide or high.
std::array<std::uint8_t, 4> jpeg_pixel(bool colour, int w, int h, int x, int y) {
  if (!colour) {
    auto g = static_cast<std::uint8_t>((x + y) * 255 / std::max(1, w + h - 2));
    return {g, g, g, 255};
  }
  return {static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1)),
          static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1)), 128, 255};
}

namespace {

std::vector<std::uint8_t> encode_jpeg(int w, int h, int components, bool progressive, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);  // exits on error: the inputs here are always valid
  jpeg_create_compress(&cinfo);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory and leaves it to the caller, hence the
  // std::free at the end.
  jpeg_mem_dest(&cinfo, &buf, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 4 ? JCS_CMYK : components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // Needs in_color_space already set, and must precede quality and progression, which it would
  // reset.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  const auto n = static_cast<std::size_t>(components);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * n);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < w; ++x) {
      // Inverted CMYK with no black ink stores exactly the RGB values.
      auto px = jpeg_pixel(components != 1, w, h, x, y);
      // With four components the alpha, always 255, becomes the black channel.
      for (std::size_t c = 0; c < n; ++c) row[static_cast<std::size_t>(x) * n + c] = px[c];
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Only after jpeg_finish_compress do buf and size describe the whole file.
  std::vector<std::uint8_t> out(buf, buf + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buf);
  return out;
}

}  // namespace

std::vector<std::uint8_t> make_jpeg(int w, int h, bool colour, bool progressive, int quality) {
  return encode_jpeg(w, h, colour ? 3 : 1, progressive, quality);
}

std::vector<std::uint8_t> make_cmyk_jpeg(int w, int h) { return encode_jpeg(w, h, 4, false, 95); }

std::vector<std::uint8_t> with_png_size(std::vector<std::uint8_t> png, std::uint32_t w,
                                        std::uint32_t h) {
  // Signature (8), then IHDR: length (4), type (4), width, height, ..., CRC.
  if (png.size() < 33) throw std::runtime_error("with_png_size: not a PNG");
  put_be32(png.data() + 16, w);
  put_be32(png.data() + 20, h);
  // The checksum covers the type and 13 data bytes, 17 from offset 12, so it must follow both size
  // writes.
  put_be32(png.data() + 29, crc32(png.data() + 12, 17));
  return png;
}

std::vector<std::uint8_t> with_jpeg_size(std::vector<std::uint8_t> jpeg, std::uint16_t w,
                                         std::uint16_t h) {
  // Skips the two-byte start-of-image marker.
  std::size_t i = 2;
  while (i + 9 < jpeg.size()) {
    if (jpeg[i] != 0xFF) throw std::runtime_error("with_jpeg_size: lost the marker chain");
    std::uint8_t marker = jpeg[i + 1];
    std::size_t len = static_cast<std::size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3];
    // C0 to C2 are the baseline, extended sequential and progressive frame headers. Height comes
    // before width, after marker, length and a precision byte.
    if (marker >= 0xC0 && marker <= 0xC2) {
      jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(h);
      jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(w);
      return jpeg;
    }
    // The length counts its own two bytes but not the marker: a segment at 2 with length 16 leads
    // to 20.
    i += 2 + len;
  }
  throw std::runtime_error("with_jpeg_size: no frame header");
}

}  // namespace testsupport

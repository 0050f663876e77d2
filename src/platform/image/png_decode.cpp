// PNG through libpng, a band of rows at a time (decode_formats.hpp).
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/image/decode_formats.hpp"

namespace engine::image_detail {

namespace {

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

}  // namespace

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

}  // namespace engine::image_detail

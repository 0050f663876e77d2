// JPEG through libjpeg(-turbo), a band of rows at a time (decode_formats.hpp).
// clang-format off
#include <cstdio>   // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/image/decode_formats.hpp"

namespace engine::image_detail {

namespace {

// Only progressive JPEGs have more than a few scans; every scan is another
// pass over the whole image, so a file with thousands of tiny scans would
// cost seconds. Real encoders write about a dozen.
constexpr int kMaxJpegScans = 100;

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

}  // namespace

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

}  // namespace engine::image_detail

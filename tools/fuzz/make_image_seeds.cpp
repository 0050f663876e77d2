// Writes a small seed corpus for fuzz_image_decode: one file per PNG layout
// (plain and interlaced) and a few JPEG kinds.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/image_fixtures.hpp"

using namespace testsupport;

// The folder must already exist, since ofstream creates or truncates the file but makes no
// directories; a rerun overwrites seeds of the same name.
static void put(const std::string& dir, const std::string& name,
                const std::vector<std::uint8_t>& b) {
  std::ofstream(dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // This list is kept by hand, so a layout added to PngLayout gets no seed until it is named here
  // too.
  for (auto layout :
       {PngLayout::gray1, PngLayout::gray8, PngLayout::gray_alpha8, PngLayout::rgb8,
        PngLayout::rgba8, PngLayout::palette_trns, PngLayout::rgb16, PngLayout::rgba16}) {
    // Width 11 is not a multiple of 8, so a gray1 row needs two bytes, the second with 5 padding
    // bits.
    put(dir, to_string(layout) + ".png", make_png(11, 7, layout));
    put(dir, to_string(layout) + "-interlaced.png", make_png(11, 7, layout, true));
  }
  put(dir, "colour.jpg", make_jpeg(24, 16, true, false));
  put(dir, "colour-progressive.jpg", make_jpeg(24, 16, true, true));
  put(dir, "grey.jpg", make_jpeg(16, 16, false, false));
  put(dir, "grey-progressive.jpg", make_jpeg(16, 8, false, true));
  put(dir, "cmyk.jpg", make_cmyk_jpeg(16, 16));
  return 0;
}

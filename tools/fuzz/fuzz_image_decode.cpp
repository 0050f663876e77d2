// libFuzzer target for the image decoder: any bytes must either decode to a
// texture within the size limits or leave the texture untouched with one log
// line. Build and run for a bounded time with tools/fuzz/run_image_fuzz.sh.
#include <cstdint>
#include <cstdlib>

#include "platform/core/log.hpp"
#include "platform/image/decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Texture t;
  t.width = 1;
  t.height = 1;
  t.rgba = {1, 2, 3, 4};
  const std::uint64_t revision = t.revision;
  engine::log().clear();
  if (engine::decode_image({data, size}, t, "fuzz")) {
    bool sane = t.width > 0 && t.height > 0 && t.width <= engine::kMaxImageSide &&
                t.height <= engine::kMaxImageSide &&
                t.rgba.size() == static_cast<std::size_t>(t.width) * t.height * 4;
    if (!sane) std::abort();
  } else {
    bool untouched = t.width == 1 && t.height == 1 && t.rgba.size() == 4 && t.rgba[0] == 1 &&
                     t.revision == revision;
    if (!untouched || engine::log().lines().size() != 1) std::abort();
  }
  return 0;
}

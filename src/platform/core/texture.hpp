#pragma once
// Pixel data and the sprites cut from it. A texture is plain RGBA8 in
// memory (row 0 is the top row); backends upload it lazily and cache the
// upload keyed by `revision`, which changes whenever the pixels do.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.hpp"

namespace engine {

struct Texture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
  std::uint64_t revision = 0;      // bump after changing the pixels
  std::string source;              // file or address it came from, for log lines
  // The pixels are in the file `source` (a bundled picture, loaded by its
  // header only): a renderer reads them from there into its own copy, and
  // `rgba` stays empty, so the picture is held once.
  bool reloadable = false;

  static std::shared_ptr<Texture> make(int w, int h);
  void touch();  // marks the pixels as changed
};

// A rectangle of a texture placed in the world: `pixels_per_unit` texture
// pixels make one world unit, `pivot` is the point (0..1 in the rectangle,
// origin bottom-left) that sits at the object's position.
struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect rect;  // in texture pixels
  Vec2 pivot{0.5f, 0.5f};
  float pixels_per_unit = 100.0f;
  std::string name;

  static std::shared_ptr<Sprite> create(std::shared_ptr<Texture> tex, Rect rect, Vec2 pivot,
                                        float pixels_per_unit);
  Vec2 world_size() const { return {rect.w / pixels_per_unit, rect.h / pixels_per_unit}; }
};

}  // namespace engine

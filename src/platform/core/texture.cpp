/*
 * Creates zero-filled pixel buffers and the sprites that refer to them, and stamps changed
 * textures.
 */
#include "platform/core/texture.hpp"

namespace engine {

std::shared_ptr<Texture> Texture::make(int w, int h) {
  auto t = std::make_shared<Texture>();
  t->width = w;
  t->height = h;
  // Each side widens to size_t first, so the product is not computed in int.
  t->rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  return t;
}

void Texture::touch() {
  // Shared by all textures: no call repeats an earlier stamp.
  static std::uint64_t next = 1;
  revision = next++;
}

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<Texture> tex, Rect rect, Vec2 pivot,
                                       float pixels_per_unit) {
  auto s = std::make_shared<Sprite>();
  s->texture = std::move(tex);
  s->rect = rect;
  s->pivot = pivot;
  s->pixels_per_unit = pixels_per_unit > 0 ? pixels_per_unit : 100.0f;
  return s;
}

}  // namespace engine

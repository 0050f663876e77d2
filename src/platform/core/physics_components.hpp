#pragma once
// 2D physics: axis-aligned box colliders and falling bodies.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/codec.hpp"
#include "platform/core/object.hpp"
#include "platform/core/render_components.hpp"
#include "platform/core/value.hpp"

namespace engine {

// Axis-aligned box in the object's space: world box = position + offset *
// scale, size * |scale| (rotation leaves it as it is). When `size` is left
// out at load, the box takes the size of the object's sprite. The box is
// changed through setters: the engine's point query keeps every box's world
// bounds in a grid and hears of each change (docs/lifecycle.md).
class BoxCollider : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::BoxCollider;
  bool isTrigger = false;
  Vec2 offset() const { return offset_; }
  void set_offset(Vec2 offset);
  Vec2 size() const { return size_; }
  void set_size(Vec2 size);
  Rect bounds() const;  // world-space bounding box
  // Where the box stands in draw order: its object's sprite renderer's layer
  // and order (0 and 0 without one), and the object's world z.
  DrawKey draw_key() const;
  // Two boxes overlap when they intersect; boxes that only touch count.
  static bool overlap(const BoxCollider& a, const BoxCollider& b);
  static void describe(ClassBuilder<BoxCollider>& c);

 private:
  friend class ColliderGrid;
  Vec2 offset_;
  Vec2 size_{1, 1};
  std::int32_t grid_slot_ = -1;  // in the engine's ColliderGrid; -1 while not in it
};

// Falls with gravityScale * 9.81 units/s² when gravityScale > 0; no
// collision response.
class RigidBody : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::RigidBody;
  float gravityScale = 0;
  Vec2 velocity;
  bool isKinematic = false;
  static constexpr float kGravity = 9.81f;
  static void describe(ClassBuilder<RigidBody>& c);
};

}  // namespace engine

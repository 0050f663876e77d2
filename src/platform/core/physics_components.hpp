#pragma once
// 2D physics: axis-aligned box colliders and falling bodies.
#include <string>
#include <vector>

#include "platform/core/codec.hpp"
#include "platform/core/object.hpp"
#include "platform/core/value.hpp"

namespace engine {

// Axis-aligned box in the object's space: world box = position + offset *
// scale, size * |scale|. When `size` is (0, 0) at load, the box takes the
// size of the object's sprite.
class BoxCollider : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::BoxCollider;
  Vec2 offset;
  Vec2 size{1, 1};
  bool isTrigger = false;
  Rect bounds() const;  // world-space bounding box
  // Two boxes overlap when they intersect; boxes that only touch count.
  static bool overlap(const BoxCollider& a, const BoxCollider& b);
  static void describe(ClassBuilder<BoxCollider>& c);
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

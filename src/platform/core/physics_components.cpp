/*
 * Computes world boxes and draw keys for colliders from the owning object's transform and sprite
 * renderer, and reports box changes back through that object. The describe functions bind the
 * names of properties and fields to members and accessors.
 */
#include "platform/core/physics_components.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/registry.hpp"

namespace engine {

Rect BoxCollider::bounds() const {
  Vec3 p, s;
  object().world_position_and_scale(p, s);
  const float w = size_.x * std::abs(s.x), h = size_.y * std::abs(s.y);
  // The offset keeps the sign of the scale while the size drops it: position 10, scale -2, offset
  // 1 and size 3 give centre 8, width 6 and left edge 5.
  const float cx = p.x + offset_.x * s.x, cy = p.y + offset_.y * s.y;
  return {cx - w / 2, cy - h / 2, w, h};
}

void BoxCollider::set_offset(Vec2 offset) {
  offset_ = offset;
  // Without an owner there is no object to notify yet.
  if (SceneObject* o = owner()) o->bounds_changed();
}

void BoxCollider::set_size(Vec2 size) {
  size_ = size;
  if (SceneObject* o = owner()) o->bounds_changed();
}

DrawKey BoxCollider::draw_key() const {
  DrawKey k;
  if (auto* r = object().get<SpriteRenderer>()) {
    k.layer = r->layer_index();
    k.order = r->sortingOrder;
  }
  k.z = object().position().z;
  return k;
}

bool BoxCollider::overlap(const BoxCollider& a, const BoxCollider& b) {
  const Rect r = a.bounds(), q = b.bounds();
  return r.x <= q.x + q.w && q.x <= r.x + r.w && r.y <= q.y + q.h && q.y <= r.y + r.h;
}

void BoxCollider::describe(ClassBuilder<BoxCollider>& c) {
  c.property("offset", &BoxCollider::offset, &BoxCollider::set_offset)
      .property("size", &BoxCollider::size, &BoxCollider::set_size)
      .field("isTrigger", &BoxCollider::isTrigger)
      .property("enabled", &BoxCollider::enabled, &BoxCollider::set_enabled);
}

void RigidBody::describe(ClassBuilder<RigidBody>& c) {
  c.field("gravityScale", &RigidBody::gravityScale)
      .field("velocity", &RigidBody::velocity)
      .field("isKinematic", &RigidBody::isKinematic)
      .property("enabled", &RigidBody::enabled, &RigidBody::set_enabled);
}

}  // namespace engine

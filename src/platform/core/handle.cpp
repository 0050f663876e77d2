/*
 * Hands out table slots and takes them back through a free list, so an index is reused only under
 * a later generation.
 */
#include "platform/core/handle.hpp"

namespace engine {

ObjectTable& ObjectTable::instance() {
  static ObjectTable table;
  return table;
}

ObjectId ObjectTable::add(Object* obj) {
  auto& t = instance();
  std::uint32_t index;
  if (!t.free_.empty()) {
    index = t.free_.back();
    t.free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots_.size());
    t.slots_.push_back({});
  }
  t.slots_[index].ptr = obj;
  ++t.live_;
  return {index, t.slots_[index].generation};
}

void ObjectTable::remove(ObjectId id) {
  auto& t = instance();
  // Slot 0 stands for none and a stale id no longer matches, so a second remove cannot free a slot
  // twice.
  if (id.index == 0 || id.index >= t.slots_.size()) return;
  Slot& s = t.slots_[id.index];
  if (s.generation != id.generation) return;
  s.ptr = nullptr;
  ++s.generation;  // every Ref to the old occupant now reads as none
  t.free_.push_back(id.index);
  --t.live_;
}


}  // namespace engine

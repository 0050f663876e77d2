#pragma once
// Generational handles. Every scene object and component registers a slot
// in one process-wide table; a Ref<T> names the slot and the generation it
// saw, so a reference kept past its target's destruction reads as none
// instead of dangling. Dereferencing a dead Ref throws NullReference, which
// the engine's failure policy turns into one log line for the call.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

struct ObjectId {
  std::uint32_t index = 0;  // 0 is never used: a default id is "none"
  std::uint32_t generation = 0;
  friend bool operator==(ObjectId, ObjectId) = default;
};

class Object;

class ObjectTable {
 public:
  static ObjectId add(Object* obj);
  static void remove(ObjectId id);
  static Object* get(ObjectId id) {
    auto& t = instance();
    if (id.index == 0 || id.index >= t.slots_.size()) return nullptr;
    const Slot& s = t.slots_[id.index];
    return s.generation == id.generation ? s.ptr : nullptr;
  }

 private:
  struct Slot {
    Object* ptr = nullptr;
    std::uint32_t generation = 1;
  };
  static ObjectTable& instance();
  std::vector<Slot> slots_{1};
  std::vector<std::uint32_t> free_;
  size_t live_ = 0;
};

// Base of everything a Ref can point at.
class Object {
 public:
  Object() : id_(ObjectTable::add(this)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { ObjectTable::remove(id_); }
  ObjectId id() const { return id_; }

 private:
  ObjectId id_;
};

struct NullReference : std::runtime_error {
  explicit NullReference(const std::string& what) : std::runtime_error(what) {}
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : id_(p ? static_cast<const Object*>(p)->id() : ObjectId{}) {}
  template <class U>
  requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : id_(other.id()) {}

  T* get() const { return static_cast<T*>(ObjectTable::get(id_)); }
  T* operator->() const {
    T* p = get();
    if (!p) throw NullReference("reference to a missing or destroyed object");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  ObjectId id() const { return id_; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  ObjectId id_;
};

}  // namespace engine

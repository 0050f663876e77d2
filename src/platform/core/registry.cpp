/*
 * Stores the registered classes and answers lookups by name or by type, with a plain linear scan
 * inside one class for its fields and methods.
 */
#include "platform/core/registry.hpp"

namespace engine {

const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
const StaticInfo* ClassInfo::static_field(std::string_view n) const {
  for (auto& f : statics)
    if (f.name == n) return &f;
  return nullptr;
}
const MethodInfo* ClassInfo::method(std::string_view n) const {
  for (auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

Registry& Registry::instance() {
  static Registry r;
  return r;
}

ClassInfo& Registry::add(ClassInfo info) {
  // Heap storage keeps the returned reference valid as classes_ grows; register_class goes on
  // filling in the entry through it.
  auto owned = std::make_unique<ClassInfo>(std::move(info));
  ClassInfo* raw = owned.get();
  classes_.push_back(std::move(owned));
  // A repeated name replaces the earlier mapping here, while emplace below keeps the first class
  // stored for a type.
  by_name_[raw->name] = raw;
  by_type_.emplace(raw->type, raw);
  return *raw;
}

const ClassInfo* Registry::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

const ClassInfo* Registry::find(std::type_index type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

void Registry::reset_statics() const {
  for (auto& c : classes_)
    for (auto& s : c->statics) s.reset();
}

}  // namespace engine

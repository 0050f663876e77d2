#include "platform/core/registry.hpp"

#include <map>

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

struct Registry::Index {
  std::map<std::string, ClassInfo*, std::less<>> by_name;
  std::map<std::type_index, ClassInfo*> by_type;
};

Registry::Registry() : index_(std::make_unique<Index>()) {}
Registry::~Registry() = default;

Registry& Registry::instance() {
  static Registry r;
  return r;
}

ClassInfo& Registry::add(ClassInfo info) {
  auto owned = std::make_unique<ClassInfo>(std::move(info));
  ClassInfo* raw = owned.get();
  classes_.push_back(std::move(owned));
  index_->by_name[raw->name] = raw;
  index_->by_type.emplace(raw->type, raw);
  return *raw;
}

const ClassInfo* Registry::find(std::string_view name) const {
  auto it = index_->by_name.find(name);
  return it == index_->by_name.end() ? nullptr : it->second;
}

const ClassInfo* Registry::find(std::type_index type) const {
  auto it = index_->by_type.find(type);
  return it == index_->by_type.end() ? nullptr : it->second;
}

void Registry::reset_statics() const {
  for (auto& c : classes_)
    for (auto& s : c->statics) s.reset();
}

}  // namespace engine

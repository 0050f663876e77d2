/*
 * Keeps the table of class descriptions and finds them by class name or C++ type. Registry::add
 * puts each ClassInfo on the heap and owns it, while the two index maps hold bare pointers, so a
 * description keeps its address as later classes join. The detail functions do the untyped part of
 * ClassBuilder's work: argument slots, error texts and appending members in the order they are
 * described.
 */
#include "platform/core/registry.hpp"

#include <map>

namespace engine {

// Returns a pointer into the vector, so describing further fields afterwards may leave it
// dangling. With duplicate names the first one wins.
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
  // std::less<> lets find() search with a string_view without building a string.
  std::map<std::string, ClassInfo*, std::less<>> by_name;
  std::map<std::type_index, ClassInfo*> by_type;
};

Registry::Registry() : index_(std::make_unique<Index>()) {}
Registry::~Registry() = default;

namespace detail {

bool words_count_fits(std::size_t want, std::size_t got, std::string& err) {
  if (want == got) return true;
  err = "takes " + std::to_string(want) + " argument(s), got " + std::to_string(got);
  return false;
}
void reset_args(std::vector<Value>& out, std::size_t n) {
  // Clearing first matters: resize alone would keep values left in `out` by an earlier call.
  out.clear();
  out.resize(n);
}
Value& arg_at(std::vector<Value>& out, std::size_t i) { return out[i]; }
void add_arg(std::vector<Value>& out, Value v) { out.push_back(std::move(v)); }
std::string bad_word(std::size_t i, const std::string& word, const char* type) {
  // Positions count from 0 in code and from 1 in messages: i = 0 gives "argument 1".
  return "argument " + std::to_string(i + 1) + " '" + word + "' is not a " + type;
}
void add_field(ClassInfo& c, FieldInfo f) { c.fields.push_back(std::move(f)); }
void add_static(ClassInfo& c, StaticInfo s) { c.statics.push_back(std::move(s)); }
void add_method(ClassInfo& c, MethodInfo m) { c.methods.push_back(std::move(m)); }
MethodInfo named_method(std::string name, std::vector<std::string> params) {
  MethodInfo m;
  m.name = std::move(name);
  m.params = std::move(params);
  return m;
}

}  // namespace detail

Registry& Registry::instance() {
  static Registry r;
  return r;
}

ClassInfo& Registry::add(ClassInfo info) {
  auto owned = std::make_unique<ClassInfo>(std::move(info));
  ClassInfo* raw = owned.get();
  classes_.push_back(std::move(owned));
  // A repeated name would point to the newer class, while emplace keeps the first class for a
  // type. register_class looks the name up first, so only a type registered under two names gets
  // this far.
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

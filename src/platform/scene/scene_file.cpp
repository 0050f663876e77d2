/*
 * Turns the text of a scene or template file into a checked ParsedTemplate, or throws a SceneError
 * naming file and object. While the JSON reader goes through the text, it hands each root object
 * to SceneReader, which copies names, components, fields and values into the template's flat
 * lists, since the nodes are gone afterwards. parse_text then checks the top-level keys, rethrows
 * an error kept from the objects, checks the root of a contents template and runs every field's
 * codec with no component to write to. The scene_io helpers serve both this check and the later
 * build, so both give the codecs the same values.
 */
#include "platform/scene/scene_file.hpp"

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <unordered_set>

#include "platform/core/registry.hpp"
#include "platform/core/scene_value_json.hpp"
#include "platform/scene/asset_codecs.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/json_reader.hpp"
#include "platform/scene/scene_io.hpp"

namespace engine {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using json::Document;
using json::Kind;
using json::Node;

// Tells whether the file itself gave the field, whatever its value, so the build can tell a
// collider with a size from one without.
bool ParsedTemplate::has_field(const TemplateComponent& c, std::string_view field_name) const {
  for (auto& f : fields_of(c))
    if (f.field->name == field_name) return true;
  return false;
}

namespace scene_io {

// With an empty `where` the middle part drops out: "a.json: msg" instead of "a.json: /Player:
// msg".
[[noreturn]] void fail(const std::string& file, const std::string& where, const std::string& msg) {
  throw SceneError(file + ": " + (where.empty() ? "" : where + ": ") + msg);
}

std::string read_text(const fs::path& file) {
  // Opened at its end, so that tellg() gives the size; binary, so that this size is also the
  // number of characters read() delivers.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw SceneError(file.string() + ": cannot be read");
  std::string text(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  // A file that ends before the measured size sets the stream's fail state and is reported, not
  // returned half filled. An empty file passes as an empty text.
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
    throw SceneError(file.string() + ": cannot be read");
  return text;
}

// The document takes over the text, since its nodes refer to places in it. It can be neither
// copied nor moved, hence the pointer.
std::unique_ptr<Document> read_document(std::string text, const std::string& label) {
  try {
    return std::make_unique<Document>(std::move(text));
  } catch (const json::SyntaxError& e) {
    throw SceneError(label + ": " + e.what());
  }
}

// Small files (build list, settings) as the general library's value; read
// by the same reader as scenes, so their syntax errors read alike.
Json read_small(std::string text, const std::string& label) {
  auto doc = read_document(std::move(text), label);
  // The library's value owns its strings, so the document may go when this returns.
  return doc->to_library(doc->root());
}

// Refuses a number that a float would lose: 1e39 is above the largest float, and 1e-50 would
// become 0, while a true 0 passes. The size is tested first because converting a double beyond the
// float range is undefined.
bool fits_float(double number) {
  if (!std::isfinite(number) || std::abs(number) > std::numeric_limits<float>::max()) return false;
  return number == 0 || static_cast<float>(number) != 0;
}

// Looks into lists and objects at any depth, so {"a": [1, 1e39]} fails on its inner number.
// Integers pass untested: 64 bits reach about 1.8e19, far below a float's limit.
bool numbers_in_range(const Json& value) {
  if (value.is_number_float()) return fits_float(value.get<double>());
  if (value.is_structured())
    for (const Json& e : value)
      if (!numbers_in_range(e)) return false;
  return true;
}

// Runs a field's codec under the loader's rules: a codec that trips over a
// value of the wrong kind (a library exception) reports it as a bad value.
bool load_field(const FieldInfo& f, void* self, const Json& value, LoadContext& ctx,
                std::string& err) {
  try {
    // `self` is null when a file is only being checked, and the component when it is built.
    return f.load(self, scene_value(value), ctx, err);
  } catch (const SceneError&) {
    // This handler stands before the general one so that a SceneError reaches the caller whole
    // instead of being reduced to a bad value of this field.
    throw;
  } catch (const std::exception& e) {
    err = e.what();
    return false;
  }
}

// Gives a stored field value in the form the codecs take. Scalars, texts and short lists are
// written into members used again by later calls, so use the result before asking for the next
// one.
const Json& FieldJson::operator()(const FieldValue& v) {
  using K = FieldValue::Kind;
  switch (v.kind) {
    case K::Null:
      return null_;
    case K::Bool:
      scalar_ = v.boolean;
      return scalar_;
    case K::Integer:
      scalar_ = v.numbers[0].whole;
      return scalar_;
    case K::Real:
      scalar_ = v.numbers[0].real;
      return scalar_;
    case K::Text:
      // get_ref() throws on a value of another type, so text_ must stay a string. Assigning in
      // place reuses its room.
      text_.get_ref<std::string&>().assign(parsed_.texts, v.at, v.size);
      return text_;
    case K::Numbers: {
      // There is one list for each length, so three numbers go to lists_[2]. A count of 0 would
      // index before the first; value_of() stores empty lists as Library instead.
      Json& list = lists_[v.count - 1];
      for (std::uint8_t i = 0; i < v.count; ++i) {
        // Bit i tells which member of numbers[i] was filled, so a codec sees an integer where the
        // file wrote one.
        if (v.integers & (1u << i))
          list[i] = v.numbers[i].whole;
        else
          list[i] = v.numbers[i].real;
      }
      return list;
    }
    case K::Library:
      break;
  }
  return parsed_.values[v.at];
}

}  // namespace scene_io

namespace {

using namespace scene_io;

// Reads the object tree of a scene or template file.
class SceneReader : public json::ElementSink {
 public:
  // Both are kept as references and must outlive the reader.
  SceneReader(const std::string& file, ParsedTemplate& parsed) : file_(file), parsed_(parsed) {}

  // The scene's root objects, handed over one by one as the file is read.
  // The first error is kept (and thrown by throw_error()) while the rest of
  // the file is still read, so that a syntax error anywhere wins as before.
  void element(const Document& doc, const Node& o, std::uint32_t index) override {
    // After the first error the remaining objects are skipped, as only that error will be thrown.
    if (error_) return;
    doc_ = &doc;
    if (index == 0) parsed_.roots.clear();  // a second "objects" list replaces the first
    try {
      // The reference to the new root stays good during the call, because object() puts children
      // into their own lists and never adds to the roots.
      object(o, "", index, parsed_.roots.emplace_back(), parsed_.object_count);
    } catch (const SceneError& e) {
      error_ = e;
    }
  }
  void throw_error() const {
    if (error_) throw *error_;
  }

  // `index`: the object's place among its siblings, named in the errors
  // found before its name is known.
  void object(const Node& j, const std::string& parent_path, size_t index, TemplateObject& out,
              size_t& count) {
    const std::string place = parent_path.empty()
                                  ? "root object " + std::to_string(index)
                                  : parent_path + ": child " + std::to_string(index);
    if (j.kind != Kind::Object)
      fail(file_, place, "an object must be a JSON object, got " + std::string(json::describe(j)));
    // The name is looked up ahead of the other keys, wherever it stands in the object, because the
    // messages below need the path.
    const Node* name = doc_->member(j, "name");
    if (!name || name->kind != Kind::String) fail(file_, place, "an object needs a \"name\" text");
    out.name = std::string(doc_->text(*name));
    // A '/' separates the names in a path, so an object with one in its name could not be found by
    // path.
    if (out.name.empty() || out.name.find('/') != std::string::npos)
      fail(file_, place, "object name \"" + out.name + "\" must be non-empty and contain no '/'");
    const std::string path = parent_path + "/" + out.name;
    ++count;
    unique_keys(j, path, "");
    for (const Node& v : doc_->items(j)) {
      const std::string_view k = doc_->key(v);
      Vec3 vec;
      if (k == "name") continue;
      if (k == "active") {
        if (v.kind != Kind::Bool) fail(file_, path, "\"active\" must be true or false");
        out.active = v.boolean;
      } else if (k == "tag") {
        if (v.kind != Kind::String) fail(file_, path, "\"tag\" must be a text");
        out.tag = std::string(doc_->text(v));
      } else if (!numbers_fit(v)) {
        // Tested ahead of the transform keys, so their casts to float never meet a number out of
        // range.
        fail(file_, path, "\"" + std::string(k) + "\": " + kNumberOutOfRange);
      } else if (k == "position") {
        if (!vec_of(v, vec, 3)) fail(file_, path, "\"position\" must be [x, y] or [x, y, z]");
        out.transform.local_position = vec;
      } else if (k == "scale") {
        if (v.kind == Kind::Number) {
          const float sc = static_cast<float>(v.number());
          // A single number scales the plane only: 2 gives {2, 2, 1}.
          out.transform.local_scale = {sc, sc, 1};
        } else if (vec_of(v, vec, 3)) {
          // vec_of() leaves a missing third number at 0, which would flatten z, so [2, 3] becomes
          // {2, 3, 1}, while a written [2, 3, 0] keeps its 0.
          out.transform.local_scale = {vec.x, vec.y, v.count == 3 ? vec.z : 1.0f};
        } else {
          fail(file_, path, "\"scale\" must be a number, [x, y] or [x, y, z]");
        }
      } else if (k == "rotation") {
        if (v.kind != Kind::Number) fail(file_, path, "\"rotation\" must be a number (degrees)");
        out.transform.local_rotation = static_cast<float>(v.number());
      } else if (k == "size") {
        if (!vec_of(v, vec, 2)) fail(file_, path, "\"size\" must be [w, h]");
        out.transform.size = vec.xy();
      } else if (k == "anchor") {
        if (!vec_of(v, vec, 2)) fail(file_, path, "\"anchor\" must be [x, y]");
        out.transform.anchor = vec.xy();
      } else if (k == "components") {
        if (v.kind != Kind::Array) fail(file_, path, "\"components\" must be a list");
        // An object's components must lie side by side, as only the first index and the count are
        // kept. They do, because component() adds to the fields but not to this list, and children
        // are read under another key.
        out.first_component = static_cast<std::uint32_t>(parsed_.components.size());
        out.component_count = v.count;
        for (const Node& cj : doc_->items(v)) parsed_.components.push_back(component(cj, path));
      } else if (k == "contents") {
        if (v.kind != Kind::String || doc_->text(v).empty())
          fail(file_, path, "\"contents\" must be a template path");
        out.contents = std::make_shared<const std::string>(doc_->text(v));
      } else if (k == "children") {
        if (v.kind != Kind::Array) fail(file_, path, "\"children\" must be a list");
        // Sized once before the descent, so the element each call fills does not move.
        out.children.resize(v.count);
        size_t i = 0;
        for (const Node& c : doc_->items(v)) {
          object(c, path, i, out.children[i], count);
          ++i;
        }
      } else {
        fail(file_, path, "unknown key \"" + std::string(k) + "\"");
      }
    }
    // The built contents are the children: the indices stay those of the file.
    if (out.contents && !out.children.empty())
      fail(file_, path, "an object with \"contents\" has no \"children\" of its own");
  }

 private:
  TemplateComponent component(const Node& cj, const std::string& path) {
    // A component that is not an object and one without a type end in the same message.
    const Node* type = cj.kind == Kind::Object ? doc_->member(cj, "type") : nullptr;
    if (!type || type->kind != Kind::String) fail(file_, path, "a component needs a \"type\" text");
    const std::string type_name(doc_->text(*type));
    const ClassInfo* cls = class_named(doc_->text(*type));
    // A class without `add` cannot be put on an object, so it counts as unknown too.
    if (!cls || !cls->add) fail(file_, path, "unknown component type \"" + type_name + "\"");
    unique_keys(cj, path, type_name + ".");
    TemplateComponent pc;
    pc.cls = cls;
    pc.first_field = static_cast<std::uint32_t>(parsed_.fields.size());
    for (const Node& fv : doc_->items(cj)) {
      const std::string_view key = doc_->key(fv);
      if (key == "type") continue;
      if (key == "enabled") {
        if (fv.kind != Kind::Bool) fail(file_, path, type_name + ".enabled must be true or false");
        pc.enabled = fv.boolean;
        continue;
      }
      const FieldInfo* f = cls->field(key);
      if (!f) fail(file_, path, type_name + "." + std::string(key) + ": unknown field");
      parsed_.fields.push_back({f, value_of(fv)});
      // Counted here, not taken from the node, because "type" and "enabled" are members but not
      // fields.
      ++pc.field_count;
    }
    return pc;
  }

  // Copies a node's value into a form that outlives the node. Texts join one long string and are
  // kept as place and size, which stay right when that string grows and moves.
  FieldValue value_of(const Node& n) {
    FieldValue v;
    switch (n.kind) {
      case Kind::Null:
        break;
      case Kind::Bool:
        v.kind = FieldValue::Kind::Bool;
        v.boolean = n.boolean;
        break;
      case Kind::Number:
        v.kind = n.integer ? FieldValue::Kind::Integer : FieldValue::Kind::Real;
        v.numbers[0] = number_of(n);
        break;
      case Kind::String: {
        const std::string_view t = doc_->text(n);
        v.kind = FieldValue::Kind::Text;
        v.at = static_cast<std::uint32_t>(parsed_.texts.size());
        v.size = static_cast<std::uint32_t>(t.size());
        parsed_.texts += t;
        break;
      }
      default:
        // One to four plain numbers stay in the field itself; an empty or longer list, a mixed one
        // or an object is stored as a library value.
        if (short_number_list(n)) {
          v.kind = FieldValue::Kind::Numbers;
          for (const Node& e : doc_->items(n)) {
            // The bit is set before the count goes up: [1, 2.5, 3] sets bits 0 and 2, so
            // `integers` is 5.
            if (e.integer) v.integers |= static_cast<std::uint8_t>(1u << v.count);
            v.numbers[v.count++] = number_of(e);
          }
        } else {
          v.kind = FieldValue::Kind::Library;
          v.at = static_cast<std::uint32_t>(parsed_.values.size());
          parsed_.values.push_back(doc_->to_library(n));
        }
    }
    return v;
  }

  static FieldValue::Number number_of(const Node& n) {
    FieldValue::Number x;
    if (n.integer)
      x.whole = n.int_value();
    else
      x.real = n.number();
    return x;
  }

  bool short_number_list(const Node& n) const {
    if (n.kind != Kind::Array || n.count < 1 || n.count > 4) return false;
    for (const Node& e : doc_->items(n))
      if (e.kind != Kind::Number) return false;
    return true;
  }

  // The numbers of a transform key, as every field's (fits_float).
  bool numbers_fit(const Node& v) const {
    // Integers need no test, as any 64-bit one is within a float's range. Lists inside lists are
    // not entered here; vec_of() refuses them.
    if (v.kind == Kind::Number) return v.integer || fits_float(v.real);
    if (v.kind != Kind::Array) return true;
    for (const Node& e : doc_->items(v))
      if (e.kind == Kind::Number && !e.integer && !fits_float(e.real)) return false;
    return true;
  }

  // A key given twice would silently lose one of the values. The handful of
  // keys an object has are compared pair by pair (faster than hashing);
  // beyond that one pass with a set, so an object of 32k keys is checked in
  // milliseconds, not seconds.
  void unique_keys(const Node& j, const std::string& path, const std::string& prefix) {
    const auto members = doc_->items(j);
    auto twice = [&](const Node& v) {
      fail(file_, path, prefix + std::string(doc_->key(v)) + " is given twice");
    };
    // At most 16 * 15 / 2 = 120 comparisons.
    if (j.count <= kPairwiseKeys) {
      for (auto a = members.begin(); a != members.end(); ++a) {
        auto b = a;
        for (++b; b != members.end(); ++b)
          if (doc_->key(*a) == doc_->key(*b)) twice(*b);
      }
      return;
    }
    // The set still holds the keys of the object before. One set serves all levels, because this
    // check ends before the children are read.
    seen_keys_.clear();
    for (const Node& v : members)
      if (!seen_keys_.insert(doc_->key(v)).second) twice(v);
  }
  static constexpr std::uint32_t kPairwiseKeys = 16;

  // Takes 2 to `max` numbers, where `max` may be 3 at most, the room in `c`. `out` is written only
  // once all elements proved to be numbers.
  bool vec_of(const Node& v, Vec3& out, std::uint32_t max) const {
    if (v.kind != Kind::Array || v.count < 2 || v.count > max) return false;
    float c[3] = {0, 0, 0};
    int i = 0;
    for (const Node& e : doc_->items(v)) {
      if (e.kind != Kind::Number) return false;
      c[i++] = static_cast<float>(e.number());
    }
    out = {c[0], c[1], c[2]};
    return true;
  }

  // A file names a handful of types thousands of times: remember them.
  const ClassInfo* class_named(std::string_view name) {
    for (auto& [n, c] : seen_)
      if (n == name) return c;
    const ClassInfo* c = Registry::instance().find(name);
    seen_.emplace_back(name, c);
    return c;
  }

  const Document* doc_ = nullptr;
  const std::string& file_;
  std::optional<SceneError> error_;
  ParsedTemplate& parsed_;
  std::vector<std::pair<std::string, const ClassInfo*>> seen_;  // outlives each root's nodes
  std::unordered_set<std::string_view> seen_keys_;  // unique_keys()'s, kept for its buckets
};

void validate_object(const ParsedTemplate& parsed, const TemplateObject& o,
                     const std::string& parent_path, TemplateContext& ctx, FieldJson& json_of) {
  const std::string path = parent_path + "/" + o.name;
  for (auto& c : parsed.components_of(o)) {
    for (auto& pf : parsed.fields_of(c)) {
      std::string err;
      // A reference into json_of's reused members: it is used up before the next turn asks for
      // another.
      const Json& value = json_of(pf.value);
      if (!numbers_in_range(value)) err = kNumberOutOfRange;
      // A number out of range has already filled `err`, so the codec is not run on it. The null
      // component makes this a check only.
      if (!err.empty() || !load_field(*pf.field, nullptr, value, ctx, err))
        fail(parsed.file, path, c.cls->name + "." + pf.field->name + ": " + err);
    }
  }
  for (auto& ch : o.children) validate_object(parsed, ch, path, ctx, json_of);
}

// The root of a contents template stands for the object it fills.
void check_contents_root(const ParsedTemplate& p, const std::string& mount) {
  // "/UI/Shop" gives "Shop".
  const std::string slot = mount.substr(mount.rfind('/') + 1);
  if (p.roots.size() != 1)
    fail(p.file, "",
         "a template holds exactly one root object, found " + std::to_string(p.roots.size()));
  const TemplateObject& root = p.roots.front();
  if (root.name != slot)
    fail(p.file, "",
         "the root \"" + root.name + "\" fills \"" + mount + "\": it must be named \"" + slot +
             "\"");
  // The build takes only the children of this root, so components here would be lost without a
  // word.
  if (root.component_count != 0 || root.contents)
    fail(p.file, "/" + root.name, "the root of contents gives its children only (no components)");
}

// Reads and checks a scene or template; `text` is only borrowed.
std::shared_ptr<ParsedTemplate> parse_text(std::string_view text, const std::string& file,
                                           Assets& assets, const std::string& mount = {}) {
  auto p = std::make_shared<ParsedTemplate>();
  p->file = file;
  SceneReader reader(file, *p);
  std::optional<Document> read;
  try {
    // Every root object passes through reader.element() during this call. The optional lets the
    // document, which cannot be moved, be made inside the try and used after it.
    read.emplace(text, "objects", reader);
  } catch (const json::SyntaxError& e) {
    throw SceneError(file + ": " + e.what());
  }
  const Document& doc = *read;
  const Node& root = doc.root();
  if (root.kind != Kind::Object) fail(file, "", "a scene file is a JSON object");
  std::unordered_set<std::string_view> keys;
  for (const Node& v : doc.items(root)) {
    const std::string_view key = doc.key(v);
    // As inside objects: the second "objects" list would replace the first.
    if (!keys.insert(key).second) fail(file, "", std::string(key) + " is given twice");
    if (key == "name") {
      if (v.kind != Kind::String) fail(file, "", "\"name\" must be a text");
      p->name = std::string(doc.text(v));
    } else if (key == "objects") {
      if (v.kind != Kind::Array) fail(file, "", "\"objects\" must be a list");
      // Throwing here, not during the reading, keeps the order of the file: a bad key before
      // "objects" is reported first.
      reader.throw_error();  // its objects were read as the file was
    } else if (key == "shape") {
      // A shape that is not a text becomes an empty view, which matches none of the words and so
      // reaches the error.
      const std::string_view w = v.kind == Kind::String ? doc.text(v) : std::string_view();
      if (w == "landscape")
        p->shape = SceneShape::Landscape;
      else if (w == "portrait")
        p->shape = SceneShape::Portrait;
      else if (w == "any")
        p->shape = SceneShape::Any;
      else
        fail(file, "", "\"shape\" must be \"landscape\", \"portrait\" or \"any\"");
    } else if (key != "comment") {
      // "comment" is let through with any value and not kept.
      fail(file, "", "unknown key \"" + std::string(key) + "\"");
    }
  }
  // Without a name, or with an empty one, "levels/cave.json" is named "cave".
  if (p->name.empty()) p->name = fs::path(file).stem().string();
  // Comes before the fields are checked, because the paths made below count on the root bearing
  // the slot's name.
  if (!mount.empty()) check_contents_root(*p, mount);
  TemplateContext ctx(p.get(), assets, mount);
  FieldJson json_of(*p);
  // For the mount "/UI/Shop" this is "/UI", and adding the root's name gives "/UI/Shop" again. A
  // scene has no mount, so its paths start at "/".
  const std::string at = mount.substr(0, mount.rfind('/'));  // the paths are the scene's
  for (auto& r : p->roots) validate_object(*p, r, at, ctx, json_of);
  return p;
}

}  // namespace

std::shared_ptr<ParsedTemplate> parse_scene(const fs::path& file, Assets& assets) {
  const std::string label = file.string();
  // The text is a temporary that lives until parse_text() returns, which is enough: the template
  // keeps copies, no views into it.
  return parse_text(read_text(file), label, assets);
}

std::shared_ptr<ParsedTemplate> parse_contents(const fs::path& file, const std::string& slot_path,
                                               Assets& assets) {
  // The slot's path is what makes this a contents template: with an empty one the file would be
  // checked as a scene.
  return parse_text(read_text(file), file.string(), assets, slot_path);
}

std::shared_ptr<ParsedTemplate> parse_scene_text(const std::string& text, const std::string& label,
                                                 Assets& assets) {
  // The label stands in for the file name in messages, and its stem names the scene when the text
  // gives no name.
  return parse_text(text, label, assets);
}

}  // namespace engine

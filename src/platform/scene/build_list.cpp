// The build list and the deployment settings.
#include <optional>

#include "platform/core/registry.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/scene_file.hpp"
#include "platform/scene/scene_io.hpp"

namespace engine {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace scene_io;

// Gives -1 for an unknown name, which load_build_list relies on to detect duplicates.
int ParsedBuildList::index_of(std::string_view name) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

// An unknown layer falls back to 0, the same answer as for the first layer, so callers cannot tell
// the two apart.
int ParsedBuildList::sorting_layer_index(std::string_view layer) const {
  for (size_t i = 0; i < sorting_layers.size(); ++i)
    if (sorting_layers[i] == layer) return static_cast<int>(i);
  return 0;
}

// Parses a scene on first use and keeps it; later calls return the same object. A failed parse
// leaves the slot empty, so the next call tries again.
std::shared_ptr<const ParsedTemplate> ParsedBuildList::scene(size_t index) const {
  if (index >= names.size())
    throw SceneError(file + ": no scene at build index " + std::to_string(index));
  // load_build_list fills only names and files, so the slots are created here, one per name.
  if (scenes_.size() < names.size()) scenes_.resize(names.size());
  std::shared_ptr<const ParsedTemplate>& slot = scenes_[index];
  if (slot) return slot;
  if (!assets) throw SceneError(file + ": scene \"" + names[index] + "\" cannot be read");
  auto parsed = parse_scene(files[index], *assets);
  // The list took its name without a full parse, either as given or by peeking, so this is where
  // the two are compared. Everything else looks scenes up by the list's name.
  if (parsed->name != names[index])
    throw SceneError(files[index].string() + ": names itself \"" + parsed->name +
                     "\", the build list read \"" + names[index] + "\"");
  slot = std::move(parsed);
  return slot;
}

// The variant that reports through err instead of throwing. A negative index becomes a huge size_t
// and is refused by the range check in scene().
std::shared_ptr<const Template> ParsedBuildList::scene_at(int index, std::string& err) const {
  try {
    return scene(static_cast<size_t>(index));
  } catch (const SceneError& e) {
    err = e.what();
    return nullptr;
  }
}

// Names, files and slots must stay parallel. The resize also creates empty slots for earlier
// scenes that are not parsed yet, so that back() is the slot of the new name.
void ParsedBuildList::add(std::shared_ptr<const ParsedTemplate> scene) {
  names.push_back(scene->name);
  files.emplace_back(scene->file);
  scenes_.resize(names.size());
  scenes_.back() = std::move(scene);
}

namespace {

// The top-level "name" of a scene file, found without reading the rest
// ("" when it has none: the file's stem names it). nullopt when the text is
// not plain enough to tell; the full reader then decides.
std::optional<std::string> peek_scene_name(std::string_view t) {
  // The lambdas share this cursor. Each one moves it past what it accepted, so the order of the
  // calls below is the grammar being read.
  size_t i = 0;
  auto ws = [&] {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\r' || t[i] == '\t')) ++i;
  };
  auto plain_string = [&](std::string& out) {  // no escapes
    if (i >= t.size() || t[i] != '"') return false;
    const size_t end = t.find_first_of("\"\\", i + 1);
    if (end == std::string_view::npos || t[end] != '"') return false;
    out.assign(t.substr(i + 1, end - i - 1));
    i = end + 1;
    return true;
  };
  // Stops on the comma or closing bracket that ends the value, without consuming it. For
  // [1,{"a":2}],"name" the inner commas are at depth 1 or 2 and are passed over; the comma after ]
  // is at depth 0 and ends the skip.
  auto skip_value = [&] {
    int depth = 0;
    for (; i < t.size(); ++i) {
      const char c = t[i];
      if (c == '"') {
        // Strings are skipped whole, so brackets and commas inside them do not count. A backslash
        // also skips the next character, so \" does not end the string.
        for (++i; i < t.size() && t[i] != '"'; ++i)
          if (t[i] == '\\') ++i;
        if (i >= t.size()) return false;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (depth == 0) return true;
        --depth;
      } else if (c == ',' && depth == 0) {
        return true;
      }
    }
    return false;
  };
  ws();
  if (i >= t.size() || t[i] != '{') return std::nullopt;
  ++i;
  for (;;) {
    ws();
    if (i < t.size() && t[i] == '}') return std::string();
    std::string key;
    if (!plain_string(key)) return std::nullopt;
    ws();
    if (i >= t.size() || t[i] != ':') return std::nullopt;
    ++i;
    ws();
    if (key == "name") {
      std::string name;
      if (!plain_string(name)) return std::nullopt;
      return name;
    }
    if (!skip_value()) return std::nullopt;
    // A closing } is left for the check at the top of the loop. A stray ] is left too, fails there
    // as a key, and hands the file to the full reader.
    if (t[i] == ',') ++i;
  }
}

}  // namespace

std::shared_ptr<ParsedBuildList> load_build_list(const fs::path& file, Assets& assets) {
  const std::string f = file.string();
  const Json j = read_small(read_text(file), f);
  if (!j.is_object()) fail(f, "", "the build list is a JSON object");
  auto list = std::make_shared<ParsedBuildList>();
  list->file = f;
  list->assets = &assets;
  for (auto& [k, v] : j.items()) {
    if (k == "scenes") {
      const char* const kScenesAre =
          "\"scenes\" must be a list of scene files, or of {\"name\": ..., \"file\": ...}";
      if (!v.is_array()) fail(f, "", kScenesAre);
      for (auto& s : v) {
        // {"name", "file"}: the name is the list's, so the file waits for its
        // first load (which checks the two agree). A bare file: its name is
        // peeked from it now.
        const Json* file = s.is_string() ? &s : nullptr;
        const Json* given = nullptr;
        if (s.is_object() && s.size() == 2 && s.contains("file") && s.contains("name")) {
          file = &s["file"];
          given = &s["name"];
        }
        // One test covers each wrong shape: neither a string nor a two-key object, or an object
        // whose name or file is not a string.
        if (!file || !file->is_string() || (given && !given->is_string())) fail(f, "", kScenesAre);
        const std::string rel = file->get<std::string>();
        const fs::path sf = assets.file(rel);
        if (sf.empty()) fail(f, "", "scene file outside the assets folder: " + rel);
        std::optional<std::string> name;
        if (given) {
          std::error_code ec;
          // A named scene is not opened now, so its existence is checked here; otherwise a missing
          // file would show up only when the scene is first loaded.
          if (!fs::is_regular_file(sf, ec)) fail(f, "", "no scene file " + rel);
          name = given->get<std::string>();
        } else {
          name = peek_scene_name(read_text(sf));
          if (!name) name = parse_scene(sf, assets)->name;  // throws with the reason
        }
        // A scene without a name takes its file's: "levels/intro.json" becomes "intro". This runs
        // before the duplicate check, so derived names are compared as well.
        if (name->empty()) name = sf.stem().string();
        if (list->index_of(*name) >= 0) fail(f, "", "duplicate scene name \"" + *name + "\"");
        list->names.push_back(*name);
        list->files.push_back(sf);
      }
    } else if (k == "sortingLayers") {
      if (!v.is_array()) fail(f, "", "\"sortingLayers\" must be a list of names");
      // The file's list replaces whatever layers were there before; it does not add to them.
      list->sorting_layers.clear();
      for (auto& s : v) {
        if (!s.is_string()) fail(f, "", "\"sortingLayers\" must be a list of names");
        list->sorting_layers.push_back(s.get<std::string>());
      }
    } else if (k != "comment") {
      fail(f, "", "unknown key \"" + k + "\"");
    }
  }
  return list;
}

Settings parse_settings_text(const std::string& text, const std::string& label, Assets& assets) {
  const Json j = read_small(text, label);
  if (!j.is_object()) fail(label, "", "a settings file is a JSON object of \"Class.field\": value");
  Settings s;
  s.file = label;
  // No template stands behind these values, hence the null; the context is there to resolve assets
  // while fields are checked.
  TemplateContext ctx(nullptr, assets);
  for (auto& [k, v] : j.items()) {
    if (k == "comment") continue;
    // Splits at the first dot, so "A.b.c" means class "A" and field "b.c".
    const size_t dot = k.find('.');
    if (dot == std::string::npos) fail(label, "", "\"" + k + "\": keys are \"Class.field\"");
    // One number rule for every setting, the services' own included.
    if (!numbers_in_range(v)) fail(label, "", "\"" + k + "\": " + kNumberOutOfRange);
    std::string err;
    // There are three outcomes: true means a service took the setting, false with a message means
    // it refused the value, and false with an empty err means that the key is not a service's, so
    // it is tried as a class field.
    if (set_service_setting(s.services, k, v, err)) continue;
    if (!err.empty()) fail(label, "", "\"" + k + "\": " + err);
    const ClassInfo* cls = Registry::instance().find(k.substr(0, dot));
    if (!cls) fail(label, "", "\"" + k + "\": unknown class");
    const FieldInfo* field = cls->field(k.substr(dot + 1));
    if (!field) fail(label, "", "\"" + k + "\": unknown field");
    // Called with no target object: the result only tells whether the value fits the field. The
    // JSON value itself is kept in overrides, in the order in which the keys are visited.
    if (!load_field(*field, nullptr, v, ctx, err)) fail(label, "", "\"" + k + "\": " + err);
    s.overrides.push_back({cls, field, v, k});
  }
  return s;
}

Settings load_settings(const fs::path& file, Assets& assets) {
  return parse_settings_text(read_text(file), file.string(), assets);
}

}  // namespace engine

/*
 * Loads bound calls, places UI elements on the screen and runs button clicks. A bound call's class
 * and operation names are resolved against the registry while loading, so a click only hands the
 * stored result to the engine. Placement is worked out on demand: a walk up the parents gives a
 * rectangle in canvas units, and the canvas's scale factor turns it into screen pixels, which tap
 * areas then build on.
 */
#include "platform/core/ui_components.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/registry.hpp"
#include "platform/core/scene_value_json.hpp"

namespace engine {

UiButton::UiButton() = default;
UiButton::~UiButton() = default;

// Scene form: {"target": "/Path", "call": "Class.method", "arg": value}.
template <>
struct Codec<BoundCall> {
  static constexpr const char* name = "bound call";
  // `err` must come in empty, since the target lookup is judged by it alone. `v` is written only
  // after the last check, so a failed load leaves it unchanged.
  static bool from_json(const SceneValue& value, BoundCall& v, LoadContext& ctx, std::string& err) {
    const nlohmann::json& j = json_of(value);
    if (!j.is_object() || !j.contains("target") || !j.contains("call") ||
        !j["target"].is_string() || !j["call"].is_string())
      return err = "a bound call is {\"target\": path, \"call\": \"Class.method\", \"arg\": …}",
             false;
    // Unknown keys are refused so that a misspelt "arg" gives an error instead of a call that
    // quietly lacks its argument.
    for (auto& [k, val] : j.items())
      if (k != "target" && k != "call" && k != "arg")
        return err = "unknown key \"" + k + "\" in a bound call", false;
    const std::string call = j["call"].get<std::string>();
    // The first dot splits the name: "A.b.c" means class "A", operation "b.c". Without a dot the
    // class counts as unknown.
    const size_t dot = call.find('.');
    const ClassInfo* cls =
        dot == std::string::npos ? nullptr : Registry::instance().find(call.substr(0, dot));
    if (!cls) return err = "unknown class in call \"" + call + "\"", false;
    const MethodInfo* m = cls->method(call.substr(dot + 1));
    if (!m) return err = cls->name + " has no operation \"" + call.substr(dot + 1) + "\"", false;
    // A class-wide operation needs a target object but no component on it.
    SceneObject* target =
        ctx.object(j["target"].get<std::string>(), m->is_static ? nullptr : cls, err);
    if (!err.empty()) return false;
    std::vector<Value> args;
    // With no "arg" key, member() hands load_args a null value.
    if (!m->load_args(value.member("arg"), args, ctx, err)) {
      err = call + ": " + err;
      return false;
    }
    v.target = target;
    v.cls = cls;
    v.method = m;
    v.args = std::move(args);
    return true;
  }
  static std::string print(const BoundCall& v) { return format_string(v.describe()); }
  static bool from_value(const Value&, BoundCall&) { return false; }
  static bool parse(std::string_view, Value&, PathResolver, void*) { return false; }
  static Value to_value(const BoundCall&) { return {}; }
};

// Works on a half-filled call too: an empty one prints "none ?.?".
std::string BoundCall::describe() const {
  std::string t = target ? target->path() : std::string("none");
  return t + " " + (cls ? cls->name : "?") + "." + (method ? method->name : "?");
}

// --- UI -----------------------------------------------------------------------------

float Canvas::scale_factor() const {
  // The smaller ratio wins, so the whole reference area fits the screen: 1600x1200 against 800x300
  // gives min(2, 4) = 2. A reference side of zero or less gives 1 and avoids the division.
  const Screen& s = object().engine().screen();
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  return std::min(static_cast<float>(s.width) / referenceResolution.x,
                  static_cast<float>(s.height) / referenceResolution.y);
}

namespace {
struct Layout {
  Vec2 centre, half;  // canvas units
  Vec2 scale;
};
// Recurses up to the canvas object, or to an object without a parent, which is taken to fill the
// screen. There the centre equals the half size because the origin is a corner: 1600x1200 at
// factor 2 gives 400, 300 for both.
Layout layout_of(const Canvas& cv, const SceneObject& o) {
  if (&o == &cv.object() || !o.parent()) {
    const Screen& s = cv.object().engine().screen();
    const float f = cv.scale_factor();
    const Vec2 half{static_cast<float>(s.width) / f / 2, static_cast<float>(s.height) / f / 2};
    return {half, half, {1, 1}};
  }
  const Layout p = layout_of(cv, *o.parent());
  const Transform& t = o.transform();
  // The anchor is a fraction of the parent's rectangle: with centre 400 and half 400, an anchor of
  // 0.5 lands on 400 and 1 on 800.
  const Vec2 anchor{p.centre.x - p.half.x + t.anchor.x * 2 * p.half.x,
                    p.centre.y - p.half.y + t.anchor.y * 2 * p.half.y};
  const Vec2 scale{p.scale.x * t.local_scale.x, p.scale.y * t.local_scale.y};
  // The offset uses the parent's scale, the size also the object's own. Under a parent scale of 2,
  // an offset of 10 moves 20; a size of 50 with own scale 3 gives a half size of 150. abs() keeps
  // that positive when a negative scale mirrors the element.
  return {{anchor.x + t.local_position.x * p.scale.x, anchor.y + t.local_position.y * p.scale.y},
          {std::abs(t.size.x * scale.x) / 2, std::abs(t.size.y * scale.y) / 2},
          scale};
}
}  // namespace

Rect Canvas::screen_rect_of(const SceneObject& o) const {
  const Layout l = layout_of(*this, o);
  const float f = scale_factor();
  return {(l.centre.x - l.half.x) * f, (l.centre.y - l.half.y) * f, l.half.x * 2 * f,
          l.half.y * 2 * f};
}

void Canvas::describe(ClassBuilder<Canvas>& c) {
  c.field("sortingOrder", &Canvas::sortingOrder)
      .field("referenceResolution", &Canvas::referenceResolution)
      .property("enabled", &Canvas::enabled, &Canvas::set_enabled);
}

void UiImage::describe(ClassBuilder<UiImage>& c) {
  c.field("sprite", &UiImage::sprite)
      .field("overrideSprite", &UiImage::overrideSprite)
      .field("color", &UiImage::color)
      .field("fillAmount", &UiImage::fillAmount)
      .field("fillMethod", &UiImage::fillMethod)
      .field("preserveAspect", &UiImage::preserveAspect)
      .property("enabled", &UiImage::enabled, &UiImage::set_enabled);
}

// Setting the same text again leaves `revision` alone, so the number moves only on a real change.
void UiText::set_text(std::string t) {
  if (t == text) return;
  text = std::move(t);
  ++revision;
}

void UiText::describe(ClassBuilder<UiText>& c) {
  c.field("text", &UiText::text)
      .field("font", &UiText::font)
      .field("fontSize", &UiText::fontSize)
      .field("color", &UiText::color)
      .field("alignment", &UiText::alignment)
      .property("enabled", &UiText::enabled, &UiText::set_enabled);
}

void UiButton::click() {
  if (!interactable || !active_and_enabled()) return;
  Engine& e = object().engine();
  // Selected before the calls run, so they already find this button's object as the selection.
  e.set_selected_ui(&object());
  // The size is read again on each round, which keeps the index in bounds if a call shortens the
  // list.
  for (size_t i = 0; i < onClick.size(); ++i) e.call_bound(onClick[i]);
}

// Grows the drawn rectangle about its centre to at least hitSize, which is in canvas units. With x
// 100, width 40, hitSize 60 and factor 2, the width becomes 120 and x 100 + 20 - 60 = 60. A
// hitSize of 0 changes nothing.
Rect UiButton::tap_rect(const Canvas& canvas) const {
  const Rect r = canvas.screen_rect_of(object());
  const float f = canvas.scale_factor();
  const float w = std::max(r.w, hitSize.x * f), h = std::max(r.h, hitSize.y * f);
  return {r.x + r.w / 2 - w / 2, r.y + r.h / 2 - h / 2, w, h};
}

void UiButton::describe(ClassBuilder<UiButton>& c) {
  c.field("interactable", &UiButton::interactable)
      .field("onClick", &UiButton::onClick)
      .field("hitSize", &UiButton::hitSize)
      .property("enabled", &UiButton::enabled, &UiButton::set_enabled)
      .method("click", &UiButton::click);
}

}  // namespace engine

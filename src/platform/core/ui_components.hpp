#pragma once
// UI: canvases, images, texts and buttons with their bound calls.
#include <string>
#include <vector>

#include "platform/core/codec.hpp"
#include "platform/core/object.hpp"
#include "platform/core/value.hpp"

namespace engine {

// UI: a canvas lays out its descendants in canvas units; the canvas fills
// the screen and scales so that its reference resolution fits inside it.
class Canvas : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::Canvas;
  int sortingOrder = 0;
  Vec2 referenceResolution{1280, 720};
  float scale_factor() const;                       // screen pixels per canvas unit
  Rect screen_rect_of(const SceneObject& o) const;  // pixels, origin bottom-left
  static void describe(ClassBuilder<Canvas>& c);
};

class UiImage : public Component {
 public:
  enum class FillMethod { Horizontal, Vertical, Radial };
  SpriteRef sprite;
  SpriteRef overrideSprite;
  Color color;
  float fillAmount = 1;
  FillMethod fillMethod = FillMethod::Horizontal;
  bool preserveAspect = false;
  const SpriteRef& shown_sprite() const { return overrideSprite ? overrideSprite : sprite; }
  static void describe(ClassBuilder<UiImage>& c);
};

class UiText : public Component {
 public:
  enum class Align { Left, Center, Right };
  std::string text;
  std::string font = "fonts/Andika-Regular.ttf";
  int fontSize = 32;
  Color color{0.1f, 0.1f, 0.1f, 1};
  Align alignment = Align::Center;
  std::uint64_t revision = 0;  // bumped by set_text: renderers re-rasterise only on change
  void set_text(std::string t);
  static void describe(ClassBuilder<UiText>& c);
};

// One bound call of a button: a registered operation of a component (or of
// the object itself, class "SceneObject") with at most one argument.
struct BoundCall {
  Ref<SceneObject> target;
  const ClassInfo* cls = nullptr;
  const MethodInfo* method = nullptr;
  std::vector<Value> args;
  std::string describe() const;
};

class UiButton : public Component {
 public:
  UiButton();
  ~UiButton() override;  // out of line: the bound calls' values stay out of scripts' includes
  bool interactable = true;
  std::vector<BoundCall> onClick;
  // The smallest tap area, canvas units: a press hits the button within its
  // rect grown about the rect's centre to at least this, so a small picture
  // can still be a finger-sized target. 0 (the default): the rect itself.
  Vec2 hitSize;
  // Where a press hits the button on `canvas`, screen pixels.
  Rect tap_rect(const Canvas& canvas) const;
  // Runs the bound calls in order, as a click would (the button becomes the
  // selected element first). A failing call is logged and the next one runs.
  void click();
  static void describe(ClassBuilder<UiButton>& c);
};

template <>
struct EnumNames<UiImage::FillMethod> {
  static constexpr std::array<const char*, 3> names{"Horizontal", "Vertical", "Radial"};
};
template <>
struct EnumNames<UiText::Align> {
  static constexpr std::array<const char*, 3> names{"Left", "Center", "Right"};
};

}  // namespace engine

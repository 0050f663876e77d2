#pragma once
// On the levels container: shows the current level when the scene starts,
// types its question, and checks the answers that UI buttons submit against
// the level's answer field (the UiText on child 1 of child 0 of the answer
// node, child 2 of the level node).
#include <string>

#include "platform/api.hpp"

namespace game {

// The one argument of a bound Submit call: a number (Submit(int)) or a text
// (Submit(text)). Scenes write it as a JSON integer or string; the driver as
// an integer word or any other word (quoted digits are a text).
struct SubmitArgument {
  bool is_text = false;
  int number = 0;
  std::string text;
};

class LevelController : public engine::Script {
 public:
  engine::ClipRef right;
  engine::ClipRef wrong;

  void start() override;

  void Submit(int number);
  void Submit(const std::string& number);
  void playAnimMethod(bool play);
  void playSound(int clipnumber, engine::TemplateRef prefeb, float destroyeTime);
  void InvokeMe();

  static void describe(engine::ClassBuilder<LevelController>& c);

 private:
  // Shows the level node and types its question.
  void show_level(engine::SceneObject& node);
  engine::Routine show_when_arrived(engine::SceneObject& node);
  // Not while the level is won or the player is given a moment to think.
  bool takes_answers() const;
  void wrong_answer();
  // The right piece is the pressed button: it shows before the win dialog.
  void show_pressed_answer();
  // Where a mark goes: on the pressed button, else under the pointer.
  static engine::Vec3 mark_point();
  void play_answer_sound(int clipnumber);
  void submit_bound(SubmitArgument arg);
  int ConvertNumber() const;

  engine::Ref<engine::UiText> textfield;  // none when the level has no answer field
  bool playAnim = false;
};

}  // namespace game

namespace engine {
template <>
struct Codec<game::SubmitArgument> {
  static constexpr const char* name = "number or text";
  static bool from_json(const SceneValue& j, game::SubmitArgument& v, LoadContext&,
                        std::string& err);
  static std::string print(const game::SubmitArgument& v);
  static bool from_value(const Value& in, game::SubmitArgument& v);
  static bool parse(std::string_view s, Value& out, PathResolver, void*);
  static Value to_value(const game::SubmitArgument& v);
};
}  // namespace engine

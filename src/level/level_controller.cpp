/*
 * Runs a level from its display to the verdict on an answer. start() picks the child at index
 * AppController::levelNum, show_level() switches it on, starts the typing and remembers the answer
 * text, and the two Submit overloads compare that text with what a button sends. Both overloads
 * pass the gate takes_answers() and then take either the right path (tally, mark, sound, win
 * dialog) or wrong_answer(). The tally, the particles and the mark templates belong to
 * GamePlayManager::Instance, which has to exist by the time an answer is judged. The Codec at the
 * end lets one bound method take a number or a text.
 */
#include "level/level_controller.hpp"

#include <cctype>
#include <charconv>

#include "level/answer_marks.hpp"
#include "level/answer_tally.hpp"
#include "level/game_play_manager.hpp"
#include "level/level_support.hpp"
#include "level/type_writer_effect.hpp"
#include "state/app_state.hpp"

namespace game {

namespace {
constexpr float kWinDialogDelay = 2.0f;
constexpr float kTickSeconds = 2.0f;
constexpr float kCrossSeconds = 0.5f;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A decimal integer with an optional sign and surrounding blanks; anything
// else (including a value outside int) is no number.
bool parse_decimal(std::string_view s, int& out) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  // from_chars reads a minus but no plus, so the plus is taken off by hand. Without the second
  // test "+-5" would then pass as -5.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return false;
  }
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The error code covers a text without digits and a value outside int; the end test refuses
  // leftovers. For "12a" the result is false although out already holds 12, so callers must look
  // at the result first.
  return ec == std::errc() && end == s.data() + s.size();
}

std::string to_upper(std::string s) {
  // toupper is undefined for negative values, which a plain char can have for bytes from 0x80 up,
  // hence the cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

void LevelController::start() {
  engine::SceneObject& node = object().child(AppController::levelNum);
  // In the browser a level's pictures and voice may still be on their way
  // (the page shows a short wait meanwhile): the level starts as they arrive.
  if (engine::world().contents_arrived(node))
    show_level(node);
  else
    start_routine(show_when_arrived(node), "show_when_arrived");
}

// The routine keeps a reference to the node across frames, so the node must outlive the wait.
engine::Routine LevelController::show_when_arrived(engine::SceneObject& node) {
  while (!engine::world().contents_arrived(node)) co_await engine::next_frame();
  show_level(node);
}

void LevelController::show_level(engine::SceneObject& node) {
  node.set_active(true);
  // need() throws when the typewriter is missing; textfield is then not yet set, and both Submit
  // overloads return at once.
  level::need<TypeWriterEffect>(node.child(0).child(0), "TypeWriterEffect").ShowText();
  if (node.child_count() > 2) {
    // A level whose child 2 is not an answer node leaves the field empty and
    // its Submit buttons do nothing.
    engine::SceneObject* field = level::child_or_null(node.child(2), 0);
    engine::SceneObject* shown = field ? level::child_or_null(*field, 1) : nullptr;
    textfield = shown ? shown->get<engine::UiText>() : nullptr;
  }
}

// Callers check textfield first. Text that is no number gives 0, the same result as a written "0".
int LevelController::ConvertNumber() const {
  int n = 0;
  return parse_decimal(textfield->text, n) ? n : 0;
}

void LevelController::Submit(int number) {
  if (!textfield) return;
  GamePlayManager& manager = *GamePlayManager::Instance;
  if (!takes_answers()) return;
  if (number == ConvertNumber()) {
    // The tally has the last word: when it refuses the reward, the answer ends here with no mark,
    // sound or dialog.
    if (!reward_right_answer(manager.tally)) return;
    engine::log().write("right answer!");
    // The particles go active before playSound(), which also plays the AudioSource they carry.
    level::show_celebration(*manager.particles);
    playSound(1, manager.tick, kTickSeconds);
    show_pressed_answer();
    invoke_later("InvokeMe", kWinDialogDelay);
  } else {
    wrong_answer();
  }
}

void LevelController::Submit(const std::string& number) {
  if (!textfield) return;
  GamePlayManager& manager = *GamePlayManager::Instance;
  if (!takes_answers()) return;
  // Only the field's side is put in capitals, so the button has to send capitals: a field reading
  // "cat" matches "CAT".
  if (number == to_upper(textfield->text)) {
    if (!reward_right_answer(manager.tally)) return;
    show_pressed_answer();  // before the row may hide with the button
    // One-shot, armed by playAnimMethod(true): the row holding the pressed button disappears, and
    // the Animator on child 1 of the row's parent takes over. Clearing the flag keeps a later
    // right answer from repeating it.
    if (playAnim) {
      engine::SceneObject& button =
          *engine::Ref<engine::SceneObject>(engine::world().selected_ui());
      engine::SceneObject& parent = *engine::Ref<engine::SceneObject>(button.parent());
      engine::SceneObject& grandparent = *engine::Ref<engine::SceneObject>(parent.parent());
      parent.set_active(false);
      level::need<engine::Animator>(grandparent.child(1), "Animator").set_enabled(true);
      playAnim = false;
      engine::log().write("inside");
    }
    level::show_celebration(*manager.particles);
    engine::log().write("right answer!");
    playSound(1, manager.tick, kTickSeconds);
    invoke_later("InvokeMe", kWinDialogDelay);
  } else {
    wrong_answer();
  }
}

// A submit that arrives in either state is dropped whole: it brings no mark and no sound, and it
// is not counted as wrong.
bool LevelController::takes_answers() const {
  const AnswerTally& tally = GamePlayManager::Instance->tally;
  return !tally.answered() && !tally.thinking(engine::time().time);
}

void LevelController::wrong_answer() {
  GamePlayManager& manager = *GamePlayManager::Instance;
  // The third quick wrong answer calls the moment to think instead of the buzzer.
  const bool think = manager.tally.wrong(engine::time().time);
  if (engine::SceneObject* pressed = engine::world().selected_ui()) manager.wobble(*pressed);
  // The cross and the wobble come with every wrong answer; only the buzzer depends on the tally's
  // result, so the tally is asked first.
  level::place_mark(manager.cross, mark_point(), kCrossSeconds);
  if (!think) play_answer_sound(0);
  engine::log().write("wrong answer!");
}

void LevelController::show_pressed_answer() {
  if (engine::SceneObject* pressed = engine::world().selected_ui())
    GamePlayManager::Instance->show_answer(*pressed);
}

engine::Vec3 LevelController::mark_point() {
  const engine::SceneObject* pressed = engine::world().selected_ui();
  return pressed ? level::world_at_ui(*pressed) : level::world_under_pointer();
}

// Submit is overloaded while a binding names a single function, so the flag makes the choice here:
// a scene's 5 reaches the int overload, its "5" the text one.
void LevelController::submit_bound(SubmitArgument arg) {
  if (arg.is_text)
    Submit(arg.text);
  else
    Submit(arg.number);
}

void LevelController::playAnimMethod(bool play) { playAnim = play; }

void LevelController::playSound(int clipnumber, engine::TemplateRef prefeb, float destroyeTime) {
  // On the pressed button, where the child's finger is.
  level::place_mark(prefeb, mark_point(), destroyeTime);
  play_answer_sound(clipnumber);
}

// Clip number 1 means right and any other number means wrong.
void LevelController::play_answer_sound(int clipnumber) {
  if (!level::sounds_on()) return;
  // Heard only while the particles are active, that is after a right answer.
  level::need<engine::AudioSource>(*GamePlayManager::Instance->particles, "AudioSource").play();
  level::need<engine::AudioSource>(object(), "AudioSource")
      .play_one_shot(clipnumber == 1 ? right : wrong);
}

void LevelController::InvokeMe() { GamePlayManager::Instance->open_win_dialog(); }

void LevelController::describe(engine::ClassBuilder<LevelController>& c) {
  c.field("right", &LevelController::right)
      .field("wrong", &LevelController::wrong)
      .method("Submit", &LevelController::submit_bound)
      .method("playAnimMethod", &LevelController::playAnimMethod)
      .method("playSound", &LevelController::playSound)
      .method("InvokeMe", &LevelController::InvokeMe);
}

}  // namespace game

namespace engine {

bool Codec<game::SubmitArgument>::from_json(const SceneValue& j, game::SubmitArgument& v,
                                            LoadContext& ctx, std::string& err) {
  if (j.is_string()) {
    v.is_text = true;
    return Codec<std::string>::from_json(j, v.text, ctx, err);
  }
  // Only the member that matches the flag is written; a JSON value of another kind leaves v as it
  // was and fills err.
  if (j.is_integer()) {
    v.is_text = false;
    return Codec<int>::from_json(j, v.number, ctx, err);
  }
  err = "expected an integer or a string, got " + j.kind();
  return false;
}

std::string Codec<game::SubmitArgument>::print(const game::SubmitArgument& v) {
  return v.is_text ? format_string(v.text) : std::to_string(v.number);
}

bool Codec<game::SubmitArgument>::from_value(const Value& in, game::SubmitArgument& v) {
  if (auto* i = std::get_if<int>(&in)) {
    // Assigning the whole struct also resets the member that is not in use, so no old text or
    // number stays behind.
    v = {false, *i, {}};
    return true;
  }
  if (auto* s = std::get_if<std::string>(&in)) {
    v = {true, 0, *s};
    return true;
  }
  return false;
}

bool Codec<game::SubmitArgument>::parse(std::string_view s, Value& out, PathResolver, void*) {
  int i;
  // The quote is tested before the number: 12 becomes an int, while "12" in quotes and a bare cat
  // become texts. No word is refused, so the result is true in every case.
  if (!s.starts_with('"') && detail::parse_int_text(s, i))
    out = i;
  else
    out = detail::unquote_text(s);
  return true;
}

Value Codec<game::SubmitArgument>::to_value(const game::SubmitArgument& v) {
  if (v.is_text) return v.text;
  return v.number;
}

}  // namespace engine

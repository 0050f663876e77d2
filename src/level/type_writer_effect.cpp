#include "level/type_writer_effect.hpp"

namespace game {

namespace {
// Length of the UTF-8 sequence that starts with byte `b`: a character is
// typed whole, never as a broken part of one.
size_t sequence_length(unsigned char b) {
  if (b >= 0xF0) return 4;
  if (b >= 0xE0) return 3;
  if (b >= 0xC0) return 2;
  return 1;
}
}  // namespace

void TypeWriterEffect::ShowText() {
  engine::UiText* text = get<engine::UiText>();
  if (!text) return;  // nothing to type into
  text->set_text("");
  start_routine(StartEffect(), "StartEffect");
}

engine::Routine TypeWriterEffect::StartEffect() {
  // Later changes of the field do not affect this typing.
  const std::string source = StringText;
  const engine::Ref<engine::UiText> text = get<engine::UiText>();
  for (size_t i = 0; i < source.size();) {
    const size_t n =
        std::min(sequence_length(static_cast<unsigned char>(source[i])), source.size() - i);
    // Appended in place: a second typing on the same text interleaves with this one.
    if (source[i] == '/')
      text->text.push_back('\n');
    else
      text->text.append(source, i, n);
    ++text->revision;
    i += n;
    co_await engine::wait_seconds(timer);
  }
}

void TypeWriterEffect::describe(engine::ClassBuilder<TypeWriterEffect>& c) {
  c.field("StringText", &TypeWriterEffect::StringText)
      .field("timer", &TypeWriterEffect::timer)
      .method("ShowText", &TypeWriterEffect::ShowText);
}

}  // namespace game

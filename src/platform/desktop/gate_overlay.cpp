/*
 * Paints the gate over the whole screen while it is showing, at the places gate_layout gives. The
 * words are kept in members and rebuilt only when the gate's state differs from the copy
 * remembered with them. Later fills and labels cover earlier ones, so each background goes down
 * before its text.
 */
#include "platform/desktop/gate_overlay.hpp"

#include "platform/services/gate.hpp"

namespace engine {

void GatePainter::draw(const GrownUpsGate& gate, int screen_w, int screen_h,
                       AdOverlayCanvas& canvas) {
  if (!gate.showing()) return;
  const GateLayout l = gate_layout(screen_w, screen_h);
  canvas.fill_everything({0.1f, 0.12f, 0.2f, 0.97f});
  const Color ink{1, 1, 1, 1}, dim{0.75f, 0.8f, 0.9f, 1}, key_bg{0.93f, 0.93f, 0.9f, 1},
      key_ink{0.12f, 0.14f, 0.22f, 1};
  canvas.label(kTitle, title_, l.title, l.title.h * 0.6f, dim);
  if (prompt_ != gate.prompt()) prompt_ = gate.prompt();
  canvas.label(kPrompt, prompt_, l.prompt, l.prompt.h * 0.6f, ink);
  if (typed_shown_ != gate.typed()) {
    typed_shown_ = gate.typed();
    typed_text_ = typed_shown_.empty() ? "?" : typed_shown_;
  }
  canvas.fill(l.typed, {0.2f, 0.23f, 0.34f, 1});
  canvas.label(kTyped, typed_text_, l.typed, l.typed.h * 0.7f, ink);
  // hint_for_ starts at -1, so a count of 0 still builds the first hint.
  if (hint_for_ != gate.wrong()) {
    hint_for_ = gate.wrong();
    const int left = GrownUpsGate::kMaxWrong - hint_for_;
    hint_ = hint_for_ == 0
                ? std::string("Type the answer, then OK")
                : "Not quite: " + std::to_string(left) + (left == 1 ? " try" : " tries") + " left";
  }
  canvas.label(kHint, hint_, l.hint, l.hint.h * 0.6f, dim);
  for (int k = 0; k < GateLayout::kKeyCount; ++k) {
    const Rect& r = l.keys[k];
    const bool word = k >= GateLayout::kErase;
    canvas.fill(r, word ? Color{0.78f, 0.84f, 0.95f, 1} : key_bg);
    // Each key gets its own cache key counted up from kKeys, which must therefore stay last in the
    // enum.
    canvas.label(kKeys + static_cast<std::uint64_t>(k), key_words_[static_cast<size_t>(k)], r,
                 r.h * (word ? 0.3f : 0.5f), key_ink);
  }
  canvas.fill(l.close, {0.3f, 0.3f, 0.36f, 1});
  canvas.cross(l.close, ink);
}

}  // namespace engine

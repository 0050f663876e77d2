/*
 * Passes a script's timed calls, routines and enabled changes to the engine of its object, naming
 * the script itself as the owner.
 */
#include "platform/core/script.hpp"

#include "platform/core/engine.hpp"

namespace engine {

void Script::set_enabled(bool on) {
  // Setting the same value again stops here, so the engine hears only of real changes.
  if (enabled_ == on) return;
  enabled_ = on;
  object().engine().on_script_enabled(*this, on);
}

void Script::invoke_later(std::string_view method, float seconds) {
  object().engine().invoke_later(*this, method, seconds);
}
void Script::cancel_invoke(std::string_view method) {
  object().engine().cancel_invokes(*this, method);
}
void Script::cancel_invokes() { object().engine().cancel_invokes(*this); }
bool Script::is_invoking(std::string_view method) const {
  return object().engine().is_invoking(*this, method);
}
bool Script::start_routine(Routine routine, const char* name) {
  // Routine is move-only; moving it hands over ownership of the coroutine frame.
  return object().engine().start_routine(*this, std::move(routine), name);
}
void Script::stop_routines() { object().engine().stop_routines(*this); }

}  // namespace engine

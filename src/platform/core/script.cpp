#include "platform/core/script.hpp"

#include "platform/core/engine.hpp"

namespace engine {

void Script::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  engine().on_script_enabled(*this, on);
}

void Script::invoke_later(std::string_view method, float seconds) {
  engine().invoke_later(*this, method, seconds);
}
void Script::cancel_invoke(std::string_view method) { engine().cancel_invokes(*this, method); }
void Script::cancel_invokes() { engine().cancel_invokes(*this); }
bool Script::is_invoking(std::string_view method) const {
  return engine().is_invoking(*this, method);
}
bool Script::start_routine(Routine routine, const char* name) {
  return engine().start_routine(*this, std::move(routine), name);
}
void Script::stop_routines() { engine().stop_routines(*this); }

}  // namespace engine

/*
 * Forwards frames and the speaker to the engine it refers to, which must outlive it, and sets the
 * engine's download mode once, on construction.
 */
#include "platform/headless/headless_backend.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/net/download.hpp"
#include "platform/services/services.hpp"

namespace engine {

HeadlessBackend::HeadlessBackend(Engine& e, HeadlessOptions opts) : engine_(e) {
  engine_.services().downloads().set_settled(opts.settled_network);
}

bool HeadlessBackend::frame() {
  engine_.step();
  return true;
}

AudioBackend& HeadlessBackend::speaker() { return engine_.audio(); }

}  // namespace engine

#pragma once
// The headless backend (backend/backend.hpp): no window, a fixed frame step,
// the recording speaker, input from the driver's commands, and downloads
// that settle within the next frame so that runs repeat exactly.
#include "platform/backend/backend.hpp"

namespace engine {

struct HeadlessOptions {
  // A frame does not end while a download started in an earlier frame is
  // still in flight (bounded by the download limits), so the same script
  // against the same server gives the same answers on any machine. False:
  // downloads finish in real time while frames run as fast as they can.
  bool settled_network = true;
};

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(Engine& e, HeadlessOptions opts = {});
  const char* name() const override { return "headless"; }
  // One step of the engine's fixed frame duration; always true (the
  // driver's script, not a window, ends the run).
  bool frame() override;
  AudioBackend& speaker() override;
  Engine& engine() { return engine_; }

 private:
  Engine& engine_;
};

}  // namespace engine

#pragma once
// Frames rendered into memory by the software painter (surface_painter.hpp):
// no window and no display needed, so headless runs and tests get the same
// picture the window shows. Also the engine's screen capture
// (engine.capture_screen).
#include <filesystem>
#include <memory>

#include "platform/core/texture.hpp"
#include "platform/desktop/frame_renderer.hpp"

namespace engine {

class Engine;

class SoftwareFrame {
 public:
  SoftwareFrame();
  ~SoftwareFrame();
  SoftwareFrame(const SoftwareFrame&) = delete;
  SoftwareFrame& operator=(const SoftwareFrame&) = delete;

  // Draws the engine's current frame at its display size (the screen when no
  // display is set), the screen fitted in whole. The picture stays
  // inside this object until the next render (read()); false and one log
  // line when there is no memory for it.
  bool render(Engine& e);
  // The last rendered frame as RGBA8, row 0 at the top. Cost: one pass over
  // the picture, into `out`'s existing storage when it is big enough.
  void read(Texture& out) const;
  // render() + read() + PNG file; false (logged) when any step fails.
  bool write_png(Engine& e, const std::filesystem::path& file);
  const RenderStats& stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Installs engine.capture_screen: renders the current frame in software at
// the screen's size and writes it as PNG.
void install_screen_capture(Engine& e);

}  // namespace engine

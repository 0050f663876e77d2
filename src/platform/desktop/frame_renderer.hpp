#pragma once
// Draws one frame of an engine through an SDL renderer: the world (sprites
// and particles in draw order), then the canvases, then the emulated ad
// overlay. The window and the headless screenshots both draw through this
// class, so a picture shows what the window shows.
//
// Pixels go down through a Painter (painter.hpp): the window's SDL renderer
// or our software span painter.
#include <cstdint>
#include <memory>

#include "platform/desktop/painter.hpp"
#include "platform/desktop/view.hpp"

namespace engine {

class Engine;

struct RenderStats {
  // This frame.
  int sprites = 0;    // world sprites drawn
  int particles = 0;  // particles drawn
  int images = 0;     // UI images drawn
  int texts = 0;      // UI texts drawn
  // Since the renderer was made.
  std::uint64_t texture_uploads = 0;  // pixel uploads (first use or changed revision)
  std::uint64_t text_rasters = 0;     // texts laid out and rasterised
};

class FrameRenderer {
 public:
  // Draws through `painter`, which must outlive this renderer (the cached
  // pictures are the painter's).
  explicit FrameRenderer(Painter& painter);
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // Clears the output (bars black), then draws the engine's current frame
  // into `view`. Allocates only when a texture or a text is new or changed.
  void draw(Engine& engine, const View& view);
  // Walks the frame as draw() would, painting nothing, and says whether it
  // would put down other pixels than the frame before it (a texture uploaded
  // or released counts as a change). Costs the walk, not the pixels; pictures
  // new to the frame are uploaded here.
  bool picture_changed(Engine& engine, const View& view);
  const RenderStats& stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine

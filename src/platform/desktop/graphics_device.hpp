#pragma once
// Whether GL here would be drawn by a graphics device, judged from the
// device nodes alone: probing GL itself loads its driver, which stays mapped
// for the life of the process (tens of MB for a CPU rasteriser's compiler)
// even when the software painter is then chosen.
#include <filesystem>

namespace engine {

// True when `dev` (the /dev folder) holds a node a GPU draws through: a DRM
// render node (dri/renderD*), or NVIDIA's nvidiactl. A device that can only
// show pictures (the firmware's frame buffer, a bare KMS card: dri/card*
// with no render node) has none, and GL falls back to the CPU there.
bool has_graphics_device(const std::filesystem::path& dev = "/dev");

}  // namespace engine

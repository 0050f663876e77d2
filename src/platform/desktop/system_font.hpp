#pragma once
// The system's own sans font, found through fontconfig: the fallback when
// the game's font is missing or unreadable, so that texts (the number
// levels' keys among them) still show.
#include <filesystem>

namespace engine {

// The file of the font fontconfig gives for "sans-serif" (a TrueType or
// OpenType file), or empty when there is none (no fontconfig, no fonts, the
// browser build).
std::filesystem::path system_sans_font();

}  // namespace engine

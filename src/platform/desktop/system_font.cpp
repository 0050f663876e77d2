#include "platform/desktop/system_font.hpp"

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

namespace engine {

std::filesystem::path system_sans_font() {
#ifdef __EMSCRIPTEN__
  return {};  // the browser build ships its font and has no system fonts to ask
#else
  // A configuration of its own, freed at the end: nothing stays loaded.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::filesystem::path found;
  if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"))) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        found = reinterpret_cast<const char*>(file);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  std::error_code ec;
  if (!found.empty() && !std::filesystem::is_regular_file(found, ec)) found.clear();
  return found;
#endif
}

}  // namespace engine

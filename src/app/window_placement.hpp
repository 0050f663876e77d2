#pragma once
// The window as the player left it: its size out of full screen and whether
// it filled the screen, kept between runs in window.txt beside the desktop
// log (the --device-root folder, else $XDG_STATE_HOME/pocket-riddles/). A
// missing or damaged file means "as first opened", never an error the
// player sees: a damaged one gets one log line and is replaced at the next
// close.
#include <filesystem>
#include <string>

namespace app {

struct WindowPlacement {
  int width = 0, height = 0;  // 0 x 0: none kept
  bool fullscreen = false;
};

// Sizes outside this range are not kept (a window cannot be smaller than a
// thumb-sized game, nor bigger than any display made).
inline constexpr int kMinWindowSide = 160;
inline constexpr int kMaxWindowSide = 16384;

WindowPlacement load_window_placement(const std::filesystem::path& file);
bool save_window_placement(const std::filesystem::path& file, const WindowPlacement& p);

// "width=1280\nheight=720\nfullscreen=0\n" and back; parse gives none ({})
// for anything else.
std::string format_window_placement(const WindowPlacement& p);
WindowPlacement parse_window_placement(const std::string& text);

}  // namespace app

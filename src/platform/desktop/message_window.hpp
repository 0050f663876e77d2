#pragma once
// A window of its own for one message, when the game itself cannot start
// (another copy owns the device folder): the words on a calm page, until the
// player closes the window, presses a key or clicks.
#include <filesystem>
#include <string>

namespace engine {

// Shows `text` in the font `font_file` (the system's sans font when that
// cannot be read) and returns when the player closes it; false at once when
// no window can be shown (no display, a video driver that shows nothing, no
// font).
bool show_message_window(const std::string& title, const std::string& text,
                         const std::filesystem::path& font_file);

}  // namespace engine

#pragma once
// The desktop mode of the program (a window) and the renderer hooks every mode shares.
#include <filesystem>

#include "app/options.hpp"
#include "platform/core/engine.hpp"

namespace app {

// Where the window keeps what is its own (the log, window.txt with its
// size and full-screen state): the --device-root folder when one was given,
// else $XDG_STATE_HOME/pocket-riddles. Empty when the user has no home.
std::filesystem::path desktop_state_folder(const Options& opts);

// Where the window's log goes: <--device-root>/log.txt when a folder was
// given (that phone's own log), else $XDG_STATE_HOME/pocket-riddles/log.txt
// (~/.local/state/...). Empty when the user has no home folder.
std::filesystem::path desktop_log_file(const Options& opts);

// The window's log: every line, with its local time, to desktop_log_file()
// (rotated at 1 MiB to log.txt.1), one line at each start, and to stderr
// only the warnings, unless --verbose. Called before the game boots, so
// start-up lines land there too.
void start_desktop_log(const Options& opts);

// Plays the booted engine in a desktop window until it is closed. With no
// display (or a build without the desktop backend) prints one line pointing
// at --headless and returns 1.
int run_desktop(engine::Engine& e, const Options& opts);

// Shows `text` in a message window until the player closes it, when a
// window can be shown (the game itself could not start); false otherwise.
bool show_message_window(const Options& opts, const std::string& text);

// Installs engine.capture_screen (software-rendered PNG of the current
// frame), headless or not; the desktop backend's module that draws it loads
// at the first screenshot. Does nothing in a build without that backend.
void install_renderer_hooks(engine::Engine& e);

}  // namespace app

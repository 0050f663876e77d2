#pragma once
// The per-user folders of the XDG base directory rules, for the desktop's
// default device folder and its log. A relative XDG_* value is ignored, as
// the rules ask; without HOME the user database's home folder stands in.
// Empty when the user has no home folder at all: the caller refuses rather
// than falling back to a shared place such as /tmp, where another user
// could read or plant a child's progress.
#include <filesystem>
#include <string>

namespace engine {

std::filesystem::path user_home_folder();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path user_data_folder();
// $XDG_STATE_HOME, else ~/.local/state: logs and other state that is not
// worth a backup.
std::filesystem::path user_state_folder();
// A path as a person would read it: "~/…" below the home folder.
std::string for_people(const std::filesystem::path& path);

}  // namespace engine

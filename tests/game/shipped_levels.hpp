#pragma once
// The shipped levels as the tests over every level see them: how many there
// are (as assets/text/levels.json holds them: the scene, the replays and the
// tests all follow it), each level's node in the level scene and its replay.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace shipped {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline int level_count() {
  static const int count = [] {
    const std::string text = read_file(fs::path(PR_SOURCE_ASSETS_DIR) / "text" / "levels.json");
    int n = 0;
    for (size_t at = text.find("\"id\":"); at != std::string::npos;
         at = text.find("\"id\":", at + 1))
      ++n;
    return n;
  }();
  return count;
}

// "/Levels/Level07" for level 7 (levels count from 1).
inline std::string level_node(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "/Levels/Level%02d", level);
  return name;
}

// The driver script that solves the level as a player would.
inline fs::path replay_file(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "level-%02d.txt", level);
  return fs::path(PR_SOURCE_ASSETS_DIR) / "levels" / "replay" / name;
}

}  // namespace shipped

#pragma once
// Starting the game: the engine, the registered scripts, the build list,
// the deployment settings and the first scene. Shared by the program, the
// tests and the benchmarks.
#include <memory>
#include <string>

#include "app/options.hpp"
#include "platform/core/engine.hpp"

namespace app {

// Registers every script class of the game (once per process).
void register_game();

std::filesystem::path default_assets_root();

// An engine with its parts from above core: the asset cache, the recording
// audio backend (the desktop installs its mixer over it) and the device
// services, pumped first in every frame.
std::unique_ptr<engine::Engine> make_engine(const engine::EngineConfig& cfg);

// Builds a ready engine; on bad data returns nullptr with `error` set (the
// caller prints it and exits with status 2).
std::unique_ptr<engine::Engine> boot(const Options& opts, std::string& error);

}  // namespace app

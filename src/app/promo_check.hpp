#pragma once
// `pocket-riddles promo-check ADDRESS [--device-root DIR] [--assets DIR]`:
// runs the game's promotion fetch chain and config reader on ADDRESS and
// prints, step by step, what the game would store and show, with a warning
// for every quirk of the reader that silently changes the result
// (docs/promotion.md, "Checking a config").
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>

#include "app/options.hpp"

namespace app {

// Exit status: 0 when the chain would complete, 1 when it would end early,
// 2 for a usage error (printed on `err`).
int promo_check(const Options& opts, std::ostream& out, std::ostream& err);

// The smallest scene that runs the game's fetch chain on `address`: the
// cross-promotion display with its slot, banner and picture, and the fetcher.
nlohmann::json promo_scene(const std::string& name, const std::string& address);

}  // namespace app

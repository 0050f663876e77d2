// pocket-riddles: the game in a window, or headless under the driver.
#include <fstream>
#include <iostream>

#include "app/boot.hpp"
#include "platform/core/log.hpp"
#include "platform/headless/driver.hpp"

int main(int argc, char** argv) {
  auto opts = app::parse_options(argc, argv);
  if (!opts) {
    app::print_usage();
    return 2;
  }
  engine::log().set_sink([](std::string_view l) { std::cerr << l << '\n'; });
  std::string error;
  auto engine = app::boot(*opts, error);
  if (!engine) {
    std::cerr << "error: " << error << '\n';
    return 2;
  }
  engine::Driver driver(*engine, std::cout);
  if (opts->script && *opts->script != "-") {
    std::ifstream in(*opts->script);
    if (!in) {
      std::cerr << "error: cannot read script " << *opts->script << '\n';
      return 2;
    }
    return driver.run(in);
  }
  return driver.run(std::cin);
}

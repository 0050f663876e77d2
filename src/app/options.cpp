/*
 * Turns the command line into an Options value, or into nothing after one line on stderr. Parsing
 * is a single pass from left to right: flags set a field, options with a value consume the
 * following word, and words without a dash are collected for the caller to read as a sub-command.
 * Numbers are checked for range here, so a returned Options holds only accepted values.
 */
#include "app/options.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace app {

// The extern declaration in the header gives this constant external linkage; without it a const
// pointer would be private to this file.
const char* const kVersion = "1.0.0";

// The defaults quoted in this text are written by hand and have to be kept in step with the
// initial values in Options and with the parser.
void print_usage(std::ostream& out) {
  out << "usage: pocket-riddles [OPTION...]\n"
         "       pocket-riddles promo-check ADDRESS|FILE [--device-root DIR]\n"
         "Plays Pocket Riddles in a window, or headless under the driver's commands.\n"
         "\n"
         "  --headless           no window: read driver commands (stdin or --script)\n"
         "  --demo               play every level headless and report how it went\n"
         "  --script FILE|-      driver commands from FILE (- for stdin); implies headless\n"
         "  --device-root DIR    the folder that plays the phone (preferences, pictures)\n"
         "  --settings FILE      deployment settings overriding scene values\n"
         "  --assets DIR         the game's assets folder (default: the installed one)\n"
         "  --scene NAME|FILE    start at this scene instead of the first one\n"
         "  --size WxH           the phone's screen in pixels (default 1280x720)\n"
         "  --portrait           a portrait phone (720x1280 unless --size says otherwise)\n"
         "  --fullscreen         window: open filling the screen (F11 switches back)\n"
         "  --fps N              frames per second, 1 to 1000 (headless frame length)\n"
         "  --shots DIR          demo: where the level screenshots go\n"
         "  --free-network       headless: downloads finish in real time, not settled per frame\n"
         "  --download-timeout MS\n"
         "                       time limit of each download in ms (default 30000)\n"
         "  --verbose            window: every log line on the terminal, not only warnings\n"
         "  --keep-device        headless: keep the fresh device folder made without "
         "--device-root\n"
         "  --renderer software|accelerated\n"
         "                       how the window draws (default: the faster one here)\n"
         "  --help               print this help and exit\n"
         "  --version            print the version and exit\n";
}

void print_usage() { print_usage(std::cerr); }

namespace {
// Accepts a number only when it fills the whole string: "60" passes, while "60x" stops at the x
// and fails. Empty text, a leading space or plus sign, and a value too large for int fail too. A
// failed call may still have changed out, so callers give up on false.
bool parse_int(const char* s, int& out) {
  auto r = std::from_chars(s, s + std::strlen(s), out);
  return r.ec == std::errc() && *r.ptr == 0;
}
}  // namespace

std::optional<Options> parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Advances the loop's own index, so the loop then continues after the value. The next word is
    // taken as it stands, even with a leading dash, which is what lets "--script -" work.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::cerr << "pocket-riddles: " << a << " needs " << what << "\n";
        return nullptr;
      }
      return argv[++i];
    };
    const char* v = nullptr;
    if (a == "--headless")
      o.headless = true;
    else if (a == "--demo")
      o.demo = true;
    else if (a == "--free-network")
      o.free_network = true;
    else if (a == "--portrait")
      o.portrait = true;
    else if (a == "--fullscreen")
      o.fullscreen = true;
    else if (a == "--verbose")
      o.verbose = true;
    else if (a == "--keep-device")
      o.keep_device = true;
    else if (a == "--device-root") {
      if (!(v = value("a folder"))) return {};
      o.device_root = v;
    } else if (a == "--settings") {
      if (!(v = value("a file"))) return {};
      o.settings = v;
    } else if (a == "--assets") {
      if (!(v = value("a folder"))) return {};
      o.assets = v;
    } else if (a == "--scene") {
      if (!(v = value("a scene name or file"))) return {};
      o.scene = v;
    } else if (a == "--script") {
      if (!(v = value("a file or -"))) return {};
      o.script = v;
    } else if (a == "--shots") {
      if (!(v = value("a folder"))) return {};
      o.shots = v;
    } else if (a == "--fps") {
      if (!(v = value("a number from 1 to 1000"))) return {};
      if (!parse_int(v, o.fps) || o.fps < 1 || o.fps > 1000) {
        std::cerr << "pocket-riddles: --fps needs a number from 1 to 1000\n";
        return {};
      }
    } else if (a == "--download-timeout") {
      if (!(v = value("milliseconds, 1 or more"))) return {};
      // Zero is refused because in Options it means that no limit was given and the default
      // applies.
      if (!parse_int(v, o.download_timeout_ms) || o.download_timeout_ms < 1) {
        std::cerr << "pocket-riddles: --download-timeout needs milliseconds, 1 or more\n";
        return {};
      }
    } else if (a == "--size") {
      if (!(v = value("WxH"))) return {};
      std::string s = v;
      // The split is at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" leaves
      // "720x2" for the height, which parse_int refuses.
      const size_t x = s.find('x');
      // The missing x has to be tested first, since the substr calls rely on a real position. Both
      // sides may run from 1 to 16384 inclusive.
      if (x == std::string::npos || !parse_int(s.substr(0, x).c_str(), o.width) ||
          !parse_int(s.substr(x + 1).c_str(), o.height) || o.width < 1 || o.height < 1 ||
          o.width > 16384 || o.height > 16384) {
        std::cerr << "pocket-riddles: --size needs WxH, e.g. 1280x720\n";
        return {};
      }
      // Lets the window tell an explicit 1280x720 from the same default, so that a remembered size
      // does not replace it.
      o.size_given = true;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad option later on the line is still an error.
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--renderer") {
      if (!(v = value("software or accelerated"))) return {};
      const std::string r = v;
      // Later code compares these exact words, so another spelling must not get through.
      if (r != "software" && r != "accelerated") {
        std::cerr << "pocket-riddles: --renderer needs software or accelerated, not " << r << "\n";
        return {};
      }
      o.renderer = r;
    } else if (!a.empty() && a[0] == '-') {
      // Known options were matched above, so what is left with a dash is refused, including a lone
      // "-" that is not the value of an option.
      std::cerr << "pocket-riddles: unknown option " << a << " (see --help)\n";
      return {};
    } else {
      // Order is kept, so options may stand before or after the sub-command, which is the first
      // entry.
      o.rest.push_back(a);
    }
  }
  return o;
}

}  // namespace app

#include "platform/core/log.hpp"

namespace engine {

void Log::write(std::string_view line) {
  lines_.emplace_back(line);
  if (sink_) sink_(line);
}

std::vector<std::string> Log::take_new() {
  std::vector<std::string> out(lines_.begin() + static_cast<std::ptrdiff_t>(read_upto_),
                               lines_.end());
  read_upto_ = lines_.size();
  return out;
}

bool Log::contains(std::string_view needle) const {
  for (const auto& l : lines_)
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

void Log::clear() {
  lines_.clear();
  read_upto_ = 0;
}

Log& log() {
  static Log instance;
  return instance;
}

}  // namespace engine

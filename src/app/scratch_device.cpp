/*
 * Creates a uniquely named temporary folder and ties its life to one move-only object. An empty
 * path_ means that nothing is owned. Moves leave the source in that state and release() ends in
 * it, so one folder is never removed or reported twice.
 */
#include "app/scratch_device.hpp"

#include <stdlib.h>  // mkdtemp

#include <iostream>

namespace app {

namespace fs = std::filesystem;

std::optional<ScratchDevice> ScratchDevice::make(const std::string& prefix, bool keep,
                                                 std::string& error) {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  std::string tmpl = ((ec ? fs::path("/tmp") : tmp) / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X's inside tmpl itself, so tmpl holds the real path afterwards.
  if (!mkdtemp(tmpl.data())) {
    error = "cannot make a device folder under " + fs::path(tmpl).parent_path().string();
    return std::nullopt;
  }
  return ScratchDevice(tmpl, keep);
}

ScratchDevice::ScratchDevice(ScratchDevice&& other) noexcept
    : path_(std::move(other.path_)), keep_(other.keep_) {
  // A moved-from path has no guaranteed value; without this, the other destructor could delete our
  // folder.
  other.path_.clear();
}

ScratchDevice& ScratchDevice::operator=(ScratchDevice&& other) noexcept {
  if (this != &other) {
    // The folder held so far is removed or reported before its path is overwritten.
    release();
    path_ = std::move(other.path_);
    keep_ = other.keep_;
    other.path_.clear();
  }
  return *this;
}

ScratchDevice::~ScratchDevice() { release(); }

void ScratchDevice::release() {
  if (path_.empty()) return;
  if (keep_) {
    std::cerr << "pocket-riddles: device folder kept: " << path_.string() << '\n';
  } else {
    std::error_code ec;
    // The error_code form reports a failed removal through ec instead of throwing out of the
    // destructor.
    fs::remove_all(path_, ec);
  }
  path_.clear();
}

}  // namespace app

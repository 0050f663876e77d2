#pragma once
// The game's bundled data, loaded once and cached by asset path (relative to
// the assets folder, e.g. "sprites/apple.png").
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/core/codec.hpp"
#include "platform/core/components.hpp"
#include "platform/core/texture.hpp"

namespace engine {

struct SpriteOptions {
  float pixels_per_unit = 100;
  Vec2 pivot{0.5f, 0.5f};
  Rect rect;  // w == 0: the whole texture
};

struct ParsedTemplate;

class Assets {
 public:
  explicit Assets(std::filesystem::path root);
  const std::filesystem::path& root() const { return root_; }
  // The file of an asset path; empty when the path leaves the assets folder.
  std::filesystem::path file(const std::string& asset_path) const;

  // A missing or undecodable picture logs one line naming the file and gives
  // a sprite without a texture (drawn as nothing); the game goes on.
  SpriteRef sprite(const std::string& asset_path, const SpriteOptions& opts = {});
  TextureRef texture(const std::string& asset_path);
  ClipRef clip(const std::string& asset_path);
  // Parses and validates a template file; throws SceneError.
  std::shared_ptr<const ParsedTemplate> load_template(const std::string& asset_path);
  // Parses and validates the contents template of the object at `slot_path`;
  // throws SceneError. Read again each time: a level is shown once in a
  // while, and a game of many levels would otherwise keep every one it showed.
  std::shared_ptr<const ParsedTemplate> load_contents(const std::string& asset_path,
                                                      const std::string& slot_path);

 private:
  std::filesystem::path root_;
  std::map<std::string, TextureRef, std::less<>> textures_;
  std::map<std::string, SpriteRef, std::less<>> sprites_;
  std::map<std::string, ClipRef, std::less<>> clips_;
  std::map<std::string, std::shared_ptr<const ParsedTemplate>, std::less<>> templates_;
  std::set<std::string, std::less<>> loading_;  // templates being parsed (cycle guard)
};

}  // namespace engine

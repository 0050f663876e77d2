#pragma once
// How scene files name assets: pictures (a path, or a path with cut-out
// options), sounds and templates. The loader's lookup contexts share this
// base, which resolves them through the asset cache.
#include "platform/core/codec.hpp"

namespace engine {

class Assets;

class AssetLoadContext : public LoadContext {
 public:
  explicit AssetLoadContext(Assets& assets) : assets_(assets) {}
  bool read_asset(const SceneValue& j, SpriteRef& v, std::string& err) override;
  bool read_asset(const SceneValue& j, TextureRef& v, std::string& err) override;
  bool read_asset(const SceneValue& j, ClipRef& v, std::string& err) override;
  bool read_asset(const SceneValue& j, TemplateRef& v, std::string& err) override;

 protected:
  Assets& assets_;
};

}  // namespace engine

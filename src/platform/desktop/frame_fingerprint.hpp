#pragma once
// A painter between the frame renderer and the real one that can, instead of
// painting, fold every draw call of a frame into a 64-bit fingerprint. Texture
// work (create, upload, destroy) always reaches the real painter, and an
// upload marks the frame as changed, so a picture whose pixels changed in
// place is never taken for the same frame. Two frames with equal fingerprints
// put down the same pixels: the window can skip painting and presenting the
// second (an idle menu then costs the engine's step and this pass, no pixels).
#include <cstdint>
#include <cstring>

#include "platform/desktop/painter.hpp"

namespace engine {

class FingerprintGate : public Painter {
 public:
  explicit FingerprintGate(Painter& real) : real_(real) {}

  // While on, draw calls are hashed and not painted; turning it on starts a
  // new fingerprint.
  void hash_only(bool on) {
    if (on) hash_ = kSeed;
    hashing_ = on;
  }
  std::uint64_t fingerprint() const { return hash_; }
  // Set by a texture upload or release since the last take; cleared by it.
  bool take_texture_changed() {
    const bool c = texture_changed_;
    texture_changed_ = false;
    return c;
  }

  PaintTexture* create_texture(int w, int h) override { return real_.create_texture(w, h); }
  void destroy_texture(PaintTexture* t) override {
    texture_changed_ = true;
    real_.destroy_texture(t);
  }
  bool upload_rgba_rows(PaintTexture* t, int y, int count, const std::uint8_t* rgba,
                        std::size_t pitch) override {
    texture_changed_ = true;
    return real_.upload_rgba_rows(t, y, count, rgba, pitch);
  }
  bool upload_argb(PaintTexture* t, const std::uint32_t* argb, int pitch) override {
    texture_changed_ = true;
    return real_.upload_argb(t, argb, pitch);
  }
  const char* error() const override { return real_.error(); }

  void begin(Rect keep) override {
    if (!hashing_) return real_.begin(keep);
    mix(1, keep);
  }
  void set_clip(Rect r) override {
    if (!hashing_) return real_.set_clip(r);
    mix(2, r);
  }
  void fill(Rect r, Rgba8 c) override {
    if (!hashing_) return real_.fill(r, c);
    mix(3, r, c);
  }
  void image(PaintTexture* t, Rect src, Rect dst, Rgba8 c, bool flip_h, bool flip_v, float angle,
             Vec2 centre) override {
    if (!hashing_) return real_.image(t, src, dst, c, flip_h, flip_v, angle, centre);
    mix(4, t, src, dst, c, flip_h, flip_v, angle, centre);
  }
  void triangles(PaintTexture* t, const PaintVertex* v, int nv, const int* idx, int ni) override {
    if (!hashing_) return real_.triangles(t, v, nv, idx, ni);
    mix(5, t, nv, ni);
    bytes(v, sizeof(PaintVertex) * static_cast<size_t>(nv));
    bytes(idx, sizeof(int) * static_cast<size_t>(ni));
  }
  void end() override {
    if (!hashing_) real_.end();
  }

 private:
  static constexpr std::uint64_t kSeed = 0xcbf29ce484222325ull;
  // FNV-1a over the raw bytes of each argument (padding-free types only).
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) hash_ = (hash_ ^ b[i]) * 0x100000001b3ull;
  }
  template <class... T>
  void mix(int op, const T&... args) {
    bytes(&op, sizeof op);
    (bytes(&args, sizeof args), ...);
  }

  Painter& real_;
  bool hashing_ = false;
  bool texture_changed_ = false;
  std::uint64_t hash_ = kSeed;
};

}  // namespace engine

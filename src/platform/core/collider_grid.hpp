#pragma once
// The broad phase of the point query: box colliders binned by their world
// bounds into uniform grids of square cells, the cells hashed into buckets,
// so a query looks at the colliders near the point instead of all of them.
// It only narrows the search: the caller checks every candidate exactly,
// so a query finds what a scan of every collider finds.
//
// A collider's cell is worked out when it is placed. The engine places
// again the colliders whose world bounds may have changed (their object or
// an ancestor moved, scaled or got a new parent, their box changed) before
// the next query; see Engine::note_moved.
//
// Each box sits in one cell, on the level whose cells are big enough for it
// (levels of 1, 4, 16 … times the base cell), so placing it again is O(1)
// and a query walks four buckets per level in use, plus the wide boxes
// (infinite or beyond the grid's range). Boxes are linked through their
// slots: moving colliders allocates nothing; only more colliders grow the
// slot and bucket tables.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/math.hpp"

namespace engine {

class BoxCollider;

class ColliderGrid {
 public:
  // Gives `c` a slot; queries find it once it is placed (or after rebuild()).
  void add(BoxCollider& c);
  void remove(BoxCollider& c);
  // Bins `c` by its current world bounds.
  void place(BoxCollider& c);
  // True before the first build, and once many colliders came and went since
  // the cells were sized (or the bucket table is full).
  bool wants_rebuild() const;
  // Sizes the cells after the colliders (the median box) and places every one.
  void rebuild();

  // Calls f(collider, order) once for every collider that may contain `p`,
  // where `order` follows the add() calls.
  template <class F>
  void for_each_candidate(Vec2 p, F&& f) const;


 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // Level k has cells 4^k times the base cell: a box sits on the first level
  // where it spans at most two cells each way.
  static constexpr int kLevels = 12;
  // Cell indices stay in int32: beyond this, a box or a point is out of range.
  static constexpr float kLimit = 1073741824.0f;  // 2^30

  enum class Bin : std::uint8_t { None, Cells, Wide };
  // A binned box is kept in the cell of its lower left corner, on its level.
  struct Cell {
    Bin bin = Bin::None;
    std::uint8_t level = 0;
    std::int32_t x = 0, y = 0;
    bool operator==(const Cell&) const = default;
  };
  struct Slot {
    BoxCollider* collider = nullptr;  // nullptr: free
    std::uint64_t order = 0;
    Cell cell;
    std::uint32_t bucket = 0;  // while binned in a cell; the index in wide_ while wide
    std::uint32_t prev = kNone, next = kNone;  // in the bucket; next: the free chain too
  };

  Cell cell_of(const Rect& world) const;
  // floor(v) for |v| <= kLimit, without a library call (this is most of
  // the cost of placing a box).
  static std::int32_t floor_cell(float v) {
    const auto i = static_cast<std::int32_t>(v);  // toward zero
    return v < static_cast<float>(i) ? i - 1 : i;
  }
  std::uint32_t bucket_of(int level, std::int32_t x, std::int32_t y) const {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                      static_cast<std::uint32_t>(y) * 0x85EBCA77u ^
                      static_cast<std::uint32_t>(level) * 0xC2B2AE3Du;
    h ^= h >> 15;
    return h & (static_cast<std::uint32_t>(heads_.size()) - 1);
  }
  void bin(std::uint32_t slot, const Cell& cell);
  void unbin(std::uint32_t slot);

  std::vector<Slot> slots_;
  std::uint32_t free_slot_ = kNone;
  std::vector<std::uint32_t> heads_;  // bucket -> first slot; a power of two long
  std::vector<std::uint32_t> wide_;   // slots checked by every query
  std::vector<float> scratch_;        // box extents while rebuilding
  float cell_ = 1;
  float inv_cell_[kLevels] = {};
  std::uint32_t per_level_[kLevels] = {};  // boxes binned on each level
  std::uint64_t next_order_ = 0;
  size_t live_ = 0;
  bool built_ = false;
  size_t churn_ = 0;          // adds and removes since the last build
  size_t live_at_build_ = 0;  // colliders at the last build
};

template <class F>
void ColliderGrid::for_each_candidate(Vec2 p, F&& f) const {
  for (std::uint32_t s : wide_) f(*slots_[s].collider, slots_[s].order);
  for (int level = 0; level < kLevels; ++level) {
    if (per_level_[level] == 0) continue;
    const float fx = p.x * inv_cell_[level], fy = p.y * inv_cell_[level];
    // Out of this level's range (or NaN): no box of the level contains it.
    if (!(std::abs(fx) <= kLimit && std::abs(fy) <= kLimit)) continue;
    const std::int32_t px = floor_cell(fx), py = floor_cell(fy);
    // A box spans at most two cells each way: its corner cell is this one
    // or the one to the left, below, or both.
    for (std::int32_t y = py - 1; y <= py; ++y) {
      for (std::int32_t x = px - 1; x <= px; ++x) {
        const Cell want{Bin::Cells, static_cast<std::uint8_t>(level), x, y};
        for (std::uint32_t s = heads_[bucket_of(level, x, y)]; s != kNone; s = slots_[s].next)
          if (slots_[s].cell == want) f(*slots_[s].collider, slots_[s].order);
      }
    }
  }
}

}  // namespace engine

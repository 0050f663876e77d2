#pragma once
// The broad phase of the point query: box colliders binned by their world
// bounds into a uniform grid of square cells, the cells hashed into buckets,
// so a query looks at the colliders near the point instead of all of them.
// It only narrows the search: the caller checks every candidate exactly,
// so a query finds what a scan of every collider finds.
//
// A collider's cells are worked out when it is placed. The engine places
// again the colliders whose world bounds may have changed (their object or
// an ancestor moved, scaled or got a new parent, their box changed) before
// the next query; see Engine::note_moved.
//
// Cost: placing costs the cells the box covers; a query walks one bucket
// plus the wide colliders (boxes over kMaxCells cells, or out of the grid's
// range). The node pool and the bucket table keep their memory: once they
// have grown to a scene's needs, moving colliders allocates nothing.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/math.hpp"

namespace engine {

class BoxCollider;

class ColliderGrid {
 public:
  // More cells than that and a box is checked by every query instead.
  static constexpr std::int64_t kMaxCells = 64;

  // Gives `c` a slot; queries find it once it is placed (or after rebuild()).
  void add(BoxCollider& c);
  void remove(BoxCollider& c);
  // Bins `c` by its current world bounds.
  void place(BoxCollider& c);
  // True before the first build, and once the colliders have changed enough
  // since the cells were sized (many came and went, or many no longer fit).
  bool wants_rebuild() const;
  // Sizes the cells after the colliders (twice the median box) and places
  // every one.
  void rebuild();

  // Calls f(collider, order) for every collider that may contain `p`, where
  // `order` follows the add() calls. A collider may come more than once.
  template <class F>
  void for_each_candidate(Vec2 p, F&& f) const;

  float cell_size() const { return cell_; }
  size_t wide_count() const { return wide_.size(); }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // Cell indices stay in int32: beyond this, a box or a point is out of range.
  static constexpr float kLimit = 1073741824.0f;  // 2^30

  enum class Bin : std::uint8_t { None, Cells, Wide };
  struct Cells {
    Bin bin = Bin::None;
    std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive
    bool operator==(const Cells&) const = default;
  };
  struct Slot {
    BoxCollider* collider = nullptr;  // nullptr: free
    std::uint64_t order = 0;
    Cells cells;
    std::uint32_t wide_index = 0;  // in wide_, while cells.bin is Wide
    std::uint32_t next_free = kNone;
  };
  struct Node {
    std::uint32_t slot;
    std::uint32_t next;  // in its bucket, or in the free chain
  };

  Cells cells_of(const Rect& world) const;
  std::uint32_t bucket(std::int32_t x, std::int32_t y) const {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    return h & (static_cast<std::uint32_t>(heads_.size()) - 1);
  }
  void bin(std::uint32_t slot, const Cells& cells);
  void unbin(std::uint32_t slot);

  std::vector<Slot> slots_;
  std::uint32_t free_slot_ = kNone;
  std::vector<Node> nodes_;
  std::uint32_t free_node_ = kNone;
  size_t nodes_in_use_ = 0;
  std::vector<std::uint32_t> heads_;  // bucket -> first node; a power of two long
  std::vector<std::uint32_t> wide_;   // slots checked by every query
  std::vector<float> scratch_;        // box extents while rebuilding
  float cell_ = 1, inv_cell_ = 1;
  std::uint64_t next_order_ = 0;
  size_t live_ = 0;
  bool built_ = false;
  size_t churn_ = 0;          // adds and removes since the last build
  size_t live_at_build_ = 0;  // colliders at the last build
  size_t wide_at_build_ = 0;
};

template <class F>
void ColliderGrid::for_each_candidate(Vec2 p, F&& f) const {
  for (std::uint32_t s : wide_) f(*slots_[s].collider, slots_[s].order);
  if (heads_.empty()) return;
  const float fx = p.x * inv_cell_, fy = p.y * inv_cell_;
  // A point out of range (or NaN) can only be inside a wide box.
  if (!(std::abs(fx) <= kLimit && std::abs(fy) <= kLimit)) return;
  const auto x = static_cast<std::int32_t>(std::floor(fx));
  const auto y = static_cast<std::int32_t>(std::floor(fy));
  for (std::uint32_t n = heads_[bucket(x, y)]; n != kNone; n = nodes_[n].next) {
    const Slot& s = slots_[nodes_[n].slot];
    // Other cells share the bucket: only boxes that cover this cell count.
    if (x >= s.cells.x0 && x <= s.cells.x1 && y >= s.cells.y0 && y <= s.cells.y1)
      f(*s.collider, s.order);
  }
}

}  // namespace engine

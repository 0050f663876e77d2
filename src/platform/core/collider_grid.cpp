#include "platform/core/collider_grid.hpp"

#include <algorithm>

#include "platform/core/physics_components.hpp"

namespace engine {

void ColliderGrid::add(BoxCollider& c) {
  std::uint32_t i = free_slot_;
  if (i != kNone) {
    free_slot_ = slots_[i].next_free;
  } else {
    i = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  slots_[i] = Slot{&c, next_order_++, {}, 0, kNone};
  c.grid_slot_ = static_cast<std::int32_t>(i);
  ++live_;
  ++churn_;
}

void ColliderGrid::remove(BoxCollider& c) {
  if (c.grid_slot_ < 0) return;
  const auto i = static_cast<std::uint32_t>(c.grid_slot_);
  unbin(i);
  slots_[i].collider = nullptr;
  slots_[i].next_free = free_slot_;
  free_slot_ = i;
  c.grid_slot_ = -1;
  --live_;
  ++churn_;
}

void ColliderGrid::place(BoxCollider& c) {
  if (!built_ || c.grid_slot_ < 0) return;  // rebuild() places everything
  const auto i = static_cast<std::uint32_t>(c.grid_slot_);
  const Cells now = cells_of(c.bounds());
  if (now == slots_[i].cells) return;  // most moves stay within the same cells
  unbin(i);
  bin(i, now);
}

bool ColliderGrid::wants_rebuild() const {
  return !built_ || churn_ > std::max<size_t>(32, live_at_build_) ||
         nodes_in_use_ > 4 * heads_.size() || wide_.size() > 2 * wide_at_build_ + 32;
}

void ColliderGrid::rebuild() {
  scratch_.clear();
  for (const Slot& s : slots_) {
    if (!s.collider) continue;
    const Rect r = s.collider->bounds();
    const float extent = std::max(r.w, r.h);
    if (std::isfinite(extent) && extent > 0) scratch_.push_back(extent);
  }
  if (!scratch_.empty()) {
    auto mid = scratch_.begin() + static_cast<std::ptrdiff_t>(scratch_.size() / 2);
    std::nth_element(scratch_.begin(), mid, scratch_.end());
    cell_ = std::clamp(2 * *mid, 1e-3f, 1e9f);
  }
  inv_cell_ = 1 / cell_;
  size_t buckets = 64;
  while (buckets < 2 * live_) buckets *= 2;
  heads_.assign(buckets, kNone);
  nodes_.clear();
  nodes_.reserve(4 * live_);
  free_node_ = kNone;
  nodes_in_use_ = 0;
  wide_.clear();
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].collider) continue;
    slots_[i].cells = {};
    bin(i, cells_of(slots_[i].collider->bounds()));
  }
  built_ = true;
  churn_ = 0;
  live_at_build_ = live_;
  wide_at_build_ = wide_.size();
}

// The cells a point of `world` can fall in, worked out as the query works
// out a point's cell: floor(coordinate / cell) is monotonic, so a point that
// Rect::contains (edges included) lands in one of them.
ColliderGrid::Cells ColliderGrid::cells_of(const Rect& world) const {
  const float lx = world.x * inv_cell_, hx = (world.x + world.w) * inv_cell_;
  const float ly = world.y * inv_cell_, hy = (world.y + world.h) * inv_cell_;
  // A NaN edge, or a far edge before the near one: the box contains no point.
  if (!(lx <= hx && ly <= hy)) return {};
  if (!(lx >= -kLimit && hx <= kLimit && ly >= -kLimit && hy <= kLimit)) return {Bin::Wide};
  Cells c{Bin::Cells, static_cast<std::int32_t>(std::floor(lx)),
          static_cast<std::int32_t>(std::floor(ly)), static_cast<std::int32_t>(std::floor(hx)),
          static_cast<std::int32_t>(std::floor(hy))};
  const std::int64_t count = (std::int64_t{c.x1} - c.x0 + 1) * (std::int64_t{c.y1} - c.y0 + 1);
  return count > kMaxCells ? Cells{Bin::Wide} : c;
}

void ColliderGrid::bin(std::uint32_t slot, const Cells& cells) {
  Slot& s = slots_[slot];
  s.cells = cells;
  if (cells.bin == Bin::Wide) {
    s.wide_index = static_cast<std::uint32_t>(wide_.size());
    wide_.push_back(slot);
    return;
  }
  if (cells.bin != Bin::Cells) return;
  for (std::int32_t y = cells.y0; y <= cells.y1; ++y) {
    for (std::int32_t x = cells.x0; x <= cells.x1; ++x) {
      std::uint32_t n = free_node_;
      if (n != kNone) {
        free_node_ = nodes_[n].next;
      } else {
        n = static_cast<std::uint32_t>(nodes_.size());
        nodes_.emplace_back();
      }
      std::uint32_t& head = heads_[bucket(x, y)];
      nodes_[n] = Node{slot, head};
      head = n;
      ++nodes_in_use_;
    }
  }
}

void ColliderGrid::unbin(std::uint32_t slot) {
  Slot& s = slots_[slot];
  const Cells cells = s.cells;
  s.cells = {};
  if (cells.bin == Bin::Wide) {
    const std::uint32_t last = wide_.back();
    wide_[s.wide_index] = last;
    slots_[last].wide_index = s.wide_index;
    wide_.pop_back();
    return;
  }
  if (cells.bin != Bin::Cells) return;
  for (std::int32_t y = cells.y0; y <= cells.y1; ++y) {
    for (std::int32_t x = cells.x0; x <= cells.x1; ++x) {
      std::uint32_t* link = &heads_[bucket(x, y)];
      while (*link != kNone && nodes_[*link].slot != slot) link = &nodes_[*link].next;
      if (*link == kNone) continue;  // not there: nothing to unlink
      const std::uint32_t n = *link;
      *link = nodes_[n].next;
      nodes_[n].next = free_node_;
      free_node_ = n;
      --nodes_in_use_;
    }
  }
}

}  // namespace engine

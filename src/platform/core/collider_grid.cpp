#include "platform/core/collider_grid.hpp"

#include <algorithm>

#include "platform/core/physics_components.hpp"

namespace engine {

void ColliderGrid::add(BoxCollider& c) {
  std::uint32_t i = free_slot_;
  if (i != kNone) {
    free_slot_ = slots_[i].next;
  } else {
    i = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  slots_[i] = Slot{&c, next_order_++, {}, 0, kNone, kNone};
  c.grid_slot_ = static_cast<std::int32_t>(i);
  ++live_;
  ++churn_;
}

void ColliderGrid::remove(BoxCollider& c) {
  if (c.grid_slot_ < 0) return;
  const auto i = static_cast<std::uint32_t>(c.grid_slot_);
  unbin(i);
  slots_[i].collider = nullptr;
  slots_[i].next = free_slot_;
  free_slot_ = i;
  c.grid_slot_ = -1;
  --live_;
  ++churn_;
}

void ColliderGrid::place(BoxCollider& c) {
  if (!built_ || c.grid_slot_ < 0) return;  // rebuild() places everything
  const auto i = static_cast<std::uint32_t>(c.grid_slot_);
  const Cell now = cell_of(c.bounds());
  if (now == slots_[i].cell) return;  // most moves stay within the cell
  unbin(i);
  bin(i, now);
}

bool ColliderGrid::wants_rebuild() const {
  return !built_ || churn_ > std::max<size_t>(32, live_at_build_) || live_ > heads_.size();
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
    cell_ = std::clamp(*mid, 1e-3f, 1e9f);
  }
  inv_cell_[0] = 1 / cell_;
  for (int k = 1; k < kLevels; ++k) inv_cell_[k] = inv_cell_[k - 1] * 0.25f;
  size_t buckets = 64;
  while (buckets < 2 * live_) buckets *= 2;
  heads_.assign(buckets, kNone);
  wide_.clear();
  std::fill(std::begin(per_level_), std::end(per_level_), 0u);
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.collider) continue;
    s.cell = {};
    s.prev = s.next = kNone;
    bin(i, cell_of(s.collider->bounds()));
  }
  built_ = true;
  churn_ = 0;
  live_at_build_ = live_;
}

// The cell of the box's lower left corner on the first level where the box
// spans at most two cells each way, worked out as the query works out a
// point's cell: floor(coordinate / cell) is monotonic, so a point that
// Rect::contains (edges included) falls in the corner's cell or the next.
ColliderGrid::Cell ColliderGrid::cell_of(const Rect& world) const {
  const float right = world.x + world.w, top = world.y + world.h;
  // A NaN edge, or a far edge before the near one: the box contains no point.
  if (!(world.x <= right && world.y <= top)) return {};
  for (int level = 0; level < kLevels; ++level) {
    const float inv = inv_cell_[level];
    const float lx = world.x * inv, hx = right * inv, ly = world.y * inv, hy = top * inv;
    if (!(lx >= -kLimit && hx <= kLimit && ly >= -kLimit && hy <= kLimit)) continue;
    const std::int32_t x0 = floor_cell(lx), y0 = floor_cell(ly);
    const std::int32_t x1 = floor_cell(hx), y1 = floor_cell(hy);
    if (x1 - x0 <= 1 && y1 - y0 <= 1) return {Bin::Cells, static_cast<std::uint8_t>(level), x0, y0};
  }
  return {Bin::Wide};
}

void ColliderGrid::bin(std::uint32_t slot, const Cell& cell) {
  Slot& s = slots_[slot];
  s.cell = cell;
  if (cell.bin == Bin::Wide) {
    s.bucket = static_cast<std::uint32_t>(wide_.size());
    wide_.push_back(slot);
  } else if (cell.bin == Bin::Cells) {
    const std::uint32_t b = bucket_of(cell.level, cell.x, cell.y);
    s.bucket = b;
    s.prev = kNone;
    s.next = heads_[b];
    if (s.next != kNone) slots_[s.next].prev = slot;
    heads_[b] = slot;
    ++per_level_[cell.level];
  }
}

void ColliderGrid::unbin(std::uint32_t slot) {
  Slot& s = slots_[slot];
  const Cell cell = s.cell;
  s.cell = {};
  if (cell.bin == Bin::Wide) {
    const std::uint32_t last = wide_.back();
    wide_[s.bucket] = last;
    slots_[last].bucket = s.bucket;
    wide_.pop_back();
  } else if (cell.bin == Bin::Cells) {
    if (s.prev != kNone)
      slots_[s.prev].next = s.next;
    else
      heads_[s.bucket] = s.next;
    if (s.next != kNone) slots_[s.next].prev = s.prev;
    s.prev = s.next = kNone;
    --per_level_[cell.level];
  }
}

}  // namespace engine

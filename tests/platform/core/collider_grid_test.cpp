// The point query's grid against a scan of every collider: random worlds
// whose colliders move, scale, change parents, switch off, come and go, and
// survive scene changes, queried at many points (box edges included) after
// every round of changes. The two must report the same collider each time.
#include <random>

#include "support/engine_probe.hpp"

namespace coretest {
namespace {

// The documented rule, over every collider in the order they were added:
// the top one in draw order (sorting layer, order in layer, nearest z),
// equal keys to the first.
engine::BoxCollider* scan_every_collider(const engine::Engine& e, engine::Vec2 p) {
  engine::BoxCollider* best = nullptr;
  engine::DrawKey best_key;
  for (engine::BoxCollider* c : e.colliders()) {
    if (!c || !c->active_and_enabled() || !c->bounds().contains(p)) continue;
    const engine::DrawKey k = c->draw_key();
    if (!best || k.over(best_key)) {
      best = c;
      best_key = k;
    }
  }
  return best;
}

class RandomWorld {
 public:
  RandomWorld(engine::Engine& e, unsigned seed) : e_(e), rng_(seed) {}

  // Values on a lattice of quarter units, so boxes often share edges and
  // queries often fall exactly on them.
  float coord(float range) {
    return pick(static_cast<int>(-range * 4), static_cast<int>(range * 4)) / 4.0f;
  }
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  template <class T, size_t N>
  T one_of(const T (&values)[N]) {
    return values[static_cast<size_t>(pick(0, static_cast<int>(N) - 1))];
  }

  engine::Vec2 box_size() {
    // Mostly small boxes; some big ones, one beyond any grid, empty or inside-out ones.
    static const engine::Vec2 sizes[] = {{1, 1},  {0.5f, 2},      {2, 0.75f}, {3, 3},
                                         {0, 0},  {1, 0},         {40, 1.5f}, {300, 300},
                                         {-1, 1}, {0.25f, 0.25f}, {1e30f, 1}};
    return one_of(sizes);
  }
  engine::Vec3 scale() {
    static const engine::Vec3 scales[] = {{1, 1, 1},  {2, 2, 1}, {0.5f, 1, 1}, {-1, 1, 1},
                                          {1, -2, 1}, {0, 1, 1}, {3, 0.5f, 1}, {1, 1, 1}};
    return one_of(scales);
  }

  engine::SceneObject* any_object() {
    std::erase_if(objects_, [](const engine::Ref<engine::SceneObject>& r) { return !r; });
    if (objects_.empty()) return nullptr;
    return objects_[static_cast<size_t>(pick(0, static_cast<int>(objects_.size()) - 1))].get();
  }

  void add_collider(engine::SceneObject& o) {
    auto& c = o.add<engine::BoxCollider>();
    c.set_size(box_size());
    if (chance(30)) c.set_offset({coord(1), coord(1)});
    if (chance(10)) c.set_enabled(false);
  }

  engine::SceneObject& create(engine::SceneObject* parent) {
    auto& o = e_.create_object("O" + std::to_string(made_++), parent);
    o.set_local_position({coord(8), coord(6), static_cast<float>(pick(-1, 1))});
    if (chance(25)) o.set_local_scale(scale());
    if (chance(70)) {
      auto& r = o.add<engine::SpriteRenderer>();
      r.sortingOrder = pick(0, 2);
      if (chance(20)) r.sortingLayer = "Front";
    }
    if (chance(80)) add_collider(o);
    if (chance(10)) o.add<engine::RigidBody>().velocity = {coord(2), coord(2)};
    objects_.emplace_back(&o);
    return o;
  }

  void change_something() {
    engine::SceneObject* o = any_object();
    if (!o) {
      create(nullptr);
      return;
    }
    switch (pick(0, 12)) {
      case 0:
        o->set_local_position({coord(8), coord(6), o->local_position().z});
        break;
      case 1:
        o->set_position({coord(8), coord(6), 0});
        break;
      case 2:
        o->set_local_scale(scale());
        break;
      case 3: {
        engine::SceneObject* p = chance(25) ? nullptr : any_object();
        o->set_parent(p, chance(50));
        break;
      }
      case 4:
        o->set_active(!o->active_self());
        break;
      case 5:
        if (auto* c = o->get<engine::BoxCollider>()) c->set_enabled(!c->enabled());
        break;
      case 6:
        if (auto* c = o->get<engine::BoxCollider>()) {
          if (chance(50))
            c->set_size(box_size());
          else
            c->set_offset({coord(2), coord(2)});
        }
        break;
      case 7:
        e_.destroy(*o);
        break;
      case 8:
        create(chance(50) ? o : nullptr);
        break;
      case 9:
        add_collider(*o);  // a second box on one object
        break;
      case 10:
        o->set_local_rotation(static_cast<float>(pick(0, 359)));  // boxes do not turn
        break;
      case 11:
        e_.step();  // destroys happen, rigid bodies move
        break;
      default:
        if (auto* r = o->get<engine::SpriteRenderer>()) r->sortingOrder = pick(0, 2);
        break;
    }
  }

  // Some points anywhere, and the corners and centres of boxes.
  engine::Vec2 query_point() {
    const auto& all = e_.colliders();
    if (all.empty() || chance(40)) return {coord(12) + pick(0, 1) * 0.125f, coord(9)};
    const engine::Rect b =
        all[static_cast<size_t>(pick(0, static_cast<int>(all.size()) - 1))]->bounds();
    switch (pick(0, 4)) {
      case 0:
        return {b.x, b.y};
      case 1:
        return {b.x + b.w, b.y + b.h};
      case 2:
        return {b.x, b.y + b.h};
      case 3:
        return {b.x + b.w, b.y};
      default:
        return {b.x + b.w / 2, b.y + b.h / 2};
    }
  }

 private:
  engine::Engine& e_;
  std::mt19937 rng_;
  std::vector<engine::Ref<engine::SceneObject>> objects_;
  int made_ = 0;
};

class ColliderGridAgainstScan : public CoreWorld, public ::testing::WithParamInterface<unsigned> {};

TEST_P(ColliderGridAgainstScan, ReportsWhatAScanOfEveryColliderReports) {
  make();
  auto list = std::make_shared<engine::ParsedBuildList>();
  list->sorting_layers = {"Default", "Front"};
  eng->set_build_list(list);
  load(R"({"name": "start", "objects": []})");
  auto empty =
      engine::parse_scene_text(R"({"name": "next", "objects": []})", "next", eng->assets());
  RandomWorld w(*eng, GetParam());
  for (int i = 0; i < 120; ++i) w.create(i % 3 && i > 10 ? w.any_object() : nullptr);
  int hits = 0, queries = 0;
  for (int round = 0; round < 60; ++round) {
    const int changes = w.pick(1, 8);
    for (int i = 0; i < changes; ++i) w.change_something();
    if (round == 30) {
      // A scene change: a few roots survive with their colliders, the rest end.
      for (int i = 0; i < 3; ++i)
        if (engine::SceneObject* o = w.any_object()) eng->keep_across_scenes(*o);
      eng->load_scene_now(empty);
      for (int i = 0; i < 60; ++i) w.create(i % 2 ? w.any_object() : nullptr);
    }
    for (int q = 0; q < 40; ++q) {
      const engine::Vec2 p = w.query_point();
      engine::BoxCollider* expected = scan_every_collider(*eng, p);
      ASSERT_EQ(eng->collider_at(p), expected)
          << "seed " << GetParam() << " round " << round << " at (" << p.x << ", " << p.y
          << "): expected " << (expected ? expected->object().path() : std::string("none"));
      hits += expected != nullptr;
      ++queries;
    }
  }
  // The worlds are busy enough that most queries hit something, and not all.
  EXPECT_GT(hits, queries / 3);
  EXPECT_LT(hits, queries);
  EXPECT_TRUE(engine::log().lines().empty()) << engine::log().lines().front();
}

INSTANTIATE_TEST_SUITE_P(Core, ColliderGridAgainstScan,
                         ::testing::Values(1u, 2u, 3u, 7u, 11u, 42u, 99u, 123u, 2024u, 31337u,
                                           65535u, 900001u));

// The moves the grid must hear of, one by one: each time the box is found
// at its new place and no longer at its old one.
TEST_F(CoreWorld, APointQueryFollowsEveryKindOfMove) {
  load(R"({"name": "t", "objects": [
    {"name": "Parent", "position": [0, 0], "children": [
      {"name": "Box", "position": [1, 0], "components": [{"type": "BoxCollider", "size": [1, 1]}]}]},
    {"name": "Other", "position": [20, 20]}]})");
  engine::SceneObject& parent = obj("/Parent");
  engine::SceneObject& box = obj("/Parent/Box");
  auto& collider = box.require<engine::BoxCollider>();
  auto expect_at = [&](engine::Vec2 now, engine::Vec2 before, const char* what) {
    EXPECT_EQ(eng->collider_at(now), &collider) << what;
    EXPECT_EQ(eng->collider_at(before), nullptr) << what;
  };
  expect_at({1, 0}, {9, 9}, "as loaded");
  parent.set_local_position({5, 0, 0});
  expect_at({6, 0}, {1, 0}, "the parent moved");
  parent.set_local_scale({2, 2, 1});
  expect_at({7, 0}, {5.75f, 0}, "the parent grew: the child is further out");
  box.set_parent(&obj("/Other"));
  expect_at({21, 20}, {7, 0}, "a new parent");
  collider.set_offset({0, 3});
  expect_at({21, 23}, {21, 20}, "the box's offset");
  collider.set_size({5, 1});
  expect_at({23, 23}, {21, 20}, "the box's size");
  eng->destroy(box);
  EXPECT_EQ(eng->collider_at({21, 23}), &collider) << "still there until the frame ends";
  eng->step();
  EXPECT_EQ(eng->collider_at({21, 23}), nullptr) << "destroyed";
}

}  // namespace
}  // namespace coretest

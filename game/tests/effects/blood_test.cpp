/*
 * Lays blood in a small effects world and reads back what it left there. Stains, drops and pools
 * share one list of slots, each holding one kind of effect or nothing. A spill may also take an
 * anchor, which counts its users, and drops are entered by slot index in drop_order, where 0xFFFF
 * marks an empty place. The tests fill these lists by hand to reach their limits, then call the
 * blood functions and look through the slots.
 */
#include "game/src/effects/blood.hpp"

#include <gtest/gtest.h>

#include "game/src/chars/spawn.hpp"
#include "game/tests/effects/effects_fixture.hpp"
#include "game/tests/turned_cameras.hpp"

namespace game_effects_blood_test {
namespace {

namespace fx = game::effects;
namespace blood = game::effects::blood;
using game::testing::EffectsWorld;

TEST(palette_for, by_blood_type_and_colour_option) {
  struct Case {
    std::int32_t type;
    std::uint8_t colour;
    std::int32_t picture;
  };
  // The picture depends on both values. Colour 2 gives picture 6 for types 1 and 3 but 7 for type
  // 10, and colour 0 gives 9 for type 4, 6 for type 12 and 0 for type 16.
  const Case cases[] = {
      {15, 3, 0},  {15, 14, 0}, {2, 3, 6},   {2, 6, 7},   {2, 9, 5},  {2, 12, 4}, {4, 13, 0}, {1, 2, 6},
      {1, 5, 7},   {14, 8, 5},  {1, 11, 4},  {1, 1, 0},   {14, 0, 0}, {4, 0, 9},  {5, 1, 6},  {8, 7, 6},
      {12, 0, 6},  {10, 2, 7},  {2, 1, 6},   {3, 2, 6},   {6, 4, 7},  {7, 5, 7},  {9, 7, 5},  {11, 8, 5},
      {16, 10, 4}, {16, 11, 4}, {16, 0, 0},  {16, 14, 0}, {16, 15, 0}, {1, 14, 0},
  };
  // The colour is a byte, which a stream would print as a character, so it is widened to int for
  // the message.
  for (const auto& c : cases) EXPECT_EQ(blood::palette_for(c.type, c.colour), c.picture) << c.type << " " << int{c.colour};
}

// The pointers lead into the slot list itself, so they hold only until that list grows.
std::vector<const fx::BloodStain*> stains(const EffectsWorld& w) {
  std::vector<const fx::BloodStain*> out;
  for (const auto& s : w.world.effects.slots) {
    if (const auto* v = std::get_if<fx::BloodStain>(&s)) out.push_back(v);
  }
  return out;
}

TEST(spill_on, hit_kinds_lay_their_stains) {
  struct Case {
    std::int32_t hit_kind;
    std::size_t stains;
    std::int32_t size;
    bool anchored;
  };
  const Case cases[] = {{1, 1, 6, true}, {2, 2, 12, true}, {8, 3, 16, false}, {9, 1, 16, true}, {10, 0, 0, false}};
  for (const auto& c : cases) {
    // A new world for each hit kind, so the stains and the anchor's users are counted from zero.
    EffectsWorld w;
    blood::spill_on(w.world, 0, 0, 1000, 2000, 3000, c.hit_kind, 2);
    const auto list = stains(w);
    ASSERT_EQ(list.size(), c.stains) << c.hit_kind;
    for (const auto* s : list) {
      EXPECT_EQ(s->size, c.size);
      EXPECT_EQ(s->anchored, c.anchored ? 1u : 0u) << c.hit_kind;
      EXPECT_EQ(s->bias, c.hit_kind == 9 ? 33u : 32u);
    }
    // The spill counts as one user of its anchor however many stains it lays: hit kind 2 lays two
    // here and still gives 1.
    EXPECT_EQ(w.world.effects.anchors[0].users, c.anchored && c.stains > 0 ? 1 : 0) << c.hit_kind;
  }
  // Hit kind 9: exactly at the point.
  EffectsWorld w;
  blood::spill_on(w.world, 0, 0, 1000, 2000, 3000, 9, 2);
  EXPECT_EQ(stains(w)[0]->x, 1000);
  EXPECT_EQ(stains(w)[0]->z, 3000);
}

TEST(spill_on, drops_land_on_ground_only_and_glowing_blood_lays_none) {
  EffectsWorld w;
  w.floor();
  // Eight empty places. The drop that lands takes one of them, which leaves the seven counted at
  // the end.
  w.world.effects.drop_order.assign(8, 0xFFFF);
  blood::spill_on(w.world, 0, 0, 16000, -3000, 96000, 2, 2);
  std::size_t drops = 0;
  for (const auto& s : w.world.effects.slots) {
    if (const auto* d = std::get_if<fx::BloodDrop>(&s)) {
      ++drops;
      EXPECT_EQ(d->floor_y, 0);
      EXPECT_EQ(d->phase, 1u);  // the player's anchor
    }
  }
  EXPECT_EQ(drops, 1u);
  EXPECT_EQ(w.world.effects.anchors[0].users, 3);
  EXPECT_EQ(std::count(w.world.effects.drop_order.begin(), w.world.effects.drop_order.end(), 0xFFFF), 7);

  EffectsWorld glow;
  glow.floor();
  glow.world.options.blood_colour = 14;
  glow.world.effects.drop_order.assign(8, 0xFFFF);
  blood::spill_on(glow.world, 0, 0, 16000, -3000, 96000, 7, 2);
  for (const auto& s : glow.world.effects.slots) {
    EXPECT_FALSE(std::holds_alternative<fx::BloodDrop>(s));
    if (const auto* st = std::get_if<fx::BloodStain>(&s)) {
      EXPECT_EQ(st->picture, 5);
    }
  }
}

TEST(spill_on, spreading_drops_are_kept_by_their_distance_from_the_point_ahead_of_a_turned_camera) {
  EffectsWorld w;
  w.floor();
  // A quarter turn: the camera looks along +x, so the point ahead is
  // 2 x 4096 past the camera in x.
  const game::camera::Point eye{1000, -200, 6000};
  game::testing::look(w.world, game::testing::TURNED_CAMERAS[1].turn, eye);
  // The eye is in scene units and the drops in sixteenths of them: 1000 * 16 + 8192 gives x 24192,
  // and z is 96000.
  const std::int32_t ahead_x = eye[0] * 16 + 8192, z = eye[2] * 16;
  auto& fx = w.world.effects;
  fx::BloodDrop near_edge, past_edge;
  near_edge.phase = past_edge.phase = 3;
  // Both drops are shifted by -16 from the limit of 0x50000 (327680). The first is then 327664
  // from the point ahead and stays, while the second is 327696 away and is freed. If the camera's
  // turn were ignored, the point would lie at x 16000, and in x the first drop would be the one
  // too far away.
  near_edge.x = ahead_x + 0x50000 - 16, near_edge.z = z;
  past_edge.x = ahead_x - 0x50000 - 16, past_edge.z = z;
  fx.slots.assign(16, fx::EffectSlot{fx::Free{}});
  fx.slots[0] = near_edge;
  fx.slots[1] = past_edge;
  fx.drop_order.assign(8, 0xFFFF);
  // The order holds slot numbers, so both drops must be entered here as well as placed in the
  // slots.
  fx.drop_order[0] = 0, fx.drop_order[1] = 1;
  blood::spill_on(w.world, 0, 0, 16000, -3000, 96000, 2, 2);
  EXPECT_TRUE(std::holds_alternative<fx::BloodDrop>(fx.slots[0]));
  EXPECT_TRUE(std::holds_alternative<fx::Free>(fx.slots[1]));
}

TEST(spill_on, a_full_drop_order_of_falling_drops_lets_no_drop_in) {
  EffectsWorld w;
  w.floor();
  // Both slots hold drops and the order names both, so there is no empty place and, with neither
  // drop spreading, none to give up.
  w.world.effects.slots.assign(2, fx::EffectSlot{fx::BloodDrop{}});
  w.world.effects.drop_order = {0, 1};
  blood::spill_on(w.world, 0, 0, 16000, -3000, 96000, 2, 2);
  EXPECT_EQ(w.world.effects.drop_order, (std::vector<std::uint16_t>{0, 1}));
}

TEST(spill_on, every_anchor_in_use_leaves_the_spill_unanchored) {
  EffectsWorld w;
  for (auto& a : w.world.effects.anchors) a.users = 1;
  blood::spill_on(w.world, 0, 0, 0, 0, 0, 3, 2);
  for (const auto* s : stains(w)) EXPECT_EQ(s->anchored, 0u);
  // Three stains are still laid, which also shows that the loop above had something to check.
  EXPECT_EQ(stains(w).size(), 3u);
}

TEST(pools, pool_at_stays_through_clear_and_pools_under_follow_the_table) {
  EffectsWorld w;
  w.floor();
  w.world.options.blood_colour = 14;
  // The call gives back the slot it used. It lays its pool even with the glowing colour, unlike
  // pools_under further down.
  EXPECT_EQ(blood::pool_at(w.world, 1, 2, 3, 72, 2, 1), 0);
  const auto* p = w.at<fx::BloodPool>(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->owner, -1);
  EXPECT_EQ(p->time, 20480);
  // Adding a slot may move the list, so p must not be used after this and the pool is fetched
  // again below.
  w.world.effects.slots.push_back(fx::BloodStain{});
  w.world.effects.systems = 0x2B;
  blood::clear(w.world);
  EXPECT_NE(w.at<fx::BloodPool>(0), nullptr);
  EXPECT_TRUE(fx::is_free(w.world.effects.slots[1]));
  EXPECT_EQ(w.world.effects.systems, 0);
  // Glowing blood lays no pool under a body.
  auto& table = w.data->tables3d.blood_pools;
  // Group 0 covers the spots from 0 up to the next group's start at 2, which makes two pools for
  // the body.
  table.starts = {0, 2};
  table.spots = {{100, -50, 100, -50}, {100, -50, 100, -50}};
  table.sizes = {40};
  auto& body = game::chars::spawn::fresh(w.world.chars, 0);
  body.kind = 5;
  body.position = {16000, 0, 96000};
  const auto before = w.world.effects.slots.size();
  blood::pools_under(w.world, 0, 0, 3);
  std::size_t pools = 0;
  for (const auto& s : w.world.effects.slots) pools += std::holds_alternative<fx::BloodPool>(s) ? 1 : 0;
  // The one pool is still the one from pool_at, so the body got none.
  EXPECT_EQ(pools, 1u);
  w.world.options.blood_colour = 0;
  blood::pools_under(w.world, 0, 0, 3);
  pools = 0;
  for (const auto& s : w.world.effects.slots) {
    if (const auto* q = std::get_if<fx::BloodPool>(&s); q != nullptr && q->owner == 0) {
      ++pools;
      // The spread is the table's size of 40 plus up to 9.
      EXPECT_GE(q->spread, 40);
      EXPECT_LT(q->spread, 50);
      EXPECT_EQ(q->flags & 4, 4);
    }
  }
  EXPECT_EQ(pools, 2u);
  EXPECT_GE(w.world.effects.slots.size(), before);
  // A group past the starts counts as the first; a slot past the list lays nothing.
  blood::pools_under(w.world, 9, 0, 3);
  blood::pools_under(w.world, 0, 77, 3);
}

}  // namespace
}  // namespace game_effects_blood_test

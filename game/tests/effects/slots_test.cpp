/*
 * Checks the effect slots one kind at a time: a test puts an effect with chosen values into a
 * slot, steps the world once or a few times and looks at what the slot then holds. A slot is a
 * variant, so an effect that has ended shows as Free, and a typed lookup of it gives null. Ages
 * and times advance by 68 a step for most kinds here, which is why many starting values lie 68 or
 * 67 short of a limit, one on each side of it. The opening tests cover what the kinds share: the
 * hand-over to the frame, the taking of slots, and map and room entry.
 */
#include "game/src/effects/slots.hpp"

#include <gtest/gtest.h>

// Every allocation of this test program is counted, so that a test can see
// that the slots' warm steps make none.
#include "engine/core/tests/counted_allocations.hpp"
#include "game/src/effects/starters.hpp"
#include "game/tests/effects/effects_fixture.hpp"
#include "testing/src/effect_slots_scene.hpp"

namespace game_effects_slots_test {
namespace {

namespace fx = game::effects;
using game::testing::EffectsWorld;

// 300 busy slots of mixed kinds over a chunk of ground, stepped and handed
// over, the slots put back as they were before each step: once the frame's
// lists are warm the hand-over allocates nothing.
TEST(slots, a_warm_hand_over_allocates_nothing) {
  ::testing::effect_slots::Busy b(true);
  auto& world = b.world;
  auto& frame = b.frame;
  long made = 0;
  for (int n = 0; n < 23; ++n) {
    b.refill();
    // Stepping stays outside the counted call because it may allocate for its ground queries; only
    // the hand-over is held to zero.
    fx::slots::step_on(world, b.c);  // its ground queries list the bodies
    frame.clear();
    const long hand = engine::counted::during([&] { fx::slots::hand_over(world, frame); });
    // Rounds 0 to 2 warm the lists up and the remaining 20 are counted.
    if (n >= 3) made += hand;  // the frame's lists grow over the first ones
  }
  EXPECT_EQ(made, 0);
  // Guards against an empty pass: a hand-over that produced no items would allocate nothing
  // either.
  EXPECT_GT(frame.items.size(), 200u);
}

TEST(take_effect_slot, takes_from_the_cursor_wrapping_else_appends) {
  struct Case {
    const char* what;
    std::size_t length;
    std::vector<std::size_t> free;
    std::size_t cursor;
    std::size_t taken, cursor_after, length_after;
  };
  // The search starts at the cursor, runs to the end and wraps once; the cursor is then left one
  // past the slot taken. With 5 slots, only slot 0 free and the cursor at 3, slots 3 and 4 are
  // busy, slot 0 is taken and the cursor becomes 1. Only when no slot is free does the list grow.
  const Case cases[] = {
      {"an empty list appends slot 0", 0, {}, 0, 0, 1, 1},
      {"all busy, the cursor at the length: appended", 5, {}, 5, 5, 6, 6},
      {"the cursor's own slot first", 5, {0, 3}, 3, 3, 4, 5},
      {"wrapping to slot 0", 5, {0}, 3, 0, 1, 5},
      {"a cursor past the length starts at 0", 4, {2}, 9, 2, 3, 4},
  };
  for (const auto& c : cases) {
    EffectsWorld w;
    auto& e = w.world.effects;
    // Any kind other than Free counts as busy; the splash merely fills the slot.
    e.slots.assign(c.length, fx::EffectSlot{fx::AcidSplash{}});
    for (auto i : c.free) e.slots[i] = fx::Free{};
    e.slot_cursor = c.cursor;
    EXPECT_EQ(fx::take_effect_slot(w.world), c.taken) << c.what;
    EXPECT_EQ(e.slot_cursor, c.cursor_after) << c.what;
    EXPECT_EQ(e.slots.size(), c.length_after) << c.what;
  }
}

TEST(entry, map_entry_sizes_the_list_and_room_entry_frees_the_rooms_effects) {
  EffectsWorld w;
  fx::enter_map(w.world, 12, 4);
  auto& e = w.world.effects;
  EXPECT_EQ(e.slots.size(), 12u);
  EXPECT_TRUE(std::all_of(e.slots.begin(), e.slots.end(), fx::is_free));
  EXPECT_EQ(e.drop_order, (std::vector<std::uint16_t>(4, 0xFFFF)));
  e.slots[0] = fx::BloodStain{};
  e.slots[1] = fx::BloodPool{.owner = 3};
  e.slots[2] = fx::BloodPool{.owner = -1};
  e.slots[3] = fx::FireBit{.kind = 16};
  e.slots[4] = fx::FireBit{.kind = 8};
  e.slots[5] = fx::GunSmoke{.weapon = 21};
  e.slots[6] = fx::GlassPiece{.look = 23};
  e.slots[7] = fx::SteamPuff{.mode = 13};
  e.slots[8] = fx::WaterRun{};
  // Set away from 0xFFFF, the empty mark, so that the reset by room entry can be seen.
  e.drop_order[1] = 0;
  fx::enter_room(w.world);
  // Room entry decides by the effect's own fields and not by kind alone: the pool with owner 3
  // goes while the one with owner -1 stays, and the fire bit of kind 16 goes while kind 8 stays.
  // Slots 0 to 8 are compared; the other three were never filled.
  const std::vector<bool> kept{false, false, true, false, true, false, true, true, true};
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(!fx::is_free(e.slots[i]), kept[i]) << i;
  EXPECT_EQ(e.drop_order[1], 0xFFFF);
}

TEST(stain, wears_away_at_its_age_limit_and_bias_33_twice_as_fast) {
  struct Case {
    std::uint32_t bias;
    std::int32_t age;
    bool lives;
  };
  // A stain survives while its new age is at most 5232. Most biases add 68, so 5164 just lives and
  // 5165 dies; bias 33 adds 136, so 5096 just lives and 5097 dies. Bias 96 shows that a larger
  // bias does not wear faster.
  const Case cases[] = {{32, 5164, true}, {32, 5165, false}, {33, 5096, true}, {33, 5097, false}, {96, 5164, true}};
  for (const auto& c : cases) {
    EffectsWorld w;
    const auto k = w.put(fx::BloodStain{.bias = c.bias, .age = c.age});
    w.step();
    EXPECT_EQ(w.at<fx::BloodStain>(k) != nullptr, c.lives) << c.bias << " " << c.age;
    if (c.lives) {
      // The value kept for drawing is the age before the step, while the slot already holds the
      // age after it.
      EXPECT_EQ(w.world.effects.draw_values[k].value, static_cast<std::uint32_t>(c.age));
      EXPECT_EQ(w.at<fx::BloodStain>(k)->age, 5232);
    }
  }
}

TEST(stain, rides_its_anchor) {
  EffectsWorld w;
  // Stands for the stain's own hold on the anchor, since the stain is put straight into the slot.
  w.world.effects.anchors[3].users = 1;
  const auto k = w.put(fx::BloodStain{.anchored = 1, .anchor = 3, .x = 10, .y = 20, .z = 30});
  w.c.anchor_deltas[3] = {5, -6, 7};
  w.step();
  const auto* s = w.at<fx::BloodStain>(k);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->x, 15);
  EXPECT_EQ(s->y, 14);
  EXPECT_EQ(s->z, 37);
  // 5230 + 68 = 5298 is past the limit of 5232, so the stain ends in this step. It must also give
  // up its hold on the anchor, or the anchor would stay counted as in use.
  w.world.effects.slots[k] = fx::BloodStain{.anchored = 1, .anchor = 3, .age = 5230};
  w.step();
  EXPECT_TRUE(fx::is_free(w.world.effects.slots[k]));
  EXPECT_EQ(w.world.effects.anchors[3].users, 0);
}

TEST(drop, lands_unless_a_corner_lies_more_than_819_below) {
  for (const auto& [y, lands] : std::vector<std::pair<std::int32_t, bool>>{{-819, true}, {-820, false}}) {
    EffectsWorld w;
    w.floor();
    const auto k = w.put(fx::BloodDrop{.floor_y = -5000, .x = 16000, .y = y, .z = 96000, .size = 6});
    // Kept so that the draw made while landing can be replayed below.
    const auto before = w.world.random.state;
    w.step();
    const auto* d = w.at<fx::BloodDrop>(k);
    EXPECT_EQ(d != nullptr, lands) << y;
    if (d == nullptr) continue;
    EXPECT_EQ(d->phase, 2u);
    // The landing height is the drop's own y, here -819, and not the ground's 0 or the old -5000.
    EXPECT_EQ(d->floor_y, y);
    // The starting time is the low 8 bits of one draw, 0 to 255. Comparing the whole generator
    // afterwards proves that landing takes exactly one draw; a second would shift all later random
    // results.
    game::maths::Random r{before};
    EXPECT_EQ(d->time(), static_cast<std::int32_t>(r.next15() & 255));
    EXPECT_EQ(w.world.random, r);
  }
}

TEST(drop, lands_spreads_and_fades) {
  EffectsWorld w;
  // 3200 + 68 = 3268 passes 3264, so the drop moves on to phase 3 with its time held at 3264. The
  // draw value still carries the 3200 from before the step.
  const auto k = w.put(fx::BloodDrop{.phase = 2, .word = 3200, .x = 0, .z = 0, .size = 6});
  w.step();
  auto* d = w.at<fx::BloodDrop>(k);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->phase, 3u);
  EXPECT_EQ(d->time(), 3264);
  EXPECT_EQ(d->alpha, 128);
  EXPECT_EQ(w.world.effects.draw_values[k], (fx::DrawValue{1, 3200}));
  // A fading drop out of sight goes at once.
  w.world.effects.slots[k] = fx::BloodDrop{.phase = 4, .x = 90000, .z = 0};
  w.step();
  EXPECT_TRUE(fx::is_free(w.world.effects.slots[k]));
}

// A landed drop spreads once its time is past 3264: at exactly 3264 it is
// still landed.
TEST(drop, spreads_past_3264) {
  // 3196 + 68 gives exactly 3264 and 3197 + 68 gives 3265, the two sides of the limit.
  for (const auto& [before, spreading] : {std::pair{3264 - 68, false}, std::pair{3264 - 67, true}}) {
    EffectsWorld w;
    const auto k = w.put(fx::BloodDrop{.phase = 2, .word = static_cast<std::uint32_t>(before), .x = 0, .z = 0, .size = 6});
    w.step();
    const auto* d = w.at<fx::BloodDrop>(k);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->phase, spreading ? 3u : 2u) << before;
    EXPECT_EQ(d->time(), spreading ? 3264 : before + 68) << before;
  }
}

// A pool waits (its flag bit 2) until its time is past 10240: at exactly
// 10240 it still waits.
TEST(pool, waits_until_past_10240) {
  for (const auto& [before, waiting] : {std::pair{10240 - 68, true}, std::pair{10240 - 67, false}}) {
    EffectsWorld w;
    const auto k = w.put(fx::BloodPool{.owner = -1, .time = before, .flags = 4});
    w.step();
    const auto* p = w.at<fx::BloodPool>(k);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((p->flags & 4) != 0, waiting) << before;
    // When the wait ends the time restarts at 0, so growth is timed from there and not from 10241.
    EXPECT_EQ(p->time, waiting ? before + 68 : 0) << before;
  }
}

TEST(pool, grows_to_20480_or_with_the_long_flag_to_0x2D000) {
  EffectsWorld w;
  w.floor();
  w.c.camera_x = 16000;
  w.c.camera_z = 96000;
  // The first step gives 20468, 12 short of the limit, and a size of 99, in line with 100 * 20468
  // / 20480 rounded down. The second step still adds a full 68 and ends past the limit at 20536;
  // the third adds nothing, since the limit is tested before the time is advanced.
  const auto k = w.put(fx::BloodPool{.owner = -1, .x = 16000, .y = 0, .z = 96000, .spread = 100, .time = 20400});
  w.step();
  EXPECT_EQ(w.at<fx::BloodPool>(k)->time, 20468);
  EXPECT_EQ(w.at<fx::BloodPool>(k)->size, 99);
  w.step();
  EXPECT_EQ(w.at<fx::BloodPool>(k)->time, 20536);
  w.step();
  EXPECT_EQ(w.at<fx::BloodPool>(k)->time, 20536);
  EXPECT_EQ(w.at<fx::BloodPool>(k)->size, 100);
  // Far from the camera with the long-lasting flag: on to 0x2D000.
  w.c.long_blood = 1;
  w.c.camera_x = 10000000;
  // Only 10 short of the limit, so a full step of 68 would overshoot; here the time is held to the
  // limit exactly, unlike the 20536 above.
  w.world.effects.slots[k] = fx::BloodPool{.owner = -1, .time = 0x2D000 - 10};
  w.step();
  EXPECT_EQ(w.at<fx::BloodPool>(k)->time, 0x2D000);
  // A pool whose owner's slot is empty goes.
  w.world.effects.slots[k] = fx::BloodPool{.owner = 4};
  w.step();
  EXPECT_TRUE(fx::is_free(w.world.effects.slots[k]));
}

TEST(pool, stops_growing_at_a_step_in_the_ground) {
  EffectsWorld w;
  w.floor();
  // Near the hole of the test chunk (x < 40960, z > 122880): a probe falls in.
  w.c.camera_x = 40000;
  w.c.camera_z = 121000;
  // Half way through its growth the pool has reached 2000 of its 4000. When a probe finds the drop
  // in the ground, the spread is cut to that size and the time jumps to 20480, so the pool keeps
  // its present size instead of creeping over the edge.
  const auto k = w.put(fx::BloodPool{.owner = -1, .x = 40000, .y = 0, .z = 121000, .spread = 4000, .time = 10240});
  w.step();
  const auto* p = w.at<fx::BloodPool>(k);
  EXPECT_EQ(p->time, 20480);
  EXPECT_EQ(p->spread, 2000);
  EXPECT_EQ(p->size, 2000);
}

TEST(strand, frees_only_its_own_end) {
  EffectsWorld w;
  fx::slime::strand(w.world, 2, 40, {1, 2, 3}, {4, 5, 6});
  // One step both records the strand's look, with its two ends, and frees the slots of both.
  w.step();
  ASSERT_EQ(w.world.effects.strand_looks.size(), 1u);
  EXPECT_EQ(w.world.effects.strand_looks[0], (fx::slime::StrandLook{1, 2, 3, 4, 5, 6, 2, 40}));
  EXPECT_TRUE(fx::is_free(w.world.effects.slots[0]));
  EXPECT_TRUE(fx::is_free(w.world.effects.slots[1]));
  // A partner slot re-used by a pool keeps its pool.
  w.world.effects.slots[0] = fx::StrandHead{.partner = 1};
  // The head's partner number now points at a slot that holds something else, so the kind has to
  // be checked before the partner is freed.
  w.world.effects.slots[1] = fx::BloodPool{.owner = -1};
  w.world.clock.ticks = 8;
  w.step();
  EXPECT_TRUE(fx::is_free(w.world.effects.slots[0]));
  EXPECT_NE(w.at<fx::BloodPool>(1), nullptr);
  // The look recorded by the earlier step is gone too: the list holds one step's strands and does
  // not build up.
  EXPECT_TRUE(w.world.effects.strand_looks.empty());
}

TEST(slime, lands_with_a_sound_and_lies_until_19648) {
  EffectsWorld w;
  w.floor();
  const auto k = w.put(fx::SlimeDrop{.x = 16000, .y = -100, .z = 96000, .fall_speed = 8192});
  w.step();
  const auto* d = w.at<fx::SlimeDrop>(k);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->landed, 1);
  EXPECT_EQ(d->y, 0);
  EXPECT_EQ(w.world.effects.landing_sounds.size(), 1u);
  // Once the drop has landed, fall_speed serves as its lying time. From 19580 the first step
  // reaches exactly 19648 and the drop stays; the second reaches 19716 and it goes.
  w.world.effects.slots[k] = fx::SlimeDrop{.fall_speed = 19648 - 68, .landed = 1};
  w.step();
  EXPECT_NE(w.at<fx::SlimeDrop>(k), nullptr);
  w.step();
  EXPECT_TRUE(fx::is_free(w.world.effects.slots[k]));
}

TEST(acid, a_splash_makes_twelve_slots_taken_during_the_walk_next_step) {
  EffectsWorld w;
  fx::acid::splash(w.world, {1000, 2000, 3000}, true);
  EXPECT_EQ(w.world.effects.slots.size(), 12u);
  game::maths::Random r;
  // Twelve slots and 72 draws come to six draws a slot. A fresh generator starts in the same state
  // as the world's, so equality fixes the number of draws.
  for (int i = 0; i < 72; ++i) r.next();
  EXPECT_EQ(w.world.random, r);
  const auto* s = w.at<fx::AcidSplash>(0);
  ASSERT_NE(s, nullptr);
  EXPECT_LT(s->age, 1433);
  EXPECT_GE(s->speed, 921);
  EXPECT_LE(s->speed, 1842);
  EXPECT_GE(s->look, 64);
  EXPECT_EQ(s->on_player, 1);
  // An old splash goes past 5734.
  w.world.effects.slots[0] = fx::AcidSplash{.age = 5734 - 67};
  w.step();
  EXPECT_TRUE(fx::is_free(w.world.effects.slots[0]));
}

TEST(steam, start_spaces_the_puffs) {
  EffectsWorld w;
  w.world.effects.slots.assign(6, fx::EffectSlot{fx::Free{}});
  w.world.effects.slots[1] = fx::AcidSplash{};
  auto& s = w.world.effects.steam;
  s.puffs = 4;
  s.top_y = 1;
  s.base_y = 0;
  s.rise = 1;
  fx::steam::start(w.world);
  std::vector<std::int32_t> times;
  for (const auto& slot : w.world.effects.slots) {
    if (const auto* p = std::get_if<fx::SteamPuff>(&slot)) times.push_back(p->time);
  }
  // Four puffs share 4096 evenly, 1024 apart, with the first furthest on, so they do not all move
  // in step. The busy slot 1 is passed over without leaving a gap in the times.
  EXPECT_EQ(times, (std::vector<std::int32_t>{4096, 3072, 2048, 1024}));
  EXPECT_EQ(w.world.effects.systems & fx::STEAM_RUNS, fx::STEAM_RUNS);
}

TEST(fire, start_takes_only_free_slots_and_lights_by_mode) {
  for (std::uint8_t mode : {0, 1, 2}) {
    EffectsWorld w;
    w.world.effects.slots.assign(4, fx::EffectSlot{fx::Free{}});
    w.world.effects.slots[2] = fx::AcidSplash{};
    auto& f = w.world.effects.fire;
    // Five bits are asked for but only three slots are free, so three are made and the list stays
    // at four; unlike take_effect_slot, starting a fire does not append.
    f.bits = 5;
    f.mode = mode;
    f.half_x = f.half_z = 100;
    f.rise = 100;
    f.top_y = -1000;
    f.base_y = 0;
    fx::fire::start(w.world);
    EXPECT_EQ(w.world.effects.slots.size(), 4u);
    std::size_t bits = 0, burning = 0;
    for (const auto& slot : w.world.effects.slots) {
      if (const auto* b = std::get_if<fx::FireBit>(&slot)) {
        ++bits;
        // Kind 12 is a bit that is not burning.
        if (b->kind != 12) ++burning;
      }
    }
    EXPECT_EQ(bits, 3u) << int{mode};
    EXPECT_EQ(burning, mode == 0 ? 3u : 0u) << int{mode};
    // Mode 2 puts every burning bit out in one step; mode 0 lights every idle one.
    f.mode = 0;
    // A step in mode 0 comes first so that bits started idle in modes 1 and 2 are alight;
    // otherwise mode 2 would have nothing to put out.
    w.step();
    f.mode = 2;
    w.step();
    for (const auto& slot : w.world.effects.slots) {
      if (const auto* b = std::get_if<fx::FireBit>(&slot)) {
        EXPECT_EQ(b->kind, 12);
      }
    }
  }
}

TEST(light_points, none_behind_the_camera) {
  EffectsWorld w;
  w.c.view_z = 0;
  w.put(fx::LightPoints{.x = 0, .z = -100, .y = 0, .size = 4096, .spread = 100});
  w.step();
  EXPECT_TRUE(w.world.effects.light_points.empty());
  EXPECT_TRUE(fx::is_free(w.world.effects.slots[0]));
  // With a spread of 0 the first point falls exactly on the centre, so it can be compared whole.
  w.put(fx::LightPoints{.x = 0, .z = 100, .y = 0, .size = 4096, .spread = 0});
  w.step();
  ASSERT_FALSE(w.world.effects.light_points.empty());
  EXPECT_EQ(w.world.effects.light_points[0], (fx::LightPoint{0, 0, 100, 4096, 0}));
}

TEST(water, a_lane_leaving_the_last_used_point_goes_to_point_0) {
  EffectsWorld w;
  auto& water = w.world.effects.water;
  // With a flow of 3, points 0 to 2 are used and the fourth in the path is not, so point 2 is the
  // last one a lane can leave.
  water.flow = 3;
  for (int i = 0; i < 4; ++i) {
    water.path.push_back(fx::water::WaterPoint{.x = 1000 * i, .z = 0, .y = 0, .length = 100, .period = 50,
                                               .lane_width = 64, .fade = 10, .speed = 128});
  }
  w.world.effects.systems = fx::WATER_RUNS;
  // The point number sits above the two low bits, hence 2 * 4 here and the shift by 2 below. The
  // lane has travelled 200 on a run of length 100, so this step takes it off point 2.
  const auto k = w.put(fx::WaterRun{.x = 2000, .travelled = 200, .step_speed = 100, .point = 2 * 4});
  w.step();
  const auto* r = w.at<fx::WaterRun>(k);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->point >> 2, 0);
  EXPECT_EQ(r->x, 0);
  EXPECT_EQ(r->shown, 0);
  EXPECT_EQ(water.cross.size(), 3u);
  // The sheet: run of length 100, scroll 0, period 50: rows 0, 0, 50, 100.
  EXPECT_EQ(water.sheet.size(), 9u);
}

TEST(glass, a_weak_pane_lets_every_piece_fly_at_once) {
  EffectsWorld w;
  const auto jitter = fx::glass::shatter(w.world, {0, -4000, 0}, {0, -4000, -8000}, 1000, 90, 737, 819, 204);
  std::size_t pieces = 0;
  for (const auto& slot : w.world.effects.slots) {
    if (const auto* p = std::get_if<fx::GlassPiece>(&slot)) {
      ++pieces;
      EXPECT_EQ(p->spin, 0);
      EXPECT_EQ(p->state & 0x80, 0x80);
    }
  }
  EXPECT_GT(pieces, 20u);
  EXPECT_GE(jitter, -255);
  EXPECT_LE(jitter, 256);
  EXPECT_EQ(w.world.effects.glass_places.at(0), (fx::GlassPlace{0, 0, 90}));
  // A pane whose centre gives 32 − c = 1 still ends.
  EffectsWorld tall;
  fx::glass::shatter(tall.world, {0, 0, 0}, {0, 0, -8000}, 10240, 90, 60, 200, 400);
  EXPECT_FALSE(tall.world.effects.slots.empty());
}

}  // namespace
}  // namespace game_effects_slots_test

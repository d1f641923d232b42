/*
 * Runs the lightning through its whole course: building a path, growing, striking the player,
 * throwing pieces, sounding, and the burst with its heat grid. Fight prepares the shared bolt
 * state, places the player's bone and records the sounds, and the tests then change that state by
 * hand before an update. The starters take the first free bolt in the list, so the order of calls
 * decides which index a test looks at. Times and clocks count 4096 to the second, and a normal
 * step is 68.
 */
#include "game/src/effects/bolts.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/draw2d.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/files/queue.hpp"
#include "game/tests/effects/effects_fixture.hpp"
#include "game/tests/turned_cameras.hpp"
#include "testing/src/data_folder.hpp"

namespace game_effects_bolts_test {
namespace {

namespace bolts = game::effects::bolts;
using bolts::Point;
using game::testing::EffectsWorld;

// A lightning fight: the bolts set up, the player's bone 1 at a known
// point, sounds recorded.
struct Fight : EffectsWorld {
  // Refers to the state inside the fixture's own world. The base class is built first, so the
  // world exists when this is bound.
  bolts::Bolts& b = world.effects.bolts;
  explicit Fight(std::int32_t owner = 1) {
    // Recording has to be on before a bolt is started, or its sound would be missing from
    // sounds().
    world.sound.requests.recording = true;
    b.owner = owner;
    b.place = {262144, -262144};
    bolts::start_bolts(world);
    player_at({0, -1000, 0});
  }
  // Bone 1 of the player in scene units (a root bone: its place is its own).
  void player_at(const Point& scene) {
    auto& bones = world.corve.bones;
    // Bone 1 needs a list of at least two.
    bones.grow(2);
    bones.list[1].rotation = game::anim::bones::IDENTITY;
    bones.list[1].translation = scene;
    bones.list[1].fresh = 0;
  }
  std::vector<std::uint16_t> sounds() const {
    std::vector<std::uint16_t> out;
    for (const auto& [at, n] : world.sound.requests.recorded_effects) out.push_back(n);
    return out;
  }
  // Bolt i made by hand: three points, the middle one on the player's bone,
  // fully grown.
  void crossing(std::size_t i) {
    auto& bolt = b.list[i];
    bolt.active = 1;
    bolt.kind = 4;
    bolt.life = 4096;
    // Half of the life is left, the moment when the head has reached the last point and the tail
    // has not yet moved, so the whole bolt can strike.
    bolt.time_left = 2048;
    bolt.point_count = 3;
    for (std::int32_t k = 0; k < 3; ++k) {
      auto& p = bolt.points[static_cast<std::size_t>(k)];
      // Points are stored in scene units relative to the place, which is itself in sixteenths.
      // 262144 >> 4 is 16384, so the three x values are -16424, -16384 and -16344, and the middle
      // one falls on scene x 0. The z works the same way with the opposite sign.
      p.x = (0 - (b.place[0] >> 4)) + (k - 1) * 40;
      p.y = -1000;
      p.z = 0 - (b.place[1] >> 4);
      p.colour = 0xC0C0C0;
    }
  }
};

TEST(build, a_short_bolt_writes_26_points_and_counts_25_whatever_the_distance) {
  for (const std::int32_t far : {0, 1000, 500000}) {
    Fight f;
    Point start{10000, -4096, 20000};
    const Point target{10000 + far, -4096, 20000};
    bolts::short_bolt(f.world, start, target);
    const auto& bolt = f.b.list[0];
    EXPECT_EQ(bolt.active, 1);
    EXPECT_EQ(bolt.kind, 4);
    EXPECT_EQ(bolt.point_count, 25) << far;
    // The points run from index 0 to 25, one more than the count. A coloured point was written and
    // a black one was not, which is how these tests find where the path stopped.
    EXPECT_EQ(bolt.points[25].colour, 0xC0C0C0u) << far;
    EXPECT_EQ(bolt.points[26].colour, 0u) << far;
    EXPECT_NE(start, (Point{10000, -4096, 20000})) << "the start is left at the path's end";
  }
}

TEST(build, a_path_stops_at_29_points_or_counts_up_to_where_it_ended) {
  Fight f;
  // A scripted bolt of short steps never gets near: 29 points.
  bolts::cutscene_bolt(f.world, {0, -8192, 0}, {400000, -8192, 0}, 100, 4096);
  // Steps of 100 cannot cover 400000 within 29 points, so the limit ends the path and not the
  // target.
  EXPECT_EQ(f.b.list[0].point_count, 29);
  EXPECT_EQ(f.b.list[0].points[28].colour, 0xC0C0C0u);
  EXPECT_EQ(f.b.list[0].points[29].colour, 0u);
  // One aimed 3000 away ends within half a step: the ending point is written, not counted.
  bolts::cutscene_bolt(f.world, {0, -8192, 0}, {3000, -8192, 0}, 1228, 4096);
  // The second bolt is at index 1, since the first one is still active.
  const auto& near = f.b.list[1];
  // The two reads below go up to the count plus one, so a path that ran to the limit must stop the
  // test here.
  ASSERT_LT(near.point_count, 29);
  EXPECT_EQ(near.points[static_cast<std::size_t>(near.point_count)].colour, 0xC0C0C0u);
  EXPECT_EQ(near.points[static_cast<std::size_t>(near.point_count) + 1].colour, 0u);
}

TEST(build, an_index_outside_the_list_does_nothing) {
  EffectsWorld w;
  // The random state is a witness: if it is unchanged, the call returned before it drew a number
  // for a path.
  w.world.random.state = 77;
  Point start{1, 2, 3};
  bolts::build(w.world, 0, start, {4096, 0, 0});  // no bolts before the set-up
  EXPECT_EQ(w.world.random.state, 77u);
  EXPECT_EQ(start, (Point{1, 2, 3}));
  bolts::start_bolts(w.world);
  const auto before = w.world.effects.bolts;
  // BOLT_COUNT is the first index past the end of the list.
  bolts::build(w.world, bolts::BOLT_COUNT, start, {4096, 0, 0});
  EXPECT_EQ(w.world.effects.bolts, before);
  EXPECT_EQ(w.world.random.state, 77u);
}

TEST(starters, with_all_30_bolts_active_change_nothing_and_play_nothing) {
  Fight f(0);
  for (auto& bolt : f.b.list) bolt.active = 1;
  // The clocks are far past their gaps, so the silence checked below comes from the full list and
  // not from a channel still waiting.
  f.b.sound_clocks.fill(100000);
  f.world.random.state = 5;
  // A copy of the whole bolt state, so a change to any field of it shows up in the comparison.
  const auto before = f.b;
  Point start{0, -4096, 0};
  bolts::bolt_to(f.world, {0, -4096, 8192}, 3);
  bolts::short_bolt(f.world, start, {0, -4096, 8192});
  bolts::bolt_to_floor(f.world, {0, -4096, 8192});
  bolts::arc_bolt_to_corve(f.world, {0, -4096, 8192}, 0, 0);
  bolts::cutscene_bolt(f.world, {0, -4096, 8192}, {0, 0, 0}, 2000, 4096);
  EXPECT_EQ(f.b, before);
  EXPECT_EQ(f.world.random.state, 5u);
  EXPECT_TRUE(f.sounds().empty());
}

TEST(starters, first_path_modes_by_kind) {
  Fight f(0);
  bolts::bolt_to(f.world, {0, -4096, 8192}, 3);
  bolts::bolt_to_floor(f.world, {0, -4096, 8192});
  bolts::arc_bolt_to_corve(f.world, {0, -4096, 40000}, 0, 0);
  // The three calls above filled bolts 0, 1 and 2 in that order.
  EXPECT_EQ(f.b.list[0].kind, 3);
  EXPECT_EQ(f.b.list[0].owner_bone, 3u);
  EXPECT_TRUE(f.b.list[1].kind == 2 || f.b.list[1].kind == 5) << "5 once it reached the floor";
  EXPECT_EQ(f.b.list[1].strikes, 1);
  EXPECT_EQ(f.b.list[2].kind, 6);
  EXPECT_EQ(f.b.list[2].life, 8192);
  EXPECT_EQ(f.b.list[2].strikes, 1);
}

TEST(hits, quick_hits_halve_the_damage_and_a_gap_of_0_8_s_resets_it) {
  struct Case {
    std::int32_t owner;
    std::vector<std::int32_t> damages;  // three hits in one step, then one after the gap
    std::vector<std::uint16_t> first_sounds;
  };
  // The first hit does 81920 for owner 1 and 122880 for owner 0, and each further quick hit does
  // half of the one before. Owner 0 has a sound more, 1681 ahead of 1683.
  const Case cases[] = {{1, {81920, 40960, 20480, 81920}, {1683}}, {0, {122880, 61440, 30720, 122880}, {1681, 1683}}};
  for (const auto& c : cases) {
    Fight f(c.owner);
    // The three bolts lie on the same bone, so one update lands all three hits in the order of the
    // list.
    for (std::size_t i = 0; i < 3; ++i) f.crossing(i);
    // Each hit is seen in order through the damage the player received.
    std::int32_t total = 0;
    f.world.corve.damage = 0;
    bolts::update_bolts(f.world);
    EXPECT_EQ(f.world.corve.damage, c.damages[0] + c.damages[1] + c.damages[2]) << c.owner;
    EXPECT_EQ(f.b.hits_in_a_row, 3);
    EXPECT_EQ(f.world.corve.attack_received, 67);
    EXPECT_EQ(f.sounds(), c.first_sounds) << "the channels' gaps keep the second and third hits quiet";
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(f.b.list[i].hit_done, 1);
      // The struck point has index 1. Points 0 and 1 stay, and the rest of the bolt is gone.
      EXPECT_EQ(f.b.list[i].point_count, 2) << "cut at the point that struck";
    }
    total = f.world.corve.damage;
    // 0.8 s later: the count starts again.
    f.world.clock.delta_time = 3277;
    // The struck bolts are switched off, so the long step only lets time pass and lands no hit.
    for (std::size_t i = 0; i < 3; ++i) f.b.list[i].active = 0;
    bolts::update_bolts(f.world);
    f.world.clock.delta_time = 68;
    // An unused bolt is set up, since the first three have hit_done set.
    f.crossing(3);
    bolts::update_bolts(f.world);
    EXPECT_EQ(f.world.corve.damage - total, c.damages[3]) << c.owner;
    EXPECT_EQ(f.b.hits_in_a_row, 1);
  }
}

TEST(hits, harmless_bolts_pass_and_a_scene_bolt_is_only_cut) {
  {
    Fight f(1);
    f.b.harmless = 1;
    f.crossing(0);
    bolts::update_bolts(f.world);
    EXPECT_EQ(f.world.corve.damage, 0);
    EXPECT_EQ(f.b.list[0].hit_done, 0);
    // A harmless bolt is not even cut and keeps its three points. With owner 2 in the next block
    // the bolt is cut but does no damage and makes no sound.
    EXPECT_EQ(f.b.list[0].point_count, 3);
    EXPECT_TRUE(f.sounds().empty());
    EXPECT_TRUE(f.b.pieces.empty());
  }
  {
    Fight f(2);
    f.crossing(0);
    bolts::update_bolts(f.world);
    EXPECT_EQ(f.world.corve.damage, 0);
    EXPECT_EQ(f.world.corve.attack_received, -1);
    EXPECT_EQ(f.b.list[0].hit_done, 1);
    EXPECT_EQ(f.b.list[0].point_count, 2);
    EXPECT_TRUE(f.sounds().empty());
  }
}

TEST(hits, a_hit_throws_a_flash_and_two_or_three_pieces) {
  Fight f(1);
  f.crossing(0);
  bolts::update_bolts(f.world);
  // One flash and two or three pieces make three or four entries, with the flash first.
  ASSERT_GE(f.b.pieces.size(), 3u);
  ASSERT_LE(f.b.pieces.size(), 4u);
  EXPECT_EQ(f.b.pieces[0].kind, 3);
  EXPECT_EQ(f.b.pieces[0].brightness, 30);
  EXPECT_EQ(f.b.pieces[0].second_set, 1);
  EXPECT_EQ(f.b.pieces[1].wait, 0);
  // 819 is a fifth of a second, so the pieces appear one after another.
  EXPECT_EQ(f.b.pieces[2].wait, 819);
  for (std::size_t i = 0; i < f.b.pieces.size(); ++i) EXPECT_EQ(f.b.pieces[i].serial, i);
}

TEST(update, a_paused_step_moves_dims_strikes_and_animates_nothing_but_regrows) {
  Fight f(1);
  f.crossing(0);
  // Put out of place on purpose. The paused update must work the head out again from the time left
  // and bring it back to 3.
  f.b.list[0].head = 0;
  bolts::burst(f.world, {0, 0, 0}, false);
  // The pieces are set as already started and due, so the only thing that can hold them still is
  // the pause. With time passing they advance at once and lose 10 brightness.
  for (auto& p : f.b.pieces) {
    p.is_new = 0;
    p.started = 1;
    p.wait = -1;
    p.fade = 10;
  }
  f.b.burst_time = 1;
  // A step of no length is how the pause looks to the update.
  f.world.clock.delta_time = 0;
  bolts::update_burst(f.world);
  // The first paused update already took the burst request and made the sparks, so this copy shows
  // whether the next one moves them.
  const auto sparks = f.b.sparks;
  const auto pieces = f.b.pieces;
  bolts::update_boss(f.world);
  bolts::update_burst(f.world);
  EXPECT_EQ(f.b.list[0].head, 3) << "growth is still worked out";
  EXPECT_EQ(f.b.list[0].hit_done, 0);
  EXPECT_EQ(f.world.corve.damage, 0);
  EXPECT_EQ(f.b.list[0].points[1].colour, 0xC0C0C0u);
  EXPECT_EQ(f.b.sparks, sparks);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(f.b.pieces[i].frame, pieces[i].frame);
    EXPECT_EQ(f.b.pieces[i].brightness, pieces[i].brightness);
  }
  // The same step with time passing dims, strikes and animates.
  f.world.clock.delta_time = 68;
  bolts::update_boss(f.world);
  EXPECT_EQ(f.b.list[0].hit_done, 1);
  // One normal step takes 8 off each colour channel, from 0xC0 to 0xB8.
  EXPECT_EQ(f.b.list[0].points[1].colour, 0xB8B8B8u);
  EXPECT_EQ(f.b.pieces[0].frame, 1);
  EXPECT_EQ(f.b.pieces[0].brightness, pieces[0].brightness - 10);
}

TEST(update, a_bolt_grows_withdraws_and_ends) {
  Fight f;
  // Moves the player out of the bolt's way, as a strike would cut its points and change the
  // numbers below.
  f.player_at({5000, 0, 5000});
  f.crossing(0);
  auto& bolt = f.b.list[0];
  bolt.time_left = 4096;
  bolt.point_count = 29;
  struct Step {
    std::int32_t time_left, head, tail;
  };
  // h = 2048: the head reaches the end at half the life, the tail follows after.
  const Step steps[] = {{4096, 0, 0}, {3072, 15, 0}, {2048, 29, 0}, {1024, 29, 15}, {0, 29, 29}};
  for (const auto& s : steps) {
    bolt.time_left = s.time_left;
    bolts::update_bolts(f.world);
    EXPECT_EQ(bolt.head, s.head) << s.time_left;
    EXPECT_EQ(bolt.tail, s.tail) << s.time_left;
  }
  // The tail reached the end in the last step of the table, and the bolt is switched off by the
  // update after it.
  bolts::update_bolts(f.world);
  EXPECT_EQ(bolt.active, 0);
}

TEST(update, an_ended_kind_3_bolt_sends_a_short_bolt_back_to_its_owner) {
  Fight f(0);
  f.player_at({5000, 0, 5000});
  f.b.owner_kind = 22;
  auto& model = f.world.chars.models.emplace_back();
  model.kind = 22;
  // The owner's bone is number 4, so the model's list must grow to five bones before the returning
  // bolt can aim at it.
  bolts::bolt_to(f.world, {4096, -8192, 4096}, 4);
  auto& bolt = f.b.list[0];
  ASSERT_EQ(bolt.kind, 3);
  EXPECT_EQ(model.bones.list.size(), 0u);
  bolt.time_left = 0;
  // With no time left and the tail at the end, the bolt is over at the next update.
  bolt.tail = bolt.point_count;
  bolts::update_bolts(f.world);
  EXPECT_EQ(model.bones.list.size(), 5u) << "grown to the owner's bone";
  // The first free bolt is the one that just ended.
  EXPECT_EQ(bolt.active, 1);
  EXPECT_EQ(bolt.kind, 4);
  EXPECT_EQ(bolt.point_count, 25);
  // Without a model of the owner's kind nothing comes back.
  Fight g(0);
  g.b.owner_kind = 22;
  bolts::bolt_to(g.world, {4096, -8192, 4096}, 4);
  g.b.list[0].time_left = 0;
  g.b.list[0].tail = g.b.list[0].point_count;
  bolts::update_bolts(g.world);
  // No bolt took the freed place, so it stays inactive.
  EXPECT_EQ(g.b.list[0].active, 0);
}

TEST(sounds, each_channel_waits_for_its_gap) {
  struct Case {
    std::int32_t clock;  // every channel's clock before the starter
    std::int32_t step_length;  // of a scripted bolt: above 1228 channel 0, else 4
    bool played;
  };
  // After the set-up the gap is 4096 and the clock has to be past it: equal is still silent, 4097
  // plays. A step length of 2000 tests channel 0 and one of 1000 tests channel 4.
  const Case cases[] = {{4096, 2000, false}, {4097, 2000, true}, {4096, 1000, false}, {4097, 1000, true}};
  for (const auto& c : cases) {
    Fight f;
    f.b.sound_clocks.fill(c.clock);
    bolts::cutscene_bolt(f.world, {0, -4096, 0}, {8192, -4096, 0}, c.step_length, 4096);
    const std::size_t channel = c.step_length > 1228 ? 0 : 4;
    EXPECT_EQ(f.sounds().size(), c.played ? 1u : 0u) << c.clock << " " << c.step_length;
    if (c.played) {
      EXPECT_EQ(f.sounds()[0], c.step_length > 1228 ? 1680 : 1682);
      // Playing restarts the channel's clock and draws it a new gap, from 4096 up to 4607.
      EXPECT_EQ(f.b.sound_clocks[channel], 0);
      EXPECT_GE(f.b.sound_gaps[channel], 4096u);
      EXPECT_LT(f.b.sound_gaps[channel], 4096u + 512u);
    }
  }
  // Channel 2 (the Vexarch's aimed bolt) waits for 6144; no gaps, no sound.
  Fight f(0);
  f.b.sound_clocks.fill(6144);
  bolts::bolt_to(f.world, {0, -4096, 8192}, 1);
  EXPECT_TRUE(f.sounds().empty());
  f.b.sound_clocks.fill(6145);
  bolts::bolt_to(f.world, {0, -4096, 8192}, 1);
  EXPECT_EQ(f.sounds(), (std::vector<std::uint16_t>{1682}));
  // With no gaps at all even a clock far past the old ones plays nothing, so the count below stays
  // at 1.
  f.b.sound_gaps.clear();
  f.b.sound_clocks.fill(100000);
  bolts::bolt_to(f.world, {0, -4096, 8192}, 1);
  EXPECT_EQ(f.sounds().size(), 1u);
  // A second set-up keeps the gaps and restarts the clocks.
  Fight g;
  // A value the set-up would not give by itself, so finding it again shows that the gaps were
  // kept.
  g.b.sound_gaps[2] = 7000;
  bolts::start_bolts(g.world);
  EXPECT_EQ(g.b.sound_gaps[2], 7000u);
  EXPECT_EQ(g.b.sound_clocks[2], 4096);
}

TEST(burst, a_request_clears_the_grid_and_starts_100_sparks_from_the_centre) {
  Fight f;
  f.world.projection_distance = 256;
  ::game::camera::follow::publish(f.world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, f.world.view.eye}, true);
  f.world.view.eye = {0, -100, -1000};
  f.b.burst_origin = {0, -100, 0};
  // 1 asks for a burst. The update turns it into a running time of 2 and adds the step to it.
  f.b.burst_time = 1;
  bolts::update_burst(f.world);
  // 41 columns by 33 rows.
  ASSERT_EQ(f.b.heat.size(), 1353u);
  ASSERT_EQ(f.b.sparks.size(), 100u);
  EXPECT_EQ(f.b.burst_time, 2 + 68);
  EXPECT_GT(std::count_if(f.b.heat.begin(), f.b.heat.end(), [](std::uint8_t h) { return h != 0; }), 0);
  // A hundred steps of 68 make 6800, past the 1.5 s of 6144, so the burst has ended and its time
  // is back at 0.
  for (std::int32_t i = 0; i < 100; ++i) bolts::update_burst(f.world);
  EXPECT_EQ(f.b.burst_time, 0) << "over after 1.5 s";
  f.b.burst_time = 1;
  bolts::update_burst(f.world);
  // A spark that starts at 0 has moved by exactly its speed after one step. A spark left over from
  // the first burst would be further out.
  EXPECT_EQ(f.b.sparks[0].x, f.b.sparks[0].speed_x) << "restarted from the centre";
}

TEST(burst, the_sparks_start_where_the_burst_shows_ahead_of_a_turned_camera) {
  for (const auto& cam : game::testing::TURNED_CAMERAS) {
    Fight f;
    f.world.projection_distance = 256;
    const game::camera::Point eye{500, -100, -1000};
    game::testing::look(f.world, cam.turn, eye);
    // 100 right at depth 1000: 25 pixels right of the centre (moved 4 on),
    // column 23; stamped in the row of the screen's middle, the heat rises a
    // row as the grid spreads (a pitched view's squashed y lifts it one more).
    f.b.burst_origin = game::testing::along(cam.turn, eye, 100, 0, 1000);
    f.b.burst_time = 1;
    bolts::update_burst(f.world);
    ASSERT_EQ(f.b.heat.size(), 1353u);
    // The position in the list is split into a column (remainder by 41) and a row (quotient)
    // below.
    const auto hottest = std::max_element(f.b.heat.begin(), f.b.heat.end()) - f.b.heat.begin();
    // On a grid without heat the search would give cell 0, so the cell found must be hot before
    // its place means anything.
    EXPECT_GT(f.b.heat[static_cast<std::size_t>(hottest)], 0) << cam.name;
    EXPECT_EQ(hottest % 41, 23) << cam.name;
    EXPECT_GE(hottest / 41, 14) << cam.name;
    EXPECT_LE(hottest / 41, 15) << cam.name;
  }
}

// The six pictures: asked once, taken only whole.
struct Pictures : Fight {
  engine::loads::Loads disc{root / "disc", 1};
  engine::draw2d::Textures textures;
  void write(bool one_short) {
    ::testing::data_folder::DataFolder f;
    // One whole 4 by 4 picture is used for the six names.
    const auto whole = ::testing::data_folder::picture(4, 4, 0xFF0000FF);
    for (const char* n : {"boss_bolts_0", "boss_bolts_1", "boss_pieces_0", "boss_pieces_1", "boss_flash_0",
                          "boss_flash_1"}) {
      f.pictures[std::string("pictures3d/") + n] = whole;
    }
    // The width says 8 while the pixels are those of a picture 4 wide, so this one picture is not
    // whole and the set of six must be refused.
    if (one_short) f.pictures["pictures3d/boss_pieces_1"].width = 8;
    ASSERT_TRUE(f.write(root / "disc").ok());
  }
  void settle() { game::testing::settle(world, disc, textures); }
};

TEST(pictures, six_whole_pictures_make_the_lightning_drawable_and_a_wrong_size_does_not) {
  for (const bool one_short : {false, true}) {
    Pictures p;
    p.write(one_short);
    bolts::read_pictures(p.world, p.disc);
    ASSERT_EQ(p.b.asked.size(), 6u);
    // A second call while the pictures are still asked for must not add a request, so the number
    // is compared before and after.
    const auto asked = p.world.files.requested;
    bolts::read_pictures(p.world, p.disc);
    EXPECT_EQ(p.world.files.requested, asked) << "asked once";
    p.settle();
    // The effects' update takes in what has arrived. The list of asked pictures is emptied whether
    // or not they were good.
    game::effects::update(p.world, p.disc);
    EXPECT_TRUE(p.b.asked.empty());
    EXPECT_EQ(p.b.pictures_ready, one_short ? 0 : 1);
    bolts::read_pictures(p.world, p.disc);
    // Once the pictures are ready a further call asks for nothing. After the wrong size the six
    // are asked for again.
    EXPECT_EQ(p.b.asked.size(), one_short ? 6u : 0u) << "a failed take-in asks again";
  }
}

TEST(named, the_bolts_are_listed_once_set_up) {
  EffectsWorld w;
  // Before the set-up there is no bolt state to list.
  EXPECT_TRUE(bolts::named(w.world).empty());
  bolts::start_bolts(w.world);
  Point start{0, -4096, 0};
  bolts::short_bolt(w.world, start, {4096, -4096, 0});
  const auto values = bolts::named(w.world);
  std::vector<std::string> names;
  for (const auto& [n, v] : values) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"bolts.place", "bolts.owner", "bolts.harmless", "bolts.corve_motion",
                                             "bolts.hits_in_a_row", "bolts.since_last_hit", "bolts.sound_clocks",
                                             "bolts.list", "bolts.burst_time"}));
  // Entry 7 is bolts.list in the order checked above, so that order has to change together with
  // this index.
  const auto& list = std::get<std::vector<engine::named::Value>>(values[7].second.held);
  ASSERT_EQ(list.size(), 30u);
  const auto& first = std::get<std::vector<engine::named::Value>>(list[0].held);
  // Nine values for the bolt itself and four for each of its 25 counted points, 109 in all. The
  // point written past the count is not listed.
  EXPECT_EQ(first.size(), 9u + 4u * 25u);
}

}  // namespace
}  // namespace game_effects_bolts_test

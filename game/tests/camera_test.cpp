/*
 * Checks the camera's rules one at a time: which road is in force, which creature counts, which
 * mode runs, when the picture cuts and how far the goal may move. The tests that step the camera
 * build a CameraRig, place the player with at(), set the camera fields the rule reads and call
 * step(), then compare the fields it leaves. Requests such as a full cut, a turn or a bone view
 * are set before a step and used up by it, so several tests take a second step to see them gone.
 * Cases sit in pairs on both sides of a limit.
 */
#include "game/src/camera.hpp"

#include <gtest/gtest.h>

#include "game/src/camera/motion.hpp"
#include "game/tests/camera_fixture.hpp"

namespace game_camera_test {
namespace {

using game::camera::Camera;
using game::camera::Sighted;
using game::testing::CameraRig;
using game::testing::road;
namespace cam = game::camera;

TEST(camera, a_camera_without_a_road_near_takes_the_tables_fallback_at_once) {
  CameraRig r({road({1000, 1100, 1000, 1100}, {1000, 1100, 1000, 1100})});
  // The camera claims to be on listed road 0, but that road begins at 1000 * 256 = 256000 on both
  // axes, far from the player at 0. The stale choice must not survive an empty near list.
  r.cam.current = cam::NearRoad{};
  r.cam.current.index = 0;
  r.cam.current.listed = 1;
  r.at(0, 0);
  r.step();
  EXPECT_TRUE(r.cam.near_roads.empty());
  EXPECT_EQ(r.cam.current, cam::no_near_road(r.cam.tables.no_near_road));
}

// Both roads lie at the same distance, so only the handling of ties decides. Changing the
// comparison to keep the first one would change which road a map with overlapping boxes uses.
TEST(camera, of_two_equal_roads_the_later_in_the_list_wins) {
  const auto a = road({-10, 10, -10, 10}, {-100, 100, -100, 100});
  CameraRig r({a, a});
  r.at(0, 0);
  r.step();
  ASSERT_EQ(r.cam.near_roads.size(), 2u);
  EXPECT_EQ(r.cam.nearest_of_kind(true, 0, 0, 0, false).road.index, 1u);
  EXPECT_EQ(r.cam.current.index, 1u);
  EXPECT_EQ(r.cam.current.listed, 1);
}

TEST(camera, a_road_in_force_holds_against_a_lower_priority_road_until_its_margin) {
  struct Case {
    std::uint8_t kind;
    std::int32_t outside;  // how far the subject is past the road's switch box
    bool kept;
  };
  // Kind 2 holds up to 1227 past its box and kind 1 up to 2865; one unit more and the kind-0 road
  // takes over.
  const Case cases[] = {{2, 0, true},    {2, 1227, true},  {2, 1228, false}, {2, 5000, false},
                        {1, 2865, true}, {1, 2866, false}, {1, 9000, false}};
  for (const Case& c : cases) {
    CameraRig r({road({0, 100, -100, 100}, {0, 100, -100, 100}, c.kind),
                 road({-100, 200, -100, 100}, {-100, 200, -100, 100}, 0)});
    r.cam.current.index = 0;
    r.cam.current.listed = 1;
    // The edge is at 100 * 256 = 25600, so an outside of 1228 puts the player at x 26828. That is
    // still inside the second road, which reaches to 51200, so a rival is present in every case.
    r.at(100 * 256 + c.outside, 0);
    r.step();
    EXPECT_EQ(r.cam.current.index, c.kept ? 0u : 1u) << int(c.kind) << " " << c.outside;
  }
}

TEST(camera, walking_along_a_long_road_keeps_it_while_within_227_of_its_axis) {
  struct Case {
    std::uint16_t heading;
    bool kept;
  };
  // Headings have 4096 to a turn and 1024 points along +x, so 1024 and 3072 are the two ways along
  // the road. A difference of 226 keeps it and 227 no longer does.
  const Case cases[] = {{1024, true},  {1024 + 226, true}, {1024 + 227, false}, {1024 - 226, true},
                        {1024 - 227, false}, {3072, true}, {3072 + 100, true},  {0, false}};
  for (const Case& c : cases) {
    // The first road is long in x; the subject is inside it, 100 from its edge,
    // and deep inside the second.
    CameraRig r({road({-200, 200, -20, 20}, {-200, 200, -20, 20}, 0, 0, cam::ROAD_INSIDE_NEGATIVE),
                 road({-20, 20, -10, 40}, {-20, 20, -10, 40}, 0, 0, cam::ROAD_INSIDE_NEGATIVE)});
    r.cam.current.index = 0;
    r.cam.current.listed = 1;
    // At z 5020 the first road's distance is -100 and the second's is -5120, its nearest way out
    // being along x. By distance alone the second would win, so only the heading rule can keep the
    // first.
    r.at(0, 20 * 256 - 100, c.heading);
    r.step();
    ASSERT_EQ(r.cam.near_roads[0].distance, -100);
    EXPECT_EQ(r.cam.current.index, c.kept ? 0u : 1u) << c.heading;
  }
}

TEST(camera, the_creature_cared_about_prefers_kinds_7_to_9_and_forgets_the_long_dead) {
  const auto creature = [](std::int32_t id, std::int32_t kind, std::int32_t x, std::uint8_t minor) {
    Sighted s;
    s.id = id, s.kind = kind, s.health = 100, s.x = x, s.minor = minor;
    return s;
  };
  struct Case {
    const char* what;
    std::vector<Sighted> sighted;
    std::int32_t id;  // 0: none near
  };
  auto dead = creature(5, 3, 100, 0);
  dead.health = -1;
  // 6144 is the last death time that still counts. The zero step time below matters for it, as a
  // step of 68 would carry it to 6212 and drop the creature.
  dead.death_time = 6144;
  auto long_dead = dead;
  long_dead.death_time = 6145;
  auto hidden = creature(6, 3, 100, 0);
  hidden.hidden = 1;
  auto aimed = creature(7, 4, 2000, 1);
  aimed.aimed = 1;
  // Rank comes before distance: kind 7 at 3000 beats a minor at 1000, and a creature that is not
  // minor at 4000 beats a minor at 500. Being aimed at lifts a minor over a nearer one as well.
  const Case cases[] = {
      {"kind 7 over a nearer minor", {creature(1, 3, 1000, 1), creature(2, 7, 3000, 1)}, 2},
      {"a minor one alone", {creature(1, 3, 1000, 1)}, 1},
      {"a whole one over a nearer minor", {creature(3, 4, 500, 1), creature(4, 4, 4000, 0)}, 4},
      {"an aimed minor", {creature(3, 4, 500, 1), aimed}, 7},
      {"dead for 6144", {dead}, 5},
      {"dead for 6145", {long_dead}, 0},
      {"hidden", {hidden}, 0},
      {"kind 25", {creature(8, 25, 100, 0)}, 0},
      {"kind 1", {creature(8, 1, 100, 0)}, 0},
      {"61440 away on one axis", {creature(9, 3, 61440, 0)}, 0},
      {"61439 away", {creature(9, 3, 61439, 0)}, 9},
  };
  for (const Case& c : cases) {
    CameraRig r;
    r.in.dt = 0;  // death times stand still
    r.sighted = c.sighted;
    r.at(0, 0);
    r.step();
    EXPECT_EQ(r.cam.creature_near, c.id != 0 ? 1u : 0u) << c.what;
    if (c.id != 0) {
      EXPECT_EQ(r.cam.creature_id, c.id) << c.what;
    } else {
      // With nothing found the distance stays at the reach itself, 61440, which is why a creature
      // exactly that far away is not near while one at 61439 is.
      EXPECT_EQ(r.cam.creature_distance, 61440) << c.what;
    }
  }
}

// 40900 plus the step of 68 would be 40968 and is held at 40960. A creature with health left has
// its time put back to 0, here from 500.
TEST(camera, death_times_grow_below_one_health_up_to_40960) {
  CameraRig r;
  Sighted s;
  s.kind = 3;
  s.health = 0;
  s.death_time = 40900;
  Sighted alive = s;
  alive.health = 1;
  alive.death_time = 500;
  r.sighted = {s, alive};
  r.at(0, 0);
  r.step();
  EXPECT_EQ(r.sighted[0].death_time, 40960);
  EXPECT_EQ(r.sighted[1].death_time, 0);
}

TEST(camera, self_view_is_refused_inside_the_two_boxes) {
  struct Case {
    std::int32_t map_kind, x, z;
    bool self;
  };
  // The boxes belong to map kinds: the point refused in kind 0 is allowed in kind 1. In kind 3 the
  // edge counts as inside, so x -942080 is refused and -942081 is allowed.
  const Case cases[] = {{3, -900000, 0, false},      {3, -942080, 49152, false}, {3, -942081, 0, true},
                        {3, -800000, 0, true},       {0, 900000, -300000, false}, {0, 826571, -300000, true},
                        {1, 900000, -300000, true}};
  for (const Case& c : cases) {
    CameraRig r;
    r.cam.map_kind = c.map_kind;
    r.in.self_view = true;
    r.in.view_button = true;
    r.at(c.x, c.z);
    r.step();
    EXPECT_EQ(r.cam.mode == cam::SELF_VIEW, c.self) << c.map_kind << " " << c.x;
    // Without the view button there is no self view anywhere.
    r.in.view_button = false;
    r.step();
    EXPECT_NE(r.cam.mode, cam::SELF_VIEW);
  }
}

TEST(camera, the_arrival_turn_lasts_while_he_stays_near_and_faces_away_from_where_it_began) {
  struct Case {
    std::int32_t z;  // where he stands, straight along +z from the turn point
    std::uint16_t facing;
    std::int32_t turn_time;  // before the step
    bool creature;  // one 3000 away
    bool turning;
  };
  // At 1000 the facing does not matter; at 3000 it must be within 796 of heading 0, counted both
  // ways round the turn, and at 20000 the turn ends whatever he faces. The time limit between 4847
  // and 4848 applies only with a creature near, so 30000 alone goes on.
  const Case cases[] = {{1000, 2000, 0, false, true},    {3000, 796, 0, false, true},
                        {3000, 797, 0, false, false},    {3000, 4096 - 796, 0, false, true},
                        {3000, 0, 4847, true, true},     {3000, 0, 4848, true, false},
                        {3000, 0, 30000, false, true},   {20000, 0, 0, false, false}};
  for (const Case& c : cases) {
    CameraRig r;
    r.cam.turn_request = 1;
    r.at(0, 0);
    // This first step uses up the request and fixes the turn point where he stands now, so he can
    // only be moved away after it.
    r.step();
    ASSERT_EQ(r.cam.turning, 1);
    ASSERT_EQ(r.cam.mode, cam::ARRIVAL_TURN);
    ASSERT_EQ(r.cam.turn_point, (cam::Point{0, -7987, 0}));
    r.at(0, c.z, c.facing);
    r.cam.turn_time = c.turn_time;
    if (c.creature) {
      Sighted s;
      s.id = 1, s.kind = 3, s.health = 100, s.z = c.z + 3000;
      r.sighted = {s};
    }
    r.step();
    EXPECT_EQ(r.cam.turning != 0, c.turning) << c.z << " " << c.facing << " " << c.turn_time;
    EXPECT_EQ(r.cam.mode == cam::ARRIVAL_TURN, c.turning) << c.z << " " << c.facing << " " << c.turn_time;
  }
}

TEST(camera, a_full_cut_lasts_one_step) {
  CameraRig r;
  game::flag_words::PlayFlags world_flags;
  world_flags.set(game::flag_words::play::CAMERA_TURN | game::flag_words::play::HOLD_SPAWNS);
  r.cam.warp_behind(r.data.tables.sine, {0, 0, 0}, world_flags);
  // The world's turn flag moves into the camera's own turn_request, which the next step clears;
  // the other flag must pass through untouched.
  EXPECT_EQ(world_flags.value(), game::flag_words::play::HOLD_SPAWNS.mask);  // only the turn request cleared
  EXPECT_EQ(r.cam.turn_request, 1);
  EXPECT_EQ(r.cam.flags, cam::FULL_CUT);
  EXPECT_EQ(r.cam.eye, (cam::Point{0, -6963, -6144}));
  r.at(0, 0);
  r.step();
  EXPECT_EQ(r.cam.cut, 1);
  EXPECT_EQ(r.cam.flags & cam::FULL_CUT, 0u);
  EXPECT_EQ(r.cam.force_cut, 0);
  EXPECT_EQ(r.cam.turn_request, 0);
  r.step();
  EXPECT_EQ(r.cam.cut, 0);
}

TEST(camera, a_road_switch_cuts_when_the_new_road_or_the_old_one_says_so) {
  struct Case {
    std::uint8_t old_flags, new_flags;
    bool cut;
  };
  // The last case has both flags on the wrong sides, a cut-in on the road being left and a cut-out
  // on the one entered, and so doesn't cut.
  const Case cases[] = {{0, 0, false}, {0, cam::ROAD_CUT_IN, true}, {cam::ROAD_CUT_OUT, 0, true},
                        {cam::ROAD_CUT_IN, cam::ROAD_CUT_OUT, false}};
  for (const Case& c : cases) {
    CameraRig r({road({-200, -100, -10, 10}, {-200, 200, -10, 10}, 0, 0, c.old_flags),
                 road({-10, 10, -10, 10}, {-200, 200, -10, 10}, 0, 0, c.new_flags)});
    r.at(-150 * 256, 0, 1024);
    r.step();
    // The first step switches from the fallback to road 0, which may cut by itself when that road
    // has ROAD_CUT_IN. The second step lets the cut return to 0 before the switch under test.
    r.step();
    ASSERT_EQ(r.cam.current.index, 0u);
    EXPECT_EQ(r.cam.cut, 0);
    r.at(0, 0, 1024);
    r.step();
    ASSERT_EQ(r.cam.current.index, 1u);
    EXPECT_EQ(r.cam.cut, c.cut ? 1 : 0) << int(c.old_flags) << " " << int(c.new_flags);
  }
}

TEST(camera, the_clear_radius_falls_at_most_half_a_step_and_grows_at_once) {
  struct Case {
    std::int32_t before, after;
  };
  // Half of the 68 step time is 34, so 10000 falls to 9966 and 834 just reaches 800. From 500 or
  // -1 the radius goes to 800 in one step.
  const Case cases[] = {{-1, 800}, {10000, 10000 - 34}, {835, 801}, {834, 800}, {500, 800}};
  for (const Case& c : cases) {
    CameraRig r;
    r.cam.tables.clear_radii = {4096, 4096, 3500, 3000, 2500, 2000, 800, 800, 800};
    r.at(0, 0);
    r.cam.goal = r.cam.eye = {0, -8601, -8192};
    r.cam.orbit = 2048;
    r.cam.flags = 0;
    r.cam.clear_radius = c.before;
    r.step();
    EXPECT_EQ(r.cam.clear_radius, c.after) << c.before;
  }
}

TEST(camera, the_goal_stands_still_with_no_step_time_or_a_scripted_move) {
  for (const bool scripted : {false, true}) {
    CameraRig r;
    r.at(0, 0);
    r.cam.goal = {1000, -5000, -9000};
    // The speeds start nonzero to show that standing still also clears the sideways ones;
    // otherwise the goal would set off with old speed once it is released.
    r.cam.goal_speed = {77, 78, 79};
    r.cam.flags = scripted ? cam::SCRIPTED_MOVE : 0;
    r.in.dt = scripted ? 68 : 0;
    r.step();
    EXPECT_EQ(r.cam.goal, (cam::Point{1000, -5000, -9000})) << scripted;
    EXPECT_EQ(r.cam.goal_speed[0], 0);
    EXPECT_EQ(r.cam.goal_speed[2], 0);
  }
}

TEST(camera, settled_pitches_blend_the_table_and_use_its_last_entry_beyond_1023) {
  const std::array<std::int32_t, 5> table = {0, 100, 300, 600, 900};
  struct Case {
    std::int32_t u, pitch;
  };
  // Table entries are 256 apart: 384 is halfway between 100 and 300 and gives 200. A negative
  // input gives the negated result, so -300 becomes -(100 + 34) = -134.
  const Case cases[] = {{0, 0},      {256, 100},   {384, 200},   {1023, 600 + (300 * 255 >> 8)},
                        {1024, 900}, {-1024, -900}, {2000, 900}, {-300, -(100 + (200 * 44 >> 8))}};
  for (const Case& c : cases) EXPECT_EQ(cam::motion::settle_pitch(table, c.u), c.pitch) << c.u;
  // The blend is held to 0 to 1024 before the sign goes back on: 4980 becomes 1024, and -50
  // becomes 0.
  EXPECT_EQ(cam::motion::settle_pitch({0, 0, 0, 0, 5000}, 1023), 1024);
  EXPECT_EQ(cam::motion::settle_pitch({0, 0, 0, 0, 5000}, -1023), -1024);
  EXPECT_EQ(cam::motion::settle_pitch({0, -50, 0, 0, 0}, 256), 0);
}

TEST(camera, the_basic_step_goes_at_most_its_limit_and_rises_only_when_allowed) {
  CameraRig r;
  const auto sines = r.data.tables.sine;
  r.cam.goal = {0, 0, 0};
  auto [near, h0] = r.cam.basic_step(sines, 68, {100, 50, 0}, 1000);
  EXPECT_EQ(near, (cam::Point{100, 50, 0}));
  EXPECT_EQ(h0, 1024);
  // 5000 is cut to the limit of 1000 along +z. With no step time the height stays at 0, unless
  // JUMP_GOAL lets it take the whole 50 at once.
  auto [far, h1] = r.cam.basic_step(sines, 0, {0, 50, 5000}, 1000);
  EXPECT_EQ(far, (cam::Point{0, 0, 1000}));
  EXPECT_EQ(h1, 0);
  r.cam.flags = cam::JUMP_GOAL;
  EXPECT_EQ(r.cam.basic_step(sines, 0, {0, 50, 5000}, 1000).first[1], 50);
  // At the limit itself the step is the bounded one.
  r.cam.flags = 0;
  EXPECT_EQ(r.cam.basic_step(sines, 0, {0, 0, 1000}, 1000).first, (cam::Point{0, 0, 1000}));
}

TEST(camera, a_bone_view_is_handed_on_for_one_step) {
  CameraRig r;
  r.at(0, 0);
  r.step();
  const game::maths::Matrix bone{{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
  r.cam.look_from_bone(r.data.tables.sine, bone, {0, 0, 0}, {1600, -3200, 4800});
  EXPECT_EQ(r.cam.bone_view.matrix, bone);
  // The eye is handed over in world units and kept in units of 16, so 1600 becomes 100.
  EXPECT_EQ(r.cam.bone_view.eye, (cam::Point{100, -200, 300}));
  r.step();
  EXPECT_EQ(r.cam.view, r.cam.bone_view);
  EXPECT_EQ(r.cam.view_source, 2);
  EXPECT_EQ(r.cam.bone_shot, 0);
  r.step();
  // The step that shows the bone view clears bone_shot, so a longer shot has to call
  // look_from_bone before each step.
  EXPECT_EQ(r.cam.view, r.cam.road_view);
  EXPECT_EQ(r.cam.view_source, 0);
}

TEST(camera, an_inactive_camera_does_nothing) {
  CameraRig r;
  r.cam.active = 0;
  r.at(5000, 5000);
  // A full copy is taken because step() works on the rig's camera in place.
  const Camera before = r.cam;
  EXPECT_FALSE(r.step());
  EXPECT_EQ(r.cam.eye, before.eye);
  EXPECT_EQ(r.cam.flags, before.flags);
  EXPECT_TRUE(r.cam.near_roads.empty());
}

TEST(camera, box_distances_measure_the_way_out_inside_and_the_way_in_outside) {
  const cam::RoadArea box{0, 10, 0, 20};  // x 0..2560, z 0..5120
  struct Case {
    std::int32_t x, z, flagged, plain;
  };
  // Outside, the gaps on the two axes are added and not taken diagonally: 440 + 880 = 1320.
  // Inside, the flagged form gives minus the shortest way out, so (2000, 4000) is 560 from max x
  // and gives -560, while the plain form gives 0.
  const Case cases[] = {
      {3000, 1000, 440, 440},     // past max x, inside z
      {3000, 6000, 1320, 1320},   // past both
      {1000, 6000, 880, 880},     // inside x, past max z
      {1000, 1000, -1000, 0},     // inside: the nearer way out (x toward min)
      {2000, 4000, -560, 0},      // inside, nearer the high edges
      {-100, -100, 200, 200},     // below both
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cam::box_distance(box, c.x, c.z, true), c.flagged) << c.x << " " << c.z;
    EXPECT_EQ(cam::box_distance(box, c.x, c.z, false), c.plain) << c.x << " " << c.z;
  }
}

}  // namespace
}  // namespace game_camera_test

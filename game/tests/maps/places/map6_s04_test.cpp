// The park's module: its after-loads actions and load wait, the track
// routines, `say`, `advance`, the event scripts' landings and flags.
#include "game/src/maps/places/map6_s04.hpp"

#include <gtest/gtest.h>

// Every allocation of this test program is counted, so that a test can see
// that the park's warm steps make none.
#include "engine/core/tests/counted_allocations.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/maps/places/map6_s04_scenes.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/places/map7_s00.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"
#include "testing/src/park_scene.hpp"

namespace game::maps::places::map6_s04 {
namespace {

using game::testing::SKIP;
constexpr std::int32_t KEY = 0x1000;

struct Park : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Park() {
    world.map.name = "map6_s04";
    world.place = start_map_state();
    world.play_state = PlayState::EventCall;
    world.sound.requests.recording = true;
  }
  void run(std::uint32_t script) {
    host.loads.settle();
    event(world, host.io, script);
  }
  // Steps the place's own load wait until it is over.
  void settle() {
    for (int i = 0; i < 100 && waits_for_loads(world); ++i) {
      host.loads.settle();
      resume_after_loads(world, host.io);
    }
    ASSERT_FALSE(waits_for_loads(world));
  }
  void write(std::string_view name, std::int16_t frames = 200) {
    game::testing::write_track(host.root / "data", name, game::testing::track({"HERO", "BRNI", "LIGH", "L_IN"}, frames));
  }
  // Message m counted as answered in the frame before.
  void answered(std::int32_t m) {
    world.track.closed_set = true;
    world.track.closed_message = m;
    world.track.closed_tick = world.clock.ticks - 1;
  }
};

TEST_F(Park, AFreshStateWaitsForNothing) {
  const State s;
  EXPECT_EQ(s.place_light.kind, 2u);
  EXPECT_FALSE(s.track);
  EXPECT_EQ(s.track_time, -1);
  EXPECT_EQ(s.pending, NO_PENDING);
  EXPECT_FALSE(waits_for_loads(world));
  st(world).pending = FIGHT_OPENING;
  EXPECT_TRUE(waits_for_loads(world));
  world.place = map7_s00::start_map_state();
  EXPECT_FALSE(waits_for_loads(world));
  // `st` makes the park's own State again.
  EXPECT_EQ(st(world).pending, NO_PENDING);
  EXPECT_EQ(world.place.variant, 18);
}

TEST_F(Park, EachPendingActionRunsOnceTheLoadsAreInAndResumesItsScene) {
  write("cutscenes/PARK");
  struct Case {
    std::uint8_t pending;
    std::int32_t step_after;  // the event step once resumed from step 0
  };
  // Action 0 moves on twice (to step 2); the waking scene runs its steps 0 to
  // 2 at once; the others move on once.
  const Case cases[] = {{FIGHT_OPENING, 2}, {FIGHT_AGAIN, 1}, {WAKING, 2}, {PARASITE, 2}, {ARTEFACT, 1},
                        {BRINNE, 1}};
  for (const Case& c : cases) {
    world.place = start_map_state();
    world.steps = {};
    world.chars.slots.clear();
    read_track(world, host.io, "cutscenes/PARK");
    st(world).pending = c.pending;
    ASSERT_TRUE(waits_for_loads(world));
    settle();
    EXPECT_EQ(st(world).pending, NO_PENDING) << int{c.pending};
    EXPECT_EQ(world.steps[5], c.step_after) << int{c.pending};
    // Action 3 (the parasite's model awaited after the waking's track) takes nothing.
    EXPECT_EQ(st(world).track.has_value(), c.pending != PARASITE) << int{c.pending};
    EXPECT_EQ(st(world).track_request.has_value(), c.pending == PARASITE) << int{c.pending};
  }
}

TEST_F(Park, TheActionsSetUpTheirScenes) {
  st(world).pending = ARTEFACT;
  settle();
  EXPECT_TRUE(st(world).quorvex_object);
  EXPECT_EQ(world.events.border_status, 20);
  EXPECT_EQ(world.fade.status, 4);
  EXPECT_EQ(world.held.hidden, 1);
  EXPECT_EQ(st(world).track_time, 0);

  world.place = start_map_state();
  world.steps = {};
  st(world).pending = BRINNE;
  settle();
  EXPECT_EQ(st(world).scene_kind, 2);
  EXPECT_EQ(st(world).track_time, -1);

  world.place = start_map_state();
  world.steps = {};
  world.chars.slots.clear();
  st(world).pending = FIGHT_AGAIN;
  settle();
  ASSERT_FALSE(world.chars.slots.empty());
  EXPECT_EQ(world.corve.x, 102400);
  EXPECT_EQ(world.corve.z, 409600);
  EXPECT_EQ(world.corve.angles[1], 3840);
  EXPECT_EQ(world.chars.slots[0].rotation[1], 1792);
}

TEST_F(Park, ATrackOfAnotherTypeLeavesNoneAndPlacesAtTheOrigin) {
  st(world).track = game::testing::track({"HERO"}, 10);
  // A load the loader cannot give as a track: the old track is dropped.
  st(world).track_request = script::Requested{987654, 0};
  st(world).pending = BRINNE;
  settle();
  EXPECT_FALSE(st(world).track);
  world.corve.x = 999;
  place_corve(world, 5 * KEY);
  EXPECT_EQ(world.corve.x, 0);
  EXPECT_EQ(world.corve.angles, (std::array<std::int16_t, 3>{0, 0, 0}));
}

TEST_F(Park, TrackCharactersMatchByFourBytesAndTheParasiteByThree) {
  auto t = game::testing::track({"HERO", "HER", "ICUX", "ICU"}, 4);
  t.characters[1].name = {'H', 'E', 'R'};  // shorter than four bytes
  t.characters[3].name = {'I', 'C', 'U'};
  EXPECT_EQ(character(t, "HERO"), &t.characters[0]);
  EXPECT_EQ(character(t, "ICU"), &t.characters[3]);
  t.characters[0].name = {'H', 'E', 'R'};
  EXPECT_EQ(character(t, "HERO"), nullptr);
  t.characters[2].name = {'I', 'C', 'U', 0, 'Z'};
  EXPECT_EQ(character(t, "ICU"), &t.characters[2]);
}

TEST_F(Park, AdvanceStartsClampsAndMovesOn) {
  struct Case {
    std::int32_t t;
    bool clamp, next;
    std::int32_t after;
    std::int32_t step;
  };
  world.clock.delta_time = 136;  // 1360 a frame
  const std::int32_t a = 10 * KEY, b = 20 * KEY;
  const Case cases[] = {
      {-1, true, true, a, 0},                   // below the start: the start, no move
      {a - 1, false, true, a, 0},
      {a, true, true, a + 1360, 0},             // at the start it runs
      {b - 1360, true, true, b, 0},             // reaching the end is not past it
      {b - 1359, true, true, b, 1},             // past: clamped and on
      {b - 1359, false, true, b + 1, 1},        // past, not clamped
      {b - 1359, true, false, b, 0},            // clamped, held there
      {b - 1359, false, false, b + 1, 0},
  };
  for (const Case& c : cases) {
    world.steps[5] = 0;
    st(world).track_time = c.t;
    advance(world, a, b, c.clamp, c.next);
    EXPECT_EQ(st(world).track_time, c.after) << c.t << " " << c.clamp << c.next;
    EXPECT_EQ(world.steps[5], c.step) << c.t << " " << c.clamp << c.next;
  }
}

TEST_F(Park, SayAsksItsLinesInOrderAndSoundZeroPastTheList) {
  const std::uint32_t lines[] = {4567, 4652};
  for (const std::uint8_t at : {0, 1, 2, 250}) {
    world.events = {};
    world.track.closed_set = false;
    st(world).say_index = at;
    const auto before = world.sound.requests.recorded.size();
    scenes::say(world, host.io, 7, lines);
    ASSERT_EQ(world.sound.requests.recorded.size(), before + 1);
    EXPECT_EQ(world.sound.requests.recorded.back(), at == 0 ? 4567 : at == 1 ? 4652 : 0) << int{at};
    EXPECT_EQ(st(world).say_index, at + 1);
    EXPECT_TRUE(world.frame_flags.has(flag_words::frame::SPOKEN));
  }
  // Answered the frame before: answered now, nothing drawn or asked.
  world.steps[5] = 3;
  answered(7);
  const auto before = world.sound.requests.recorded.size();
  scenes::say(world, host.io, 7, lines);
  EXPECT_EQ(world.steps[5], 4);
  EXPECT_EQ(world.sound.requests.recorded.size(), before);
  // Another message's answer does not count.
  answered(8);
  world.events = {};
  scenes::say(world, host.io, 7, lines);
  EXPECT_EQ(world.steps[5], 4);
}

TEST_F(Park, ScriptsOutsideTheTableDoNothing) {
  for (const std::uint32_t script : {0u, 1u, 2u, 11u, 40u}) {
    world.steps = {};
    const auto before = world.corve;
    run(script);
    EXPECT_EQ(world.steps[5], 0) << script;
    EXPECT_EQ(world.corve.control_state, before.control_state) << script;
    EXPECT_EQ(st(world).pending, NO_PENDING) << script;
  }
}

TEST_F(Park, TheFightOpeningReachesStep2InTheFrameItsTrackIsIn) {
  write("cutscenes/PARK");
  run(3);
  // The loader answers in a later frame; its resume moves on twice as the
  // script's own first frame does (once in the action, once after it).
  EXPECT_EQ(st(world).pending, FIGHT_OPENING);
  EXPECT_EQ(world.steps[5], 0);
  host.loads.settle();
  ASSERT_TRUE(resume_after_loads(world, host.io) || (settle(), true));
  EXPECT_EQ(world.steps[5], 2);
  EXPECT_EQ(world.corve.control_state, 113);
  EXPECT_EQ(world.events.border_status, 18);
  EXPECT_TRUE(world.play_flags.has(flag_words::play::HOLD_SPAWNS));
  ASSERT_TRUE(st(world).track);
}

TEST_F(Park, SkipsLandWhereTheirScriptsSay) {
  write("cutscenes/PARK");
  struct Case {
    std::uint32_t script;
    std::int32_t step;
    std::int32_t after;
  };
  // Script 3 skips in 1 and 2 to its fade; 7 in its step 7 to 8; 8 in 2..26
  // but 20 and 22 to 28; 10 in 2..5 to 6.
  const Case cases[] = {{3, 1, 3},  {3, 2, 3},   {3, 3, 3},   {7, 7, 8},   {8, 2, 28}, {8, 26, 28},
                        {8, 20, 20}, {8, 27, 27}, {10, 2, 6}, {10, 5, 6}, {10, 6, 6}};
  for (const Case& c : cases) {
    world.place = start_map_state();
    world.steps = {};
    world.steps[5] = c.step;
    world.fade.status = 1;
    host.pad(SKIP);
    run(c.script);
    // A skipped scene begins its fade out in the same frame.
    EXPECT_GE(world.steps[5], c.after) << c.script << " at " << c.step;
    EXPECT_LE(world.steps[5], c.after + (c.after == c.step ? 2 : 0)) << c.script << " at " << c.step;
  }
  host.no_pad();
}

TEST_F(Park, TheArtefactScenesSkipLandsOn65WithGlowPhase6) {
  for (const std::int32_t at : {3, 4, 62, 63}) {
    world.place = start_map_state();
    world.steps = {};
    world.steps[5] = at;
    world.steps[7] = 1;
    world.fade.status = 1;
    host.pad(SKIP);
    run(9);
    const bool taken = at >= 4 && at <= 62;
    EXPECT_EQ(st(world).glow.phase, taken ? 6u : 0u) << at;
    if (taken) {
      EXPECT_EQ(world.steps[5], 65) << at;
    }
  }
  host.no_pad();
}

TEST_F(Park, TheSecondScenesSkipEndsAsItsLastStepWithTheSave) {
  st(world).track = game::testing::track({"HERO"}, 100);
  world.save.set_story_flag(1);
  world.corve.x = 5;
  world.steps[5] = 4;
  host.pad(SKIP);
  run(4);
  host.no_pad();
  EXPECT_TRUE(world.save.story_flag(443));
  EXPECT_TRUE(world.save.story_flag(467));
  EXPECT_EQ(world.steps[5], 0);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(st(world).track_time, -1);
  const auto* kept = world.save_list.for_continuing();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->corve.x, 102400);
  ASSERT_FALSE(world.chars.slots.empty());
  const auto& c = world.chars.slots[0];
  ASSERT_TRUE(c.extras.holds<chars::extras::MonsterVessa>());
  const auto* v = c.extras.get<chars::extras::MonsterVessa>();
  EXPECT_EQ(v->shots_left, 10);
  EXPECT_EQ(v->lower_action, 1);
  EXPECT_EQ(c.health, 0xfa0000);
  EXPECT_EQ(c.shape.values, (std::array<std::int16_t, 10>{-6553, 0, 0, -4300, 1228, 942, 0, 0, 0, 0}));
}

TEST_F(Park, TheVessaValuesKeepHerOwnFieldsAndReplaceAnotherKinds) {
  auto& c = maps::first_character(world);
  c.extras.as<chars::extras::MonsterVessa>().horse_height = 77;
  c.extras.as<chars::extras::MonsterVessa>().horse = 5;
  vessa_fight_values(world);
  EXPECT_EQ(c.extras.get<chars::extras::MonsterVessa>()->horse_height, 77);
  EXPECT_EQ(c.extras.get<chars::extras::MonsterVessa>()->horse, 0);
  c.extras.as<chars::extras::Broodel>().timer = 3;
  vessa_fight_values(world);
  EXPECT_EQ(c.extras.get<chars::extras::MonsterVessa>()->horse_height, 0);
}

TEST_F(Park, TheScriptsStoryFlags) {
  // Script 3's end: 441 and the monster Vessa spawned.
  world.steps[5] = 4;
  run(3);
  EXPECT_TRUE(world.save.story_flag(441));
  // Script 6's end: 445.
  world.steps = {};
  world.steps[5] = 4;
  run(6);
  EXPECT_TRUE(world.save.story_flag(445));
  // Script 7: its message answered gives 463, its end 447 and 450 and no first character.
  world.steps = {};
  world.steps[5] = 7;
  st(world).track_time = 131 * KEY;
  answered(41);
  run(7);
  EXPECT_EQ(world.steps[5], 8);
  EXPECT_TRUE(world.save.story_flag(463));
  world.steps[5] = 9;
  world.chars.slots.assign(1, chars::Character{});
  world.chars.slots[0].kind = 24;
  run(7);
  EXPECT_TRUE(world.save.story_flag(447));
  EXPECT_TRUE(world.save.story_flag(450));
  EXPECT_EQ(world.chars.slots[0].kind, 0);
  EXPECT_EQ(st(world).track_time, -1);
}

TEST_F(Park, TheFightsEndReachesStep7InOneFrameAtKeyframe131) {
  world.steps[5] = 2;
  st(world).track_time = 96 * KEY;
  run(7);
  EXPECT_EQ(world.steps[5], 7);
  EXPECT_GE(st(world).track_time, 131 * KEY);
  EXPECT_EQ(world.corve.control_state, 162);
  EXPECT_EQ(world.events.border_status, 18);
}

TEST_F(Park, TheBrinneRampRisesAndHoldsAt128) {
  st(world).brinne_ramp = 120;
  world.steps[5] = 8;
  world.clock.delta_time = 4096;  // 64 a frame
  run(10);
  EXPECT_EQ(st(world).brinne_ramp, 0);  // the scene's end sets it back
  st(world).brinne_ramp = 100;
  world.steps[5] = 6;
  world.steps[7] = 1;
  world.fade.status = 1;
  run(10);
  EXPECT_EQ(st(world).brinne_ramp, 128);
}

// The park's artefact scene at its busiest: the beam's sparks and the
// artefact's glow stamped, the smoke cloud spread over a hot grid, two heat
// blasts stepped and everything handed over, frame after frame.
TEST(ParkFrames, TheArtefactScenesWarmFramesAllocateNothing) {
  game::testing::Play host;
  world::World& world = host.world;
  host.data->maps.maps.push_back(::testing::park::record());
  ::testing::park::artefact_scene(world, true);
  engine::scene::Frame frame;
  engine::draw2d::Canvas canvas;
  const auto one = [&] {
    ::testing::park::refill(world);
    ::testing::park::step(world, frame, canvas);
  };
  for (int warm = 0; warm < 40; ++warm) one();
  ASSERT_GT(frame.items.size(), 100u);
  ASSERT_GT(canvas.draws.size(), 0u);
  EXPECT_EQ(engine::counted::during([&] {
              for (int i = 0; i < 20; ++i) one();
            }),
            0);
}

}  // namespace
}  // namespace game::maps::places::map6_s04

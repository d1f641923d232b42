// The last place: the ending chosen at entry, the nine tracks asked once
// over two entries, the fight's own random pair, the phase machine's
// timings (phase 13's flicker, phase 4's bolt chance), a frame time step of
// 0 keeping the pair, and the song.
#include "game/src/maps/places/map7_s03.hpp"

#include <gtest/gtest.h>

// Every allocation of this test program is counted, so that a test can see
// that the last fight's warm frames make none.
#include "engine/core/tests/counted_allocations.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/effects/bolts.hpp"
#include "game/src/effects/ending.hpp"
#include "game/src/effects/heat.hpp"
#include "game/src/frame/describe.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/places/map7_s03_before_fight.hpp"
#include "game/src/maps/places/map7_s03_endings.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"
#include "testing/src/last_fight_scenes.hpp"

namespace game::maps::places::map7_s03 {
namespace {

// Each test gets a new world with only the map's name and start_state behind it.
// init_world_objects is the entry itself, so a test that needs the fight's reset state calls it
// first.
struct Place : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Place() {
    world.map.name = "map7_s03";
    start_state(world);
  }
  void frame() {
    host.canvas.clear_step();
    after_camera(world, host.io);
  }
};

TEST_F(Place, TheEndingComesFromTheTwoStoryFlags) {
  struct Case {
    bool saw, bound;
    std::int32_t ending;
  };
  for (const Case& c : {Case{true, true, 1}, Case{true, false, 2}, Case{false, true, 3}, Case{false, false, 4}}) {
    // Flags of an earlier case would carry over. Flag 391 chooses between the pairs 1, 2 and 3, 4,
    // and flag 449 the first of the pair: 449 without 391 gives 3.
    world.save.story_flags.clear();
    if (c.saw) world.save.set_story_flag(391);
    if (c.bound) world.save.set_story_flag(449);
    init_world_objects(world, host.io);
    EXPECT_EQ(world.fight.ending, c.ending) << c.saw << c.bound;
  }
}

TEST_F(Place, EntryResetsTheFightAndAsksEachTrackOnceOverTwoEntries) {
  for (const char* name : TRACKS) {
    game::testing::write_track(host.root / "data", std::string("cutscenes/") + name, game::testing::track({"HERO"}, 4));
  }
  world.fight.phase = 9;
  world.fight.random = {5, 6};
  init_world_objects(world, host.io);
  const LastFight& f = world.fight;
  EXPECT_EQ(f.phase, 0);
  EXPECT_EQ(f.random, (RandomPair{0, 500000}));
  EXPECT_EQ(f.track_time, -1);
  EXPECT_EQ(f.track_point, (Point{573440, 0, -409600}));
  EXPECT_EQ(world.environment.spot_gain, 8192);
  EXPECT_EQ(world.environment.offset, (Point{572211, -18432, -401817}));
  EXPECT_EQ(world.effects.ending.gap_long, 4915);
  ASSERT_EQ(f.tracks.size(), std::size(TRACKS));
  EXPECT_EQ(world.files.requested, 9u);
  EXPECT_EQ(world.map.objects.list.size(), OBJECT_COUNT);
  // The first entry's loads are finished before the second. The request count then stays at 9, so
  // an entry asks only for tracks not asked for before, and the list does not double.
  host.loads.settle();
  init_world_objects(world, host.io);
  EXPECT_EQ(world.files.requested, 9u);
  EXPECT_EQ(world.fight.tracks.size(), std::size(TRACKS));
  endings::take_tracks(world, host.io.loads);
  EXPECT_NE(endings::track_of(world, "ENDC"), nullptr);
  EXPECT_EQ(endings::track_of(world, "NONE"), nullptr);
}

TEST_F(Place, TheFightIsOnFromTheEndOfTheSceneBeforeItUntilTheNextEntry) {
  for (const bool saw : {true, false}) {
    world.save.story_flags.clear();
    if (saw) world.save.set_story_flag(391);
    init_world_objects(world, host.io);
    EXPECT_EQ(world.last_fight, 0) << saw;
    world.fight.scene_phase = before_fight::SKIP_END + 1;  // past the last phase: the scene ends
    before_fight::before_last_fight(world, host.io);
    EXPECT_EQ(world.last_fight, 1) << saw;
    EXPECT_TRUE(world.save.story_flag(577)) << saw;
  }
  // Flag 577 is still set in the save here, yet the entry puts last_fight back to 0: the flag
  // alone does not turn the fight on.
  init_world_objects(world, host.io);
  EXPECT_EQ(world.last_fight, 0);
}

// The opening with Vessa is drawn with the motion blur and no grey from
// her last move (step 15) to its end, and not before; a new opening starts
// without it.
TEST_F(Place, TheOpeningIsBlurredFromVessasLastMove) {
  struct Case {
    std::int32_t step;
    bool blurred;
  };
  // The order counts: step 0 comes after the blurred step 17, so the last case shows that a new
  // opening takes the blur away again.
  const Case cases[] = {{9, false}, {14, false}, {15, true}, {16, true}, {17, true}, {0, false}};
  world.save.set_story_flag(449);
  for (const Case& c : cases) {
    world.fight.scene_phase = before_fight::OPENING;
    world.steps[5] = c.step;
    world.clock.ticks = 500 + c.step;
    before_fight::before_last_fight(world, host.io);
    host.frame.clear();
    game::frame::describe::fill(world, host.io);
    EXPECT_EQ(host.frame.blur, c.blurred) << c.step;
    EXPECT_EQ(host.frame.blur_level, c.blurred ? 128 : 0) << c.step;
    EXPECT_FALSE(host.frame.grey) << c.step;
  }
}

TEST_F(Place, TheRandomPairFromItsSeed) {
  RandomPair r;
  const std::pair<std::uint32_t, std::uint32_t> want[] = {
      {2948139242u, 3619691652u}, {1405477236u, 3306551617u}, {2867993424u, 3532559631u}};
  for (const auto& [a, b] : want) {
    EXPECT_EQ(r.next(), a);
    EXPECT_EQ(r.b, b);
  }
  const RandomPair kept = r;
  // A time step of 0 gives back a as it stands and moves neither half, so a still frame does not
  // shift the numbers that follow.
  EXPECT_EQ(r.next_if(0), kept.a);
  EXPECT_EQ(r, kept);
}

TEST_F(Place, SettingThePhaseRunningChangesNothing) {
  set_phase(world, 3);
  // Marks of a phase under way. Asking for phase 3 again must not send it back to its first step;
  // a change, here to 4, zeroes step and timer.
  world.fight.step = 2;
  world.fight.timer = 99;
  set_phase(world, 3);
  EXPECT_EQ(world.fight.step, 2);
  set_phase(world, 4);
  EXPECT_EQ(world.fight.step, 0);
  EXPECT_EQ(world.fight.timer, 0);
}

TEST_F(Place, PhaseFourteenFlickersBetweenFifteenAndFourteen) {
  init_world_objects(world, host.io);
  // At 4096 to the second this is about 60 frames a second. The waits end on multiples of 68, not
  // on their own numbers: 121 frames make 8228, the first multiple over 8192.
  world.clock.delta_time = 68;
  set_phase(world, 13);
  std::vector<std::pair<std::int32_t, std::uint64_t>> aims;  // (clock before the frame, entry)
  std::uint64_t last = 99;
  for (int i = 0; i < 400; ++i) {
    const std::int32_t clock = world.fight.clock;
    frame();
    // Only changes are kept, with the clock read before the frame moved it on; the assignment
    // inside the call also remembers the new entry for the next comparison.
    if (world.fight.beam != last) aims.emplace_back(clock, last = world.fight.beam);
  }
  // 13 at once; 14 once past 2 s; the wait of 3 s; then 15 past 0.1 s and
  // 14 past 0.25 s, again and again.
  ASSERT_GE(aims.size(), 5u);
  EXPECT_EQ(aims[0], (std::pair<std::int32_t, std::uint64_t>{0, 13}));
  EXPECT_EQ(aims[1].second, 14u);
  EXPECT_EQ(aims[1].first, 8228);  // the first timer over 8192
  EXPECT_EQ(aims[2].second, 15u);
  // Each wait is counted from the frame that ended the one before: 181 frames of 68 make 12308,
  // the first over 12288, and 7 make 476, the first to reach 410.
  EXPECT_EQ(aims[2].first, 8228 + 12308 + 476);
  EXPECT_EQ(aims[3].second, 14u);
  EXPECT_EQ(aims[3].first, aims[2].first + 1088);
  EXPECT_EQ(aims[4].second, 15u);
  EXPECT_EQ(aims[4].first, aims[3].first + 476);
}

// The phases' waits, by the timer before the frame's increase: "at least"
// waits move at their number, "over" waits one past it.
TEST_F(Place, ThePhaseWaitsMoveOnAtTheirTimes) {
  init_world_objects(world, host.io);
  world.clock.delta_time = 68;
  struct Case {
    std::int32_t phase, step, timer, step_after;
    std::uint64_t aimed;  // 99: no aim
  };
  // The cases stand in pairs on both sides of a wait's end. Phase 3 step 1 and phase 13 step 3 are
  // the "at least" waits, moving at 2458 and 410. Step 2 of phase 13 moves on without an aim, and
  // step 4 goes back to step 3, which makes the flicker a loop.
  const Case cases[] = {
      {3, 1, 2457, 1, 99},    {3, 1, 2458, 2, 4},     {8, 0, 2048, 0, 99},    {8, 0, 2049, 1, 8},
      {12, 1, 14336, 1, 99},  {12, 1, 14337, 2, 12},  {13, 1, 8192, 1, 99},   {13, 1, 8193, 2, 14},
      {13, 2, 12288, 2, 99},  {13, 2, 12289, 3, 99},  {13, 3, 409, 3, 99},    {13, 3, 410, 4, 15},
      {13, 4, 1024, 4, 99},   {13, 4, 1025, 3, 14},   {14, 0, 16384, 0, 99},  {14, 0, 16385, 1, 16},
  };
  for (const Case& c : cases) {
    set_phase(world, c.phase);
    world.fight.step = c.step;
    world.fight.timer = c.timer;
    world.fight.beam = 99;
    frame();
    EXPECT_EQ(world.fight.step, c.step_after) << c.phase << " at " << c.timer;
    EXPECT_EQ(world.fight.beam, c.aimed) << c.phase << " at " << c.timer;
    // set_phase ignores a phase that is already running, so phase 0 in between makes the next
    // case, often of the same phase, a real start.
    set_phase(world, 0);
  }
}

TEST_F(Place, ThePhaseFourChanceRisesFromElevenSeconds) {
  // The chance is out of 4096 and rises by 1228 over six seconds, 10923 / 65536 being about a
  // sixth. Halfway, at 57344, (12288 * 10923) >> 16 = 2048 and (2048 * 1228) >> 12 = 614, so it is
  // 859. From 69632 it stays at 1473.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {0, 245}, {45055, 245}, {45056, 245}, {57344, 245 + ((((12288 * 10923) >> 16) * 1228) >> 12)},
      {69632, 1473}, {200000, 1473}};
  for (const auto& [clock, chance] : cases) EXPECT_EQ(lightning_chance(clock), chance) << clock;
}

TEST_F(Place, PhaseFourDrawsFromThePairAndAStillFrameKeepsIt) {
  init_world_objects(world, host.io);
  world.chars.slots.resize(5);
  set_phase(world, 4);
  frame();  // the lightning starts
  EXPECT_EQ(world.fight.count, 1);
  EXPECT_EQ(world.effects.bolts.list.size(), effects::bolts::BOLT_COUNT);
  EXPECT_EQ(world.effects.bolts.owner, 2);
  // The frame's draws are repeated on a new pair, which starts as the entry leaves the fight's.
  // The first number's low 12 bits decide on a bolt, and a bolt draws two more. The seed's first
  // number, 2948139242, has 2282 there, not under 245, so one draw is all.
  RandomPair r;
  const std::uint32_t first = r.next();
  if ((first & 0xFFF) < 245) {
    r.next();
    r.next();
  }
  EXPECT_EQ(world.fight.random, r);
  world.clock.delta_time = 0;
  const RandomPair kept = world.fight.random;
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(world.fight.random.b, kept.b);
}

TEST_F(Place, PhasesFiveSendABoltEveryOtherFrameForTwoSeconds) {
  init_world_objects(world, host.io);
  world.chars.slots.resize(5);
  // Phase 4 starts the lightning on its first frame; this test goes straight to phase 5 and so has
  // to start the bolts itself.
  effects::bolts::start_bolts(world);
  set_phase(world, 5);
  const auto live = [&] {
    return std::count_if(world.effects.bolts.list.begin(), world.effects.bolts.list.end(),
                         [](const effects::bolts::Bolt& b) { return b.active != 0; });
  };
  frame();
  EXPECT_EQ(world.fight.beam, 5u);
  EXPECT_GE(live(), 1);  // the first frame's bolt (and the spark of chance 4096)
  // At exactly 8192, two seconds, the sending is already over. The unchanged pair shows it better
  // than a count of bolts, as those sent before may still be live.
  world.fight.clock = 8192;
  const RandomPair kept = world.fight.random;
  frame();
  EXPECT_EQ(world.fight.random, kept);  // past two seconds nothing is drawn
}

TEST_F(Place, MinusOneStopsThePhaseWorkAndTheClocks) {
  init_world_objects(world, host.io);
  set_phase(world, -1);
  frame();
  EXPECT_EQ(world.fight.clock, 0);
  EXPECT_EQ(world.fight.beam_on, 0u);
  EXPECT_TRUE(host.canvas.draws.empty());
}

// The place's lightning passes through the player: a bolt grown across his
// bone 1 is neither cut nor marked and does no harm.
TEST_F(Place, TheScenesBoltsPassThroughThePlayer) {
  world.sound.requests.recording = true;
  start_lightning(world, host.io, {524288, -262144});
  auto& b = world.effects.bolts;
  auto& bones = world.corve.bones;
  bones.grow(2);
  bones.list[1].rotation = anim::bones::IDENTITY;
  bones.list[1].translation = {0, -1000, 0};
  bones.list[1].fresh = 0;
  auto& bolt = b.list[0];
  bolt.active = 1;
  bolt.kind = 4;
  bolt.life = 4096;
  bolt.time_left = 2048;
  bolt.point_count = 3;
  for (std::int32_t k = 0; k < 3; ++k) {
    auto& p = bolt.points[static_cast<std::size_t>(k)];
    // Points are relative to the lightning's place, at a sixteenth of its scale. Taking the place
    // off puts them about the world's origin, at x -40, 0 and 40 and y -1000, the middle one right
    // on bone 1.
    p.x = -(b.place[0] >> 4) + (k - 1) * 40;
    p.y = -1000;
    p.z = -(b.place[1] >> 4);
    p.colour = 0xC0C0C0;
  }
  world.corve.damage = 0;
  // A cut would change point_count and a hit would set hit_done, so the checks below cover each
  // way the player could stop the bolt.
  effects::bolts::update_bolts(world);
  EXPECT_EQ(world.corve.damage, 0);
  EXPECT_EQ(b.list[0].hit_done, 0);
  EXPECT_EQ(b.list[0].point_count, 3);
}

TEST_F(Place, TheSongByTheSeenFlag) {
  room_music(world, 1);
  EXPECT_EQ(world.sound.requests.chosen_song, 35);
  world.save.set_story_flag(391);
  // Flag 391, which also helps choose the ending, is read on every call, so the song changes
  // without a new entry.
  room_music(world, 1);
  EXPECT_EQ(world.sound.requests.chosen_song, 40);
}

TEST_F(Place, ThePlaceIsInTheTableWithItsSixHooks) {
  const PlaceEntry& e = matched(world);
  EXPECT_EQ(e.name, "map7_s03");
  EXPECT_EQ(e.start_map_state, nullptr);
  EXPECT_NE(e.init_world_objects, nullptr);
  EXPECT_NE(e.update_world_objects, nullptr);
  EXPECT_NE(e.after_camera, nullptr);
  EXPECT_NE(e.hand_over, nullptr);
  EXPECT_NE(e.room_music, nullptr);
  EXPECT_NE(e.event, nullptr);
  EXPECT_EQ(e.variant, 0);
}

// The last place's busy scenes as the benchmarks set them up.
struct Busy : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  engine::scene::Frame frame;
  Busy() { ::testing::last_fight::place(world, *host.data); }
  // Runs one 40 times uncounted, while its lists grow to the size they need, then returns the
  // number of allocations made over 20 more calls. A list that still grows after the warm calls
  // makes the count rise above 0.
  template <typename F>
  long warm_then_count(F&& one) {
    for (int warm = 0; warm < 40; ++warm) one();
    return engine::counted::during([&] {
      for (int i = 0; i < 20; ++i) one();
    });
  }
};

TEST_F(Busy, TheFightsWarmFramesAllocateNothing) {
  // Phase 4's lightning at its highest chance, both beams drawn, the hot
  // blast and burst spread and handed over.
  ::testing::last_fight::fight(world, *host.data);
  auto& f = world.fight;
  const auto one = [&] {
    ::testing::last_fight::fight_refill(world);
    // Draws left from call to call would pile up until their list had to grow, and the count would
    // no longer be 0.
    host.canvas.clear_step();
    after_camera(world, host.io);
    effects::heat::update(f.blast, world, &world.random);
    effects::heat::update_burst(f.burst, world);
    frame.clear();
    hand_over(world, frame);
    ++world.clock.ticks;
  };
  EXPECT_EQ(warm_then_count(one), 0);
  // A scene that hands nothing over would allocate nothing either, so the item count proves that
  // the measured frames were full.
  EXPECT_GT(frame.items.size(), 1000u);
}

TEST_F(Busy, TheBossLightningsWarmFramesAllocateNothing) {
  namespace bolts = effects::bolts;
  ::testing::last_fight::lightning(world, true);
  const auto one = [&] {
    ::testing::last_fight::lightning_refill(world);
    bolts::update_boss(world);
    bolts::update_burst(world);
    frame.clear();
    bolts::hand_over(world, frame);
  };
  EXPECT_EQ(warm_then_count(one), 0);
  EXPECT_GT(frame.items.size(), 100u);
}

TEST_F(Busy, TheEndingsLightShowsWarmFramesAllocateNothing) {
  namespace ending = effects::ending;
  ::testing::last_fight::light_show(world);
  const auto one = [&] {
    ::testing::last_fight::light_show_refill(world);
    ending::frame(world, {.effects_on = true, .held = false, .flash = true});
    frame.clear();
    ending::hand_over(world, frame);
    ++world.clock.ticks;
  };
  EXPECT_EQ(warm_then_count(one), 0);
  EXPECT_GT(frame.items.size(), 100u);
}

}  // namespace
}  // namespace game::maps::places::map7_s03

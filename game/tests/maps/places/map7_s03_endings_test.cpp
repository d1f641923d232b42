// The endings' hand-over and per-frame objects: the cleared game's
// statistics by ending (the count held at 99), script 7's two roads to the
// credits, the BIN object's turn and the endless objects' scroll, the
// weapon put aside at a scene's start, the track placements, and the skip
// road before the fight to its end state.
#include "game/src/maps/places/map7_s03_endings.hpp"

#include <gtest/gtest.h>

#include "game/src/anim/cutscene.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/places/map7_s03.hpp"
#include "game/src/maps/places/map7_s03_before_fight.hpp"
#include "game/tests/flag_readers.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map7_s03::endings {
namespace {

struct Endings : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Endings() {
    world.map.name = "map7_s03";
    start_state(world);
    init_world_objects(world, host.io);
    answered();
    world.play_state = PlayState::EventCall;
    world.sound.links.loads = &host.loads;
  }
  // A scene after the fight about to start, with or without the bond.
  void fresh_scene(bool bound) {
    world.save.story_flags.clear();
    if (bound) world.save.set_story_flag(449);
    world.play_state = PlayState::EventCall;
    world.steps[5] = 0;
    world.fight.scene_phase = 0;
    world.fight.running = 0;
    world.chars.slots.clear();
    set_phase(world, 0);
  }
  // Calls script n as frames go by, a pad closing each message, until the
  // event ends; the fade's own step is not run here, so a fade to black is
  // taken as reached.
  template <typename Each>
  void play_scene(std::uint32_t script, Each each) {
    world.options.control(Action::Enter) = game::testing::ENTER;
    for (int calls = 0; calls < 8000 && world.play_state == PlayState::EventCall; ++calls) {
      host.loads.settle();
      host.pad(calls % 2 ? game::testing::ENTER : 0u);
      event(world, host.io, script);
      answered();
      ++world.clock.ticks;
      if (world.fade.status == 3) world.fade.status = 5;
      each();
    }
  }
  // The file queue's requests counted answered, as the step would take them.
  void answered() { world.files.reset(host.loads); }
  // Calls script n until the event ends (at most `limit` calls).
  int run(std::uint32_t script, int limit = 400) {
    for (int i = 1; i <= limit; ++i) {
      host.loads.settle();
      event(world, host.io, script);
      answered();
      if (world.play_state != PlayState::EventCall || world.game_state != GameState::InGame) return i;
    }
    return -1;
  }
};

TEST_F(Endings, ScriptEightWritesTheClearedGameByEndingAndHandsOverToTheStatusMenu) {
  struct Case {
    std::int32_t ending;
    std::uint8_t cleared_before, cleared_after, bit;
  };
  for (const Case& c : {Case{1, 0, 1, 1}, Case{3, 98, 99, 4}, Case{4, 99, 99, 8}, Case{2, 5, 6, 2}}) {
    world.fight.ending = c.ending;
    world.save.stats.games_cleared = c.cleared_before;
    world.save.stats.endings_cleared = 0x10;
    world.options.extras_unlocked = 0;
    world.options_changed = false;
    world.play_state = PlayState::EventCall;
    world.steps[5] = 0;
    ASSERT_GT(run(8), 0) << c.ending;
    EXPECT_EQ(world.play_state, PlayState::StatusMenu);
    EXPECT_EQ(world.save.stats.games_cleared, c.cleared_after) << c.ending;
    EXPECT_EQ(world.save.stats.ending_reached, c.bit);
    EXPECT_EQ(world.save.stats.endings_cleared, 0x10 | c.bit);
    EXPECT_EQ(world.options.extras_unlocked, c.bit);
    EXPECT_TRUE(world.options_changed);
    EXPECT_EQ(world.steps[5], 0);
    EXPECT_EQ(world.fade.status, 5);
  }
}

TEST_F(Endings, ScriptSevenGoesStraightToTheWhiteFadeForEndingsOneAndTwo) {
  world.fight.ending = 2;
  event(world, host.io, 7);
  EXPECT_EQ(world.steps[5], 3);
  EXPECT_FALSE(world.credits.picture_asked);
  event(world, host.io, 7);
  EXPECT_EQ(world.fade.status, 10);
  EXPECT_EQ(world.fade.speed, 4096);
  event(world, host.io, 7);  // still fading out
  EXPECT_EQ(world.game_state, GameState::InGame);
  world.fade.status = 13;  // white reached
  host.loads.settle();
  world.steps[0] = 2;  // the game's own step words, which the credits screen reads as its own
  world.steps[1] = 7;
  event(world, host.io, 7);
  EXPECT_EQ(world.game_state, GameState::Credits);
  for (std::size_t i = 0; i <= 9; ++i) EXPECT_EQ(world.steps[i], 0) << i;  // the screen opens from its start
  EXPECT_EQ(world.previous, GameState::InGame);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(world.save.story_flag(588));
}

TEST_F(Endings, ScriptSevenLoadsTheRollFirstForEndingsThreeAndFour) {
  world.fight.ending = 3;
  event(world, host.io, 7);
  EXPECT_TRUE(world.credits.picture_asked);
  EXPECT_GE(world.steps[5], 1);
  EXPECT_NE(world.steps[5], 3);
}

// Whichever the ending, script 7 keeps the player as its step 0 froze him:
// the credits open with him still held, only the play state, the event
// block and story flag 588 written.
TEST_F(Endings, ScriptSevenOpensTheCreditsWithThePlayerStillHeldForEveryEnding) {
  auto& credits = host.data->credits;
  credits.rolls.assign(5, records::credits::Roll{4200, 12, 300});
  credits.lines.assign(24, {33, 34});
  for (const std::int32_t ending : {1, 2, 3, 4}) {
    world.game_state = GameState::InGame;
    world.play_state = PlayState::EventCall;
    world.steps.fill(0);
    world.fade.status = 0;
    world.save.story_flags.clear();
    world.corve.scripted = 0;
    world.corve.control_state = 0;
    world.fight.ending = ending;
    int calls = 0;
    for (; calls < 40 && world.game_state == GameState::InGame; ++calls) {
      host.loads.settle();
      event(world, host.io, 7);
      answered();
      if (world.fade.status == 10) world.fade.status = 13;  // white reached
    }
    ASSERT_EQ(world.game_state, GameState::Credits) << "ending " << ending << " after " << calls << " calls";
    EXPECT_EQ(world.corve.scripted, 1) << ending;
    EXPECT_EQ(world.corve.control_state, 52) << ending;
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << ending;
    for (std::size_t i = 5; i <= 9; ++i) EXPECT_EQ(world.steps[i], 0) << ending << " word " << i;
    EXPECT_TRUE(world.save.story_flag(588)) << ending;
  }
}

// Script 4 plays the closing picture by the bond: the long form's five
// track changes or the short form's three, the roll made ready and its song
// started under it, the player handed back with the borders opening and the
// screen faded to white; its flags are left on every call, and a later call
// only ends the event.
TEST_F(Endings, TheClosingPictureRunsItsTracksByTheBondAndHandsThePlayerBack) {
  struct Span {
    std::int32_t from, to;
    std::string track;
  };
  struct Case {
    bool bound;
    std::vector<Span> spans;  // the track each step plays on
  };
  const Case cases[] = {
      {true, {{1, 16, "ENDAA"}, {17, 19, "ENDAB"}, {20, 22, "ENDAA"}, {23, 30, "ENDAB"}, {31, 35, "ENDAA"}}},
      {false, {{1, 3, "ENDBA"}, {4, 7, "ENDBB"}, {8, 11, "ENDBA"}}}};
  for (const Case& c : cases) {
    fresh_scene(c.bound);
    before_fight::clear_character(world, 0, 27);
    before_fight::clear_character(world, 5, 37);
    world.fight.track_name.clear();
    world.credits = {};
    auto& credits = host.data->credits;
    credits.rolls = {{4200, 12, 300}, {4201, 30, 300}};
    credits.lines.assign(24, {33, 34});
    world.fight.ending = 1;
    std::vector<Span> seen;  // the steps each call began at, by the track it left
    std::int32_t began = 0, highest = 0;
    int calls = 0;
    bool sparks = false, flags_first = false;
    play_scene(4, [&] {
      ++calls;
      if (calls == 1) flags_first = world.save.story_flag(c.bound ? 583 : 585) && world.save.story_flag(587);
      const std::string& t = world.fight.track_name;
      if (began >= 1 && began <= c.spans.back().to) {
        if (seen.empty() || seen.back().track != t) seen.push_back({began, began, t});
        seen.back().to = began;
      }
      began = world.steps[5];
      highest = std::max(highest, world.steps[5]);
      sparks = sparks || world.fight.running == 1;
      // The fade's own step is not run: a fade in ends, a fade to white holds.
      if (world.fade.status == 7 || world.fade.status == 15) world.fade.status = 1;
      if (world.fade.status == 11) world.fade.status = 13;
    });
    ASSERT_EQ(world.play_state, PlayState::Gameplay) << c.bound << " step " << world.steps[5];
    ASSERT_EQ(seen.size(), c.spans.size()) << c.bound;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].track, c.spans[i].track) << c.bound << " " << i;
      EXPECT_EQ(seen[i].from, c.spans[i].from) << c.bound << " " << i;
      EXPECT_EQ(seen[i].to, c.spans[i].to) << c.bound << " " << i;
    }
    EXPECT_EQ(highest, c.spans.back().to + 1) << c.bound;
    EXPECT_TRUE(flags_first);
    EXPECT_TRUE(sparks);
    EXPECT_EQ(world.fight.running, 0);
    EXPECT_EQ(world.fight.show_real, 0);
    EXPECT_EQ(world.fight.scene_phase, 1);
    EXPECT_EQ(world.events.border_status, 22);
    EXPECT_EQ(world.corve.health, 409600);
    EXPECT_TRUE(world.credits.picture_asked);
    EXPECT_EQ(world.effects.particles.room_weather, 2);
    for (const std::int32_t f : {575, c.bound ? 583 : 585, 587}) EXPECT_TRUE(world.save.story_flag(f)) << f;
    EXPECT_FALSE(world.save.story_flag(c.bound ? 585 : 583));
    if (c.bound) {
      EXPECT_EQ(world.chars.slots[0].kind, 0);  // Corve's partner leaves with the picture
      EXPECT_EQ(world.fight.blend, 409600);
    } else {
      EXPECT_EQ(world.chars.slots[5].kind, 0);
    }
    world.play_state = PlayState::EventCall;
    world.steps[5] = 5;
    const std::int32_t roll = world.credits.time;
    ASSERT_GT(world.credits.speed, 0);
    event(world, host.io, 4);
    EXPECT_EQ(world.play_state, PlayState::Gameplay);
    EXPECT_EQ(world.fight.scene_phase, 0);
    EXPECT_EQ(world.steps[5], 0);
    EXPECT_EQ(world.credits.time, roll + world.credits.speed);
  }
}

// The weather turns in step 31 of the long form and step 8 of the short one,
// and the rumble runs in steps 1 to 13 or 1 to 5; the roll moves on every call.
TEST_F(Endings, TheClosingPicturesWeatherAndRumbleStartAtTheirSteps) {
  struct Case {
    bool bound;
    std::int32_t step;
    bool weather, rumble;
  };
  const Case cases[] = {{true, 0, false, false},  {true, 1, false, true},   {true, 13, false, true},
                        {true, 14, false, false}, {true, 30, false, false}, {true, 31, true, false},
                        {true, 32, false, false}, {false, 0, false, false}, {false, 1, false, true},
                        {false, 5, false, true},  {false, 6, false, false}, {false, 7, false, false},
                        {false, 8, true, false},  {false, 9, false, false}};
  host.data->tables.vibration_steps.assign(10, data::VibrationStep{});
  host.data->tables.vibration_steps[9].length = 100;
  for (const Case& c : cases) {
    fresh_scene(c.bound);
    world.vibration = {};
    world.vibration.initialised = true;
    world.steps[5] = c.step;
    world.effects.particles.room_weather = 0;
    const std::uint32_t tagged = world.vibration.tagged_starts;
    world.credits.time = 100;
    world.credits.speed = 3;
    event(world, host.io, 4);
    EXPECT_EQ(world.effects.particles.room_weather == 2, c.weather) << c.bound << " " << c.step;
    EXPECT_EQ(world.vibration.tagged_starts != tagged, c.rumble) << c.bound << " " << c.step;
    EXPECT_EQ(world.credits.time, 103) << c.bound << " " << c.step;
    EXPECT_TRUE(world.save.story_flag(587));
  }
}

// Script 3 plays the scene right after the fight: the Vexarch of slot 2
// gives way to the bloody Broodel in slot 5, fight phases 11 to 15, the
// sparks and the flash; bound to Vessa she comes in slot 0, and Drossler
// comes in slot 3 either way. A later call closes with story flag 579.
TEST_F(Endings, TheSceneAfterTheFightPlaysThroughAndALaterCallLeavesItsFlag) {
  for (const bool bound : {false, true}) {
    fresh_scene(bound);
    before_fight::clear_character(world, 2, 22);
    world.fight.scene_flags[BOS] = 1;
    std::vector<std::int32_t> phases;
    bool broodel = false, vessa = false, drossler = false, flash = false;
    play_scene(3, [&] {
      const auto kind = [&](std::size_t k) { return k < world.chars.slots.size() ? world.chars.slots[k].kind : 0; };
      if (phases.empty() || phases.back() != world.fight.phase) phases.push_back(world.fight.phase);
      broodel = broodel || kind(5) == 37;
      vessa = vessa || kind(0) == 27;
      drossler = drossler || kind(3) == 39;
      flash = flash || world.fight.flash == 1;
    });
    ASSERT_EQ(world.play_state, PlayState::Gameplay) << bound << " step " << world.steps[5];
    EXPECT_EQ(phases, (std::vector<std::int32_t>{0, 11, 12, 13, 14, 15})) << bound;
    EXPECT_TRUE(broodel);
    EXPECT_EQ(vessa, bound);
    EXPECT_TRUE(drossler);
    EXPECT_TRUE(flash);  // steps 38 and 39 flash on both roads
    EXPECT_EQ(world.chars.slots[2].kind, 0);
    EXPECT_EQ(world.chars.slots[3].kind, 0);
    EXPECT_EQ(world.fight.scene_flags[BOS], 0);
    EXPECT_EQ(world.fight.scene_flags[DRO], 0);
    EXPECT_TRUE(world.save.story_flag(592));
    EXPECT_TRUE(world.save.story_flag(593));
    EXPECT_FALSE(world.save.story_flag(579));
    world.play_state = PlayState::EventCall;
    event(world, host.io, 3);
    EXPECT_EQ(world.play_state, PlayState::Gameplay);
    EXPECT_TRUE(world.save.story_flag(579));
    EXPECT_EQ(world.fight.scene_phase, 0);
  }
}

// Script 5 plays the conversation: the Broodel's slot 4 removed, fight
// phases 7 and 8, the sparks running; bound to Vessa it keeps them running
// and closes a call later (584, then 587), else it stops them at once (586,
// 587).
TEST_F(Endings, TheConversationClosesByTheBondWithVessa) {
  for (const bool bound : {false, true}) {
    fresh_scene(bound);
    before_fight::clear_character(world, 4, 36);
    world.fight.scene_flags[OSK] = 1;
    std::vector<std::int32_t> phases;
    bool sparks = false;
    int closing_calls = 0;
    play_scene(5, [&] {
      if (phases.empty() || phases.back() != world.fight.phase) phases.push_back(world.fight.phase);
      sparks = sparks || world.fight.running == 1;
      if (world.fight.scene_phase >= 2) ++closing_calls;
    });
    ASSERT_EQ(world.play_state, PlayState::Gameplay) << bound << " step " << world.steps[5];
    EXPECT_TRUE(sparks);
    EXPECT_EQ(phases, (std::vector<std::int32_t>{7, 8})) << bound;
    EXPECT_EQ(world.chars.slots[4].kind, 0);
    EXPECT_EQ(world.fight.scene_flags[OSK], 0);
    EXPECT_EQ(world.fight.scene_phase, 0);
    EXPECT_EQ(world.corve.health, 409600);
    EXPECT_EQ(world.events.border_status, 22);
    EXPECT_TRUE(world.save.story_flag(587));
    EXPECT_EQ(world.save.story_flag(584), bound);
    EXPECT_EQ(world.save.story_flag(586), !bound);
    EXPECT_EQ(world.fight.running, bound ? 1 : 0);
    EXPECT_EQ(closing_calls, bound ? 2 : 1) << bound;
  }
}

// Script 6 plays its scene on ENDC with Vessa in slot 0 and the sparks
// running, closes its message, fades to black, hands the player back with
// the sparks off and Vessa gone; a later call only closes again, leaving
// story flag 590.
TEST_F(Endings, TheClosingWithVessaPlaysThroughAndALaterCallLeavesItsFlag) {
  world.save.story_flags.clear();
  bool vessa = false, sparks = false;
  std::int32_t highest = 0;
  play_scene(6, [&] {
    highest = std::max(highest, world.steps[5]);
    vessa = vessa || (!world.chars.slots.empty() && world.chars.slots[0].kind == 27 && world.fight.scene_flags[VESSA] == 1);
    sparks = sparks || world.fight.running == 1;
  });
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << "step " << world.steps[5];
  EXPECT_GE(highest, 13);
  EXPECT_TRUE(vessa);
  EXPECT_TRUE(sparks);
  EXPECT_EQ(world.fight.running, 0);
  EXPECT_EQ(world.fight.scene_phase, 2);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.chars.slots[0].kind, 0);
  EXPECT_FALSE(world.save.story_flag(590));
  world.play_state = PlayState::EventCall;
  event(world, host.io, 6);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(world.save.story_flag(590));
  EXPECT_EQ(world.fight.scene_phase, 2);
}

TEST_F(Endings, OtherScriptsEndTheEventAtOnce) {
  for (const std::uint32_t script : {0u, 1u, 9u, 200u}) {
    world.play_state = PlayState::EventCall;
    event(world, host.io, script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script;
  }
}

TEST_F(Endings, TheBinTurnsByEighteenAndTheEndlessObjectsScrollBy181AFrame) {
  world.clock.delta_time = 68;
  LastFight& f = world.fight;
  f.scene_flags[BIN] = 1;
  f.show_ura = 1;
  f.scroll = 81920 - 100;
  update_world_objects(world, host.io);
  EXPECT_EQ(f.bin_turn, -18);
  EXPECT_EQ(f.bin_angles, (std::array<std::int16_t, 3>{0, 0, 0}));
  EXPECT_EQ(f.scroll, 81920 - 100 + 181 - 81920);
  EXPECT_EQ(f.scroll_layer, 1);
  update_world_objects(world, host.io);
  EXPECT_EQ(f.bin_turn, -36);
  EXPECT_EQ(f.bin_angles[0], -18);
  // Held scroll.
  f.show_ura = 2;
  const std::int32_t s = f.scroll;
  update_world_objects(world, host.io);
  EXPECT_EQ(f.scroll, s);
}

// Each shown endless object stands three times, 81920 apart, as layers
// n - 1, n and n + 1 of the scroll's layer n (bytes); the scroll wraps, and
// the layer moves up, only once it is above 81920.
// Step 22 of the Quarra scene: past 260 x 4096 a stage of 1 becomes 2, and
// past 285 x 4096 a stage of 2 becomes 3, both in one frame when the time
// has jumped past them.
TEST_F(Endings, TheQuarraScenesStagesPass260And285Frames) {
  world.clock.delta_time = 68;  // the run adds 10 x 68 a frame
  struct Row {
    std::int32_t stage, lands, now;
  };
  const Row rows[] = {{1, 260 * 4096, 1},     {1, 260 * 4096 + 1, 2}, {2, 285 * 4096, 2},
                      {2, 285 * 4096 + 1, 3}, {1, 285 * 4096 + 1, 3}, {3, 286 * 4096, 3}};
  for (const Row& r : rows) {
    world.steps = {};
    world.steps[5] = 22;
    world.fight.quarra_stage = static_cast<decltype(world.fight.quarra_stage)>(r.stage);
    world.fight.track_time = r.lands - 680;
    before_fight::quarra_scene(world, host.io);
    ASSERT_EQ(world.fight.track_time, r.lands);
    EXPECT_EQ(world.fight.quarra_stage, r.now) << r.stage << " " << r.lands;
  }
}

TEST_F(Endings, TheEndlessCopiesStandInTheLayersAroundTheScrollWhichWrapsAbove81920) {
  for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;  // every model found
  world.clock.delta_time = 68;  // 181 a frame
  LastFight& f = world.fight;
  struct Case {
    std::int32_t scroll, after;
    std::uint8_t layer, now;
  };
  const Case cases[] = {
      {81920 - 182, 81919, 7, 7}, {81920 - 181, 81920, 7, 7}, {81920 - 180, 1, 7, 8},
      {0, 181, 0, 0},  // below layer 0 stands layer 255
      {81920, 181, 255, 0},  // layer 255 wraps to 0
  };
  for (const Case& c : cases) {
    f.show_real = 1;
    f.show_ura = f.show_under = 0;
    f.scroll = c.scroll;
    f.scroll_layer = c.layer;
    world.map.objects.shown.clear();
    update_world_objects(world, host.io);
    EXPECT_EQ(f.scroll, c.after) << c.scroll;
    EXPECT_EQ(f.scroll_layer, c.now) << c.scroll;
    const auto& shown = world.map.objects.shown;
    ASSERT_EQ(shown.size(), 3u) << c.scroll;
    const std::int32_t zs[] = {573440, 655360, 491520};
    const std::uint8_t layers[] = {c.now, static_cast<std::uint8_t>(c.now - 1), static_cast<std::uint8_t>(c.now + 1)};
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(shown[k].object, f.objects[REAL]);
      EXPECT_EQ(shown[k].x, 409600 >> 4);
      EXPECT_EQ(shown[k].z, -(c.after + zs[k]) >> 4) << c.scroll << " copy " << k;
      EXPECT_EQ(shown[k].instance, std::optional<std::uint16_t>{layers[k]}) << c.scroll << " copy " << k;
    }
  }
}

// While story flag 577 is set and 578 and 582 are clear, every frame the
// boss camera looks at slot 2 with story flag 391 set, else at slot 4;
// otherwise the camera is left alone.
TEST_F(Endings, TheBossCameraLooksAtSlotTwoOrFourEachFrameFromFlag577To578) {
  world.chars.slots.resize(5);
  world.chars.slots[2].position = {200000, 0, 100000};
  world.chars.slots[4].position = {-200000, 0, 100000};
  world.corve.x = world.corve.z = 0;
  struct Case {
    std::vector<std::int32_t> flags;
    std::optional<std::size_t> slot;
  };
  const Case cases[] = {{{577}, 4},      {{577, 391}, 2}, {{}, std::nullopt},
                        {{577, 578}, std::nullopt}, {{577, 582}, std::nullopt}, {{391}, std::nullopt}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const std::int32_t f : c.flags) world.save.set_story_flag(f);
    world.camera.look = {1, 2, 3};
    update_world_objects(world, host.io);
    if (!c.slot) {
      EXPECT_EQ(world.camera.look, (std::array<std::int32_t, 3>{1, 2, 3})) << c.flags.size();
      continue;
    }
    const auto& at = world.chars.slots[*c.slot].position;
    EXPECT_NEAR(world.camera.look[0], at[0], 4096) << *c.slot;
    EXPECT_NEAR(world.camera.look[2], at[2], 4096) << *c.slot;
  }
}

TEST_F(Endings, ASceneStartPutsTheWeaponAsideReducedByTen) {
  for (const auto& [held, kept] : {std::pair<std::int8_t, std::uint8_t>{13, 3}, {40, 40}, {-1, 255}, {31, 1}}) {
    world.held.weapon = held;
    freeze_for_scene(world);
    EXPECT_EQ(world.corve.put_aside_weapon, kept) << int{held};
    EXPECT_EQ(world.held.weapon, -1);
    EXPECT_EQ(world.events.border_status, 20);
    EXPECT_TRUE(game::testing::readers::borders_keep_camera(world, host.io));
  }
}

TEST_F(Endings, TheTrackPlacesTheSwitchedCastAndTheLaterNameWins) {
  const auto t = game::testing::track({"HERO", "VESSA", "LITL", "BINX", "BIN", "BABY1"}, 8);
  game::testing::write_track(host.root / "data", "cutscenes/X", t);
  world.fight.tracks.push_back({"X", std::nullopt, t});
  LastFight& f = world.fight;
  f.track_name = "X";
  f.track_time = 2 * 4096;
  world.chars.slots.resize(3);
  f.scene_flags[HERO] = 1;
  f.scene_flags[VESSA] = 1;
  f.scene_flags[LITL] = 1;
  f.scene_flags[BIN] = 1;
  f.scene_flags[BABY] = 1;
  cutscene_tracks(world, host.io.loads);
  const auto at = [&](std::size_t i) { return anim::cutscene::character_at(t, t.characters[i], 2 * 4096).position; };
  EXPECT_EQ(world.corve.x, at(0)[0]);
  EXPECT_EQ(world.chars.slots[0].position, at(2));  // LITL after VESSA
  EXPECT_EQ(f.track_point, at(4));  // "BIN" alone, not "BINX"
  EXPECT_EQ(f.track_point2, at(5));
  // Below 0 nothing is placed.
  world.corve.x = 1;
  f.track_time = -1;
  cutscene_tracks(world, host.io.loads);
  EXPECT_EQ(world.corve.x, 1);
}

// The place entered through the whole game step with its script 2 at once
// and two tracks in the data folder.
void enter_last_place(game::testing::Host& h, bool saw, bool bound = false) {
  auto& record = h.data->maps.maps[0];
  record.name = "map7_s03";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP7_S03";
  game::testing::one_event(record, 2);
  for (const char* name : {"LAST12", "LAST5", "LAST3"}) {
    game::testing::write_track(h.root / "data", std::string("cutscenes/") + name,
                               game::testing::track({"HERO", "VESSA", "QUARA", "BRNIA", "DRO", "OSK", "BOS"}, 800));
  }
  game::testing::enter_until_event(h, 0);
  h.world.options.control(Action::Skip) = game::testing::SKIP;
  if (saw) h.world.save.set_story_flag(391);
  if (bound) h.world.save.set_story_flag(449);
}

// A skip pressed in the Quarra scene (phase 2) and in the opening after it
// (phase 3) ends with the boss placed for the fight.
TEST(LastPlaceRun, ASkipEndsWithTheBossPlacedAndThePlayerHandedBack) {
  struct Case {
    bool saw, bound;
    std::uint8_t skip_in;
    std::size_t slot;
    std::int32_t kind, phase;
    Switch boss_flag;
  };
  for (const Case& c : {Case{true, false, before_fight::QUARRA, 2, 22, -1, BOS},
                        Case{false, false, before_fight::QUARRA, 4, 36, 6, OSK},
                        Case{false, false, before_fight::FIGHT_OPENING, 4, 36, 6, OSK},
                        Case{false, true, before_fight::OPENING, 4, 36, 6, OSK},
                        Case{true, true, before_fight::OPENING, 2, 22, -1, BOS},
                        Case{true, false, before_fight::FIGHT_OPENING, 2, 22, -1, BOS}}) {
    game::testing::Host h;
    auto& w = h.world;
    enter_last_place(h, c.saw, c.bound);
    bool skipped = false;
    game::testing::run_scenes(
        h, 6000, 8000, [&] { return w.save.story_flag(577); },
        [&](int) -> std::optional<input::PadReading> {
          if (skipped || w.fight.scene_phase != c.skip_in) return std::nullopt;
          skipped = true;
          return input::PadReading{game::testing::SKIP, 0, 0, 0, 0, 1};
        },
        [](int) {});
    ASSERT_TRUE(skipped) << c.saw << c.bound << int{c.skip_in};
    const LastFight& f = w.fight;
    ASSERT_GT(w.chars.slots.size(), c.slot);
    EXPECT_EQ(w.chars.slots[c.slot].kind, c.kind);
    EXPECT_EQ(f.phase, c.phase);
    EXPECT_EQ(f.track_time, -1);
    EXPECT_EQ(f.scene_flags[c.boss_flag], 1);
    for (std::size_t i = 1; i < SCENE_FLAGS; ++i) {
      if (i != c.boss_flag) {
        EXPECT_EQ(f.scene_flags[i], 0) << i;
      }
    }
    EXPECT_EQ(f.scene_phase, 0);
    EXPECT_EQ(w.play_state, PlayState::Gameplay);
    EXPECT_FALSE(w.save.story_flag(576));
  }
}

// The scene before the fight played through the whole game step when the
// player neither saw the Vexarch nor was bound: the Quarra scene on LAST12,
// the opening on LAST5, the fight phases it sets, and the player handed back
// with the Broodel in slot 4; a pad closes every message.
TEST(LastPlaceRun, TheQuarraSceneAndTheSecondOpeningLeadToTheFight) {
  game::testing::Host h;
  auto& w = h.world;
  enter_last_place(h, false);
  ASSERT_EQ(w.map.name, "map7_s03");
  std::vector<std::int32_t> phases;
  std::int32_t highest = 0;
  game::testing::run_scenes(
      h, 6000, 8000, [&] { return w.save.story_flag(577); }, [](int) { return std::nullopt; },
      [&](int) {
        if (phases.empty() || phases.back() != w.fight.phase) phases.push_back(w.fight.phase);
        if (w.fight.scene_phase == before_fight::QUARRA) highest = std::max(highest, w.steps[5]);
      });
  EXPECT_GE(highest, 30);  // the Quarra scene went its whole way
  // Entry's 0, the Quarra scene's 1, 2, 3, the opening's 4 and 5.
  EXPECT_EQ(phases, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
  ASSERT_GT(w.chars.slots.size(), 4u);
  EXPECT_EQ(w.chars.slots[4].kind, 36);
  EXPECT_EQ(w.fight.broodel_left, 1);
  EXPECT_EQ(w.fight.track_time, -1);
  EXPECT_EQ(w.play_state, PlayState::Gameplay);
  EXPECT_TRUE(w.save.story_flag(592));
  EXPECT_TRUE(w.save.story_flag(593));
}

// Bound to Vessa: the opening with her comes first (Vessa, Quarra and Brinne
// placed, the blast thrown), then the Quarra scene without loading its cast
// again and the opening without the Vexarch.
TEST(LastPlaceRun, TheOpeningWithVessaLeadsIntoTheQuarraScene) {
  game::testing::Host h;
  auto& w = h.world;
  enter_last_place(h, false, true);
  std::int32_t highest = 0;
  std::int32_t vessa = 0;
  bool blast = false;
  std::vector<std::uint8_t> scene_phases;
  game::testing::run_scenes(
      h, 6000, 8000, [&] { return w.save.story_flag(577); }, [](int) { return std::nullopt; },
      [&](int) {
        const LastFight& f = w.fight;
        if (scene_phases.empty() || scene_phases.back() != f.scene_phase) scene_phases.push_back(f.scene_phase);
        if (f.scene_phase != before_fight::OPENING) return;
        highest = std::max(highest, w.steps[5]);
        if (!w.chars.slots.empty() && w.chars.slots[0].kind == 27) vessa = std::max(vessa, w.steps[5]);
        blast = blast || (w.steps[5] == 12 && !f.blast.grid.empty());
      });
  EXPECT_GE(highest, 17);  // the whole opening, to its fade
  EXPECT_GE(vessa, 17);    // Vessa stays in slot 0 until its end
  EXPECT_TRUE(blast);
  EXPECT_EQ(scene_phases, (std::vector<std::uint8_t>{before_fight::OPENING, before_fight::QUARRA, before_fight::FIGHT_OPENING, before_fight::END,
                                                     before_fight::START}));
  EXPECT_EQ(w.fight.scene_flags[VESSA], 0);
  EXPECT_FALSE(w.save.story_flag(576));
  ASSERT_GT(w.chars.slots.size(), 4u);
  EXPECT_EQ(w.chars.slots[0].kind, 0);
  EXPECT_EQ(w.chars.slots[4].kind, 36);
  EXPECT_EQ(w.play_state, PlayState::Gameplay);
}

// The player saw the Vexarch: after the Quarra scene the opening on LAST3
// brings Drossler, the Broodel and its burst (fight phase 9), the little
// Vexarch and the bone glows (phase 10), and hands the player back with the
// Vexarch in slot 2 at fight phase 10.
TEST(LastPlaceRun, TheOpeningWithTheVexarchEndsWithItInSlotTwo) {
  game::testing::Host h;
  auto& w = h.world;
  enter_last_place(h, true);
  std::vector<std::int32_t> phases;
  std::int32_t highest = 0;
  bool burst = false, drossler = false, little = false;
  game::testing::run_scenes(
      h, 9000, 12000, [&] { return w.save.story_flag(577); }, [](int) { return std::nullopt; },
      [&](int) {
        const LastFight& f = w.fight;
        if (phases.empty() || phases.back() != f.phase) phases.push_back(f.phase);
        if (f.scene_phase != before_fight::FIGHT_OPENING) return;
        highest = std::max(highest, w.steps[5]);
        const auto kind = [&](std::size_t k) { return k < w.chars.slots.size() ? w.chars.slots[k].kind : 0; };
        drossler = drossler || kind(3) == 39;
        little = little || kind(0) == 41;
        burst = burst || (f.phase == 9 && !f.burst.grid.empty());
      });
  EXPECT_GE(highest, 63);
  EXPECT_TRUE(drossler);
  EXPECT_TRUE(little);
  EXPECT_TRUE(burst);
  // Entry's 0, the Quarra scene's 1, 2, 3, the burst's 9 and the glows' 10.
  EXPECT_EQ(phases, (std::vector<std::int32_t>{0, 1, 2, 3, 9, 10}));
  ASSERT_GT(w.chars.slots.size(), 2u);
  EXPECT_EQ(w.chars.slots[2].kind, 22);
  EXPECT_EQ(w.fight.last_model, 2);
  EXPECT_EQ(w.fight.scene_flags[BOS], 1);
  EXPECT_EQ(w.fight.scene_flags[DRO], 0);
  EXPECT_EQ(w.fight.track_time, -1);
  EXPECT_EQ(w.play_state, PlayState::Gameplay);
  EXPECT_TRUE(w.save.story_flag(576));
}

}  // namespace
}  // namespace game::maps::places::map7_s03::endings

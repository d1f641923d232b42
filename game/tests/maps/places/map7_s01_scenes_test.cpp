// The other-world hospital's scenes at the steps that decide them: the picture
// panel without its flag, the door panel's cancel and marks, the keypad, the
// talks with Teyl (their skip windows, flags, light and the wait on a voice
// line), the glass pane's picture, and the picture scenes' wait for their
// files and their pictures drawn as they fade out.
#include "game/src/maps/places/map7_s01.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/mixer.hpp"
#include "game/src/chars.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/files.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map7_s01 {
namespace {

using game::testing::CANCEL;
using game::testing::ENTER;
using game::testing::SKIP;

struct Scenes : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Scenes() {
    world.map.name = "map7_s01";
    start_state(world);
    world.play_state = PlayState::EventCall;
  }
  void at_step(std::int32_t step) {
    world.steps[5] = step;
    for (std::size_t i = 6; i <= 9; ++i) world.steps[i] = 0;
  }
  void run(std::uint32_t script, std::uint32_t pressed = 0) {
    host.pad(pressed);
    host.loads.settle();
    event(world, host.io, script);
  }
  // The event (or its resume, while it waits) run until the loads are in.
  void run_through_loads(std::uint32_t script) {
    run(script);
    for (int i = 0; i < 40 && waits_for_loads(world); ++i) {
      host.loads.settle();
      resume_after_loads(world, host.io);
    }
    ASSERT_FALSE(waits_for_loads(world));
  }
};

TEST_F(Scenes, APicturePanelWithoutItsFlagEndsTheEvent) {
  run(30);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.steps[5], 0);
  EXPECT_EQ(world.events.picture.requested, 0);
  // With panel 3's flag its picture is asked for.
  world.play_state = PlayState::EventCall;
  world.save.set_story_flag(503);
  run(30);
  EXPECT_EQ(st(world).panel, 3);
  EXPECT_EQ(world.steps[5], 1);
  EXPECT_EQ(world.events.picture.requested, 1);
}

TEST_F(Scenes, APanelsConfirmLeadsToTheSquaresOnlyAtPanels156BeforeTheStone) {
  struct Case {
    std::int32_t panel;
    bool stone_moved;
    std::int32_t next;
  };
  const Case cases[] = {{1, false, 5}, {5, false, 5}, {6, false, 5}, {0, false, 15},
                        {2, false, 15}, {4, false, 15}, {1, true, 15}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    if (c.stone_moved) world.save.set_story_flag(487);
    st(world).panel = c.panel;
    at_step(4);
    run(30, ENTER);
    EXPECT_EQ(world.steps[5], c.next) << c.panel;
  }
  at_step(4);
  run(30, CANCEL);
  EXPECT_EQ(world.steps[5], 15);
}

TEST_F(Scenes, TheSolutionOnTheLastPanelSendsThePanelToTheStone) {
  puzzles::set_panel_square(world.save, 1, 2);
  puzzles::set_panel_square(world.save, 5, 9);
  st(world).panel = 6;
  st(world).cursor = {-35 * 4096, 44 * 4096};  // square 7's centre
  at_step(9);
  run(30, ENTER);
  EXPECT_EQ(st(world).chosen_square, 7);
  EXPECT_EQ(world.steps[5], 10);
  // The same square on panel 1 leaves it unsolved.
  st(world).panel = 1;
  at_step(9);
  run(30, ENTER);
  EXPECT_EQ(world.steps[5], 9);
}

TEST_F(Scenes, TheDoorPanelsCancelClearsTheMarksThenLeaves) {
  at_step(4);
  st(world).door_marks = 0b101;
  run(40, CANCEL);
  EXPECT_EQ(st(world).door_marks, 0u);
  EXPECT_EQ(world.steps[5], 4);
  run(40, CANCEL);
  EXPECT_EQ(world.steps[5], 8);
}

TEST_F(Scenes, AConfirmTogglesEveryMarkWithinReachAndOnlyItsDoorsPatternOpens) {
  at_step(4);
  // Mark 10 stands at (93, 152); its bit is 9 + 0 + 3 = 12. A point 10 away
  // toggles nothing, one 9 away toggles it.
  square_door_of(world) = {(93 - 160) * 4096, (162 - 120) * 4096};
  run(40, ENTER);
  EXPECT_EQ(st(world).door_marks, 0u);
  square_door_of(world) = {(93 - 160) * 4096, (161 - 120) * 4096};
  run(40, ENTER);
  EXPECT_EQ(st(world).door_marks, 1u << 12);
  square_door_of(world) = {(93 - 160) * 4096, (152 - 120) * 4096};
  // The other door's pattern opens nothing while its flag is clear.
  st(world).door_marks = 0x62B93E4 ^ (1u << 12);
  world.save.clear_story_flag(493);
  run(40, ENTER);
  EXPECT_EQ(st(world).door_marks, 0x62B93E4u);
  EXPECT_EQ(world.steps[5], 4);
  world.save.set_story_flag(493);
  st(world).door_marks ^= 1u << 12;
  run(40, ENTER);
  EXPECT_EQ(world.steps[5], 5);
}

TEST_F(Scenes, TheKeypadsCancelWinsAndItsCodeSetsItsFlag) {
  at_step(4);
  puzzles::clear_keys(st(world).keypad_keys);
  world.sound.requests.recording = true;
  // Cancel and confirm in one frame: cancel wins, no key is tested.
  run(25, ENTER | CANCEL);
  EXPECT_EQ(world.steps[5], 8);
  EXPECT_TRUE(world.sound.requests.recorded.empty());
  // Halfway between keys 3 (145, 27) and 4 (173, 27) both are hit, in order.
  at_step(4);
  st(world).cursor = {(159 - 160) * 4096, (27 - 120) * 4096};
  run(25, ENTER);
  EXPECT_EQ(st(world).keypad_keys, (std::array<std::uint8_t, 5>{26, 26, 26, 3, 4}));
  EXPECT_EQ(world.sound.requests.recorded, (std::vector<std::uint16_t>{1650, 1650}));
  // The code, key after key.
  constexpr puzzles::Point KEY_AT[] = {{254, 49}, {172, 214}, {118, 31}, {131, 139}, {133, 102}};
  for (const auto& k : KEY_AT) {
    st(world).cursor = {(k.x - 160) * 4096, (k.y - 120) * 4096};
    run(25, ENTER);
  }
  EXPECT_TRUE(world.save.story_flag(488));
  EXPECT_EQ(world.steps[5], 5);
}

TEST_F(Scenes, TheNurseTalksSkipWindow) {
  struct Case {
    std::int32_t step, after;
  };
  for (const Case c : {Case{3, 3}, Case{4, 22}, Case{20, 22}, Case{21, -1}}) {
    at_step(c.step);
    world.fade.status = 1;
    run(27, SKIP);
    EXPECT_EQ(world.steps[5], c.after) << c.step;
  }
}

TEST_F(Scenes, TheNurseTalksTwoRoads) {
  // The skip's road: 571, not 570, and the closing sets 482.
  world.save.story_flags.clear();
  at_step(22);
  world.steps[7] = 1;
  world.fade.status = 5;
  for (int i = 0; i < 40 && world.play_state == PlayState::EventCall; ++i) {
    run(27);
    for (int k = 0; k < 40 && waits_for_loads(world); ++k) resume_after_loads(world, host.io);
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(world.save.story_flag(571));
  EXPECT_FALSE(world.save.story_flag(570));
  EXPECT_TRUE(world.save.story_flag(482));
  // The ordinary road passes step 17, which sets 570.
  world.play_state = PlayState::EventCall;
  at_step(17);
  run(27);
  EXPECT_TRUE(world.save.story_flag(570));
  EXPECT_EQ(world.steps[5], 18);
}

TEST_F(Scenes, TheBloodyScenesLightWithoutItsTrackCharactersAndItsSkipWindow) {
  st(world).track = game::testing::track({"HERO", "BLS"}, 40);
  st(world).track_time = 0x3C000;
  world.environment.offset = {1, 2, 3};
  at_step(5);
  run(28);
  EXPECT_EQ(world.environment.offset, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(world.environment.origin_on_bone, 0u);
  struct Case {
    std::int32_t step, after;
  };
  for (const Case c : {Case{1, 2}, Case{2, 17}, Case{15, 17}}) {
    at_step(c.step);
    st(world).track_time = 0;
    world.fade.status = 1;
    run(28, SKIP);
    EXPECT_EQ(world.steps[5], c.after) << c.step;
  }
}

TEST_F(Scenes, TheBloodySceneAsksThePlacesKeyframesAgainOnMaps37_40And41) {
  auto& files = host.data->files;
  while (files.size() < 110) {
    files.push_back({.folder = "ANIM", .name = fmt::format("K{}", files.size()), .extension = "", .kind = "file"});
  }
  for (const std::int32_t k : {39, 40}) {
    world.save.map = k;
    world.corve.map_keyframes.chosen_for = static_cast<std::uint32_t>(k);
    const std::uint32_t asked = world.files.requested;
    at_step(19);
    run_through_loads(28);
    EXPECT_EQ(world.files.requested - asked, k == 40 ? 1u : 0u) << k;
    EXPECT_EQ(world.play_state, PlayState::Gameplay);
    world.play_state = PlayState::EventCall;
  }
}

// A voice line table naming line 4662's stream, and that stream.
void write_voice(const std::filesystem::path& folder) {
  records::streams::VoiceLines table;
  table.lines.resize(600);
  table.lines[4662 & 0xFFF] = {"XA-NURSE-0", 0, 400};
  ASSERT_TRUE(engine::named::write_record(folder, "streams/voice_lines", table).ok());
  records::streams::StreamRecord stream{.rate = 37800, .stereo = false, .pcm = std::vector<std::uint8_t>(400, 1)};
  ASSERT_TRUE(engine::named::write_record(folder, "streams/XA-NURSE-0", stream).ok());
}

TEST_F(Scenes, Step14OfTheBloodySceneIsHeldOnlyByALineThatPlays) {
  write_voice(host.root / "data");
  engine::mixer::Mixer mixer;
  for (const bool plays : {true, false}) {
    world.sound = {};
    world.sound.links = {&host.loads, plays ? &mixer : nullptr};
    sound::requests::tasks::request(world, 0);  // the sound side started: its line table asked
    for (int i = 0; i < 20 && !world.sound.requests.lines; ++i) {
      host.loads.settle();
      sound::requests::run_tasks(world);
    }
    ASSERT_TRUE(world.sound.requests.lines);
    engine::log::Capture log;
    at_step(10);
    run(28);  // asks for line 4662
    at_step(14);
    run(28);
    EXPECT_EQ(world.steps[5], plays ? 14 : 15) << plays;
    run(28);
    EXPECT_EQ(world.steps[5], plays ? 14 : 15) << plays;
    std::size_t said = 0;
    for (const auto& l : log.lines()) said += l == "[sound] voice line 4662 cannot play: not waited for";
    EXPECT_EQ(said, plays ? 0u : 1u);
  }
  world.sound.links = {};
}

// Each picture scene asks for its picture first, waits for it (and the
// map's chunks) before it fades the picture in, and draws the picture while
// the screen fades out at its end.
TEST_F(Scenes, EachPictureSceneWaitsForItsFilesAndDrawsItsPictureAsItFadesOut) {
  struct Case {
    std::uint32_t script, picture;
    std::int32_t files_step, out_step;
  };
  for (const Case& c : {Case{29, 1884, 4, 11}, Case{39, 1789, 2, 5}, Case{41, 1918, 2, 9}}) {
    SCOPED_TRACE(c.script);
    world.play_state = PlayState::EventCall;
    at_step(0);
    run(c.script);
    ASSERT_EQ(world.events.picture.requested, 1);
    ASSERT_FALSE(world.files.entries.empty());
    EXPECT_EQ(world.files.entries.back().name, host.data->record_name(c.picture));
    EXPECT_EQ(world.files.entries.back().ticket, world.events.picture.ticket);
    // The picture not in yet: the files' step holds.
    at_step(c.files_step);
    run(c.script);
    run(c.script);
    EXPECT_EQ(world.steps[5], c.files_step);
    host.loads.settle();
    game::files::wait_until_empty(world.files, host.loads, host.textures);
    run(c.script);
    EXPECT_EQ(world.steps[5], c.files_step + 1);
    // The fade out begun, then ended; the picture drawn over the world on both calls.
    at_step(c.out_step);
    for (const bool ended : {false, true}) {
      if (ended) world.fade.status = fade::HELD;
      world.frame_flags.reset();
      run(c.script);
      EXPECT_TRUE(world.frame_flags.has(game::flag_words::frame::FULL_SCREEN_2D)) << ended;
      EXPECT_EQ(world.steps[5], ended ? c.out_step + 1 : c.out_step) << ended;
    }
  }
}

// The picture and item scene (39) from its first two steps, and the door
// panel (40) from the step that asks for its picture, hold the screen for a
// picture: no border bars over it, though nothing is drawn yet.
TEST_F(Scenes, PictureScenesHoldTheScreenBeforeTheirPictureIsDrawn) {
  struct Case {
    std::uint32_t script;
    std::int32_t step;
  };
  for (const Case& c : {Case{39, 0}, Case{39, 1}, Case{40, 2}}) {
    at_step(c.step);
    world.play_state = PlayState::EventCall;
    world.events.border_status = 21;
    world.events.border_progress = 4095;
    world.frame_flags.reset();
    host.canvas.draws.clear();
    run(c.script);
    events::screen::update_borders(world, host.io);
    EXPECT_TRUE(world.frame_flags.has(flag_words::frame::FULL_SCREEN_2D)) << c.script << " " << c.step;
    EXPECT_TRUE(host.canvas.draws.empty()) << c.script << " " << c.step;
  }
}

TEST_F(Scenes, TheGlassPictureIsWholeOnlyWhenItsBytesMatchItsSize) {
  for (const bool whole : {true, false}) {
    engine::assets::Picture p{.width = 2, .height = 2, .layers = 1, .texels = std::vector<std::uint8_t>(whole ? 16 : 15)};
    ASSERT_TRUE(engine::named::write_record(host.root / "data", "pictures3d/glass", p).ok());
    world.effects.glass = {};
    at_step(0);
    run(18);
    ASSERT_EQ(world.effects.glass.asked, 1u);
    EXPECT_TRUE(world.save.story_flag(563));
    for (int i = 0; i < 40 && !world.files.is_answered(world.effects.glass.ticket); ++i) {
      host.loads.settle();
      shared::loads_done(world, host.io);
    }
    at_step(3);
    run(18);
    EXPECT_EQ(world.steps[5], 4);
    EXPECT_EQ(world.effects.glass.asked, 0u);
    EXPECT_EQ(world.effects.glass.ready, whole ? 1 : 0) << whole;
  }
}

std::size_t played(const world::World& world, std::uint16_t n) {
  const auto& r = world.sound.requests.recorded_effects;
  return static_cast<std::size_t>(std::count_if(r.begin(), r.end(), [&](const auto& p) { return p.second == n; }));
}

// Script 15 counts its four countdowns down in turn: one that reaches 0 or
// less this call sounds 1642 (the first three) or ends the step (the
// fourth); one already at 0 is passed over without a sound.
TEST_F(Scenes, TheThreeSoundsComeAsEachCountdownReachesZero) {
  world.sound.requests.recording = true;
  world.clock.delta_time = 68;
  struct Case {
    std::array<std::int16_t, 4> countdowns;
    std::size_t sounds;
    std::int32_t step;
  };
  const Case cases[] = {
      {{69, 1, 1, 1}, 0, 4}, {{68, 1, 1, 1}, 1, 4}, {{67, 1, 1, 1}, 1, 4},
      {{0, 68, 1, 1}, 1, 4}, {{0, 0, 0, 68}, 0, 5}, {{0, 0, 0, 69}, 0, 4},
  };
  for (const Case& c : cases) {
    world.sound.requests.recorded_effects.clear();
    at_step(4);
    st(world).countdowns = c.countdowns;
    run(15);
    EXPECT_EQ(played(world, 1642), c.sounds) << c.countdowns[0] << " " << c.countdowns[3];
    EXPECT_EQ(world.steps[5], c.step) << c.countdowns[0] << " " << c.countdowns[3];
  }
  // From the scene's own countdowns: three sounds, then 1643.
  world.sound.requests.recorded_effects.clear();
  at_step(4);
  st(world).countdowns = {7782, 6144, 6144, 1638};
  for (int i = 0; i < 1000 && world.steps[5] == 4; ++i) run(15);
  EXPECT_EQ(played(world, 1642), 3u);
  run(15);
  EXPECT_EQ(played(world, 1643), 1u);
}

// The glass pane's sound 1661: played when the counter is 0, which then
// runs on by the time step and starts again once past 5734; the fifth play
// ends the step.
TEST_F(Scenes, ThePanesSoundComesAgainOnceItsCounterPasses5734AndFiveTimesInAll) {
  world.sound.requests.recording = true;
  world.clock.delta_time = 68;
  struct Case {
    std::int32_t counter;
    std::uint8_t count;
    std::size_t sounds;
    std::int32_t counter_after, step;
  };
  const Case cases[] = {
      {5734 - 68, 1, 0, 5734, 4}, {5734 - 67, 1, 0, 0, 4}, {0, 1, 1, 1, 4}, {0, 4, 1, 0, 5},
  };
  for (const Case& c : cases) {
    world.sound.requests.recorded_effects.clear();
    at_step(4);
    world.steps[8] = c.counter;
    st(world).sound_1661_count = c.count;
    run(18);
    EXPECT_EQ(played(world, 1661), c.sounds) << c.counter << " " << int{c.count};
    EXPECT_EQ(world.steps[8], c.counter_after) << c.counter << " " << int{c.count};
    EXPECT_EQ(world.steps[5], c.step) << c.counter << " " << int{c.count};
  }
  world.sound.requests.recorded_effects.clear();
  at_step(4);
  st(world).sound_1661_count = 0;
  for (int i = 0; i < 1000 && world.steps[5] == 4; ++i) run(18);
  EXPECT_EQ(played(world, 1661), 5u);
}

// The elevator doors' speeds grow by a quarter of the time step each call,
// up to 409.
TEST_F(Scenes, TheElevatorDoorsSpeedsGrowUpTo409) {
  world.clock.delta_time = 68;  // 17 a call
  for (const auto& [before, after] : {std::pair<std::int16_t, std::int16_t>{391, 408}, {392, 409}, {393, 409}}) {
    at_step(2);
    st(world).door_speeds = {before, 0};
    run(45);
    EXPECT_EQ(st(world).door_speeds[0], after) << before;
  }
}

TEST_F(Scenes, ScriptsPast46EndTheEventAtOnce) {
  for (const std::uint32_t script : {47u, 200u}) {
    world.play_state = PlayState::EventCall;
    at_step(3);
    run(script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script;
    EXPECT_EQ(world.steps[5], 0);
  }
}

}  // namespace
}  // namespace game::maps::places::map7_s01

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/fade.hpp"
#include "game/src/files.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/places/map2_s00.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maths.hpp"
#include "game/src/sound/notes/voices.hpp"
#include "game/tests/flag_readers.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map2_s00 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;
using game::testing::message;

// The old town in an event, with every message a plain one but the
// questions, and the frame-by-frame record of what a scene does.
struct Map2S00Scene : ::testing::Test, game::testing::Play {
  std::vector<std::string> trace;
  std::vector<std::int32_t> steps_seen;
  std::vector<std::uint16_t> sounds;  // effects and requests, in order
  bool quick_fades = true;
  Map2S00Scene() {
    world.map.name = "map2_s00";
    map().name = "map2_s00";  // the messages are this record's
    start_state(world);
    map().messages.assign(100, message("Text~E"));
    for (const int q : {15, 27, 44, 60}) {
      map().messages[static_cast<std::size_t>(q)] = message("Well?~S3");
      map().messages[static_cast<std::size_t>(q + 1)] = message("Yes~E");
      map().messages[static_cast<std::size_t>(q + 2)] = message("No~E");
      map().messages[static_cast<std::size_t>(q + 3)] = message("Again~E");
    }
    world.play_state = PlayState::EventCall;
    world.sound.requests.recording = true;
    world.corve.status_rows[0].assign(1, anim::playback::StatusRow{0, 4096, 0, 3, anim::playback::ONCE, 0, 0});
  }
  // One frame of script `script` with the pad as given; records the frame.
  void frame(std::uint32_t script, game::input::Buttons pressed = 0, game::input::Buttons held = 0) {
    pad(pressed, held);
    loads.settle();
    canvas.clear_step();
    const auto sounds_before = world.sound.requests.recorded_effects.size();
    const auto requests_before = world.sound.requests.recorded.size();
    const auto flags_before = world.save.story_flags;
    const auto camera_before = world.camera.flags;
    if (waits_for_loads(world)) {
      resume_after_loads(world, io);
    } else {
      event(world, io, script);
    }
    // The fade reaches its end at once and asked files come in.
    if (quick_fades && world.fade.status == fade::GOING_OUT) world.fade.status = fade::HELD;
    if (quick_fades && world.fade.status == 7) world.fade.status = fade::IDLE;
    loads.settle();
    files::wait_until_empty(world.files, loads, textures);
    std::string line = fmt::format("f{} s{} u{}", trace.size(), world.steps[5], world.steps[6]);
    for (std::size_t f = 0; f < world.save.story_flags.size(); ++f) {
      const bool was = f < flags_before.size() && flags_before[f] != 0;
      if ((world.save.story_flags[f] != 0) != was) line += fmt::format(" flag.{}={}", f, was ? 0 : 1);
    }
    const auto& r = world.sound.requests;
    for (auto i = sounds_before; i < r.recorded_effects.size(); ++i) {
      sounds.push_back(r.recorded_effects[i].second);
      line += fmt::format(" sfx.{}", r.recorded_effects[i].second);
    }
    for (auto i = requests_before; i < r.recorded.size(); ++i) {
      sounds.push_back(r.recorded[i]);
      line += fmt::format(" req.{}", r.recorded[i]);
    }
    if (world.camera.flags != camera_before) line += fmt::format(" camera.flags={:#x}", world.camera.flags);
    trace.push_back(line);
    if (steps_seen.empty() || steps_seen.back() != world.steps[5]) steps_seen.push_back(world.steps[5]);
  }
  // Frames until the event ends (at most `most`), pressing Enter every
  // other frame so that plain messages close and questions answer yes.
  int run(std::uint32_t script, int most = 2000) {
    int n = 0;
    for (; n < most && world.play_state == PlayState::EventCall; ++n) frame(script, n % 2 ? ENTER : 0);
    return n;
  }
  // Frames until the scene reaches `step`.
  void run_to(std::uint32_t script, std::int32_t step, int most = 2000) {
    for (int n = 0; n < most && world.steps[5] != step && world.play_state == PlayState::EventCall; ++n) {
      frame(script, n % 2 ? ENTER : 0);
    }
    ASSERT_EQ(world.steps[5], step) << dump();
  }
  bool visited(std::int32_t step) const {
    return std::find(steps_seen.begin(), steps_seen.end(), step) != steps_seen.end();
  }
  bool has(std::int32_t f) const { return world.save.story_flag(f); }
  std::string dump() const {
    std::string out;
    for (const auto& l : trace) out += l + "\n";
    return out;
  }
  std::int32_t held(std::uint8_t item) const {
    std::int32_t n = 0;
    for (const auto& slot : world.save.items) n += slot.item == item ? slot.count : 0;
    return n;
  }
};

// A scene that gives the camera back, jumping (the chained gate) or gliding
// (the darkness), gives play its own projection back too: the next camera
// step draws at the World's saved projection, not at the track's.
TEST_F(Map2S00Scene, AScenesGiveBackRestoresThePlaysProjection) {
  struct Case {
    std::uint32_t script;
    std::int32_t last_step;
  };
  for (const Case c : {Case{18, 6}, Case{23, 9}}) {
    world.screen_width = 320;
    world.screen_height = 240;
    camera::follow::start_corve_in_map(world);
    world.camera.projection = 377;  // a track's or the borders' view
    world.play_state = PlayState::EventCall;
    world.steps[5] = c.last_step;
    frame(c.script);
    ASSERT_EQ(world.play_state, PlayState::Gameplay) << c.script;
    camera::follow::follow(world, 0);
    EXPECT_EQ(world.projection_distance, 240) << c.script;
  }
}

TEST_F(Map2S00Scene, TheLockTakesTheKeysInSlotOrderAndStaysClosedWithOneSlotEmpty) {
  world.save.set_story_flag(150);
  world.save.set_story_flag(152);
  items::inventory::add_to(world, 66, 1);
  items::inventory::add_to(world, 68, 1);
  std::vector<std::uint32_t> messages;
  for (int n = 0; n < 3000 && world.play_state == PlayState::EventCall; ++n) {
    frame(17, n % 2 ? ENTER : 0);
    if (world.steps[5] == 5 || world.steps[5] == 11) {
      if (messages.empty() || messages.back() != st(world).lock_message) messages.push_back(st(world).lock_message);
    }
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(messages, (std::vector<std::uint32_t>{32, 34, 58}));
  EXPECT_TRUE(has(154));
  EXPECT_FALSE(has(155));
  EXPECT_TRUE(has(156));
  EXPECT_FALSE(has(157));
  EXPECT_EQ(held(66), 0);
  EXPECT_EQ(held(68), 0);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 1390), 0);  // played straight, not through a request
  EXPECT_EQ(world.fade.status, fade::IDLE);  // the fade back started (and ran out at once)
}

TEST_F(Map2S00Scene, TheLockOpensAtOnceWithEveryKeyInAndShowsTheFirstMessageWithNone) {
  struct Case {
    std::vector<std::int32_t> placed;
    std::uint32_t message;
    bool open;
  };
  const Case cases[] = {{{154, 155, 156}, 13, true}, {{}, 56, false}, {{155}, 57, false}, {{154, 156}, 58, false}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.placed) world.save.set_story_flag(f);
    world.play_state = PlayState::EventCall;
    world.steps[5] = 4;
    frame(17);
    EXPECT_EQ(world.steps[5], 11) << c.message;
    EXPECT_EQ(st(world).lock_message, c.message);
    EXPECT_EQ(has(157), c.open) << c.message;
    EXPECT_EQ(has(912), c.open) << c.message;
  }
}

TEST_F(Map2S00Scene, TheLockPicturesFollowThePlacedSlots) {
  world.save.set_story_flag(154);
  world.save.set_story_flag(156);
  event(world, io, 17);
  ASSERT_TRUE(st(world).lock_picture);
  ASSERT_FALSE(world.files.entries.empty());
  EXPECT_EQ(world.files.entries.back().name, world.data->record_name(1825));
}

// An arrived lock picture is drawn whole, its centre on the canvas's
// centre, whatever the canvas's size.
TEST_F(Map2S00Scene, TheLockPictureIsCentredOnTheCanvas) {
  engine::assets::Picture p{.width = 2, .height = 2, .layers = 1, .texels = std::vector<std::uint8_t>(16, 9)};
  ASSERT_TRUE(engine::named::write_record(root / "data", world.data->record_name(1825), p).ok());
  read_lock_picture(world, loads, 1825, true);
  loads.settle();
  files::wait_until_empty(world.files, loads, textures);
  struct Case {
    std::uint32_t width, height;
    std::int32_t x, y;
  };
  for (const Case c : {Case{320, 240, 0, 0}, Case{640, 448, 160, 104}, Case{321, 241, 0, 0}, Case{322, 242, 1, 1},
                       Case{320, 480, 0, 120}}) {
    canvas.clear_step();
    canvas.width = c.width;
    canvas.height = c.height;
    draw_locks(world, io);
    ASSERT_EQ(canvas.draws.size(), 1u) << c.width << " " << c.height;
    EXPECT_EQ(canvas.draws[0].rect, (engine::draw2d::Rect{c.x, c.y, 320, 240})) << c.width << " " << c.height;
    EXPECT_EQ(canvas.draws[0].source, (engine::draw2d::Rect{0, 0, 320, 240}));
  }
}

TEST_F(Map2S00Scene, TheBridgeArrivesOnceAndExactlyLevel) {
  world.clock.delta_time = 68;
  st(world).bridge_angle = -568;
  int arrivals = 0, frames = 0;
  for (; frames < 400; ++frames) {
    if (lower_bridge(world, io)) {
      ++arrivals;
      EXPECT_EQ(st(world).bridge_angle, 0);
      break;
    }
  }
  EXPECT_EQ(arrivals, 1);
  // 2 a 60 Hz step ((68 x 136) >> 12): level after 284 steps, arrived at
  // the step past it.
  EXPECT_EQ(frames + 1, 285);
  bridge_down(world);
  EXPECT_TRUE(has(165));
  EXPECT_TRUE(has(166));
  EXPECT_FALSE(has(923));
  world.save.set_story_flag(922);
  bridge_down(world);
  EXPECT_TRUE(has(923) && has(924));
}

TEST_F(Map2S00Scene, TheGeneratorLowersTheBridgeOnYesWithItsSounds) {
  st(world).bridge_angle = -568;
  const int frames = run(21);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_LT(frames, 2000);
  EXPECT_TRUE(has(164));
  EXPECT_TRUE(has(166));
  EXPECT_EQ(st(world).bridge_angle, 0);
  EXPECT_EQ(st(world).hum, 255);
  const std::vector<std::uint16_t> want{1481, 1482, 1483, 1484};
  std::vector<std::uint16_t> got;
  for (const auto s : sounds) {
    if (std::find(want.begin(), want.end(), s) != want.end() &&
        std::find(got.begin(), got.end(), s) == got.end()) {
      got.push_back(s);
    }
  }
  EXPECT_EQ(got, want) << dump();
  EXPECT_EQ(world.events.border_status, 22);
  for (const int s : {2, 3, 4, 6, 8}) EXPECT_TRUE(visited(s)) << s << dump();
}

TEST_F(Map2S00Scene, AnsweringNoToTheBridgeLeavesTheGeneratorOn) {
  run_to(21, 4);
  frame(21);  // the question comes up
  frame(21, 0, SKIP);  // shown whole
  frame(21, game::input::GO_DOWN);
  frame(21, ENTER);
  EXPECT_EQ(world.steps[5], -1) << dump() << world.events.message.chosen << " " << world.events.message.answers;
  frame(21);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(164));
  EXPECT_FALSE(has(166));
  EXPECT_EQ(st(world).hum, 255);
}

TEST_F(Map2S00Scene, TheMotorFadesInFourTimesFasterFromTheGenerator) {
  for (const std::uint32_t script : {21u, 22u}) {
    world.play_state = PlayState::EventCall;
    st(world).bridge_angle = -568;
    world.steps[5] = script == 21 ? 7 : 6;
    for (int i = 0; i < 5; ++i) frame(script);
    EXPECT_EQ(st(world).motor_fade, script == 21 ? 4 * 5 * 136 : 5 * 136) << script;
    EXPECT_EQ(st(world).bridge_angle, -568 + 5 * ((136 * 136) >> 12)) << script;
  }
}

// Lowering, the motor's sound is attenuated by 255 less its fade's level
// (`motor_fade` >> 4), and not at all from level 256 on.
TEST_F(Map2S00Scene, TheMotorsAttenuationIs255LessItsLevel) {
  constexpr std::uint16_t MOTOR = 1484;
  constexpr std::uint32_t VOICE = 3;
  data->sounds.sound_effects.resize(MOTOR - data::FIRST_EFFECT + 1);
  world.sound.voices.voices.resize(24);
  world.sound.requests.effect_numbers.assign(24, 0);
  world.sound.requests.effect_numbers[VOICE] = MOTOR;
  world.sound.requests.start_pitches.assign(24, 0);
  world.sound.requests.effect_base = 255;  // a step of attenuation shows in the level
  world.sound.requests.stereo = false;
  world.sound.effects = 1;
  struct Case {
    std::int32_t level;  // motor_fade >> 4 after the step's rise
    std::int32_t heard;  // 255 - 255 x attenuation / 255
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{254, 254}, Case{255, 255}, Case{256, 255}}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 7;
    st(world).bridge_angle = -568;
    st(world).motor_fade = static_cast<std::int16_t>((c.level << 4) - world.clock.delta_time);
    world.sound.voices.log.emplace();
    frame(22);
    ASSERT_EQ(st(world).motor_fade >> 4, c.level);
    const auto& log = *world.sound.voices.log;
    const auto levels = std::find_if(log.rbegin(), log.rend(), [](const sound::notes::voices::Command& k) {
      return k.kind == sound::notes::voices::Kind::Levels && k.voice == VOICE;
    });
    ASSERT_NE(levels, log.rend()) << c.level;
    EXPECT_EQ(levels->left, c.heard) << c.level;
    EXPECT_EQ(levels->right, c.heard) << c.level;
  }
}

TEST_F(Map2S00Scene, TheDarknessShowsItsMessageOnlyInItsWindow) {
  world.clock.delta_time = 4096;  // a second a frame: the window is passed in two frames
  world.clock.delta_time_uncapped = 8192;
  frame(18);
  EXPECT_EQ(world.corve.x, 604979);
  EXPECT_EQ(world.events.border_status, 20);
  EXPECT_TRUE(game::testing::readers::borders_keep_camera(world, io));
  // Counter 4096: a = 4096 / 12 + 1024.
  EXPECT_EQ(st(world).light, (4096 - maths::sin(world.data->tables.sine, 1365)) * 60 + 163840);
  frame(18);  // counter 8192: the message comes up
  EXPECT_EQ(world.events.message_step != 0, true);
  frame(18);
  frame(18);  // timer 32768 > 24576: on without an answer
  EXPECT_EQ(world.steps[5], 2) << dump();
  run(18);
  EXPECT_TRUE(has(159));
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_TRUE(world.map.light_on);
}

TEST_F(Map2S00Scene, TheChainedGateHoldsTheCameraAndGivesTheWeaponBack) {
  world.held.weapon = 3;
  world.events.running = 0;
  world.events.current.end.x = 100;
  world.events.current.end.z = 200;
  run_to(23, 5);
  EXPECT_EQ(world.camera.goal, (camera::Point{-1070161, -8642, -431964}));
  EXPECT_EQ(world.camera.flags & 0x8Fu, 0x0Fu);
  EXPECT_EQ(world.camera.force_cut, 1);
  EXPECT_EQ(world.held.weapon, -1);
  EXPECT_EQ(world.corve.put_aside_weapon, 3);
  // The borders are waited for until they are fully in.
  for (int i = 0; i < 5; ++i) frame(23);
  EXPECT_EQ(world.steps[5], 5);
  world.events.border_status = 21;
  frame(23);
  EXPECT_EQ(world.steps[5], 6);
  run(23);
  EXPECT_EQ(world.held.weapon, 3);
  EXPECT_EQ(world.held.hidden, 0);
  EXPECT_TRUE(has(167));
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
  EXPECT_EQ(sounds.front(), 1349);
}

TEST_F(Map2S00Scene, TheGateSwingsToItsStopAndNoFurther) {
  world.clock.delta_time = 136;
  run_to(24, 7);
  std::int16_t last = 0;
  for (int i = 0; i < 100 && world.steps[5] == 7; ++i) {
    frame(24);
    EXPECT_LE(st(world).gate_angle, last);
    EXPECT_GE(st(world).gate_speed, -56);
    last = st(world).gate_angle;
  }
  EXPECT_EQ(st(world).gate_angle, -91);
  EXPECT_TRUE(has(169));
  run(24);
  EXPECT_EQ(world.corve.shown, 1);
  EXPECT_EQ((std::vector<std::uint16_t>(sounds.begin(), sounds.begin() + 2)),
            (std::vector<std::uint16_t>{1393, 1394}));
}

// The generator's and the bridge switch's waits for the motor move on once
// their timers reach 2049; the generator's first wait once it has passed 8192.
TEST_F(Map2S00Scene, TheBridgeWaitsMoveOnAtTheirTimes) {
  struct Wait {
    std::uint32_t script;
    std::int32_t step, n;
    bool reached;
  };
  for (const Wait w : {Wait{21, 6, 2049, true}, Wait{22, 5, 2049, true}, Wait{21, 3, 8192, false}}) {
    for (const std::int32_t d : {-1, 0, 1}) {
      world.play_state = PlayState::EventCall;
      world.steps = {};
      world.steps[5] = w.step;
      world.steps[9] = w.n + d - world.clock.delta_time_uncapped;
      frame(w.script);
      const bool moves = w.reached ? d >= 0 : d > 0;
      EXPECT_EQ(world.steps[5] != w.step, moves) << w.script << " " << w.step << " " << w.n + d;
    }
  }
}

TEST_F(Map2S00Scene, TheRunningGeneratorRumblesEveryFrame) {
  data->tables.vibration_steps.assign(10, data::VibrationStep{});
  data->tables.vibration_steps[9].length = 100;
  world.vibration.initialised = true;
  const int frames = run(29);
  EXPECT_EQ(world.vibration.tagged_starts, static_cast<std::uint32_t>(frames));
  EXPECT_EQ(world.vibration.tagged_number, 0x902);
  EXPECT_EQ(world.vibration.last_tag, 2);
}

// The bridge switch rumbles every frame, after the step's work: at 112
// while the step is below 4, at 144 from 4 on (step 3 goes on to 5 in its
// frame).
TEST_F(Map2S00Scene, TheBridgeSwitchRumblesHarderFromStepFour) {
  data->tables.vibration_steps.assign(10, data::VibrationStep{});
  data->tables.vibration_steps[9].length = 100;
  struct Case {
    std::int32_t step, ends;
    std::uint8_t strength;
  };
  for (const Case c : {Case{1, 2, 112}, Case{2, 2, 112}, Case{3, 5, 144}, Case{5, 5, 144}}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = c.step;
    world.vibration = {};
    world.vibration.initialised = true;
    frame(22);
    EXPECT_EQ(world.steps[5], c.ends) << c.step;
    ASSERT_FALSE(world.vibration.runs.empty()) << c.step;
    const auto newest = std::max_element(world.vibration.runs.begin(), world.vibration.runs.end(),
                                         [](const auto& a, const auto& b) { return a.number < b.number; });
    EXPECT_EQ(newest->strength, c.strength) << c.step;
    EXPECT_EQ(newest->pattern, 9) << c.step;
  }
}

TEST_F(Map2S00Scene, TheIronPipeIsTakenOrLeft) {
  world.corve.lower_anim.keyframe = 3;  // every move ends at once
  run(7);
  EXPECT_EQ(held(129), 1) << dump();
  EXPECT_TRUE(has(161));
  EXPECT_TRUE(visited(5) && !visited(6));
}

TEST_F(Map2S00Scene, ScriptsPastTheTableEndTheEvent) {
  frame(30);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

// ---- the paper map scenes ----

TEST_F(Map2S00Scene, SkippingTheCafeMessageEndsWithTheMarkingAndASave) {
  world.corve.x = 1234;
  run_to(8, 2);
  frame(8, SKIP);
  EXPECT_EQ(world.steps[5], 13);
  run(8);
  EXPECT_TRUE(has(874));
  EXPECT_EQ(world.events.border_status, 22);
  ASSERT_NE(world.save_list.for_continuing(), nullptr);
  EXPECT_EQ(world.save_list.for_continuing()->corve.x, 1234);
  EXPECT_TRUE(world.track.paper.handed.empty());  // the map never shown
}

TEST_F(Map2S00Scene, TheCafeMapClosesInZoomsAndFadesTheMarkingIn) {
  run_to(8, 7);
  const auto& handed = world.track.paper.handed;
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[0], (paper::Draw{paper::Kind::Map, {0, 0, 4096}}));
  frame(8);
  ASSERT_EQ(handed.size(), 3u);
  EXPECT_EQ(handed[2], (paper::Draw{paper::Kind::ClosingFrames, {32, -88, -192, 159, 223}}));
  EXPECT_EQ(io.canvas.height, 448u);
  run_to(8, 9);
  EXPECT_EQ(handed[0], (paper::Draw{paper::Kind::Map, {72, 16, 2048}}));
  run_to(8, 10);
  // Enter counts only from the frame the marking is full.
  for (int i = 0; i < 127; ++i) frame(8, ENTER);
  EXPECT_EQ(world.steps[5], 10);
  EXPECT_EQ(st(world).cafe_marking_level, 127u);
  EXPECT_EQ(handed.back(), (paper::Draw{paper::Kind::Markings, {2, 1, 874, 126, 72, 16, 2048}}));
  frame(8, ENTER);
  EXPECT_EQ(world.steps[5], 11);
  // Step 11 holds the half map with the marking full while it fades out.
  quick_fades = false;
  frame(8);
  EXPECT_EQ(handed.front(), (paper::Draw{paper::Kind::Map, {72, 16, 2048}}));
  EXPECT_EQ(handed.back(), (paper::Draw{paper::Kind::Markings, {2, 1, 874, 128, 72, 16, 2048}}));
  quick_fades = true;
  run(8);
  EXPECT_EQ(io.canvas.height, 224u);
  EXPECT_TRUE(has(874));
}

TEST_F(Map2S00Scene, SkippingTheCafeMapFadesToBlackThenGoesOnAtTwelve) {
  run_to(8, 7);
  quick_fades = false;
  frame(8, SKIP);
  EXPECT_EQ(st(world).cafe_skip, 1);
  EXPECT_EQ(world.fade.status, 3);
  frame(8, SKIP);  // a second skip in the fade is not counted
  EXPECT_EQ(st(world).cafe_skip, 1);
  world.fade.status = 5;
  frame(8);
  EXPECT_EQ(world.steps[5], 13);  // step 12 ran in the same frame
  EXPECT_EQ(io.canvas.height, 224u);
}

TEST_F(Map2S00Scene, TheFirstSketchbookSkipStillGivesTheItem) {
  world.corve.lower_anim.keyframe = 3;
  run_to(9, 3);
  quick_fades = false;
  frame(9, SKIP);
  EXPECT_EQ(st(world).sketch_skip, 1);
  world.fade.status = 5;
  frame(9);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(147));
  EXPECT_TRUE(has(930));
  EXPECT_EQ(held(83), 1);
  EXPECT_EQ(world.fade.status, 7);
}

// A skip in steps 11 to 15 of the sketchbook is its second: it fades out
// with `sketch_skip` 2 and goes on at step 22. Step 11 first shows the
// whole map while the screen fades back in.
TEST_F(Map2S00Scene, TheSecondSketchbookSkipFadesOutAsTwo) {
  world.corve.lower_anim.keyframe = 3;
  const auto& handed = world.track.paper.handed;
  run_to(9, 11);
  quick_fades = false;
  for (int i = 0; i < 50 && handed.empty(); ++i) frame(9);  // the map's files come in
  ASSERT_EQ(world.steps[5], 11);
  ASSERT_FALSE(handed.empty());
  EXPECT_EQ(handed.front(), (paper::Draw{paper::Kind::Map, {0, 0, 4096}}));
  frame(9, SKIP);
  EXPECT_EQ(st(world).sketch_skip, 2);
  EXPECT_EQ(world.fade.status, 3);
  world.fade.status = 5;
  frame(9);
  EXPECT_EQ(st(world).sketch_skip, 0);
  EXPECT_NE(world.steps[5], 11);  // gone on past the map
}

// The sketchbook's map: whole while its frames close in (step 12), then at
// step 16 at half size with the new marking full while the screen fades out.
TEST_F(Map2S00Scene, TheSketchbooksMapIsHalvedWithItsMarkingFull) {
  world.corve.lower_anim.keyframe = 3;
  const auto& handed = world.track.paper.handed;
  run_to(9, 12);
  frame(9);
  ASSERT_EQ(world.steps[5], 12);
  EXPECT_EQ(handed.front(), (paper::Draw{paper::Kind::Map, {0, 0, 4096}}));
  EXPECT_EQ(handed.back(), (paper::Draw{paper::Kind::ClosingFrames, {st(world).sketch_closing, -160, 8, 159, 223}}));
  run_to(9, 16);
  quick_fades = false;
  frame(9);
  ASSERT_EQ(world.steps[5], 16);
  EXPECT_EQ(handed.front(), (paper::Draw{paper::Kind::Map, {0, 116, 2048}}));
  EXPECT_EQ(handed.back(), (paper::Draw{paper::Kind::Markings, {2, 1, 930, 128, 0, 116, 2048}}));
}

TEST_F(Map2S00Scene, TheSketchbookSpeaksItsTwoLinesThenNothing) {
  world.corve.lower_anim.keyframe = 3;
  map().messages[19] = message("One");
  map().messages[20] = message("Two");
  map().messages[21] = message("Three~E");
  run_to(9, 7);
  for (int i = 0; i < 20 && world.steps[5] == 7; ++i) frame(9, i % 2 ? ENTER : 0);
  const std::vector<std::uint16_t> want{4173, 4161, 0};
  std::vector<std::uint16_t> voices;
  for (const auto s : sounds) {
    if (s == 4173 || s == 4161 || s == 0) voices.push_back(s);
  }
  EXPECT_EQ(voices, want) << dump();
  EXPECT_EQ(st(world).voice_count, 3);
}

TEST_F(Map2S00Scene, TheSketchbookRunsThroughTheMapToItsItem) {
  world.corve.lower_anim.keyframe = 3;
  run(9, 4000);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(930) && has(147) && has(875));
  EXPECT_EQ(held(83), 1);
  for (const int s : {5, 11, 12, 13, 14, 15, 16, 17, 18, 19}) EXPECT_TRUE(visited(s)) << s << dump();
}

TEST_F(Map2S00Scene, TheWaterWorksMapStaysAtMostItsTime) {
  world.clock.delta_time_uncapped = 1000;
  quick_fades = false;
  run_to(4, 1);
  for (int i = 0; i < 50 && world.fade.status != 7; ++i) frame(4);  // the map's files come in
  EXPECT_EQ(world.fade.speed, 4096);  // the screen comes back in a second
  EXPECT_EQ(world.fade.status, 7);
  world.fade.status = fade::IDLE;
  quick_fades = true;
  EXPECT_EQ(world.corve.x, -1047674);
  EXPECT_TRUE(has(173));
  EXPECT_EQ(world.chars.spawn_list, 1u);
  run_to(4, 2);
  EXPECT_EQ(world.track.paper.handed.size(), 3u);
  EXPECT_EQ(world.track.paper.handed[2], (paper::Draw{paper::Kind::Corve, {1, 0, 120, 2048}}));
  int frames = 0;
  while (world.steps[5] == 2 && frames < 100) {
    frame(4);
    ++frames;
  }
  EXPECT_EQ(frames, 15);  // 15 x 1000 >= 14337
  run(4);
  EXPECT_TRUE(has(34));
  EXPECT_EQ(world.camera.goal, (camera::Point{-1040998, -7987, -447692}));
}

TEST_F(Map2S00Scene, ThePaperMapIsKeptOnYesAndTheSceneStartsOverOnThree) {
  run_to(25, 0);
  for (int n = 0; n < 200 && world.steps[6] != 3; ++n) frame(25);
  ASSERT_EQ(world.steps[6], 3) << dump();
  EXPECT_EQ(world.clock.delta_time, 0);
  // The map's picture is waited for (wait code 4); the still comes after.
  EXPECT_EQ(st(world).wait_code, 4);
  for (int n = 0; n < 20 && world.track.paper.display[0] == 0; ++n) frame(25);
  EXPECT_EQ(st(world).wait_code, 255);
  EXPECT_EQ(world.track.paper.display, (std::array<std::int32_t, 2>{1, 2}));
  EXPECT_EQ(world.track.paper.marker, 88);
  // Answer 3: the scene starts over from the freeze.
  frame(25, 0, SKIP);
  frame(25, game::input::GO_DOWN);
  frame(25, game::input::GO_DOWN);
  frame(25, ENTER);
  EXPECT_EQ(world.steps[6], 0);
  EXPECT_FALSE(has(171));
  run(25);
  EXPECT_TRUE(has(171));
  EXPECT_EQ(world.save.paper_maps, (1u << 2) | 8u);
  EXPECT_EQ(io.canvas.height, 224u);
}

TEST(TakePaperMap, TheHeldMasksByMap) {
  struct Case {
    std::int32_t map;
    std::uint32_t mask;
  };
  const Case cases[] = {{2, 0x4 | 0x8}, {3, 0x8}, {6, 0x40 | 0x1FA0}, {13, 0x2000 | 0x4000},
                        {16, 0x10000 | 0x100000}, {17, 0x20000 | 0xEC0000}, {5, 0x20}};
  for (const Case& c : cases) {
    game::testing::Play p;
    p.world.play_state = PlayState::EventCall;
    p.world.steps[6] = 4;
    pickups::take_paper_map(p.world, p.io, c.map, 700, 0);
    EXPECT_EQ(p.world.save.paper_maps, c.mask) << c.map;
    EXPECT_TRUE(p.world.save.story_flag(700));
  }
}

}  // namespace
}  // namespace game::maps::places::map2_s00

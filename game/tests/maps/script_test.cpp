/*
 * Runs scene code call by call: a light placed from a cutscene track, the flashlight switch, and a
 * message spoken page by page. The light and switch tests build a new Play for each case, so
 * nothing carries over between cases. The spoken tests keep one Play and drive it through `say`,
 * which counts the clock on after each call, because a message just closed is told from a new
 * showing by the ticks between calls.
 */
#include "game/src/maps/script.hpp"

#include <gtest/gtest.h>

#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/maths.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::script {
namespace {

using game::testing::ENTER;
using game::testing::message;

records::anims::CharacterTrack standing(std::string_view name, std::array<std::int16_t, 3> at) {
  records::anims::CharacterTrack c;
  c.name.assign(name.begin(), name.end());
  c.keyframes.push_back({at, {}});
  return c;
}

TEST(LightOnTrack, TheLightStandsAtItsCharacterAimedAtTheOther) {
  struct Case {
    std::array<std::int16_t, 3> from, to;
  };
  // Straight ahead, to the side, up at 45 degrees, and both characters at one point, where there
  // is no direction and the pitch must still be 0.
  const Case cases[] = {{{0, 0, 0}, {0, 0, 100}}, {{0, 0, 0}, {100, 0, 0}}, {{10, 0, 10}, {10, -64, 74}},
                        {{0, 0, 0}, {0, 0, 0}}};
  for (const Case& c : cases) {
    game::testing::Play p;
    auto& env = p.world.environment;
    env.origin_on_bone = 1;
    env.direction_flags = 1;
    records::anims::Cutscene track;
    track.characters = {standing("LIGHT", c.from), standing("L_IN", c.to)};
    p.world.track.track = track;
    light_on_track(p.world, 0);
    // The character is named LIGHT and is found by LIGH, so the first four letters are enough.
    const auto from = shared::character_at(p.world.track.track, "LIGH", 0);
    const auto to = shared::character_at(p.world.track.track, "L_IN", 0);
    EXPECT_EQ(env.offset, from.position);
    EXPECT_EQ(env.origin_on_bone, 0u);
    EXPECT_EQ(env.direction_flags, 0);
    const std::int32_t dx = to.position[0] - from.position[0], dz = to.position[2] - from.position[2];
    EXPECT_EQ(env.yaw, static_cast<std::uint16_t>(maths::atan2(dx, dz)));
    if (to.position[1] == from.position[1]) {
      EXPECT_EQ(env.pitch, 0);
    } else {
      // Looking up at 45 degrees (dy = -dz): a pitch of an eighth of a turn.
      EXPECT_EQ(static_cast<std::int16_t>(env.pitch), 512);
    }
  }
  // Without a track everything is at the origin.
  game::testing::Play p;
  p.world.environment.offset = {5, 5, 5};
  light_on_track(p.world, 0);
  EXPECT_EQ(p.world.environment.offset, (std::array<std::int32_t, 3>{}));
}

TEST(Flashlight, TheSwitchTurnsOnlyTheCarriedLightsBitAndTheSavesToggle) {
  // The light byte's mode bit 1 is not the switch's: a scene switching the
  // light keeps it.
  for (const std::uint8_t before : {0, 1, 2, 3}) {
    game::testing::Play p;
    p.world.map.light_on = before;
    // The save's bit 1 is set while the light is off: 5 (binary 101) stays 5 when switched on and
    // becomes 7 when switched off, with bits 0 and 2 kept.
    p.world.save.item_toggles = 5;
    flashlight::set(p.world, true);
    EXPECT_EQ(p.world.map.light_on, before | 1) << int{before};
    EXPECT_EQ(p.world.save.item_toggles, 5u) << int{before};
    flashlight::set(p.world, false);
    EXPECT_EQ(p.world.map.light_on, before & 2) << int{before};
    EXPECT_EQ(p.world.save.item_toggles, 7u) << int{before};
  }
}

struct Spoken : ::testing::Test, game::testing::Play {
  Spoken() {
    // Only the last message carries the end mark, so one showing from message 0 runs through all
    // six as pages.
    map().messages = {message("One"), message("Two"), message("Three"), message("Four"), message("Five"),
                      message("End~E")};
    world.play_state = PlayState::EventCall;
    world.sound.requests.recording = true;
    world.steps[5] = 3;
  }
  void say(game::input::Buttons pressed = 0) {
    pad(pressed);
    canvas.clear_step();
    say_spoken(world, io, 0);
    ++world.clock.ticks;
  }
};

TEST_F(Spoken, EachPageAsksForItsVoiceAndTheFifthForNone) {
  for (int i = 0; i < 40 && world.steps[5] == 3; ++i) say(i % 2 ? ENTER : 0);
  EXPECT_EQ(world.steps[5], 4);
  // Each page's line, stopped (request 19) at its page's turn and at the close.
  EXPECT_EQ(world.sound.requests.recorded,
            (std::vector<std::uint16_t>{4544, 19, 4564, 19, 4566, 19, 4555, 19, 0, 19, 0, 19}));
  // The voice index counts pages, not lines heard: the fifth and sixth ask for request 0 and still
  // move it on.
  EXPECT_EQ(world.track.voice, 6);
}

TEST_F(Spoken, AMessageJustClosedIsNotShownAgain) {
  map().messages = {message("Only~E")};
  for (int i = 0; i < 40 && world.steps[5] == 3; ++i) say(i % 2 ? ENTER : 0);
  ASSERT_EQ(world.steps[5], 4);
  const auto asked = world.sound.requests.recorded.size();
  say();  // the frame after: on again, nothing drawn
  EXPECT_EQ(world.steps[5], 5);
  EXPECT_EQ(world.events.message_step, 0);
  EXPECT_EQ(world.sound.requests.recorded.size(), asked);
  // With the close at tick T, the call above ran at T + 1 and the next runs at T + 4, no longer
  // right after the close, so the message opens again and the step waits at 5.
  world.clock.ticks += 2;  // later it is a new showing
  say();
  EXPECT_EQ(world.steps[5], 5);
  EXPECT_NE(world.events.message_step, 0);
}

}  // namespace
}  // namespace game::maps::script

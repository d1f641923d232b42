// The boat's meeting: its set-up, the cast and camera on the track, the
// spoken messages past their voice lists and the five lights taking effect
// slots.
#include "game/src/maps/places/map6_s01.hpp"

#include <tuple>

#include <gtest/gtest.h>

#include "game/src/effects.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map6_s01 {
namespace {

struct Boat : ::testing::Test, game::testing::Play {
  Boat() {
    world.play_state = PlayState::EventCall;
    world.sound.requests.recording = true;
    world.steps[5] = 3;
  }
  // Messages of `pages` pages, the last one closing.
  void pages(std::size_t n) {
    map().messages.clear();
    for (std::size_t i = 0; i + 1 < n; ++i) map().messages.push_back(game::testing::message("Page"));
    map().messages.push_back(game::testing::message("End~E"));
  }
  template <class Say>
  void read_out(Say say) {
    for (int i = 0; i < 400 && world.steps[5] == 3; ++i) {
      pad(i % 2 ? game::testing::ENTER : 0);
      canvas.clear_step();
      say();
      ++world.clock.ticks;
    }
  }
};

TEST_F(Boat, SayAsksTheMeetingsLinesThenNoneAndSetsTheSpokenFlag) {
  pages(72);
  read_out([&] { say(world, io, 0); });
  ASSERT_EQ(world.steps[5], 4);
  EXPECT_NE(world.scene_flags & 0x20u, 0u);
  const auto& asked = world.sound.requests.recorded;
  ASSERT_EQ(asked.size(), 72u);
  for (std::size_t i = 0; i < 69; ++i) EXPECT_EQ(asked[i], SAY_VOICES[i]) << i;
  for (std::size_t i = 69; i < 72; ++i) EXPECT_EQ(asked[i], 0) << i;
  EXPECT_EQ(world.track.voice, 72);
}

TEST_F(Boat, SayBackCountsInTheStateAndAMessageJustClosedMovesOnAtOnce) {
  pages(4);
  world.track.voice = 0;
  read_out([&] { vessa_not_back::say_back(world, io, 0); });
  ASSERT_EQ(world.steps[5], 4);
  EXPECT_EQ(world.sound.requests.recorded, (std::vector<std::uint16_t>{4527, 4490, 4531, 0}));
  EXPECT_EQ(st(world).back_voice_line, 4);
  EXPECT_EQ(world.track.voice, 0);
  // The next frame the same message moves the step on without showing.
  const auto asked = world.sound.requests.recorded.size();
  vessa_not_back::say_back(world, io, 0);
  EXPECT_EQ(world.steps[5], 5);
  EXPECT_EQ(world.sound.requests.recorded.size(), asked);
}

TEST_F(Boat, FiveLightsTakeFreeSlotsFromTheCursorWrappingElseAppend) {
  auto& fx = world.effects;
  for (std::size_t i = 0; i < 5; ++i) st(world).lights[i] = {16 * static_cast<std::int32_t>(i + 1), -320, -48};
  // A full list: five appended.
  fx.slots.assign(3, effects::EffectSlot{effects::LightPoints{}});
  fx.slot_cursor = 1;
  hover(world, 7);
  ASSERT_EQ(fx.slots.size(), 8u);
  EXPECT_EQ(fx.slot_cursor, 8u);
  for (std::size_t i = 0; i < 5; ++i) {
    const auto* p = std::get_if<effects::LightPoints>(&fx.slots[3 + i]);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_EQ(p->x, static_cast<std::int32_t>(i + 1)) << i;
    EXPECT_EQ(p->y, -20) << i;
    EXPECT_EQ(p->z, -3) << i;
    EXPECT_EQ(p->size, 1024) << i;
    EXPECT_EQ(p->spread, 12) << i;
    EXPECT_EQ(p->flags, i == 0 ? 7 : 0) << i;
  }
  // Free slots before the cursor are taken once the search passes the end.
  fx.slots.assign(6, effects::EffectSlot{effects::LightPoints{}});
  for (const std::size_t i : {0u, 1u, 4u}) fx.slots[i] = effects::Free{};
  fx.slot_cursor = 3;
  hover(world, 0);
  EXPECT_EQ(fx.slots.size(), 8u);
  EXPECT_EQ(fx.slot_cursor, 8u);
  for (const std::size_t i : {0u, 1u, 4u, 6u, 7u}) EXPECT_NE(std::get_if<effects::LightPoints>(&fx.slots[i]), nullptr) << i;
}

TEST_F(Boat, TheMeetingFollowsTheTrackWithTheCompanionsItIsAskedTo) {
  world.track.track = game::testing::track({"HERO", "QUARA", "VESSA", "VES"}, 20);
  world.track.time = 5 << 12;
  world.chars.slots.resize(2);
  st(world).vessa_on_track = 1;
  st(world).quarra_on_track = 0;
  world.chars.slots[1].position = {9, 9, 9};
  follow_meeting_track(world);
  EXPECT_EQ(world.corve.x, 320);
  EXPECT_EQ(world.chars.slots[0].position[0], 3520);  // the third track character
  EXPECT_EQ(world.chars.slots[1].position, (std::array<std::int32_t, 3>{9, 9, 9}));
  EXPECT_EQ(world.camera.cut_key.tag, 1);
  st(world).quarra_on_track = 1;
  follow_meeting_track(world);
  EXPECT_EQ(world.chars.slots[1].position[0], 1920);
  // One slot only: the second is not made.
  world.chars.slots.resize(1);
  follow_meeting_track(world);
  EXPECT_EQ(world.chars.slots.size(), 1u);
  // Before the track runs nothing moves.
  world.track.time = -1;
  world.corve.x = 5;
  follow_meeting_track(world);
  EXPECT_EQ(world.corve.x, 5);
}

TEST_F(Boat, TheMeetingIsSetUpOnceItsLoadsAreIn) {
  world.steps[5] = 0;
  world.track.time = 77;
  world.track.voice = 3;
  world.held.weapon = 2;
  world.environment.origin_on_bone = 1;
  world.environment.direction_flags = 1;
  meeting_loaded(world, loads);
  // The track's clock and voices from 0, Vessa followed, the weapon put away.
  EXPECT_EQ(std::tuple(world.track.time, world.track.voice, st(world).vessa_on_track, st(world).quarra_on_track),
            std::tuple(0, std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{0}));
  EXPECT_EQ(std::tuple(world.held.hidden, world.corve.put_aside_weapon, world.held.weapon),
            std::tuple(std::uint8_t{1}, std::uint8_t{2}, std::int8_t{-1}));
  EXPECT_EQ(world.environment.origin_on_bone, 0u);
  EXPECT_EQ(world.environment.direction_flags, 0);
  EXPECT_EQ(world.environment.spot_gain, 2457);
  EXPECT_EQ(world.steps[5], 1);
}

}  // namespace
}  // namespace game::maps::places::map6_s01

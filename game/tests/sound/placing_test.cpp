// Placed sound effects: the balance from the listener's side axis, the
// level heard at a distance, and the operations that place or update an
// effect by position.
#include <gtest/gtest.h>

#include <cmath>

#include "game/src/corve/sounds.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/tests/sound/sound_fixture.hpp"

namespace game::sound::requests::placing_test {
namespace {

using testing::Kind;
using Matrix = std::array<std::array<std::int32_t, 3>, 3>;

constexpr Matrix IDENTITY{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};
// The side axis along z.
constexpr Matrix TURNED{{{0, 0, 4096}, {0, 4096, 0}, {4096, 0, 0}}};

std::shared_ptr<data::GameData> placing_data() {
  auto d = testing::sound_data();
  // 4096 x 2^(-i / 32): one halving over the 32 steps, and its end.
  for (int i = 0; i <= 32; ++i) d->sounds.exp2_neg.push_back(static_cast<std::int16_t>(std::lround(4096.0 * std::exp2(-i / 32.0))));
  d->sounds.sound_effects.resize(4, data::SoundEffect{.tone = 0, .bank = 3, .program = 0, .note = 60});
  return d;
}

struct Placing {
  world::World world{placing_data()};

  Placing() {
    world.sound.voices.log.emplace();
    world.sound.requests.first_use_done = true;
    world.sound.requests.stereo = true;
    world.sound.requests.log.emplace();
    world.sound.voices.open_bank(3, testing::bank({testing::tone()}));
    world.view.matrix = IDENTITY;
  }
  std::vector<testing::Command> commands() { return *world.sound.voices.log; }
};

TEST(Balance, TheSideOfAPlaceFromTheListener) {
  struct Case {
    Position eye;  // world units >> 4
    Matrix matrix;
    Position at;
    bool mono;
    std::int32_t balance;
  };
  const Case cases[] = {
      {{0, 0, 0}, IDENTITY, {100000, 0, 0}, false, 127},   // on the side axis: about 128, held at 127
      {{0, 0, 0}, IDENTITY, {-100000, 0, 0}, false, -127},
      {{0, 0, 0}, IDENTITY, {0, 0, 100000}, false, 0},     // straight ahead
      {{0, 0, 0}, IDENTITY, {0, 0, 0}, false, 0},          // at the listener
      {{10, 0, 0}, IDENTITY, {160, 0, 0}, false, 0},       // at a listener away from the origin
      {{0, 0, 0}, IDENTITY, {70000, 0, 70000}, false, 90}, // half way round
      {{0, 0, 0}, IDENTITY, {640, 0, -640}, false, 90},    // near: a distance of under 16 steps
      {{0, 0, 0}, IDENTITY, {64, 0, 0}, false, 127},
      {{0, 0, 0}, TURNED, {0, 0, 100000}, false, 127},
      {{0, 0, 0}, TURNED, {100000, 0, 0}, false, 0},
      {{10, 0, 0}, IDENTITY, {50160, 0, 0}, false, 127},
      {{0, 0, 0}, IDENTITY, {100000, 0, 0}, true, 0},
  };
  for (const Case& c : cases) {
    Placing p;
    p.world.view.eye = c.eye;
    p.world.view.matrix = c.matrix;
    p.world.options.mono = c.mono;
    EXPECT_EQ(sfx::stereo_balance(p.world, c.at), c.balance) << c.at[0] << " " << c.at[2];
  }
}

TEST(Distance, TheLevelHeardOfTheCameraAndTheSourceDistances) {
  struct Case {
    Position eye;  // the player stands at the origin
    Position at;
    std::int32_t base, heard;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 64, 128},        // both at the player: the source factor held at 8192
      {{0, 0, 0}, {0, 0, 0}, 255, 255},       // held at 255
      {{0, 0, 0}, {64, 0, 0}, 64, 128},       // one step off: still above 8192
      {{0, 0, 0}, {24576, 0, 0}, 64, 64},     // the source factor's unit distance: the base itself
      {{0, 0, 0}, {24576, 0, 0}, 255, 255},
      {{0, 0, 0}, {100000, 0, 0}, 64, 2},
      {{0, 0, 0}, {100000, 0, 0}, 255, 10},
      {{0, 0, 0}, {0, 0, -50000}, 200, 68},
      {{0, 0, 0}, {300000, 0, 0}, 255, 0},    // past twelve halvings
      {{1000, 0, 0}, {0, 0, 0}, 64, 128},     // the camera a little away: the product still held
      {{4000, 0, 0}, {0, 0, 0}, 64, 72},
      {{10000, 0, 0}, {0, 0, 0}, 255, 57},
      {{40000, 0, 0}, {0, 0, 0}, 255, 0},
  };
  for (const Case& c : cases) {
    Placing p;
    p.world.view.eye = c.eye;
    EXPECT_EQ(sfx::volume_at_distance(p.world, c.at, c.base), c.heard) << c.eye[0] << " " << c.at[0] << " " << c.at[2];
  }
}

// The levels of the log record of a sound played at (100000, 0, 0) with
// volume 255: heard 10 there, attenuation 245, level 5.
TEST(PlayAt, FlagsChooseTheBalanceAndTheDistance) {
  struct Case {
    std::int32_t flags;
    bool mono;
    std::uint16_t left, right;
  };
  const Case cases[] = {
      {0, false, 1, 5},     // balance 127 lowers the left side
      {1, false, 5, 5},     // no balance
      {2, false, 1, 127},   // no distance: attenuation 0
      {3, false, 127, 127},
      {0, true, 5, 5},      // the mono setting gives balance 0
  };
  for (const Case& c : cases) {
    Placing p;
    p.world.options.mono = c.mono;
    p.world.sound.requests.recording = true;
    sfx::play_at_with_pitch(p.world, 1281, Position{100000, 0, 0}, 255, c.flags);
    ASSERT_EQ(p.world.sound.requests.log->size(), 1u) << c.flags;
    EXPECT_EQ(p.world.sound.requests.log->front().left, c.left) << c.flags;
    EXPECT_EQ(p.world.sound.requests.log->front().right, c.right) << c.flags;
    EXPECT_EQ(p.world.sound.requests.recorded_effects.size(), 1u);
  }
}

TEST(PlayAt, FlagBitTwoUpdatesThePlayingEffectLikeUpdatePlaying) {
  Placing placed, direct;
  for (Placing* p : {&placed, &direct}) sfx::play_sound(p->world, 1281, 0, 0);
  sfx::play_at_with_pitch(placed.world, 1281, Position{100000, 0, 0}, 255, 4);
  sfx::update_playing(direct.world, 1281, 127, 245, 0);
  EXPECT_EQ(placed.world.sound.requests.log->size(), 1u);  // nothing new started
  EXPECT_EQ(placed.commands(), direct.commands());
  EXPECT_EQ(placed.commands().back().kind, Kind::Pitch);
}

TEST(PlayAt, ThePlayersSoundsArePlacedFromTheListener) {
  // His step's sinks place a sound by where it is: far to the right it is
  // heard on the right only, as the position form plays it.
  Placing placed, direct;
  corve::sounds::WorldSinks sinks(placed.world);
  sinks.play_at(1281, {100000, 0, 0}, 255, 0);
  sfx::play_at_with_pitch(direct.world, 1281, Position{100000, 0, 0}, 255, 0);
  EXPECT_EQ(placed.commands(), direct.commands());
  EXPECT_EQ(sinks.stereo_balance({100000, 0, 0}), 127);
  EXPECT_EQ(sinks.stereo_balance({-100000, 0, 0}), -127);
  EXPECT_EQ(sinks.volume_at_distance({24576, 0, 0}, 64), sfx::volume_at_distance(placed.world, {24576, 0, 0}, 64));
  EXPECT_LT(sinks.volume_at_distance({1 << 20, 0, 0}, 255), 255);
}

TEST(PlayPitchedAt, TheLevelOfBaseSixtyFourAtThePlaceAndTheBalance) {
  // At (24576, 0, 0) the heard level of base 64 is 64: attenuation 64 ^ 255.
  Placing placed, direct;
  play_pitched_at(placed.world, 1281, Position{24576, 0, 0}, 26);
  sfx::play_with_pitch(direct.world, 1281, 127, 64 ^ 255, 26);
  EXPECT_EQ(placed.commands(), direct.commands());
  ASSERT_FALSE(placed.commands().empty());
  EXPECT_EQ(placed.world.sound.voices.voices[0].key, 61);
}

TEST(Falloff, TheAttenuationFromTheLevelTheDistanceAndTheFalloff) {
  struct Case {
    Position at;  // the player at the origin
    std::int32_t level, falloff, attenuation;
  };
  const Case cases[] = {
      {{0, 0, 0}, 100, 0, 154},            // falloff 0: one less than 255 - level
      {{64000, 0, 0}, 100, 0, 154},        // ... whatever the distance
      {{0, 0, 0}, 300, 0, 0},              // the level held at 255
      {{0, 0, 0}, 128, 65536, 127},        // at the player: 255 - level
      {{6400, 0, 0}, 128, 65536, 139},     // 64 x 99 x 128 / 65536 = 12 more
      {{64000, 0, 0}, 100, 65536, 252},
      {{0, -640000, 0}, 128, 65536, 255},  // held at 255
      {{6400, 0, 0}, 255, 4096, 255},
  };
  for (const Case& c : cases) {
    Placing placed, direct;
    for (Placing* p : {&placed, &direct}) sfx::play_sound(p->world, 1281, 0, 0);
    update_with_falloff(placed.world, 1281, c.at, c.level, c.falloff, 3);
    sfx::update_playing(direct.world, 1281, c.at[0] > 0 ? 127 : 0, c.attenuation, 3);
    EXPECT_EQ(placed.commands(), direct.commands()) << c.at[0] << " " << c.level << " " << c.falloff;
  }
  Placing p;
  sfx::play_sound(p.world, 1281, 0, 0);
  const auto before = p.commands().size();
  update_with_falloff(p.world, 1281, {0, 0, 0}, -1, 0, 0);  // a level below 0 leaves the sound
  EXPECT_EQ(p.commands().size(), before);
}

}  // namespace
}  // namespace game::sound::requests::placing_test

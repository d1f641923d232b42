// The music layers: which layers rise and fall, the duck of layer 0, death.
#include <gtest/gtest.h>

#include "game/src/sound/requests/music.hpp"
#include "game/tests/sound/sound_fixture.hpp"

namespace game::sound::requests::music {
namespace {

// Levels start at 2048, half of the full 4096, so a rise and a fall can both be seen. Entries 0 to
// 7 are the layers; entry 8 is the duck applied to layer 0.
struct Layers {
  testing::Rig rig;
  Layers() {
    rig.world.corve.health = 409600;
    rig.world.clock.delta_time = 68;  // about one step, Q12 seconds
    rig.world.sound.requests.current_song = 800;
    for (auto& l : rig.world.sound.requests.layer_levels) l = 2048;
  }
  std::array<std::int16_t, 9>& levels() { return rig.world.sound.requests.layer_levels; }
};

TEST(Layers, FlagsTable) {
  struct Case {
    std::uint32_t flags;
    std::uint8_t rising;  // bit i: layer i rises
  };
  // Bit 0 works the other way round: layer 0 rises when it is clear. So 0x0084 raises layers 7, 2
  // and 0, and 0x0001 raises none.
  for (const Case c : {Case{0x0002, 0b11}, Case{0x0001, 0}, Case{0x0003, 0}, Case{0x0000, 0b1}, Case{0x0084, 0b10000101}}) {
    Layers l;
    update_layers(l.rig.world, c.flags, 0x8000);
    for (int i = 0; i < 8; ++i) {
      if ((c.rising >> i) & 1) { EXPECT_GT(l.levels()[i], 2048) << c.flags << " " << i; }
      else EXPECT_LT(l.levels()[i], 2048) << c.flags << " " << i;
    }
    EXPECT_EQ(l.rig.world.sound.music_handled, 1u);
  }
}

TEST(Layers, LevelEightAtHalfHalvesLayerZero) {
  Layers l;
  l.levels()[0] = 4096;
  l.levels()[8] = 2048;
  l.rig.world.clock.delta_time = 0;  // nothing moves
  update_layers(l.rig.world, 0, 0);
  EXPECT_EQ(l.rig.world.song_player.layer_volumes[0], 63);
  // 63 * 330280 is 20807640, and shifted right by 20 that gives 19.
  EXPECT_EQ(l.rig.world.sound.requests.music_target, 63 * 330280 >> 20);
}

TEST(Layers, AfterDeathEveryLayerFadesAtTheDeathSpeed) {
  Layers l;
  l.rig.world.corve.health = 0;
  // These flags ask all eight layers to rise, at a high speed; with health at 0 both are
  // overruled.
  update_layers(l.rig.world, 0x00FE, 0x100000);
  // 68 * 819 is 55692, which shifts down to 13, so each layer ends at 2035.
  const std::int16_t expected = static_cast<std::int16_t>(2048 - (68 * 819 >> 12));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(l.levels()[i], expected) << i;
}

TEST(Layers, AChannelOfALayerTakesItsVolume) {
  Layers l;
  // Works on a copy of the rig's data, and builds a world of its own from it, so the layer table
  // can be changed.
  auto data = std::make_shared<data::GameData>(*l.rig.world.data);
  data->sounds.song_layers.resize(256);
  // Channels 1 and 2 both follow layer 2.
  data->sounds.song_layers[800 & 0xFF].channels = {0, 2, 2, 0};
  world::World w(data);
  w.corve.health = 1;
  w.sound.requests.current_song = 800;
  w.sound.requests.layer_levels[2] = 4096;
  w.clock.delta_time = 0;
  update_layers(w, 0x0004, 0);
  EXPECT_EQ(w.sound.voices.channel(true, 0, 1).volume, 127);
  EXPECT_EQ(w.sound.voices.channel(true, 0, 2).volume, 127);
  EXPECT_EQ(layer_volume(w, 2), 127);
  w.sound.requests.layer_levels[2] = 2048;
  update_layers(w, 0x0004, 0);
  // Half of 127 is 63.5, cut down to 63.
  EXPECT_EQ(layer_volume(w, 2), 63);
}

}  // namespace
}  // namespace game::sound::requests::music

namespace game::sound::requests::music {
namespace {

TEST(Layers, TheFrameFlagsMoveLevelEightToItsDuck) {
  using namespace flag_words::frame;
  using Bits = flag_words::Bit<flag_words::FrameWord>;
  struct Case {
    Bits frame_flags;
    bool radio;
    std::int16_t level8;
  };
  // The ducks do not add up: with half and quarter together the level settles at 3072, the larger
  // of the two.
  for (const Case c : {Case{{}, false, 0}, Case{DUCK_HALF, false, 2048}, Case{DUCK_QUARTER, false, 3072},
                       Case{{}, true, 3072}, Case{DUCK_HALF | DUCK_QUARTER, false, 3072}, Case{DUCK_WHOLLY, false, 4096},
                       Case{SONG_CHANGING, false, 4096}}) {
    testing::Rig rig;
    rig.world.corve.health = 1;
    rig.world.clock.delta_time = 68;
    rig.world.sound.requests.current_song = 800;
    rig.world.sound.requests.radio_noise = c.radio;
    // Starting at 1024 makes the level fall to reach 0 and rise to reach the other targets.
    rig.world.sound.requests.layer_levels[8] = 1024;
    // 300 steps are about five seconds, enough for the levels to settle. The flags are set anew
    // before each update, as they would be on each frame.
    for (int i = 0; i < 300; ++i) {
      rig.world.frame_flags.reset();
      rig.world.frame_flags.set(c.frame_flags);
      update_layers(rig.world, 0x0002, 0x8000);
    }
    EXPECT_EQ(rig.world.sound.requests.layer_levels[8], c.level8) << c.frame_flags.mask;
    // A song change fades every layer, whatever the caller asks.
    EXPECT_EQ(rig.world.sound.requests.layer_levels[1], c.frame_flags.mask == SONG_CHANGING.mask ? 0 : 4096)
        << c.frame_flags.mask;
  }
}

}  // namespace
}  // namespace game::sound::requests::music

// The sequencer's clock, the track reader, its timing and its loops.
#include <gtest/gtest.h>

#include "game/src/sound/song/songs.hpp"
#include "game/tests/sound/sound_fixture.hpp"

namespace game::sound::song {
namespace {

using testing::Kind;
using testing::Rig;

TEST(Clock, StepsRunNineOrTenTicksAndCarryTheFraction) {
  Rig r;
  std::uint64_t total = 0;
  const int steps = 10000;
  for (int i = 0; i < steps; ++i) {
    const auto before = r.world.sound.voices.tick_counter;
    (void)before;
    std::uint64_t ticks = 0;
    auto& vs = r.world.sound.voices;
    std::uint64_t acc = vs.accumulator;
    while (acc < notes::STEP_AMOUNT) acc += notes::TICK_AMOUNT, ++ticks;
    EXPECT_TRUE(ticks == 9 || ticks == 10);
    total += ticks;
    r.step();
    EXPECT_EQ(vs.accumulator, acc - notes::STEP_AMOUNT);
  }
  EXPECT_NEAR(static_cast<double>(total) / steps, 9.6569, 0.001);
}

// Sequencer ticks between two notes one song tick apart, at a tempo byte.
int ticks_between_notes(std::uint8_t tempo) {
  Rig r;
  r.world.sound.voices.open_bank(3, testing::bank({testing::tone()}));
  r.song({0, 0x80 | 71, static_cast<std::uint8_t>(tempo | 0x80), 60, 127, 1, 62, 127, 1, 64, 127, 0x7F, 0x80 | 127, 0});
  // Times in When units from the song's start: a step is 737.2444842 units.
  std::vector<double> whens;
  for (int step = 0; step < 400 && whens.size() < 3; ++step) {
    r.world.sound.voices.log->clear();
    r.step();
    for (const auto& c : r.of(Kind::KeyOn)) whens.push_back(step * 737.2444842 + c.when);
  }
  // The first gap depends on where the accumulator stood when the tempo came.
  if (whens.size() < 3) return -1;
  return static_cast<int>(std::lround((whens[2] - whens[1]) / 76.34375));
}

TEST(Tempo, TheTempoByteSetsSongTicksPerSequencerTick) {
  EXPECT_EQ(ticks_between_notes(127), 1);  // step 256: a song tick every tick
  EXPECT_EQ(ticks_between_notes(63), 2);   // step 128
  EXPECT_EQ(ticks_between_notes(0), 128);  // step 2
}

TEST(Reader, ADataByteWithBit7ChainsTheNextEventIntoTheSameTick) {
  Rig r;
  r.world.sound.voices.open_bank(3, testing::bank({testing::tone()}));
  r.song({0, 60, 127 | 0x80, 64, 127, 0x7F, 0x80 | 127, 0});
  r.step();
  const auto ons = r.of(Kind::KeyOn);
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_EQ(ons[0].when, ons[1].when);
}

TEST(Reader, ReadingPastTheBytesEndsTheTrack) {
  Rig r;
  r.song({0, 60});
  r.step();
  EXPECT_TRUE(r.world.song_player.songs.states[0].tracks[0].ended);
}

TEST(TimeBase, DeltaConversionTable) {
  struct Case {
    std::uint16_t base, delta, remainder, new_delta, new_remainder;
  };
  const Case cases[] = {
      {48, 7, 1, 17, 3},    // (70 + 1) >> 2, & 3
      {96, 7, 1, 9, 0},     // (35 + 1) >> 2
      {192, 7, 0, 3, 1},    {240, 7, 1, 4, 0},  {288, 7, 2, 2, 2},  {360, 9, 0, 3, 0},
      {384, 7, 1, 2, 0},    {480, 9, 0, 2, 1},  {768, 17, 0, 2, 1}, {960, 15, 1, 2, 0},
      {120, 7, 1, 7, 1},    // not in the table: read as is
      {48, 0xFFFF, 0, 0xFFF6 >> 2, 0xFFF6 & 3},  // 16-bit sum before the shift
  };
  for (const Case& c : cases) {
    songs::SongState s;
    s.time_base = c.base;
    auto& t = s.track(0);
    t.delta = c.delta;
    t.remainder = c.remainder;
    reader::scale_delta(s, 0);
    EXPECT_EQ(t.delta, c.new_delta) << c.base;
    EXPECT_EQ(t.remainder, c.new_remainder) << c.base;
  }
}

TEST(Loops, ADataEntryOfTwoAfterTheStartReplaysTheLoopTwiceMore) {
  Rig r;
  r.world.sound.voices.open_bank(3, testing::bank({testing::tone()}));
  // Tempo 127; loop start (NRPN 20); a tick later the count 2 (data entry
  // under NRPN 20); a note; loop end (NRPN 30); a last note; end.
  r.song({0, 0x80 | 71, 127 | 0x80, 0x80 | 99, 20, 1, 0x80 | 6, 2, 1, 60, 127, 1, 0x80 | 99, 30, 1, 72, 127, 0x7F,
          0x80 | 127, 0});
  r.step(20);
  const auto ons = r.of(Kind::KeyOn);
  int loop_notes = 0, last_notes = 0;
  for (const auto& c : ons) {
    const auto& v = r.world.sound.voices.voices[c.voice];
    (void)v;
    if (c.pitch == 4096) ++loop_notes;
    if (c.pitch == 8192) ++last_notes;
  }
  EXPECT_EQ(loop_notes, 3);
  EXPECT_EQ(last_notes, 1);
}

TEST(Loops, ACountInTheStartsTickIsOverwrittenByEndless) {
  Rig r;
  r.song({0, 0x80 | 71, 127 | 0x80, 0x80 | 99, 20 | 0x80, 0x80 | 6, 2, 1, 0x80 | 99, 30, 0x7F, 0x80 | 127, 0});
  r.step(3);
  EXPECT_EQ(r.world.song_player.songs.states[0].tracks[0].loop_count, 127);
}

TEST(Marks, Controller118Table) {
  struct Case {
    std::uint8_t value;
    std::uint8_t a, b;
    bool counter_zeroed;
  };
  for (const Case c : {Case{10, 10, 0, true}, Case{40, 7, 0, false}, Case{32, 32, 0, true}, Case{33, 0, 0, false},
                       Case{0x41, 16, 0x41, false}}) {
    Rig r;
    r.song({0, 0x80 | 71, 127 | 0x80, 0x80 | 118, c.value, 0x7F, 0x80 | 127, 0});
    auto& s = r.world.song_player.songs.states[0];
    s.tick_counter = 1000;
    r.step();
    EXPECT_EQ(s.mark_a, c.a) << int(c.value);
    EXPECT_EQ(s.mark_b, c.b) << int(c.value);
    EXPECT_EQ(s.tick_counter < 1000, c.counter_zeroed) << int(c.value);
  }
}

}  // namespace
}  // namespace game::sound::song

// The sequencer's voices, notes and controllers, read through the voices'
// command log.
#include <gtest/gtest.h>

#include "game/src/sound/notes/controls.hpp"
#include "game/src/sound/notes/notes.hpp"
#include "game/src/sound/notes/pitch.hpp"
#include "game/tests/sound/sound_fixture.hpp"

namespace game::sound::notes {
namespace {

using testing::Kind;
using testing::Rig;

// Every track starts with a delta; the songs here end with 0xFF (end of track).

TEST(Allocation, SkipsTheReservedVoicesAndAppendsPastThem) {
  Rig r;
  auto& list = r.world.sound.voices.voices;
  for (std::size_t i = 0; i < 22; ++i) {
    EXPECT_EQ(notes::free_voice(r.world, nullptr), i);
    list[i].busy = 1;
  }
  EXPECT_EQ(notes::free_voice(r.world, nullptr), 24u);
  EXPECT_EQ(list.size(), 25u);
  list[24].busy = 1;
  EXPECT_EQ(notes::free_voice(r.world, nullptr), 25u);
  list[3].busy = 0;
  EXPECT_EQ(notes::free_voice(r.world, nullptr), 3u);
}

TEST(NoteOn, OverlappingTonesStartOneVoiceEach) {
  Rig r;
  r.world.sound.voices.open_bank(3, testing::bank({testing::tone(0, 70), testing::tone(50, 127), testing::tone(61, 127)}));
  r.song({0, 0x80 | 73, 0x80, 60, 127, 0x7F, 0x80 | 127, 0});
  r.step();
  const auto ons = r.of(Kind::KeyOn);
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_EQ(ons[0].voice, 0u);
  EXPECT_EQ(ons[1].voice, 1u);
  EXPECT_EQ(ons[0].pitch, 4096);  // the centre key at its own rate
}

// Levels for a pan sum w: tone + program + bank + channel pans - 192.
TEST(Volume, PanTableAtTheEdgesAndTheCentre) {
  struct Case {
    std::uint8_t tone_pan;
    std::uint8_t channel_pan;
    bool equal;
    bool right_zero;
  };
  for (const Case c : {Case{64, 64, true, false}, Case{0, 1, false, true}, Case{127, 127, false, false}}) {
    Rig r;
    auto t = testing::tone();
    t.pan = c.tone_pan;
    auto b = testing::bank({t});
    if (c.tone_pan == 0) b.pan = 0, b.programs[0].pan = 0;  // w = 0 + 0 + 0 + 1 - 192, clamped to 0
    r.world.sound.voices.open_bank(3, b);
    r.song({0, 0x80 | 10, static_cast<std::uint8_t>(c.channel_pan | 0x80), 60, 127, 0x7F, 0x80 | 127, 0});
    r.step();
    const auto ons = r.of(Kind::KeyOn);
    ASSERT_EQ(ons.size(), 1u);
    const auto& v = r.world.sound.voices.voices[0];
    if (c.equal) {
      EXPECT_EQ(v.pan, 64);
      EXPECT_EQ(ons[0].left, ons[0].right);
    }
    if (c.right_zero) {
      EXPECT_EQ(v.pan, 0);
      EXPECT_EQ(ons[0].right, 0);
      // The full level A at velocity 127, through the song's level 127.
      const int a = 127 * 127 * ((127 * 127 * 127 * 127) >> 14) >> 14;
      EXPECT_EQ(v.level_left, a * 127 >> 7);
    }
    if (c.tone_pan == 127) {
      EXPECT_EQ(v.pan, 127);
      // A x (64 - (127 & 63)) x 2 >> 7 = A x 2 >> 7, not 0.
      EXPECT_EQ(v.level_left, (v.level_right * 2) >> 7);
      EXPECT_GT(v.level_left, 0);
    }
  }
}

TEST(Pitch, BendRangeTable) {
  // Bend up and down 2: 127 raises by 2 semitones, 0 lowers by 2, 64 keeps.
  struct Case {
    std::uint8_t bend;
    std::uint16_t expect;
  };
  const auto table = testing::pitch_table();
  for (const Case c : {Case{127, table[2 * 128]}, Case{64, 4096}, Case{0, static_cast<std::uint16_t>(table[10 * 128] >> 1)}, Case{65, table[8]}}) {
    const std::uint16_t s = static_cast<std::uint16_t>(60 * 128 + pitch::bend(c.bend, 2, 2));
    EXPECT_EQ(pitch::from(table, s, 0, 60), c.expect) << int(c.bend);
  }
  // Bits past bit 15 are lost: four octaves up from 4096 is 65536, which reads 0.
  EXPECT_EQ(pitch::from(table, 108 * 128, 0, 60), 0);
  EXPECT_EQ(pitch::from(table, 72 * 128, 0, 60), 8192);
  EXPECT_EQ(pitch::from(table, 48 * 128, 0, 60), 2048);
}

TEST(NoteOff, ASustainedVoiceIsOnlyMarked) {
  Rig r;
  r.world.sound.voices.open_bank(3, testing::bank({testing::tone()}));
  // Sustain on, note on, note off (velocity 0) a tick later, then sustain off.
  r.song({0, 0x80 | 64, 127 | 0x80, 60, 127, 1, 60, 0, 1, 0x80 | 64, 0, 0x7F, 0x80 | 127, 0});
  r.step();
  const auto& v = r.world.sound.voices.voices[0];
  EXPECT_EQ(r.of(Kind::Release).size(), 1u);  // released by the pedal, not by the note off
  EXPECT_EQ(v.busy, 0);
  EXPECT_FALSE(v.sustained);
}

TEST(NoteOff, TheNoteOffAloneLeavesASustainedVoiceSounding) {
  Rig r;
  r.world.sound.voices.open_bank(3, testing::bank({testing::tone()}));
  r.song({0, 0x80 | 64, 127 | 0x80, 60, 127, 1, 60, 0, 0x7F, 0x80 | 127, 0});
  r.step();
  const auto& v = r.world.sound.voices.voices[0];
  EXPECT_TRUE(r.of(Kind::Release).empty());
  EXPECT_EQ(v.sounding, 1);
  EXPECT_EQ(v.velocity & 0x80, 0x80);
}

TEST(NoteOn, MonoModeWithASoundingVoiceIsLegato) {
  Rig r;
  r.world.sound.voices.open_bank(3, testing::bank({testing::tone()}));
  r.song({0, 0x80 | 126, 1 | 0x80, 60, 127, 1, 62, 127, 0x7F, 0x80 | 127, 0});
  r.step();
  EXPECT_EQ(r.of(Kind::KeyOn).size(), 1u);
  ASSERT_EQ(r.of(Kind::Reverb).size(), 1u);
  EXPECT_EQ(r.world.sound.voices.voices.size(), 1u);
  EXPECT_EQ(r.world.sound.voices.voices[0].key, 62);
}

TEST(Controls, PanZeroIsStoredAsOne) {
  Rig r;
  controls::control_on(r.world, nullptr, 0, 0, 10, 0);
  EXPECT_EQ(r.world.sound.voices.channel(true, 0, 0).pan, 1);
}

TEST(Controls, DataEntryEditsTonesAndLsb13RestoresOnlyTheEnvelopes) {
  Rig r;
  auto t = testing::tone();
  r.world.sound.voices.open_bank(3, testing::bank({t, t}));
  r.song({0});
  auto& tones = r.world.sound.voices.bank(3)->programs[0].tones;
  auto send = [&](std::uint8_t c, std::uint8_t v) { controls::control_on(r.world, nullptr, 0, 0, c, v); };
  // A release change from the song's list (setting 10, value 5).
  engine::mixer::EnvelopeSegment slow{.time = 3.0f, .to_level = 0.0f};
  r.world.sound.voices.envelope_changes.resize(1);
  r.world.sound.voices.envelope_changes[0].push_back({.setting = 10, .value = 5, .segments = {slow}});
  send(99, 16), send(98, 2), send(6, 40);
  send(98, 10), send(6, 5);
  for (const auto& tone : tones) {
    EXPECT_EQ(tone.lowest, 40);
    EXPECT_EQ(tone.envelope.release, slow);
  }
  send(98, 13), send(6, 0);
  for (const auto& tone : tones) {
    EXPECT_EQ(tone.lowest, 40);
    EXPECT_EQ(tone.envelope, t.envelope);
  }
  // Under NRPN MSB 20 or 30 (loop points) data entry never reaches the tones.
  for (std::uint8_t msb : {20, 30}) {
    send(99, msb), send(98, 2), send(6, 9);
    EXPECT_EQ(tones[0].lowest, 40);
  }
  // Any other MSB changes one tone, MSB & 15.
  send(99, 1), send(98, 3), send(6, 90);
  EXPECT_EQ(tones[0].highest, 127);
  EXPECT_EQ(tones[1].highest, 90);
}

TEST(SlowPass, AVibratoDelayedByFourFirstMovesOnTheFifthPass) {
  Rig q;
  q.world.sound.voices.open_bank(3, testing::bank({testing::tone()}));
  q.song({0, 0x80 | 20, 0x80 | 2, 0x80 | 21, 0x80 | 64, 0x80 | 22, 0x80 | 8, 60, 127, 0x7F, 0x80 | 127, 0});
  q.step();  // the note is on
  auto& w = q.world.sound.voices.voices[0];
  ASSERT_EQ(w.vibrato.delay, 4);
  ASSERT_EQ(w.vibrato.phase, 0);  // no slow pass yet
  int passes = 1;
  for (; passes <= 10; ++passes) {
    controls::slow_pass(q.world, nullptr);
    if (w.vibrato.phase != 0) break;
  }
  EXPECT_EQ(passes, 5);
}

// The slow pass runs on every 11th sequencer tick: a wheel's modulation
// climbs by its rate once a pass, counted over twelve steps' ticks.
TEST(SlowPass, RunsOnEveryEleventhTick) {
  Rig r;
  r.song({0x83, 0xFF, 0x7F, 0x80 | 127, 0});  // one long wait
  controls::slow_pass(r.world, nullptr);      // makes the song's channel records
  auto& ch = r.world.sound.voices.channel(true, 0, 0);
  ch.mod_wheel = 1;
  ch.mod_rate = 1;
  ch.mod_limit = 1000;
  ch.mod_current = 0;
  r.world.sound.voices.tick_counter = 0;
  r.world.sound.voices.accumulator = 0;
  std::uint64_t ticks = 0;
  for (int step = 1; step <= 12; ++step) {
    r.step();
    // The ticks the clock has run by now: one each TICK_AMOUNT below the steps' amounts.
    ticks = (std::uint64_t{static_cast<std::uint64_t>(step)} * STEP_AMOUNT + TICK_AMOUNT - 1) / TICK_AMOUNT;
    const std::int64_t passes = ticks >= 12 ? static_cast<std::int64_t>((ticks - 1) / 11) : 0;
    EXPECT_EQ(ch.mod_current, passes) << "after step " << step << ", " << ticks << " ticks";
  }
  EXPECT_GT(ticks, 100u);
}

// The song's tick counter counts the song ticks of track 1, the second.
TEST(Songs, TheSecondTrackCountsTheSongsTicks) {
  for (const auto& [first_step, second_step] : {std::pair{114, 0}, std::pair{0, 200}, std::pair{200, 60}}) {
    Rig r;
    requests::tasks::SongFile file;
    file.tracks = {{{0x83, 0xFF, 0x7F, 0x80 | 127, 0}}, {{0x83, 0xFF, 0x7F, 0x80 | 127, 0}}};
    auto& songs = r.world.song_player.songs;
    songs.open(file);
    songs.start(0);
    auto& state = songs.states[0];
    state.tracks[0].step = static_cast<std::uint16_t>(first_step);
    state.tracks[1].step = static_cast<std::uint16_t>(second_step);
    const std::uint32_t start = state.tracks[1].accumulator;
    r.world.sound.voices.accumulator = 0;
    r.step(3);
    // Track 1's song ticks: each time its accumulator passes 255.
    const std::uint64_t ticks = (3 * STEP_AMOUNT + TICK_AMOUNT - 1) / TICK_AMOUNT;
    std::uint32_t a = start;
    std::int32_t counted = 0;
    for (std::uint64_t k = 0; k < ticks; ++k) {
      a += static_cast<std::uint32_t>(second_step);
      if (a > 255) a &= 0xFF, ++counted;
    }
    EXPECT_EQ(state.tick_counter, counted) << first_step << " " << second_step;
  }
}

TEST(SlowPass, ModulationStaysZeroWithTheWheelAtZero) {
  Rig r;
  r.song({0x7F, 0x80 | 127, 0});
  controls::slow_pass(r.world, nullptr);  // makes the song's channel records
  auto& ch = r.world.sound.voices.channel(true, 0, 0);
  ch.mod_rate = 10;
  ch.mod_limit = 100;
  controls::slow_pass(r.world, nullptr);
  EXPECT_EQ(ch.mod_current, 0);
  ch.mod_wheel = 5;
  controls::slow_pass(r.world, nullptr);
  EXPECT_EQ(ch.mod_current, 10);
}

TEST(SlowPass, AVoiceTheMixerFinishedIsReleasedOnTheSecondPass) {
  Rig r;
  engine::mixer::Mixer mixer;
  auto bank = testing::bank({testing::tone()});
  bank.sounds[0].loop_kind = 0;  // plays once, and its sample is empty
  r.world.sound.voices.open_bank(3, bank);
  r.song({0, 60, 127, 0x7F, 0x80 | 127, 0});
  run_ticks(r.world, &mixer);
  auto& v = r.world.sound.voices.voices[0];
  ASSERT_TRUE(v.id);
  // The sample does not exist, so the model ends the voice at once.
  (void)mixer.end_step();
  (void)mixer.end_step();
  ASSERT_FALSE(mixer.playing(*v.id));
  controls::slow_pass(r.world, &mixer);
  EXPECT_EQ(v.sounding, 2);
  EXPECT_EQ(v.busy, 1);
  controls::slow_pass(r.world, &mixer);
  EXPECT_EQ(v.sounding, 0);
  EXPECT_EQ(v.busy, 0);
}

}  // namespace
}  // namespace game::sound::notes

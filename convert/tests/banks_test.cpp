#include "convert/src/banks.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "convert/src/convert.hpp"
#include "convert/src/envelopes.hpp"
#include "convert/tests/oracle.hpp"
#include "convert/tests/picture_disc.hpp"
#include "convert/tests/sound_maker.hpp"
#include "game/src/sound/requests/tasks.hpp"

namespace convert::banks {
namespace {

using tests::Vab;


// One 16-byte sample block.
std::vector<std::uint8_t> block(std::uint8_t shift_filter, std::uint8_t flags, std::uint8_t nibbles = 0x11) {
  std::vector<std::uint8_t> b(16, nibbles);
  b[0] = shift_filter;
  b[1] = flags;
  return b;
}

std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> blocks) {
  std::vector<std::uint8_t> all;
  for (auto& b : blocks) all.insert(all.end(), b.begin(), b.end());
  return all;
}

std::vector<std::int16_t> values(const Sample& s) { return oracle::values_of(s.pcm); }

TEST(Banks, AMinimalBankIs3120Bytes) {
  Vab vab;
  vab.program(0, 1, 0);
  EXPECT_EQ(vab.bytes.size(), 3120u);
  auto bank = read(vab.bytes);
  ASSERT_TRUE(bank) << bank.error();
  EXPECT_EQ(bank->volume, 100);
  EXPECT_EQ(bank->pan, 64);
  ASSERT_EQ(bank->programs.size(), 1u);
  EXPECT_EQ(bank->programs[0].volume, 1);
  ASSERT_EQ(bank->programs[0].tones.size(), 1u);
  EXPECT_EQ(bank->programs[0].tones[0].sample, 1);
  ASSERT_EQ(bank->samples.size(), 1u);
  EXPECT_EQ(bank->samples[0].rate, 44100u);
}

TEST(Banks, Refusals) {
  struct Case {
    const char* what;
    std::function<void(Vab&)> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"3 bytes", [](Vab& v) { v.bytes.resize(3); }, "not a sound bank"},
      {"wrong magic", [](Vab& v) { v.bytes[0] = 'q'; }, "not a sound bank"},
      {"12 bytes", [](Vab& v) { v.bytes.resize(12); }, "the bank ends before byte 12"},
      {"20 bytes", [](Vab& v) { v.bytes.resize(20); }, "the bank ends before byte 22"},
      {"256 samples", [](Vab& v) { v.u16(22, 256); }, "256 samples"},
      {"first length", [](Vab& v) { v.u16(2080 + 512, 1); }, "the first sample length is not 0"},
      {"sample past the file", [](Vab& v) { v.u16(2080 + 512 + 2, 3); }, "sample 1 runs past the file"},
      {"size one more", [](Vab& v) { v.u32(12, 3121); }, "the bank says it is 3121 bytes, its parts make 3120"},
      {"17 tones", [](Vab& v) { v.program(5, 17, 0); }, "program 5 has 17 tones"},
      {"sample vs + 1", [](Vab& v) { v.program(0, 1, 0), v.u16(v.tone_at(0, 0) + 22, 2); }, "a tone plays sample 2 of 1"},
      {"no program takes the block", [](Vab&) {}, "0 programs have tones, the bank holds tones for 1"},
  };
  for (const Case& c : cases) {
    Vab vab;
    c.change(vab);
    auto bank = read(vab.bytes);
    ASSERT_FALSE(bank) << c.what;
    EXPECT_EQ(bank.error(), c.message) << c.what;
  }
}

TEST(Banks, ProgramsAndTones) {
  // ps = 0: no program reads tones, the list is empty.
  Vab none(0);
  none.program(3, 2, 0);
  auto empty = read(none.bytes);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->programs.empty());

  // Two programs ask for tones with one block: the first takes it.
  Vab one(1);
  one.program(2, 1, 0);
  one.program(4, 3, 1);
  auto taken = read(one.bytes);
  ASSERT_TRUE(taken) << taken.error();
  ASSERT_EQ(taken->programs.size(), 3u);  // empty programs before the last one keep their place
  EXPECT_TRUE(taken->programs[0].tones.empty());
  EXPECT_EQ(taken->programs[2].tones.size(), 1u);

  // Every tone field, the envelope and the sustain pair.
  Vab full(1);
  full.program(0, 1, 0);
  std::uint8_t* slot = full.bytes.data() + full.tone_at(0, 0);
  for (int b = 0; b < 8; ++b) slot[b] = static_cast<std::uint8_t>(10 + b);
  slot[12] = 20, slot[13] = 21;
  full.u16(full.tone_at(0, 0) + 16, 0x2A93);
  full.u16(full.tone_at(0, 0) + 18, 0x4000 | 0x35 << 6 | 0x0C);
  full.u16(full.tone_at(0, 0) + 22, 1);  // sample equal to vs is accepted
  std::uint8_t* program = full.bytes.data() + 32;
  program[2] = 3, program[3] = 4, program[4] = 5, program[6] = 0xFE, program[7] = 0xFF;
  auto bank = read(full.bytes);
  ASSERT_TRUE(bank) << bank.error();
  const Program& p = bank->programs[0];
  EXPECT_EQ(p.priority, 3);
  EXPECT_EQ(p.mode, 4);
  EXPECT_EQ(p.pan, 5);
  EXPECT_EQ(p.attribute, -2);
  const Tone& t = p.tones[0];
  EXPECT_EQ(t.priority, 10);
  EXPECT_EQ(t.highest, 17);
  EXPECT_EQ(t.bend_down, 20);
  EXPECT_EQ(t.bend_up, 21);
  auto codes = envelopes::codes(0x2A93, 0x4000 | 0x35 << 6 | 0x0C);
  EXPECT_EQ(t.envelope, envelopes::envelope(codes));
  EXPECT_TRUE(t.sustain.goes_down);
  EXPECT_EQ(t.sustain.falling, t.envelope.sustain);
  codes.sustain_decreasing = false;
  EXPECT_EQ(t.sustain.rising, envelopes::envelope(codes).sustain);
}

TEST(Banks, SampleDecoding) {
  // An end block without repeat: 28 values less the last 9.
  EXPECT_EQ(decode_sample(block(0, 1)).pcm.size(), 2u * 19);
  // No end flag: nothing removed, not looped.
  const Sample open = decode_sample(joined({block(0, 0), block(0, 0)}));
  EXPECT_EQ(open.pcm.size(), 2u * 56);
  EXPECT_FALSE(open.looped);
  // Loop start on the third block, end with repeat on the fourth.
  const Sample looped = decode_sample(joined({block(0, 0), block(0, 0), block(0, 4), block(0, 3), block(0, 0)}));
  EXPECT_TRUE(looped.looped);
  EXPECT_EQ(looped.loop_start, 56u);
  EXPECT_EQ(looped.pcm.size(), 2u * 112);
  // Repeat without a loop-start flag starts at 0; a later flag replaces an
  // earlier, the first flag on a block past 0 so that keeping it shows.
  EXPECT_EQ(decode_sample(joined({block(0, 0), block(0, 3)})).loop_start, 0u);
  EXPECT_EQ(decode_sample(joined({block(0, 4), block(0, 4), block(0, 3)})).loop_start, 28u);
  EXPECT_EQ(decode_sample(joined({block(0, 0), block(0, 4), block(0, 4), block(0, 3)})).loop_start, 56u);
  EXPECT_EQ(decode_sample(joined({block(0, 0), block(0, 4), block(0, 0), block(0, 3)})).loop_start, 28u);
  // The end block's own loop-start flag counts; one after the end does not.
  EXPECT_EQ(decode_sample(joined({block(0, 4), block(0, 7)})).loop_start, 28u);
  EXPECT_EQ(decode_sample(joined({block(0, 0), block(0, 4), block(0, 3), block(0, 4)})).loop_start, 28u);
  // Bytes past the last whole block are not read.
  EXPECT_EQ(decode_sample(std::vector<std::uint8_t>(31, 0)).pcm.size(), 2u * 28);

  // Shift 13 keeps only the sign bit at shift 8: value 7 gives 0, 8 gives -128.
  auto v7 = values(decode_sample(block(13, 0, 0x77)));
  auto v8 = values(decode_sample(block(13, 0, 0x88)));
  EXPECT_EQ(v7[0], 0);
  EXPECT_EQ(v8[0], -128);
  // Shift 0: 7 gives 28672, 8 gives -32768.
  EXPECT_EQ(values(decode_sample(block(0, 0, 0x77)))[0], 28672);
  EXPECT_EQ(values(decode_sample(block(0, 0, 0x88)))[0], -32768);
  // Filter 1 adds floor(s1 * 60 / 64) on its own: 0x1000 then 4096 + 3840.
  auto f1 = values(decode_sample(block(0x10 | 12, 0, 0x11)));
  EXPECT_EQ(f1[0], 1);
  EXPECT_EQ(f1[1], 1 + (60 >> 6));
  // Filter 2 shifts each product apart: floor(-52 * s2 / 64) rounds down.
  auto f2 = values(decode_sample(joined({block(0, 0, 0x01), block(0x20 | 12, 0, 0x00)})));
  const int s1 = f2[27], s2 = f2[26];
  EXPECT_EQ(f2[28], ((s1 * 115) >> 6) + ((s2 * -52) >> 6));
  // Each product floors on its own before the sum. After ..., -1, 1 (s2 -1,
  // s1 1) filter 2 gives 1 + floor(52 / 64) = 1 (the floored sum would be
  // floor(167 / 64) = 2); then s2 1, s1 1: 1 + floor(-52 / 64) = 0 (a
  // product cut toward zero would give 1).
  auto apart = values(decode_sample(joined({block(12, 0, 0x1F), block(0x20 | 12, 0, 0x00)})));
  EXPECT_EQ(apart[26], -1);
  EXPECT_EQ(apart[27], 1);
  EXPECT_EQ(apart[28], 1);
  EXPECT_EQ(apart[29], 0);
  // Values clamp.
  auto high = values(decode_sample(joined({block(0, 0, 0x77), block(0x40, 0, 0x77)})));
  EXPECT_EQ(high[29], 32767);
}

TEST(Banks, RecordName) {
  EXPECT_EQ(record_name("SND/ABC.VAB"), "SND-ABC");
  EXPECT_EQ(record_name("SND/A.B.VAB"), "SND-A");
  EXPECT_EQ(record_name("XA/NONE"), "XA-NONE");
}

// The sample decoder against the independent decoder on the three real
// samples. That decoder truncates the sum of the two products where ours
// floors each product apart; the filters carry the difference on, so the
// two drift by tens (a wrong nibble order or filter differs by thousands).
TEST(Banks, RealSamplesMatchTheIndependentDecoder) {
  ASSERT_TRUE(oracle::fixtures_in("vag"));
  if (!oracle::have_ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  const auto folder = oracle::fixtures() / "vag";
  for (const char* name : {"sound_spustream_stream", "sound_vagsample_3dfx", "sound_vagsample_proyt"}) {
    const auto path = folder / (std::string(name) + ".vag");
    auto file = engine::files::read_whole(path, std::uint64_t{1} << 30);
    ASSERT_TRUE(file);
    ASSERT_GT(file->size(), 48u);
    const Sample ours = decode_sample(std::span(*file).subspan(48));
    const auto theirs_bytes = oracle::ffmpeg("", path, "-f s16le -ac 1");
    ASSERT_TRUE(theirs_bytes) << name;
    const auto theirs = oracle::values_of(*theirs_bytes);
    const auto mine = values(ours);
    ASSERT_GT(mine.size(), 10000u) << name;
    const std::size_t n = std::min(mine.size(), theirs.size());
    EXPECT_GE(n + 28 + 9, mine.size()) << name;
    int worst = 0;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const int d = std::abs(mine[i] - theirs[i]);
      worst = std::max(worst, d);
      sum += d;
    }
    EXPECT_LE(worst, 160) << name;
    EXPECT_LE(sum / static_cast<double>(n), 64.0) << name;
  }
}

// Step 7 over a made disc; the record reads back through the game's view.
TEST(Banks, StepWritesRecordsTheGameReads) {
  Vab vab;
  vab.program(1, 2, 0);
  vab.u16(vab.tone_at(0, 1) + 16, 0x7F0F);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
      {"SND/ABC.VAB", vab.bytes}, {"SND/SKIP.BIN", {1, 2, 3}}};
  tests::PictureDisc disc(files);
  ASSERT_TRUE(disc.disc);
  auto done = std::find_if(STEPS.begin(), STEPS.end(), [](const Step& s) { return s.name == "convert::banks::convert"; });
  ASSERT_EQ(done - STEPS.begin(), 6);
  ASSERT_TRUE(done->run(*disc.disc, disc.out()));
  auto read_back = engine::named::read_record<game::sound::requests::tasks::BankFile>(disc.out(), "banks/SND-ABC");
  ASSERT_TRUE(read_back) << read_back.error();
  auto bank = read(vab.bytes);
  ASSERT_TRUE(bank);
  EXPECT_EQ(read_back->volume, bank->volume);
  EXPECT_EQ(read_back->pan, bank->pan);
  ASSERT_EQ(read_back->programs.size(), bank->programs.size());
  for (std::size_t p = 0; p < bank->programs.size(); ++p) {
    const auto& a = read_back->programs[p];
    const auto& b = bank->programs[p];
    EXPECT_EQ(a.volume, b.volume);
    EXPECT_EQ(a.pan, b.pan);
    ASSERT_EQ(a.tones.size(), b.tones.size());
    for (std::size_t j = 0; j < a.tones.size(); ++j) {
      const auto& x = a.tones[j];
      const auto& y = b.tones[j];
      EXPECT_EQ(std::tie(x.mode, x.volume, x.pan, x.centre, x.fine, x.lowest, x.highest, x.bend_down, x.bend_up, x.sample),
                std::tie(y.mode, y.volume, y.pan, y.centre, y.fine, y.lowest, y.highest, y.bend_down, y.bend_up, y.sample));
      EXPECT_EQ(x.envelope, y.envelope);
      EXPECT_EQ(x.sustain, y.sustain);
      EXPECT_EQ(x.kept_envelope, y.envelope);
      EXPECT_EQ(x.kept_sustain, y.sustain);
    }
  }
  EXPECT_EQ(read_back->programs[1].tones[1].envelope.attack.time, std::numeric_limits<float>::infinity());
  ASSERT_EQ(read_back->samples.size(), 1u);
  EXPECT_EQ(read_back->samples[0].pcm, bank->samples[0].pcm);
  EXPECT_EQ(read_back->samples[0].rate, 44100u);

  // A broken bank names its disc file.
  Vab broken;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> bad = {{"SND/BAD.VAB", broken.bytes}};
  tests::PictureDisc disc2(bad);
  auto refused = convert(*disc2.disc, disc2.out());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "SND/BAD.VAB: 0 programs have tones, the bank holds tones for 1");
}

TEST(Banks, AnOddPcmReadsItsWholeValues) {
  game::sound::requests::tasks::SampleRecord sample{.pcm = {1, 2, 3}};
  EXPECT_EQ(sample.values(), 1u);
}

}  // namespace
}  // namespace convert::banks

/*
 * Checks XA sound decoding from single units up to whole streams, then runs the conversion step
 * that turns a disc's voice file and voice lines into records. Made sectors repeat one value byte,
 * so the expected samples can be worked out by hand, while the fixture streams are real
 * recordings, one of them compared with ffmpeg. The step's tests build a VoiceDisc, whose main
 * program holds the table of stream files and whose program file holds the voice lines. They then
 * run the step into a folder beside the image and read the records back, or compare the message it
 * refuses with.
 */
#include "convert/src/xa.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "convert/src/convert.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/oracle.hpp"
#include "convert/tests/sound_maker.hpp"

namespace convert::xa {
namespace {

using tests::joined;
using tests::sector;
using tests::VoiceLine;
using tests::bodyprog;

using game::records::streams::StreamRecord;
using game::records::streams::VoiceLines;



// A sound group whose eight units all share one parameter byte (filter in the high half, shift in
// the low) and whose value bytes are all `values`. The parameters sit at bytes 4 to 11 and the 112
// value bytes from 16 on: 28 rows of 4 bytes, two units to a byte. The other header bytes stay
// zero.
std::array<std::uint8_t, GROUP> group_of(std::uint8_t parameter, std::uint8_t values) {
  std::array<std::uint8_t, GROUP> g{};
  std::memset(g.data() + 4, parameter, 8);
  std::memset(g.data() + 16, values, 112);
  return g;
}

TEST(Xa, Units) {
  History h;
  // Unit 0 reads the low half: 7 at shift 0 becomes 7 << 12 = 28672.
  EXPECT_EQ((*unit(group_of(0, 0x77), 0, h))[0], 28672);
  // `unit` writes the history back, so it is cleared or set anew before each case; otherwise the
  // last unit's samples would leak into the next sum.
  h = {};
  // Four-bit values are signed: 8 stands for -8, and -8 << 12 = -32768, the lowest 16-bit sample.
  EXPECT_EQ((*unit(group_of(0, 0x88), 1, h))[0], -32768);
  // Filter 1 with s1 = 100: d + floor((6000 + 32) / 64).
  h = {100, 0};
  EXPECT_EQ((*unit(group_of(0x10 | 12, 0x00), 0, h))[0], 94);
  // The 32 rounds: s1 = -1 with filter 1 gives floor((-60 + 32) / 64) = -1.
  h = {-1, 0};
  EXPECT_EQ((*unit(group_of(0x10 | 12, 0x00), 0, h))[0], -1);
  // Filter 3 takes both histories in one sum.
  h = {1000, -500};
  // The weights are 98 and -55: 98 * 1000 + -55 * -500 = 125500, and with the 32 added, 125532 >>
  // 6 = 1961. Rounding each product by itself could give another result.
  EXPECT_EQ((*unit(group_of(0x30 | 12, 0x00), 0, h))[0], (98000 + 27500 + 32) >> 6);
  // The high half belongs to the odd unit; value j sits 4 bytes after value j - 1.
  auto g = group_of(0, 0);
  // Unit 5 shares byte 2 of each row with unit 4 and takes its high half, hence 0x30 and not 0x03.
  g[16 + 4 * 3 + 2] = 0x30;  // unit 5, value 3
  h = {};
  auto five = *unit(g, 5, h);
  EXPECT_EQ(five[3], 3 << 12);
  EXPECT_EQ(five[2], 0);
  // The last of the 28 samples is left as the newest history, from which the next unit of the same
  // channel goes on.
  EXPECT_EQ(h.s1, five[27]);
  // 12 is the largest shift accepted, as used above; 13 is the first refused.
  auto refused = unit(group_of(13, 0), 0, h);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "a shift of 13");
}

TEST(Xa, DecodeSizesAndStreams) {
  auto mono = decode(joined({sector(1, 0, 0x04), sector(1, 0, 0x04), sector(1, 0, 0x04)}), 1, 0);
  ASSERT_TRUE(mono) << mono.error();
  EXPECT_FALSE(mono->stereo);
  EXPECT_EQ(mono->rate, 18900u);
  // A four-bit sector holds 18 groups of 8 units of 28 samples, 4032 in all; three make 12096
  // samples of 2 bytes.
  EXPECT_EQ(mono->pcm.size(), 2u * 12096);
  auto stereo = decode(joined({sector(1, 0, 0x01), sector(1, 0, 0x01), sector(1, 0, 0x01)}), 1, 0);
  ASSERT_TRUE(stereo) << stereo.error();
  EXPECT_TRUE(stereo->stereo);
  EXPECT_EQ(stereo->rate, 37800u);
  // Stereo shares the 4032 samples of a sector between two sides, so a sector gives 2016 frames
  // and three give 6048.
  EXPECT_EQ(stereo->frames(), 6048u);
  // Sectors of other streams, and ones without the sound bit, are passed over.
  auto mixed = decode(joined({sector(1, 1, 0x00, 0, 0x77), sector(1, 0, 0x00, 0, 0x11), sector(2, 0, 0x00),
                              sector(1, 0, 0x00, 0, 0x22, 0x08), std::vector<std::uint8_t>(100, 0)}),
                      1, 0);
  ASSERT_TRUE(mixed) << mixed.error();
  // Just one of the sectors counts, the one filled with 0x11, whose first sample is 1 << 12 =
  // 4096. The 100 bytes at the end are less than a sector and add nothing.
  EXPECT_EQ(mixed->pcm.size(), 2u * 4032);
  EXPECT_EQ(oracle::values_of(mixed->pcm)[0], 4096);
}

TEST(Xa, DecodeRefusals) {
  struct Case {
    std::vector<std::uint8_t> raw;
    std::string message;
  };
  // Each case asks for stream 2 channel 0. The last two put a good sector first, so they show that
  // a fault further on refuses the whole stream and that the coding may not change midway.
  const Case cases[] = {
      {sector(1, 0, 0), "no sound of stream 2 channel 0"},
      {sector(2, 0, 0x08), "stream 2 channel 0: rate code 2"},
      {sector(2, 0, 0x10), "stream 2 channel 0: eight-bit values (coding 0x10)"},
      {joined({sector(2, 0, 0x01), sector(2, 0, 0x05)}), "stream 2 channel 0: coding 0x05 after 0x01"},
      {joined({sector(2, 0, 0x00), sector(2, 0, 0x00, 14)}), "a shift of 14"},
  };
  for (const Case& c : cases) {
    auto result = decode(c.raw, 2, 0);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error(), c.message);
  }
}

std::filesystem::path fixture(const char* name) { return oracle::fixtures() / "xa" / name; }

// The real stereo stream against the independent decoder: both add the 32
// before the division, so they agree value for value.
TEST(Xa, RealStreamMatchesTheIndependentDecoder) {
  ASSERT_TRUE(oracle::fixtures_in("xa"));
  // Missing fixtures fail the test, but a missing ffmpeg only skips it.
  if (!oracle::have_ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  auto raw = engine::files::read_whole(fixture("tone_37800_4bit_stereo.xa"), std::uint64_t{1} << 30);
  ASSERT_TRUE(raw) << raw.error();
  auto ours = decode(*raw, 0, 0);
  ASSERT_TRUE(ours) << ours.error();
  EXPECT_TRUE(ours->stereo);
  EXPECT_EQ(ours->rate, 37800u);
  // Raw 2352-byte sectors for the other decoder: sync and header in front.
  maker::TempFolder folder("xa-oracle");
  std::vector<std::uint8_t> sectors(raw->size() / SECTOR * maker::SECTOR);
  for (std::size_t k = 0; k < raw->size() / SECTOR; ++k) {
    maker::raw_sector(sectors.data() + k * maker::SECTOR, static_cast<std::uint32_t>(k), nullptr,
                      raw->data() + k * SECTOR);
  }
  const auto path = folder.path / "tone.bin";
  ASSERT_TRUE(engine::files::write_replacing(path, std::span<const std::uint8_t>(sectors)));
  auto theirs = oracle::ffmpeg("-f psxstr", path, "-f s16le");
  ASSERT_TRUE(theirs);
  const auto a = oracle::values_of(ours->pcm);
  const auto b = oracle::values_of(*theirs);
  // The lengths must agree before the loop below, which indexes both lists by the size of the
  // first.
  ASSERT_EQ(a.size(), b.size());
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  EXPECT_LE(worst, 1);
}

TEST(Xa, EightBitStreamIsRefused) {
  ASSERT_TRUE(oracle::fixtures_in("xa"));
  auto raw = engine::files::read_whole(fixture("mono_18900_8bit.xa"), std::uint64_t{1} << 30);
  ASSERT_TRUE(raw) << raw.error();
  // The stream and channel are taken from the first sector's own leading bytes, so the request
  // names a stream that is there and the refusal is about its coding, not about finding no sound.
  auto result = decode(*raw, (*raw)[0], (*raw)[1]);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), fmt::format("stream {} channel {}: eight-bit values (coding 0x14)", (*raw)[0], (*raw)[1]));
}

// ---- step 11 over a made disc --------------------------------------------


// Two streams interleaved in one file: channel 0 (mono) in sectors 0 and 2,
// channel 1 (stereo) in 1 and 3.
std::vector<std::uint8_t> voices() {
  // Each sector has its own value byte, so taking a wrong sector or a wrong order changes the
  // decoded samples.
  return joined({sector(1, 0, 0x04, 0, 0x11), sector(1, 1, 0x01, 0, 0x22), sector(1, 0, 0x04, 0, 0x33),
                 sector(1, 1, 0x01, 0, 0x44)});
}

// A made disc for the step: row 1 is the voice file, row 2 a plain file outside the XA folder and
// row 3 a second XA file of one sector. `folder` is declared first so that it outlives `disc`,
// which is opened on the image inside it.
struct VoiceDisc {
  maker::TempFolder folder{"xa"};
  maker::Made made;
  std::optional<Disc> disc;

  // `slots` gives the stream-file table from the rows' start sectors (row 1
  // is "XA/VOICE", row 2 "XA/OTHER.XA"... as given).
  VoiceDisc(std::vector<std::uint8_t> program, std::function<std::array<std::uint32_t, 11>(const std::vector<std::uint32_t>&)> slots,
            std::size_t main_size = 72412, std::vector<std::uint8_t> voice = voices()) {
    std::vector<maker::DiscFile> rows = {
        {.folder = XA_FOLDER, .name = "VOICE", .extension = 12, .bytes = std::move(voice)},
        {.folder = 6, .name = "PLAIN", .extension = 2, .bytes = maker::pattern(3000, 2)},
        {.folder = XA_FOLDER, .name = "EMPTY", .extension = 12, .bytes = sector(9, 9, 0x04)},
    };
    maker::MainProgram more{main_size, [slots](std::vector<std::uint8_t>& main, const std::vector<std::uint32_t>& sectors) {
                              const auto table = slots(sectors);
                              // The table is 11 words from byte 72368, ending at 72412, the
                              // default size of the main program. The bound keeps a shorter
                              // program from being written past its end: at 72411 bytes the last
                              // word is left out.
                              for (std::size_t k = 0; k < 11 && 72368 + 4 * k + 4 <= main.size(); ++k) {
                                maker::put32(main.data() + 72368 + 4 * k, table[k]);
                              }
                            }};
    made = maker::make_release(folder.path / "image", std::move(rows), std::move(program), "QUELLMOOR", more);
    disc = tests::opened(made);
  }
  std::filesystem::path out() const { return folder.path / "data"; }
};

// A table with the voice file at `slot` and the other XA file at slot 7; the rest stay zero, which
// the step takes as no file. `sectors` is indexed by row, so 1 and 3 are the two XA files. A
// `slot` of 7 would be overwritten.
auto voice_in_slot(std::size_t slot) {
  return [slot](const std::vector<std::uint32_t>& sectors) {
    std::array<std::uint32_t, 11> t{};
    t[slot] = sectors[1];
    t[7] = sectors[3];
    return t;
  };
}

TEST(Xa, StepWritesStreamsAndLines) {
  const std::vector<VoiceLine> lines = {
      {.slot = 2, .sector = 2, .channel = 0, .length = 50, .file = 1},
      {.slot = 0, .sector = 7, .channel = 3, .length = 9, .file = 4},
      {.slot = 2, .sector = 0, .channel = 0, .length = 40, .file = 1},
      {.slot = 2, .sector = 3, .channel = 1, .length = 0x123456, .file = 1},
  };
  VoiceDisc disc(bodyprog(lines), voice_in_slot(2));
  ASSERT_TRUE(disc.disc);
  // Run through the step table, so a step moved from its eleventh place fails here.
  ASSERT_EQ(STEPS[10].name, "convert::xa::convert");
  auto done = STEPS[10].run(*disc.disc, disc.out());
  ASSERT_TRUE(done) << done.error();
  auto table = engine::named::read_record<VoiceLines>(disc.out(), "streams/voice_lines");
  ASSERT_TRUE(table) << table.error();
  ASSERT_EQ(table->lines.size(), LINES);
  using game::records::streams::VoiceLine;
  EXPECT_EQ(table->lines[0], (VoiceLine{"XA-VOICE-1-0", 4032, 50}));
  // A line with slot 0 is an empty one: its sector, channel and length are dropped and nothing is
  // refused.
  EXPECT_EQ(table->lines[1], (VoiceLine{"", 0, 0}));
  EXPECT_EQ(table->lines[2], (VoiceLine{"XA-VOICE-1-0", 0, 40}));
  // One stereo sector comes before sector 3, so 2016 frames. The length is passed on as given,
  // even though it is far longer than the stream's 4032 frames.
  EXPECT_EQ(table->lines[3], (VoiceLine{"XA-VOICE-1-1", 2016, 0x123456}));
  EXPECT_EQ(table->lines[4], (VoiceLine{"", 0, 0}));
  auto mono = engine::named::read_record<StreamRecord>(disc.out(), "streams/XA-VOICE-1-0");
  ASSERT_TRUE(mono) << mono.error();
  auto expected = decode(voices(), 1, 0);
  EXPECT_EQ(*mono, *expected);
  auto stereo = engine::named::read_record<StreamRecord>(disc.out(), "streams/XA-VOICE-1-1");
  ASSERT_TRUE(stereo);
  EXPECT_TRUE(stereo->stereo);
  EXPECT_EQ(stereo->frames(), 2u * 2016);
}

TEST(Xa, StepCountsOnlyTheLineStreamsOwnSectorsBeforeIt) {
  // Stream 1 channel 0 at sectors 0, 3 and 4; between them a data sector of
  // the same file number and channel, and stream 2 channel 0.
  const auto voice = joined({sector(1, 0, 0x04, 0, 0x11), sector(1, 0, 0x04, 0, 0x11, 0x08), sector(2, 0, 0x04, 0, 0x22),
                             sector(1, 0, 0x04, 0, 0x33), sector(1, 0, 0x04, 0, 0x44)});
  const std::vector<VoiceLine> lines = {
      {.slot = 2, .sector = 4, .channel = 0, .length = 1, .file = 1},
      {.slot = 2, .sector = 3, .channel = 0, .length = 2, .file = 1},
      {.slot = 2, .sector = 2, .channel = 0, .length = 3, .file = 2},
      {.slot = 2, .sector = 0, .channel = 0, .length = 4, .file = 1},
  };
  VoiceDisc disc(bodyprog(lines), voice_in_slot(2), 72412, voice);
  ASSERT_TRUE(disc.disc);
  auto done = convert(*disc.disc, disc.out());
  ASSERT_TRUE(done) << done.error();
  auto table = engine::named::read_record<VoiceLines>(disc.out(), "streams/voice_lines");
  ASSERT_TRUE(table) << table.error();
  using game::records::streams::VoiceLine;
  // Sectors 0 and 3 come before sector 4, so 2 * 4032; counting the data sector and the other
  // stream as well would give 4 * 4032.
  EXPECT_EQ(table->lines[0], (VoiceLine{"XA-VOICE-1-0", 2 * 4032, 1}));
  EXPECT_EQ(table->lines[1], (VoiceLine{"XA-VOICE-1-0", 4032, 2}));
  EXPECT_EQ(table->lines[2], (VoiceLine{"XA-VOICE-2-0", 0, 3}));
  EXPECT_EQ(table->lines[3], (VoiceLine{"XA-VOICE-1-0", 0, 4}));
  auto first = engine::named::read_record<StreamRecord>(disc.out(), "streams/XA-VOICE-1-0");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, *decode(voice, 1, 0));
  auto second = engine::named::read_record<StreamRecord>(disc.out(), "streams/XA-VOICE-2-0");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, *decode(voice, 2, 0));
}

TEST(Xa, StepRefusals) {
  struct Case {
    const char* what;
    std::vector<VoiceLine> lines;
    std::function<std::array<std::uint32_t, 11>(const std::vector<std::uint32_t>&)> slots;
    std::string message;
    // The smallest program file the step accepts; the case with 556871 is one byte short.
    std::size_t bodyprog_size = 556872;
    std::size_t main_size = 72412;
  };
  const Case cases[] = {
      {"an empty slot", {{.slot = 3, .file = 1}}, voice_in_slot(2), "voice line 0: no stream file 3"},
      {"a slot past the table", {{}, {.slot = 11, .file = 1}}, voice_in_slot(2), "voice line 1: no stream file 11"},
      {"a sector no XA file starts at",
       {},
       [](const std::vector<std::uint32_t>& s) {
         // This case has no voice lines, so the refusal shows that the table's entries are checked
         // even when no line uses them.
         std::array<std::uint32_t, 11> t{};
         t[4] = s[2];  // the plain file's
         return t;
       },
       "no stream file starts at sector "},
      {"a short BODYPROG", {}, voice_in_slot(2), "BODYPROG is too short for the voice lines", 556871},
      {"a short main program", {}, voice_in_slot(2), "the main program is too short for the stream files", 556872, 72411},
      {"no such sector", {{.slot = 2, .sector = 4, .file = 1}}, voice_in_slot(2), "XA/VOICE: no sector 4"},
      {"not sound of the stream",
       {{.slot = 2, .sector = 1, .channel = 0, .file = 1}},
       voice_in_slot(2),
       "XA/VOICE: sector 1 is not sound of stream 1 channel 0"},
  };
  for (const Case& c : cases) {
    VoiceDisc disc(bodyprog(c.lines, c.bodyprog_size), c.slots, c.main_size);
    ASSERT_TRUE(disc.disc) << c.what;
    auto result = convert(*disc.disc, disc.out());
    ASSERT_FALSE(result) << c.what;
    // The message goes on with a sector number that depends on how the disc is laid out, so just
    // its start is compared. The case is picked by its `what` text, which must be changed in both
    // places together.
    if (std::string_view(c.what) == "a sector no XA file starts at") {
      EXPECT_TRUE(result.error().starts_with("no stream file starts at sector ")) << result.error();
    } else {
      EXPECT_EQ(result.error(), c.message) << c.what;
    }
  }
}

}  // namespace
}  // namespace convert::xa

#include "convert/src/movies.hpp"

#include <zstd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "convert/src/convert.hpp"
#include "convert/src/movie_pictures.hpp"
#include "convert/src/xa.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/movie_bits.hpp"
#include "convert/tests/oracle.hpp"
#include "convert/tests/sound_maker.hpp"
#include "game/src/records/movies.hpp"

namespace convert::movies {
namespace {

using tests::MovieFile;
using tests::small_frame;
using tests::three_frames;

using game::records::movies::MoviePicture;
using game::records::movies::MovieRecord;

// ---- made movie files ------------------------------------------------------


struct MovieDisc {
  maker::TempFolder folder{"movies"};
  maker::Made made;
  std::optional<Disc> disc;

  // The movie file as "XA/C1_20670" with the given frame count.
  MovieDisc(std::vector<std::uint8_t> movie, std::uint16_t count) {
    std::vector<maker::DiscFile> rows = {
        {.folder = XA_FOLDER, .name = "C1_20670", .extension = 12, .bytes = std::move(movie), .size_field = count}};
    made = maker::make_release(folder.path / "image", std::move(rows));
    disc = tests::opened(made);
  }
  std::filesystem::path out() const { return folder.path / "data"; }
};

std::vector<std::uint8_t> unpacked(const MoviePicture& picture) {
  const auto size = ZSTD_getFrameContentSize(picture.rgb.data(), picture.rgb.size());
  EXPECT_NE(size, ZSTD_CONTENTSIZE_ERROR);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size));
  EXPECT_EQ(ZSTD_decompress(rgb.data(), rgb.size(), picture.rgb.data(), picture.rgb.size()), rgb.size());
  return rgb;
}

// ---- tables and timing -----------------------------------------------------

TEST(Movies, Table) {
  const auto table = movies();
  ASSERT_EQ(table.size(), 20u);
  EXPECT_EQ(table[0].name, "intro");
  EXPECT_EQ(table[0].path, "XA/C1_20670");
  EXPECT_EQ(table[0].trim, 7u);
  EXPECT_EQ(table[1].path, "XA/C2_20670");
  EXPECT_EQ(table[2].name, "movie_0");
  EXPECT_EQ(table[2].index, 0u);
  EXPECT_EQ(table[17].name, "movie_15");
  EXPECT_EQ(table[18].name, "wyndra_spotted");
  EXPECT_EQ(table[18].trim, 0u);
  EXPECT_EQ(table[19].name, "opening");
  EXPECT_EQ(table[19].index, 17u);
  EXPECT_EQ(table[19].trim, 7u);
  EXPECT_EQ(MoviePicture::name("opening", 0), "opening-0");
}

TEST(Movies, Timing) {
  // Stereo 37,800 Hz, a sound unit every 8 units bringing 2016 frames.
  EXPECT_EQ(show_at(0, 2016, 37800, 8), 0u);
  EXPECT_EQ(show_at(10, 2016, 37800, 8), 4u);
  EXPECT_EQ(show_at(15, 2016, 37800, 8), 6u);
  EXPECT_EQ(show_at(150, 2016, 37800, 8), 60u);
  EXPECT_EQ(frame_after(160, 2016, 37800, 8), 64u);
  // The nearest tick, halves upward, also before the first frame (a unit
  // is half a tick here with per_unit 16,717,562 at 2e9 a second).
  struct Row {
    std::int64_t units;
    std::uint64_t per_unit;
    std::uint32_t show;
  };
  constexpr std::uint64_t HALF = 16'717'562;
  const Row rows[] = {
      {1, HALF - 1, 0},        // under half a tick
      {1, HALF, 1},            // exactly half
      {1, HALF + 1, 1},        // over half
      {3, HALF, 2},            // one and a half
      {-1, HALF - 1, 0},       // under half a tick before: 0
      {-1, HALF, 0},           // exactly half before: upward, to 0
      {-1, HALF + 1, ~0u},     // over half before: tick -1, cut to 32 bits
      {-3, HALF, ~0u},         // one and a half before: -1
  };
  for (const Row& r : rows) {
    EXPECT_EQ(show_at(r.units, r.per_unit, 2'000'000'000, 1), r.show) << r.units << " x " << r.per_unit;
  }
  EXPECT_EQ(frame_after(1, 16'717'562, 1'000'000'000, 1), 1u);
  EXPECT_EQ(frame_after(1, 16'717'563, 1'000'000'000, 1), 2u);
}

// ---- gathering ---------------------------------------------------------------

TEST(Movies, Gathering) {
  auto frames = gather(three_frames().bytes, 100);
  ASSERT_TRUE(frames) << frames.error();
  ASSERT_EQ(frames->size(), 3u);
  const Frame& two = frames->at(2);
  EXPECT_EQ(two.first_unit, 2u);
  EXPECT_EQ(two.last_unit, 5u);
  EXPECT_EQ(two.data.size(), 2 * PAYLOAD);
  const auto forty = small_frame(40);
  EXPECT_TRUE(std::equal(forty.begin(), forty.end(), two.data.begin()));

  // The limit keeps frames 1 to limit; frame 0 is passed over.
  MovieFile zero = three_frames();
  zero.video(0, 0, 1, small_frame(0));
  auto limited = gather(zero.bytes, 2);
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->size(), 2u);
  EXPECT_FALSE(limited->count(3));
  EXPECT_FALSE(limited->count(0));

  // A repeated chunk of an open frame replaces the earlier; units of a
  // finished frame are passed over, even a bad chunk number.
  MovieFile again;
  again.video(5, 0, 2, small_frame(8));  // wrong piece, replaced below
  again.video(5, 0, 2, small_frame(16));
  again.video(5, 1, 2, small_frame(16));
  again.video(5, 9, 2, small_frame(16));
  auto replaced = gather(again.bytes, 100);
  ASSERT_TRUE(replaced) << replaced.error();
  const auto sixteen = small_frame(16);
  EXPECT_TRUE(std::equal(sixteen.begin(), sixteen.end(), replaced->at(5).data.begin()));

  // A chunk number equal to the count fails.
  MovieFile past;
  past.video(4, 0, 2, small_frame(0));
  past.video(4, 2, 2, small_frame(0));
  auto refused = gather(past.bytes, 100);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "frame 4: sector 2 of 2");

  // A frame that never completes is missing; one whose data does not start
  // with its header copy is dropped.
  MovieFile holes;
  holes.video(1, 0, 2, small_frame(0));
  holes.video(2, 0, 1, small_frame(0));
  auto bad = small_frame(0);
  holes.video(3, 0, 1, bad);
  holes.bytes[holes.bytes.size() - UNIT + 8 + 32] ^= 1;  // the payload no longer matches its header copy
  auto partial = gather(holes.bytes, 100);
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->size(), 1u);
  EXPECT_TRUE(partial->count(2));
  // A cut last unit is not read.
  auto cut = three_frames().bytes;
  cut.pop_back();
  EXPECT_EQ(gather(cut, 100)->size(), 3u);
}

// ---- converting one movie ----------------------------------------------------

TEST(Movies, WritesFramesPicturesAndSound) {
  const MovieFile file = three_frames();
  MovieDisc disc(file.bytes, 10);  // 10 - trim 7 keeps frames 1 to 3
  ASSERT_TRUE(disc.disc);
  auto done = write(*disc.disc, disc.out(), "intro");
  ASSERT_TRUE(done) << done.error();
  auto record = engine::named::read_record<MovieRecord>(disc.out(), "movies/intro");
  ASSERT_TRUE(record) << record.error();
  // A unit lasts 2016 / (37800 x 4) s, 0.7978 ticks.
  ASSERT_EQ(record->frames.size(), 3u);
  using game::records::movies::MovieFrame;
  EXPECT_EQ(record->frames[0], (MovieFrame{1, 0, 16, 16}));
  EXPECT_EQ(record->frames[1], (MovieFrame{2, 1, 16, 16}));
  EXPECT_EQ(record->frames[2], (MovieFrame{3, 4, 16, 16}));
  EXPECT_EQ(record->hold, 5u - 4u - 1u);  // end: 6 units, 4.79 ticks, up to 5
  auto sound = xa::decode(file.bytes, 1, 0);
  ASSERT_TRUE(sound);
  EXPECT_EQ(record->sound, *sound);
  for (std::uint32_t n = 0; n < 3; ++n) {
    auto picture = engine::named::read_record<MoviePicture>(disc.out(), "movie_pictures/" + MoviePicture::name("intro", n));
    ASSERT_TRUE(picture) << picture.error();
    auto expected = movie_pictures::decode(small_frame(n == 0 ? 0 : n == 1 ? 40 : -40), 16, 16);
    EXPECT_EQ(unpacked(*picture), *expected) << n;
  }
  // The trim keeps frames 1 to 2 of a count of 9.
  MovieDisc nine(file.bytes, 9);
  ASSERT_TRUE(write(*nine.disc, nine.out(), "intro"));
  EXPECT_EQ(engine::named::read_record<MovieRecord>(nine.out(), "movies/intro")->frames.size(), 2u);
}

TEST(Movies, OneAndEightThreadsWriteTheSameRecords) {
  MovieFile file;
  for (std::uint32_t n = 1; n <= 11; ++n) {
    file.sound();
    file.video(n, 0, 1, small_frame(static_cast<int>(n) * 7 - 40));
  }
  MovieDisc one(file.bytes, 20);
  MovieDisc eight(file.bytes, 20);
  ASSERT_TRUE(write(*one.disc, one.out(), "intro", 1));
  ASSERT_TRUE(write(*eight.disc, eight.out(), "intro", 8));
  auto a = engine::named::read_record_bytes(one.out(), "movies/intro");
  auto b = engine::named::read_record_bytes(eight.out(), "movies/intro");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  for (std::uint32_t n = 0; n < 11; ++n) {
    const std::string name = "movie_pictures/" + MoviePicture::name("intro", n);
    EXPECT_EQ(*engine::named::read_record_bytes(one.out(), name), *engine::named::read_record_bytes(eight.out(), name));
  }
}

TEST(Movies, ALastFrameShorterThanHalfATickHoldsNothing) {
  // A unit lasts 2016 / (37800 x 8) s, 0.3989 ticks: the last frame's one
  // unit, 4 units after the first frame's, is shown at tick 2 and ends there.
  MovieFile file;
  file.sound();
  file.video(1, 0, 1, small_frame(0));
  for (int i = 0; i < 3; ++i) file.other();
  file.video(2, 0, 1, small_frame(0));
  file.other();
  file.other();
  file.sound();
  MovieDisc disc(file.bytes, 30);
  ASSERT_TRUE(write(*disc.disc, disc.out(), "intro"));
  auto record = engine::named::read_record<MovieRecord>(disc.out(), "movies/intro");
  ASSERT_TRUE(record);
  ASSERT_EQ(record->frames.size(), 2u);
  EXPECT_EQ(record->frames[1].show, 2u);
  EXPECT_EQ(record->hold, 0u);
}

TEST(Movies, ALastFrameShownBeforeTheFirstHoldsThePlainDifference) {
  // Frame 2 starts 2 units before frame 1 and ends 42 units after it: it is
  // shown at tick -2 (as 32 bits, 4294967294) and the movie ends at tick 35
  // (43 units of 0.7978 ticks, up), so the hold wraps round to 35 + 2 - 1.
  MovieFile file;
  for (std::size_t k = 0; k < 46; ++k) {
    if (k % 4 == 0) file.sound();
    else if (k == 1) file.video(2, 0, 2, small_frame(0));
    else if (k == 3) file.video(1, 0, 1, small_frame(0));
    else if (k == 45) file.video(2, 1, 2, small_frame(0));
    else file.other();
  }
  MovieDisc disc(file.bytes, 30);
  ASSERT_TRUE(write(*disc.disc, disc.out(), "intro"));
  auto record = engine::named::read_record<MovieRecord>(disc.out(), "movies/intro");
  ASSERT_TRUE(record);
  ASSERT_EQ(record->frames.size(), 2u);
  EXPECT_EQ(record->frames[1].show, 4294967294u);
  EXPECT_EQ(frame_after(43, 2016, 37800, 4), 35u);
  EXPECT_EQ(record->hold, 36u);
}

TEST(Movies, ASingleFrameHoldsToItsEnd) {
  // A unit lasts 2016 / (37800 x 2) s, 1.595 ticks: the frame's one unit
  // ends at tick 2, so the movie holds it 2 - 1 ticks past its show tick 0.
  MovieFile file;
  file.sound();
  file.video(1, 0, 1, small_frame(0));
  file.sound();
  MovieDisc disc(file.bytes, 30);
  ASSERT_TRUE(write(*disc.disc, disc.out(), "intro"));
  auto record = engine::named::read_record<MovieRecord>(disc.out(), "movies/intro");
  ASSERT_TRUE(record);
  ASSERT_EQ(record->frames.size(), 1u);
  EXPECT_EQ(record->frames[0].show, 0u);
  EXPECT_EQ(record->hold, frame_after(1, 2016, 37800, 2) - 1);
  EXPECT_EQ(record->hold, 1u);
}

TEST(Movies, Refusals) {
  auto with = [](auto change) {
    MovieFile m = three_frames();
    change(m);
    return m.bytes;
  };
  struct Case {
    std::vector<std::uint8_t> file;
    std::uint16_t count;
    std::string name;
    std::string message;
  };
  MovieFile silent;
  silent.video(1, 0, 1, small_frame(0));
  MovieFile one_sound;
  one_sound.sound();
  one_sound.video(1, 0, 1, small_frame(0));
  one_sound.sound(1, 2);  // another channel: not counted
  MovieFile uneven;
  for (int k = 0; k < 27; ++k) (k == 1 || k == 9 || k == 17 || k == 26) ? uneven.sound() : uneven.other();
  uneven.video(1, 0, 1, small_frame(0));
  // Only the gap between the second and third sound units differs.
  MovieFile uneven_early;
  for (int k = 0; k < 27; ++k) (k == 1 || k == 9 || k == 18 || k == 26) ? uneven_early.sound() : uneven_early.other();
  uneven_early.video(1, 0, 1, small_frame(0));
  MovieFile no_frames;
  no_frames.sound();
  no_frames.sound();
  MovieFile past;
  past.sound();
  past.video(2, 0, 2, small_frame(0));
  past.video(2, 2, 2, small_frame(0));
  past.sound();
  MovieFile broken;
  broken.sound();
  broken.video(1, 0, 1, {0, 0, 0, 0x38, 1, 0, 3, 0});
  broken.sound();
  const Case cases[] = {
      {three_frames().bytes, 10, "credits", "a movie not converted"},
      {three_frames().bytes, 10, "intro_after_ending", "no movie file XA/C2_20670"},
      {three_frames().bytes, 10, "movie_0", "the file table has no movie file 2072"},
      {three_frames().bytes, 6, "intro", "a movie file of fewer than 7 blocks"},
      {silent.bytes, 10, "intro", "a movie file without sound"},
      {one_sound.bytes, 10, "intro", "a movie's sound of one sector"},
      {uneven.bytes, 10, "intro", "a movie's sound sectors not evenly apart"},
      {uneven_early.bytes, 10, "intro", "a movie's sound sectors not evenly apart"},
      {no_frames.bytes, 10, "intro", "a movie without frames"},
      {past.bytes, 10, "intro", "frame 2: sector 2 of 2"},
      {with([](MovieFile& m) { m.bytes[4 * UNIT + 3] = 0x05; }), 10, "intro", "stream 1 channel 0: coding 0x05 after 0x01"},
      {broken.bytes, 10, "intro",
       "frame 1: a frame of word 0x3800, version 3: this decoder reads 0x3800, version 2"},
  };
  for (const Case& c : cases) {
    MovieDisc disc(c.file, c.count);
    ASSERT_TRUE(disc.disc);
    auto result = write(*disc.disc, disc.out(), c.name);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error(), c.message);
  }
  // Step 12 stops at the first movie's failure.
  MovieDisc disc(three_frames().bytes, 10);
  ASSERT_EQ(STEPS[11].name, "convert::movies::convert");
  auto step = STEPS[11].run(*disc.disc, disc.out());
  ASSERT_FALSE(step);
  EXPECT_EQ(step.error(), "no movie file XA/C2_20670");
}

// ---- the real movie --------------------------------------------------------

std::filesystem::path str_fixture(const char* name) { return oracle::fixtures() / "str" / name; }

// The raw-sector form's units: each 2352-byte sector without its sync and
// header.
std::optional<std::vector<std::uint8_t>> real_units() {
  auto sectors = engine::files::read_whole(str_fixture("pattern_v2.strcd"), std::uint64_t{1} << 30);
  if (!sectors) return std::nullopt;
  std::vector<std::uint8_t> units;
  for (std::size_t k = 0; k < sectors->size() / maker::SECTOR; ++k) {
    const auto* from = sectors->data() + k * maker::SECTOR + 16;
    units.insert(units.end(), from, from + UNIT);
  }
  return units;
}

TEST(Movies, TheRealMovie) {
  ASSERT_TRUE(oracle::fixtures_in("str"));
  auto units = real_units();
  ASSERT_TRUE(units);
  MovieDisc disc(*units, 27 + 7);
  ASSERT_TRUE(disc.disc);
  auto done = write(*disc.disc, disc.out(), "intro");
  ASSERT_TRUE(done) << done.error();
  auto record = engine::named::read_record<MovieRecord>(disc.out(), "movies/intro");
  ASSERT_TRUE(record) << record.error();
  // 27 frames of 320 x 240 at 15 frames a second: frame n at n x 59.817 / 15 ticks.
  ASSERT_EQ(record->frames.size(), 27u);
  for (std::uint32_t n = 0; n < 27; ++n) {
    const auto& f = record->frames[n];
    EXPECT_EQ(f.number, n + 1);
    EXPECT_EQ(f.width, 320);
    EXPECT_EQ(f.height, 240);
    const double tick = n * (1e9 / 16'717'562.0) / 15.0;
    EXPECT_NEAR(f.show, tick, 1.0) << n;
  }
  auto sound = xa::decode(*units, (*units)[0], (*units)[1]);
  ASSERT_TRUE(sound);
  EXPECT_EQ(record->sound, *sound);
  EXPECT_EQ(record->sound.rate, 37800u);
  EXPECT_TRUE(record->sound.stereo);

  // Every picture is its frame decoded.
  auto frames = gather(*units, 27);
  ASSERT_TRUE(frames);
  std::uint32_t n = 0;
  for (const auto& [number, frame] : *frames) {
    auto picture = engine::named::read_record<MoviePicture>(disc.out(), "movie_pictures/" + MoviePicture::name("intro", n++));
    ASSERT_TRUE(picture);
    EXPECT_EQ(unpacked(*picture), *movie_pictures::decode(frame.data, 320, 240)) << number;
  }
}

// Every frame's planes against the independent decoder's.
TEST(Movies, RealFramesMatchTheIndependentDecoder) {
  ASSERT_TRUE(oracle::fixtures_in("str"));
  if (!oracle::have_ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  auto units = real_units();
  ASSERT_TRUE(units);
  auto theirs = oracle::ffmpeg("", str_fixture("pattern_v2.strcd"), "-f rawvideo -pix_fmt yuvj420p");
  ASSERT_TRUE(theirs);
  auto frames = gather(*units, 1000);
  ASSERT_TRUE(frames);
  constexpr std::size_t Y = 320 * 240, C = 160 * 120;
  ASSERT_EQ(theirs->size(), frames->size() * (Y + 2 * C));
  std::size_t k = 0;
  int worst[3] = {0, 0, 0};
  double total[3] = {0, 0, 0};
  for (const auto& [number, frame] : *frames) {
    auto ours = movie_pictures::planes(frame.data, 320, 240);
    ASSERT_TRUE(ours) << ours.error();
    const std::uint8_t* base = theirs->data() + k++ * (Y + 2 * C);
    const std::vector<std::uint8_t>* planes[3] = {&ours->y, &ours->cb, &ours->cr};
    const std::uint8_t* other[3] = {base, base + Y, base + Y + C};
    for (int p = 0; p < 3; ++p) {
      for (std::size_t i = 0; i < planes[p]->size(); ++i) {
        const int d = std::abs((*planes[p])[i] - other[p][i]);
        worst[p] = std::max(worst[p], d);
        total[p] += d;
      }
    }
  }
  const double counts[3] = {double(Y * k), double(C * k), double(C * k)};
  for (int p = 0; p < 3; ++p) {
    EXPECT_LE(worst[p], 2) << "plane " << p;
    EXPECT_LE(total[p] / counts[p], 0.1) << "plane " << p;
  }
}

// The movie file as it was written in units: its first sound unit says
// rate code 3 (the raw-sector form says 0), which the decoder refuses.
TEST(Movies, TheUnitFormsFirstSoundUnitIsRefused) {
  ASSERT_TRUE(oracle::fixtures_in("str"));
  auto units = engine::files::read_whole(str_fixture("pattern_v2.str"), std::uint64_t{1} << 30);
  ASSERT_TRUE(units) << units.error();
  MovieDisc disc(*units, 34);
  auto result = write(*disc.disc, disc.out(), "intro");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "stream 0 channel 0: rate code 3");
}

}  // namespace
}  // namespace convert::movies

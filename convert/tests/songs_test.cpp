#include "convert/src/songs.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include <algorithm>

#include "convert/src/convert.hpp"
#include "convert/src/envelopes.hpp"
#include "convert/tests/picture_disc.hpp"
#include "convert/tests/sound_maker.hpp"
#include "game/src/sound/requests/tasks.hpp"

namespace convert::songs {
namespace {

using tests::song;


Settings gathered(std::vector<std::uint8_t> events) {
  Settings s;
  gather(events, s);
  return s;
}

TEST(Songs, Layouts) {
  auto spaced = read(song(' ', {std::vector<std::uint8_t>(10, 0)}, 90));
  ASSERT_TRUE(spaced) << spaced.error();
  EXPECT_EQ(spaced->tracks.size(), 1u);
  EXPECT_EQ(spaced->time_base, 480u);
  auto off = read(song(' ', {std::vector<std::uint8_t>(10, 0)}, 89));
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error(), "the song says it is 89 bytes, its tracks end at 90");

  auto empty = read(song('1', {}, 16));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->tracks.empty());
  EXPECT_TRUE(empty->envelope_changes.empty());

  auto two = read(song('1', {{1, 2, 3}, {4, 5}}));
  ASSERT_TRUE(two) << two.error();
  EXPECT_EQ(two->tracks[0].events, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(two->tracks[1].events, (std::vector<std::uint8_t>{4, 5}));
}

TEST(Songs, Refusals) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  auto thirty_three = song('1', {});
  thirty_three[12] = 33;
  auto long_track = song('1', {{1, 2, 3}});
  long_track[16] = 4;
  auto cut_table = song('1', {});
  cut_table[12] = 1;  // a length entry past the 16 bytes there are
  const Case cases[] = {
      {{'K', 'D', 'T'}, "not a KDT song"},
      {{'K', 'D', 'T', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a KDT song"},
      {{'K', 'D', 'T', '1', 0, 0}, "the song ends early"},
      {thirty_three, "33 tracks (at most 32)"},
      {long_track, "track 0 runs past the song's end"},
      {cut_table, "the song ends early"},
  };
  for (const Case& c : cases) {
    auto result = read(c.bytes);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error(), c.message);
  }
  EXPECT_TRUE(read(song('1', std::vector<std::vector<std::uint8_t>>(32, {0}))));
}

TEST(Songs, EventWalk) {
  // Controller 98 to 20 is no setting; controller 6 to 64 is a value.
  auto s = gathered({0, 0x80 | 98, 20, 0, 0x80 | 6, 64});
  EXPECT_TRUE(s.settings.empty());
  EXPECT_EQ(s.values, (std::set<std::uint8_t>{64}));
  // Settings are 4 to 11 of controller 98; the values around both ends are not.
  for (const auto& [given, kept] : std::vector<std::pair<std::uint8_t, bool>>{
           {3, false}, {4, true}, {11, true}, {12, false}}) {
    s = gathered({0, 0x80 | 98, given});
    EXPECT_EQ(s.settings, kept ? std::set<std::uint8_t>{given} : std::set<std::uint8_t>{}) << int{given};
  }
  // A data byte with bit 7 set counts by its low bits and chains the next event.
  s = gathered({0, 0x80 | 98, 0x80 | 9, 0x80 | 6, 0x80 | 5, 0x80 | 6, 3});
  EXPECT_EQ(s.settings, (std::set<std::uint8_t>{9}));
  EXPECT_EQ(s.values, (std::set<std::uint8_t>{5, 3}));
  // Command 75 is followed at once by an event.
  s = gathered({0, 0x80 | 75, 0x80 | 6, 12});
  EXPECT_EQ(s.values, (std::set<std::uint8_t>{12}));
  // Command 74 is followed by a delta (0x86 0x01 here, then the event).
  s = gathered({0, 0x80 | 74, 0x86, 0x01, 0x80 | 6, 7});
  EXPECT_EQ(s.values, (std::set<std::uint8_t>{7}));
  // A note takes two bytes; commands 70 to 73 are no controllers.
  s = gathered({0, 60, 100, 0, 0x80 | 70, 6, 0, 0x80 | 6, 1});
  EXPECT_EQ(s.values, (std::set<std::uint8_t>{1}));
  // The end of track ends the walk.
  s = gathered({0, 0x80 | 127, 0, 0x80 | 6, 1});
  EXPECT_TRUE(s.values.empty());
  // Tracks cut inside a delta or an event end without harm.
  for (std::vector<std::uint8_t> cut : {std::vector<std::uint8_t>{0x81}, {0}, {0, 0x80 | 6}, {0, 60}}) {
    EXPECT_TRUE(gathered(cut).values.empty());
  }
}

TEST(Songs, EnvelopeChangesAreEverySettingWithEveryValue) {
  auto changes = envelope_changes(Settings{{9, 4}, {127, 0}});
  ASSERT_EQ(changes.size(), 4u);
  const std::pair<int, int> order[] = {{4, 0}, {4, 127}, {9, 0}, {9, 127}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(changes[i].setting, order[i].first);
    EXPECT_EQ(changes[i].value, order[i].second);
    EXPECT_EQ(changes[i].segments, envelopes::song_segments(changes[i].setting, changes[i].value));
  }
  EXPECT_EQ(changes[2].segments.size(), 2u);
  EXPECT_TRUE(envelope_changes(Settings{{4}, {}}).empty());
  EXPECT_TRUE(envelope_changes(Settings{{}, {4}}).empty());
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> disc_songs() {
  return {{"SND/FIRST.KDT", song('1', {{0, 0x80 | 98, 8, 0, 0x80 | 6, 100}, {0, 0x80 | 127}})},
          {"SND/SECOND.KDT", song(' ', {})},
          {"SND/OTHER.VAB", {1, 2}}};
}

TEST(Songs, StepWritesRecordsTheGameReads) {
  tests::PictureDisc disc(disc_songs());
  ASSERT_TRUE(disc.disc);
  ASSERT_EQ(STEPS[5].name, "convert::songs::convert");
  ASSERT_TRUE(STEPS[5].run(*disc.disc, disc.out()));
  auto first = engine::named::read_record<game::sound::requests::tasks::SongFile>(disc.out(), "songs/FIRST");
  ASSERT_TRUE(first) << first.error();
  auto expected = read(disc_songs()[0].second);
  ASSERT_TRUE(expected);
  EXPECT_EQ(first->time_base, expected->time_base);
  ASSERT_EQ(first->tracks.size(), 2u);
  EXPECT_EQ(first->tracks[0].events, expected->tracks[0].events);
  ASSERT_EQ(first->envelope_changes.size(), 1u);
  EXPECT_EQ(first->envelope_changes[0].setting, 8);
  EXPECT_EQ(first->envelope_changes[0].value, 100);
  EXPECT_EQ(first->envelope_changes[0].segments, expected->envelope_changes[0].segments);
  EXPECT_TRUE(engine::named::read_record<game::sound::requests::tasks::SongFile>(disc.out(), "songs/SECOND"));
}

TEST(Songs, OneBadSongWritesNoSong) {
  auto files = disc_songs();
  files.push_back({"SND/BROKEN.KDT", {'K', 'D', 'T', '1', 0}});
  tests::PictureDisc disc(files);
  auto result = convert(*disc.disc, disc.out());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "SND/BROKEN.KDT: the song ends early");
  EXPECT_FALSE(std::filesystem::exists(disc.out() / "songs"));
}

// Songs are named without their folder: of two of one name the later in
// file-table order makes the record, as in the models step.
TEST(Songs, OfTwoSongsOfOneNameTheLaterReplacesTheEarlier) {
  auto files = disc_songs();
  const auto later = song('1', {{4, 5, 6}});
  files.push_back({"BG/FIRST.KDT", later});
  tests::PictureDisc disc(files);
  auto result = convert(*disc.disc, disc.out());
  ASSERT_TRUE(result) << result.error();
  auto first = engine::named::read_record<game::sound::requests::tasks::SongFile>(disc.out(), "songs/FIRST");
  ASSERT_TRUE(first) << first.error();
  ASSERT_EQ(first->tracks.size(), 1u);
  EXPECT_EQ(first->tracks[0].events, (std::vector<std::uint8_t>{4, 5, 6}));
  std::vector<std::string> sources;
  for (const auto& [record, row] : disc.disc->sources()) sources.push_back(record);
  EXPECT_EQ(std::count(sources.begin(), sources.end(), "songs/FIRST"), 1);
}

// The earlier of the two is still read: a fault in it stops the step.
TEST(Songs, ADamagedSongThatALaterOneReplacesStillStopsTheStep) {
  auto files = disc_songs();
  files[0].second = {'K', 'D', 'T', '1', 0};
  files.push_back({"BG/FIRST.KDT", song('1', {})});
  tests::PictureDisc disc(files);
  auto result = convert(*disc.disc, disc.out());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "SND/FIRST.KDT: the song ends early");
  EXPECT_FALSE(std::filesystem::exists(disc.out() / "songs"));
}

}  // namespace
}  // namespace convert::songs

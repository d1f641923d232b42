// Steps 6, 7, 11 and 12 through the conversion driver over one made disc
// holding every file they read: a bank, a song, a voice stream file and the
// twenty movies (the numbered ones at file-table rows 2055 to 2072).
#include <gtest/gtest.h>

#include "convert/src/convert.hpp"
#include "convert/tests/sound_maker.hpp"
#include "game/src/records/movies.hpp"
#include "game/src/records/streams.hpp"
#include "game/src/sound/requests/tasks.hpp"

namespace convert::steps_sound_test {
namespace {

using tests::FIRST_MOVIE_ROW;
using tests::LAST_MOVIE_ROW;

// Row 0 comes from make_release, so the driver sees the listed files from row 1 on, and the four
// steps share one data folder whose records are read back by name.
TEST(StepsSound, ConvertThroughTheDriver) {
  std::vector<maker::DiscFile> rows = tests::sound_rows();
  // Entry i of this list lands at row i + 1. The padding stops when the next file pushed would
  // take FIRST_MOVIE_ROW; one file more or less would shift the movies off their rows.
  while (rows.size() + 1 < FIRST_MOVIE_ROW) {
    rows.push_back({.folder = 7, .name = fmt::format("F{:04}", rows.size()), .extension = 2, .bytes = {}});
  }
  for (std::uint32_t row = FIRST_MOVIE_ROW; row <= LAST_MOVIE_ROW; ++row) rows.push_back(tests::movie_row(row));
  // Row 0 is BODYPROG; the voice file is row 3.
  maker::MainProgram more{tests::STREAM_TABLE_AT + 44,
                          [](std::vector<std::uint8_t>& main, const std::vector<std::uint32_t>& sectors) {
                            // The sectors are handed over while the image is being made, so the
                            // stream table can point at the voice file's real place. VOICE_INDEX
                            // counts within sound_rows(), and the added one skips row 0.
                            tests::lay_streams(main, sectors[tests::VOICE_INDEX + 1]);
                          }};
  maker::TempFolder folder("steps-sound");
  maker::Made made = maker::make_release(folder.path / "image", std::move(rows),
                                         tests::bodyprog({tests::ONE_LINE}),
                                         "QUELLMOOR", more);
  // Rows 0 to 2072: the last movie is also the last row.
  ASSERT_EQ(made.rows.size(), 2073u);
  auto opened = tests::opened(made);
  ASSERT_TRUE(opened);
  const Disc& disc = *opened;

  // STEPS counts from zero, so step 6 is STEPS[5].
  const std::array<Step, 4> steps = {STEPS[5], STEPS[6], STEPS[10], STEPS[11]};
  const auto data = folder.path / "data";
  auto done = convert_with(steps, disc, data, {});
  ASSERT_TRUE(done) << done.error();

  auto bank = engine::named::read_record<game::sound::requests::tasks::BankFile>(data, "banks/SND-ABC");
  ASSERT_TRUE(bank) << bank.error();
  EXPECT_EQ(bank->programs.size(), 1u);
  auto song = engine::named::read_record<game::sound::requests::tasks::SongFile>(data, "songs/TUNE");
  ASSERT_TRUE(song) << song.error();
  EXPECT_EQ(song->envelope_changes.size(), 1u);
  auto lines = engine::named::read_record<game::records::streams::VoiceLines>(data, "streams/voice_lines");
  ASSERT_TRUE(lines) << lines.error();
  EXPECT_EQ(lines->lines[0], (game::records::streams::VoiceLine{"XA-VOICE-1-0", 4032, 30}));
  EXPECT_TRUE(std::filesystem::exists(data / "streams" / "XA-VOICE-1-0.rec"));
  using game::records::movies::MovieRecord;
  // An unreadable record ends the test at once, while a wrong frame count or a missing picture is
  // reported and the loop goes on. With three frames, picture 2 is the last one counted from zero.
  for (const auto& m : movies::movies()) {
    auto record = engine::named::read_record<MovieRecord>(data, "movies/" + m.name);
    ASSERT_TRUE(record) << m.name << ": " << record.error();
    EXPECT_EQ(record->frames.size(), 3u) << m.name;
    EXPECT_TRUE(std::filesystem::exists(data / "movie_pictures" / (m.name + "-2.rec"))) << m.name;
  }
}

}  // namespace
}  // namespace convert::steps_sound_test

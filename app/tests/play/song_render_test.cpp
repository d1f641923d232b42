// A song from hand-made bank and song bytes, converted into a data folder,
// asked for by its song code, stepped as the play driver steps it and
// rendered offline: each note starts when the tempo says, the loop plays its
// count, and a fade-out ends in silence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "convert/src/banks.hpp"
#include "convert/src/songs.hpp"
#include "convert/tests/sound_maker.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"
#include "engine/sound/src/render.hpp"
#include "engine/sound/src/wav.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"
#include "testing/src/temp_folder.hpp"

namespace app_play_song_render_test {
namespace {

constexpr std::uint8_t TEMPO = 63;  // step 128: a song tick every second sequencer tick
constexpr std::uint8_t LOOP_COUNT = 2;
constexpr double TICK_SECONDS = 76.34375 / 44100.0;
constexpr double RATE = 48000.0;

// One looped ADPCM sample of 56 values: a square wave, 14 up and 14 down.
std::vector<std::uint8_t> square_sample() {
  std::vector<std::uint8_t> blocks(32, 0);
  blocks[0] = 0;       // shift 0, filter 0
  blocks[1] = 4;       // loop start
  blocks[16] = 0;
  blocks[17] = 1 | 2;  // end, repeat
  for (int i = 2; i < 16; ++i) blocks[i] = i < 9 ? 0x77 : 0x99;
  for (int i = 18; i < 32; ++i) blocks[i] = i < 25 ? 0x77 : 0x99;
  return blocks;
}

std::vector<std::uint8_t> bank_bytes() {
  convert::tests::Vab vab(1, {square_sample()});
  vab.program(0, 1, 0);
  const std::size_t at = vab.tone_at(0, 0);
  vab.bytes[at + 2] = 127;  // volume
  vab.bytes[at + 3] = 64;   // pan
  vab.bytes[at + 4] = 60;   // centre key
  vab.bytes[at + 6] = 0;
  vab.bytes[at + 7] = 127;
  vab.u16(at + 16, 0x000F);  // fastest attack, no decay, full sustain level
  vab.u16(at + 18, 0x1FC0 | 0);  // sustain held, fastest release
  vab.bytes[24] = 127;      // bank volume
  vab.bytes[32 + 1] = 127;  // program volume
  vab.bytes[32 + 4] = 64;   // program pan
  return vab.bytes;
}

// Time base 480 converts a delta d to (d + r) >> 2 song ticks: 4 is one
// song tick, 48 twelve (24 sequencer ticks at tempo 63). The loop start, the
// count and the loop end each take a tick of their own: the count is read
// again on every pass, but only counts while the channel's NRPN byte is
// still the loop start's, and the loop end's NRPN 30 ends that.
std::vector<std::uint8_t> track() {
  std::vector<std::uint8_t> t = {0, 0x80 | 71, TEMPO | 0x80, 0x80 | 99, 20, 4};  // tempo, loop start
  t.insert(t.end(), {0x80 | 6, LOOP_COUNT, 4});
  t.insert(t.end(), {60, 127, 48, 60, 0, 44});  // a note of 24 sequencer ticks, then a rest as long
  t.insert(t.end(), {0x80 | 99, 30, 4});        // loop end
  t.insert(t.end(), {67, 127, 0x7F, 0x80 | 127, 0});  // a last note held until the fade
  return t;
}

std::shared_ptr<game::data::GameData> song_data() {
  auto d = std::make_shared<game::data::GameData>();
  d->files.push_back({.folder = "SND", .name = "ABC", .extension = "VAB", .kind = "file"});
  d->files.push_back({.folder = "SND", .name = "TUNE", .extension = "KDT", .kind = "file"});
  d->sounds.audio.resize(95);
  d->sounds.audio[213 - 160] = {0, 3};
  d->sounds.audio[40 + 54] = {1, 0};
  d->sounds.pitches.resize(12 * 128);
  for (std::size_t i = 0; i < d->sounds.pitches.size(); ++i)
    d->sounds.pitches[i] = static_cast<std::uint16_t>(std::lround(4096.0 * std::exp2(i / 1536.0)));
  return d;
}

// Frames where a note starts: loud after at least `quiet` frames near zero.
std::vector<std::size_t> onsets(const std::vector<float>& stereo, std::size_t quiet) {
  std::vector<std::size_t> found;
  std::size_t silent = quiet;
  for (std::size_t f = 0; f < stereo.size() / 2; ++f) {
    const float a = std::fabs(stereo[2 * f]);
    if (a > 0.02f) {
      if (silent >= quiet) found.push_back(f);
      silent = 0;
    } else {
      ++silent;
    }
  }
  return found;
}

TEST(SongRender, NotesStartWhenTheTempoSaysAndTheLoopPlaysItsCount) {
  ::testing::temp_folder::Folder folder("qm-song-render");
  auto bank = convert::banks::read(bank_bytes());
  ASSERT_TRUE(bank) << bank.error();
  ASSERT_TRUE(engine::named::write_record(folder.path(), "banks/SND-ABC", *bank));
  auto song = convert::songs::read(convert::tests::song('1', {track()}));
  ASSERT_TRUE(song) << song.error();
  ASSERT_TRUE(engine::named::write_record(folder.path(), "songs/TUNE", *song));

  engine::loads::Loads loads(folder.path());
  engine::mixer::Mixer mixer;
  game::world::World world(song_data());
  world.sound.links = {&loads, &mixer};
  std::vector<engine::mixer::StepCommands> steps;
  auto step = [&] {
    loads.settle();
    game::sound::requests::run_tasks(world);
    game::sound::notes::run_ticks(world, &mixer);
    steps.push_back(mixer.end_step());
  };
  game::sound::requests::tasks::request(world, 40);
  for (int i = 0; i < 60 && world.sound.busy_now(); ++i) step();
  ASSERT_FALSE(world.sound.busy_now());
  game::sound::requests::tasks::request(world, 768);
  // Three passes of the loop (the first and two more) and the last note.
  for (int i = 0; i < 120; ++i) step();
  game::sound::requests::tasks::request(world, 18);  // fade out
  for (int i = 0; i < 30; ++i) step();
  EXPECT_EQ(world.sound.requests.music_level, 0);

  const std::size_t step_count = steps.size();
  auto rendered = engine_sound::render::render_offline(std::move(steps), mixer.samples, mixer.streams);
  const auto starts = onsets(rendered, 200);
  ASSERT_EQ(starts.size(), 1u + LOOP_COUNT + 1u);
  // A pass is 25 song ticks (note 12, rest 11, the loop end's 1, the count's
  // 1 after the restore), 50 sequencer ticks; the last note follows the
  // loop end 24 song ticks after the last pass's note. Within one sequencer tick.
  const int ticks[] = {50, 50, 48};
  for (std::size_t i = 1; i < starts.size(); ++i) {
    const double seconds = static_cast<double>(starts[i] - starts[i - 1]) / RATE;
    EXPECT_NEAR(seconds, ticks[i - 1] * TICK_SECONDS, TICK_SECONDS) << i;
  }
  // The last note still sounds just before the fade.
  const std::size_t before_fade = static_cast<std::size_t>(step_count - 30) * 48000 * 16717562 / 1000000000;
  float loudest = 0.0f;
  for (std::size_t f = before_fade - 2000; f < before_fade; ++f) loudest = std::max(loudest, std::fabs(rendered[2 * f]));
  EXPECT_GT(loudest, 0.1f);
  // The fade (ten steps) ends in silence: from fifteen steps after its start on, zeros.
  const std::size_t silent_from = 2 * static_cast<std::size_t>(step_count - 15) * 48000 * 16717562 / 1000000000;
  for (std::size_t i = silent_from; i < rendered.size(); ++i) ASSERT_EQ(rendered[i], 0.0f) << i;

  // The file sox reads: 48 kHz stereo float.
  engine_sound::wav::Wav wav{rendered, 48000, 2};
  const auto path = folder.path() / "song.wav";
  ASSERT_TRUE(wav.write(path));
  if (std::system("command -v sox > /dev/null") == 0) {
    const std::string command = "sox --i -r " + path.string() + " | grep -qx 48000";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string channels = "sox --i -c " + path.string() + " | grep -qx 2";
    EXPECT_EQ(std::system(channels.c_str()), 0);
  }
}

}  // namespace
}  // namespace app_play_song_render_test

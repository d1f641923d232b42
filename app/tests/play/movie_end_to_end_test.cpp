// The real movie fixture converted as "intro" into a data folder and played
// as the game loop plays it: every picture shown is its record expanded to
// RGBA from its tick on, the sound starts once as a stream and is heard in
// the offline rendering, and playing the movie again adds no second stream.
#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "convert/src/movies.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/oracle.hpp"
#include "convert/tests/sound_maker.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/mixer.hpp"
#include "engine/core/src/named.hpp"
#include "engine/sound/src/render.hpp"
#include "engine/sound/src/wav.hpp"
#include "game/src/records/movies.hpp"
#include "game/src/screens/movie.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace app_play_movie_end_to_end_test {
namespace {

using game::records::movies::MoviePicture;
using game::records::movies::MovieRecord;
namespace mv = game::screens::movie;

constexpr std::uint8_t START_STREAM = engine::mixer::StartStream::kind;

// The raw-sector form's 2336-byte units (each sector without its sync and header).
std::optional<std::vector<std::uint8_t>> units() {
  // The path is built from the fixture folder, and the read is capped at 1 GiB; a failed read
  // gives nullopt, which the test turns into a failure rather than a skip.
  const auto path = convert::oracle::fixtures() / "str" / "pattern_v2.strcd";
  auto sectors = engine::files::read_whole(path, std::uint64_t{1} << 30);
  if (!sectors) return std::nullopt;
  std::vector<std::uint8_t> out;
  // The division rounds down, so an incomplete sector at the end is dropped; an empty file gives
  // an empty vector, not nullopt.
  for (std::size_t k = 0; k < sectors->size() / convert::maker::SECTOR; ++k) {
    const auto* from = sectors->data() + k * convert::maker::SECTOR + 16;
    out.insert(out.end(), from, from + convert::movies::UNIT);
  }
  return out;
}

std::vector<std::uint8_t> rgba_of(const MoviePicture& picture) {
  // The buffer is sized from the zstd frame header, so a picture has to be stored with its content
  // size for this to work.
  const auto size = ZSTD_getFrameContentSize(picture.rgb.data(), picture.rgb.size());
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size));
  EXPECT_EQ(ZSTD_decompress(rgb.data(), rgb.size(), picture.rgb.data(), picture.rgb.size()), rgb.size());
  std::vector<std::uint8_t> out;
  out.reserve(rgb.size() / 3 * 4);
  // Every three bytes become four with an opaque alpha: a 320 by 240 picture grows from 230400
  // bytes to 307200.
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) out.insert(out.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  return out;
}

// The game loop's state in one object, stepped by hand. Call open() once the data folder is
// written, then play() and own(), each of which runs one whole step and adds one entry to steps.
struct Player {
  // Stays declared before settings, whose initialiser reads folder.path: members are initialised
  // in declaration order.
  convert::maker::TempFolder folder{"movie-end-to-end"};
  std::uint32_t elapsed = 0;
  std::optional<engine::loads::Loads> loads;
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::settings::Settings settings = engine::settings::Settings::open(folder.path / "settings.txt");
  engine::save_files::Saves saves;
  engine::mixer::Mixer mixer;
  game::world::World world{std::make_shared<game::data::GameData>()};
  std::optional<game::StepIo> io;
  std::vector<engine::mixer::StepCommands> steps;
  std::uint64_t tick = 0;

  std::filesystem::path data() const { return folder.path / "data"; }
  void open() {
    // Comes first because io and the sound links below both refer to the object made here;
    // begin_step() and play() dereference the two optionals without a check.
    loads.emplace(data(), 1);
    io.emplace(game::StepIo{elapsed, *loads, canvas, textures, frame, settings, saves, &mixer});
    // These pointers lead into this object, so a Player must stay where it is after open().
    world.sound.links = {&*loads, &mixer};
  }
  void begin_step() {
    // Incremented before use, so the first step runs with frame_sum 1.
    world.clock.frame_sum = ++tick;
    canvas.clear_step();
    loads->settle();
  }
  void end_step() { steps.push_back(mixer.end_step()); }
  bool play() {
    begin_step();
    const bool out = mv::play_movie(world, *io, "intro");
    end_step();
    return out;
  }
  bool own() {
    begin_step();
    const bool out = mv::own_frame(world, *io, {});
    end_step();
    return out;
  }
  // The canvas is cleared at the start of each step, so this finds the first picture drawn in the
  // step just run, or nothing.
  std::optional<engine::draw2d::Draw> picture_draw() const {
    for (const auto& d : canvas.draws)
      if (d.kind == engine::draw2d::Kind::Picture) return d;
    return std::nullopt;
  }
  // Counts over all steps since the Player was made, not since the last movie start.
  std::size_t count(std::uint8_t kind) const {
    std::size_t n = 0;
    for (const auto& s : steps)
      for (const auto& t : s.commands) n += engine::mixer::kind_of(t.command) == kind;
    return n;
  }
};

TEST(MovieEndToEnd, TheRealMoviePlaysItsPicturesAndItsSound) {
  ASSERT_TRUE(convert::oracle::fixtures_in("str"));
  auto raw = units();
  ASSERT_TRUE(raw);
  Player p;
  {
    // The disc image lives only in this block; the playing below works from the converted data
    // folder.
    convert::maker::Made made = convert::maker::make_release(
        p.folder.path / "image",
        {{.folder = convert::XA_FOLDER, .name = "C1_20670", .extension = 12, .bytes = *raw, .size_field = 27 + 7}});
    auto disc = convert::tests::opened(made);
    ASSERT_TRUE(disc);
    auto done = convert::movies::write(*disc, p.data(), "intro");
    ASSERT_TRUE(done) << done.error();
  }
  auto record = engine::named::read_record<MovieRecord>(p.data(), "movies/intro");
  ASSERT_TRUE(record) << record.error();
  const auto& frames = record->frames;
  ASSERT_EQ(frames.size(), 27u);
  std::vector<std::vector<std::uint8_t>> expected;
  for (std::uint32_t n = 0; n < frames.size(); ++n) {
    auto picture = engine::named::read_record<MoviePicture>(p.data(), "movie_pictures/" + MoviePicture::name("intro", n));
    ASSERT_TRUE(picture) << picture.error();
    // Expanded from the same records the game loads, so the comparisons below test which picture
    // is shown and when, not how the movie was decoded.
    expected.push_back(rgba_of(*picture));
    ASSERT_EQ(expected.back().size(), std::size_t{320} * 240 * 4);
  }
  p.open();

  std::size_t movie_start_step = 0;
  // Both rounds share one Player, so the clock, the mixer and the streams of the first carry over
  // into the second.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_FALSE(p.play());
    std::set<std::uint32_t> shown;
    bool ended = false;
    // The bound keeps a movie that never ends from hanging the test; the check of ended after the
    // loop then fails.
    for (int i = 0; i < 400 && !ended; ++i) {
      ended = p.own();
      if (!p.world.movie.clock_running) continue;
      // The index of the step own() has just added. The play() call before the loop took index 0,
      // so 0 can stand for not yet set.
      if (round == 0 && movie_start_step == 0) movie_start_step = p.steps.size() - 1;
      const auto d = p.picture_draw();
      if (!d) continue;
      // The frame of the clock's elapsed ticks; the last frame's picture is
      // never fetched, its tick keeps the one before on the screen.
      std::size_t at = 0;
      while (at + 1 < frames.size() && frames[at + 1].show <= p.world.movie.elapsed) ++at;
      ASSERT_EQ(p.world.movie.last_number, frames[at].number) << "elapsed " << p.world.movie.elapsed;
      // With 27 frames the index stops at 25: when the clock reaches frame 26, picture 25 is still
      // expected.
      const std::size_t k = std::min(at, frames.size() - 2);
      ASSERT_EQ(p.textures.pictures.at(d->texture).texels, expected[k]) << "frame " << k;
      ASSERT_EQ(d->source, (engine::draw2d::Rect{0, 0, 320, 240}));
      shown.insert(frames[k].number);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(shown.size(), frames.size() - 1);  // every frame but the last, each at its tick
    EXPECT_TRUE(p.play());
    // The count runs over both rounds, so one start per round gives 1 and then 2.
    EXPECT_EQ(p.count(START_STREAM), static_cast<std::size_t>(round + 1));
    EXPECT_EQ(p.world.movie.sound_streams.size(), 1u);
  }
  // Two starts were sent but only slot 0 is filled: the second round started the stream that was
  // already there.
  EXPECT_TRUE(p.mixer.streams.get(0));
  EXPECT_FALSE(p.mixer.streams.get(1));

  // Heard: the offline rendering is loud from the first movie's start and
  // silent before it.
  const std::size_t step_count = p.steps.size();
  auto rendered = engine_sound::render::render_offline(std::move(p.steps), p.mixer.samples, p.mixer.streams);
  // A step lasts 16717562 ns, so step 1 begins at frame 802 and step 60 at frame 48146.
  // Multiplying before dividing keeps the rounding from adding up over the steps.
  const auto frame_of = [](std::size_t step) { return step * 48000 * 16717562 / 1000000000; };
  ASSERT_GT(rendered.size(), 2 * frame_of(step_count));
  float before = 0.0f, during = 0.0f;
  // Frame f has its left sample at 2 * f and its right one at 2 * f + 1.
  for (std::size_t f = 0; f + 1 < frame_of(movie_start_step); ++f) before = std::max(before, std::fabs(rendered[2 * f]));
  // Starts two steps late to leave room for the sound to begin, and covers 58 steps, a little
  // under a second.
  for (std::size_t f = frame_of(movie_start_step + 2); f < frame_of(movie_start_step + 60); ++f) {
    during = std::max({during, std::fabs(rendered[2 * f]), std::fabs(rendered[2 * f + 1])});
  }
  EXPECT_EQ(before, 0.0f);
  EXPECT_GT(during, 0.05f);
  // Takes the samples by move, so the loudness checks have to come before it.
  engine_sound::wav::Wav wav{std::move(rendered), 48000, 2};
  EXPECT_TRUE(wav.write(p.folder.path / "movie.wav"));
}

}  // namespace
}  // namespace app_play_movie_end_to_end_test

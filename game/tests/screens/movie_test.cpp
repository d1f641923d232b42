/*
 * Plays tiny movies of 2 by 2 pixels through the movie screen and checks which picture is up at
 * each tick, when the sound starts and stops, and how a movie ends or is skipped. A test writes a
 * record and its packed pictures to a temporary data folder, lets Rig run the start steps until
 * the movie's clock runs, then calls own with chosen tick sums. The mixer commands of all steps
 * gather in one log that the tests count. After own has returned true, a further call of play
 * reports the end and clears it, which has to happen before the same movie can be started again.
 */
#include "game/src/screens/movie.hpp"

#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <memory>

#include "engine/core/src/mixer.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/screens/skip_counter.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/temp_folder.hpp"

namespace game_screens_movie_test {
namespace {

namespace mv = game::screens::movie;
using game::records::movies::MovieFrame;
using game::records::movies::MoviePicture;
using game::records::movies::MovieRecord;

constexpr std::uint16_t W = 2, H = 2;

// Packs bytes with zstd. The buffer is first made as large as the worst case needs, then cut to
// the length that ZSTD_compress returns, so no unused bytes follow the packed data.
std::vector<std::uint8_t> packed(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> out(ZSTD_compressBound(raw.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 3));
  return out;
}

// A w x h RGB picture of one grey level.
MoviePicture picture(std::uint8_t level, std::size_t pixels = W * H) {
  return MoviePicture{packed(std::vector<std::uint8_t>(pixels * 3, level))};
}
// The texels expected for a grey picture. Everything starts at 255 and the first three bytes of
// each group of four are overwritten, so level 5 gives 5, 5, 5, 255 for a pixel.
std::vector<std::uint8_t> rgba(std::uint8_t level, std::size_t pixels = W * H) {
  std::vector<std::uint8_t> out(pixels * 4, 255);
  for (std::size_t i = 0; i < pixels; ++i) std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(4 * i), 3, level);
  return out;
}

// Builds a record whose frames are numbered from 10 and shown at the given ticks: shows of {0, 4,
// 6} make frames 10, 11 and 12. The numbers differ from the indexes on purpose of telling them
// apart in last_number.
MovieRecord record(std::vector<std::uint32_t> shows, std::uint32_t hold, bool sound = true) {
  MovieRecord r;
  r.hold = hold;
  for (std::size_t i = 0; i < shows.size(); ++i)
    r.frames.push_back(MovieFrame{static_cast<std::uint32_t>(10 + i), shows[i], W, H});
  if (sound) r.sound = {22050, false, std::vector<std::uint8_t>(200, 1)};
  return r;
}

// Everything a movie step needs, without the game loop. The order of the members matters: io is
// built from the ones above it, and root comes first because the loads and the settings use paths
// inside it.
struct Rig {
  ::testing::temp_folder::Folder root{"qm-movie"};
  std::uint32_t elapsed = 0;
  engine::loads::Loads loads{root / "data", 1};
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::settings::Settings settings = engine::settings::Settings::open(root / "settings.txt");
  engine::save_files::Saves saves;
  engine::mixer::Mixer mixer;
  game::world::World world{std::make_shared<game::data::GameData>(::testing::data_folder::game_data())};
  game::StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, &mixer};
  std::vector<engine::mixer::Timed> log;

  // Pictures are stored apart from the record, as the name followed by the index. Giving fewer
  // pictures than frames leaves the later ones missing. The asserts only return from this
  // function, so the calling test goes on after a failure.
  void write(std::string_view name, MovieRecord r, std::vector<MoviePicture> pictures) {
    ASSERT_TRUE(engine::named::write_record(root / "data", fmt::format("movies/{}", name), r).ok());
    for (std::size_t i = 0; i < pictures.size(); ++i)
      ASSERT_TRUE(engine::named::write_record(root / "data", fmt::format("movie_pictures/{}-{}", name, i),
                                              pictures[i])
                      .ok());
  }
  // The clock is set by hand, and loads asked for in an earlier step are finished before the next
  // one runs, so the step at which a movie starts does not depend on the speed of the disk.
  void prepare(std::uint64_t tick) {
    world.clock.frame_sum = tick;
    canvas.clear_step();
    loads.settle();
  }
  void close_step() {
    // Ending the step hands over the commands it made; they are appended, so a count covers the
    // whole test and not just the last step.
    auto step = mixer.end_step();
    log.insert(log.end(), step.commands.begin(), step.commands.end());
  }
  // play_movie as the game loop's state calls it, at a tick sum.
  bool play(std::string_view name, std::uint64_t tick) {
    prepare(tick);
    const bool out = mv::play_movie(world, io, name);
    close_step();
    return out;
  }
  // One step of the playing movie at a tick sum, with pad 0 holding `held`.
  bool own(std::uint64_t tick, std::uint32_t held = 0) {
    prepare(tick);
    const game::input::PadReading pad{held, 0, 0, 0, 0, 1};
    const bool out = mv::own_frame(world, io, std::span(&pad, 1));
    close_step();
    return out;
  }
  // Starts a movie and runs its start steps: the clock starts at tick `at`.
  void start(std::string_view name, std::uint64_t at, std::uint32_t held = 0) {
    game::input::PadReading pad{held, 0, 0, 0, 0, 1};
    // The held buttons are read once before the movie begins, so they count as already down and
    // not as a new press.
    game::input::read(world, std::span(&pad, 1));
    ASSERT_FALSE(play(name, at - 4));
    for (std::uint64_t t = at - 3; t < at; ++t) ASSERT_FALSE(own(t, held));
    ASSERT_TRUE(world.movie.waiting);
    ASSERT_FALSE(own(at, held));
    ASSERT_TRUE(world.movie.clock_running);
  }
  // The picture draw of this step, if any.
  std::optional<engine::draw2d::Draw> picture_draw() const {
    for (const auto& d : canvas.draws)
      if (d.kind == engine::draw2d::Kind::Picture) return d;
    return std::nullopt;
  }
  // Follows the texture of the drawn picture to its texels, so it checks what is on the canvas,
  // not merely what was loaded. Empty when no picture was drawn.
  std::vector<std::uint8_t> shown_texels() const {
    auto d = picture_draw();
    if (!d) return {};
    return textures.pictures.at(d->texture).texels;
  }
  std::size_t count(std::uint8_t kind) const {
    std::size_t n = 0;
    for (const auto& t : log) n += engine::mixer::kind_of(t.command) == kind;
    return n;
  }
};

constexpr std::uint8_t START_STREAM = engine::mixer::StartStream::kind;
constexpr std::uint8_t STOP_STREAM = engine::mixer::StopStream::kind;

TEST(Movie, FramesAtTheirTicksThenTheHoldThenTheEnd) {
  Rig r;
  r.write("m", record({0, 4, 6, 60}, 3), {picture(1), picture(2), picture(3), picture(4)});
  r.start("m", 100);
  // The first step draws black over the whole canvas, then the picture.
  ASSERT_GE(r.canvas.draws.size(), 2u);
  const auto& black = r.canvas.draws[0];
  EXPECT_EQ(black.kind, engine::draw2d::Kind::Rectangle);
  EXPECT_EQ(black.rect, (engine::draw2d::Rect{0, 0, 320, 224}));
  EXPECT_EQ(black.order, 65535);
  EXPECT_EQ(black.tag, 7);
  const auto d = r.picture_draw();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->source, (engine::draw2d::Rect{0, 0, W, H}));
  EXPECT_EQ(d->corners[0].y, 111.0f);  // (224 - 2) / 2
  EXPECT_EQ(d->corners[3].x, 2.0f);
  EXPECT_EQ(d->corners[3].y, 113.0f);
  EXPECT_EQ(d->order, 16);
  EXPECT_EQ(d->tag, 1);
  EXPECT_EQ(r.count(START_STREAM), 1u);

  struct Row {
    std::uint64_t tick;
    std::uint8_t level;  // 0: no picture drawn
    std::uint32_t number;
    std::size_t stops;
    bool ended;
  };
  // Ticks count from the start at 100. The last frame, at 60, stops the sound and begins the hold,
  // but its own picture is not put up, so level 3 stays. The hold of 3 still covers 63, the
  // picture goes at 64, and one more step, here at the same tick, reports the end.
  const Row rows[] = {
      {3, 1, 10, 0, false},  {4, 2, 11, 0, false},  {5, 2, 11, 0, false}, {6, 3, 12, 0, false},
      {59, 3, 12, 0, false}, {60, 3, 13, 1, false}, {63, 3, 13, 1, false}, {64, 0, 13, 1, false},
      {64, 0, 13, 1, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tick);
    EXPECT_EQ(r.own(100 + row.tick), row.ended);
    EXPECT_EQ(r.world.movie.last_number, row.number);
    EXPECT_EQ(r.count(STOP_STREAM), row.stops);
    if (row.level) {
      EXPECT_EQ(r.shown_texels(), rgba(row.level));
    } else {
      EXPECT_FALSE(r.picture_draw());
    }
  }
  EXPECT_TRUE(r.world.movie.finished);
  EXPECT_FALSE(r.world.movie.playing);
  EXPECT_TRUE(r.textures.pictures.empty());  // the last picture was removed
  EXPECT_TRUE(r.play("m", 200));             // play_movie reports the end once
  EXPECT_FALSE(r.world.movie.finished);
}

TEST(Movie, AMissingRecordEndsWhenItsLoadIsTaken) {
  Rig r;
  ASSERT_FALSE(r.play("none", 0));
  for (std::uint64_t t = 1; t <= 3; ++t) {
    EXPECT_FALSE(r.own(t));
    ASSERT_EQ(r.canvas.draws.size(), 1u);  // black only
  }
  // This is the step at which a movie that was found would start its clock; without a record it
  // ends there, and no sound was started.
  EXPECT_TRUE(r.own(4));
  EXPECT_TRUE(r.play("none", 4));
  EXPECT_EQ(r.count(START_STREAM), 0u);
}

TEST(Movie, OneFrameIsNeverDrawnAndHoldsBlack) {
  Rig r;
  // The only frame is also the last one, and the last frame's picture is not put up, so the movie
  // goes straight to its hold with nothing but black.
  r.write("one", record({0}, 2), {picture(9)});
  r.start("one", 10);
  EXPECT_FALSE(r.picture_draw());
  EXPECT_EQ(r.count(STOP_STREAM), 1u);  // stops at once
  EXPECT_FALSE(r.own(12));              // elapsed 2: still holding
  EXPECT_FALSE(r.own(13));              // past the hold: the texture goes
  EXPECT_TRUE(r.own(13));
  EXPECT_TRUE(r.textures.pictures.empty());
}

TEST(Movie, SkipControlHoldsThePictureForTheSkippedTick) {
  Rig r;
  r.world.options.controls[2] = 0x4000;
  r.write("s", record({0, 500}, 9), {picture(5), picture(6)});
  r.start("s", 10);
  // The counter is outside the world and other tests may have raised it, so only its growth is
  // checked, not a fixed value.
  const std::uint64_t before = game::screens::skip_counter::value();
  EXPECT_FALSE(r.own(110, 0x4000));
  EXPECT_GT(game::screens::skip_counter::value(), before);
  EXPECT_EQ(r.count(STOP_STREAM), 1u);
  EXPECT_EQ(r.world.movie.phase, mv::HOLDING);
  // Skipped at 110 with the clock started at 10, so the end is tick 100. The record's hold of 9 no
  // longer counts: the picture is gone at 111, one tick later.
  EXPECT_EQ(r.world.movie.end_tick, 100u);
  EXPECT_FALSE(r.own(110, 0x4000));
  EXPECT_EQ(r.shown_texels(), rgba(5));
  EXPECT_FALSE(r.own(111));
  EXPECT_FALSE(r.picture_draw());
  EXPECT_TRUE(r.own(112));
}

TEST(Movie, SkipNeedsANewPressAndTheChordsCountPastTheExclusions) {
  struct Case {
    game::GameState state;
    std::uint32_t before, now;
    bool skips;
  };
  using G = game::GameState;
  const Case cases[] = {
      {G::MovieIntro, 0x4000, 0x4000, false},  // held from the start: no new press
      {G::MovieIntro, 0, 0x4000, true},
      {G::MovieIntro, 0x0F01, 0x0F09, true},  // the last of the six
      {G::MovieIntro, 0x9000, 0x9008, true},  // Start over 0x9000
      {G::MovieIntro, 0x9008, 0x9008, false},
      {G::MovieIntro, 0x0F01, 0x0F0B, false},  // not exactly 0x0F09
      {G::MainMenu, 0x0F01, 0x0F09, false},     // state 7 is excluded
      {G::AutoLoadSavegame, 0x9000, 0x9008, false},  // below 5
      {G::InGame, 0x9000, 0x9008, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    // The pad history and the movie phase live in the world, so every case needs a new one.
    Rig r;
    r.world.options.controls[2] = 0x4000;
    r.world.game_state = c.state;
    r.write("k", record({0, 500}, 0), {picture(1), picture(2)});
    r.start("k", 10, c.before);
    // One tick after the start, far from the last frame at 500, so only a skip can have brought
    // the movie to its hold.
    r.own(11, c.now);
    EXPECT_EQ(r.world.movie.phase == mv::HOLDING, c.skips);
  }
}

TEST(Movie, PlayingTwiceAddsTheSoundOnce) {
  Rig r;
  r.write("intro", record({0, 1}, 0), {picture(1), picture(2)});
  for (std::uint64_t round = 0; round < 2; ++round) {
    const std::uint64_t at = 100 * (round + 1);
    r.start("intro", at);
    std::uint64_t t = at;
    // Stops after twenty ticks at most, so a movie that fails to end makes the test fail instead
    // of hang.
    while (!r.own(++t) && t < at + 20) {
    }
    EXPECT_TRUE(r.play("intro", t));
  }
  // Each round starts the stream again, but the sound itself is added to the mixer once and found
  // again by the second round.
  EXPECT_EQ(r.count(START_STREAM), 2u);
  EXPECT_EQ(r.world.movie.sound_streams.size(), 1u);
  EXPECT_TRUE(r.mixer.streams.get(0));
  EXPECT_FALSE(r.mixer.streams.get(1));
}

TEST(Movie, BadPicturesAreSkippedAndTheTimingHolds) {
  Rig r;
  MoviePicture broken{{1, 2, 3, 4, 5}};
  // Five frames but four pictures. The second is not valid zstd data, and the third unpacks to 3
  // pixels, 9 bytes, where a 2 by 2 frame needs 12.
  r.write("b", record({0, 2, 4, 6, 8}, 0), {picture(1), broken, picture(3, 3), picture(4)});
  r.start("b", 10);
  EXPECT_EQ(r.shown_texels(), rgba(1));
  r.own(12);  // undecodable: the first stays
  EXPECT_EQ(r.shown_texels(), rgba(1));
  // The frame counts as reached although its picture failed, which keeps later frames on their
  // ticks.
  EXPECT_EQ(r.world.movie.last_number, 11u);
  r.own(14);  // of the wrong size: the first stays
  EXPECT_EQ(r.shown_texels(), rgba(1));
  r.own(16);
  EXPECT_EQ(r.shown_texels(), rgba(4));
  r.own(18);  // the last frame: holding with the picture before it; the fifth is missing
  EXPECT_EQ(r.world.movie.phase, mv::HOLDING);
  EXPECT_EQ(r.shown_texels(), rgba(4));
}

TEST(Movie, TexelsExpandEachWholePixel) {
  MoviePicture p{packed({1, 2, 3, 4, 5, 6, 7})};
  // Seven bytes hold two whole pixels; the seventh byte is dropped, and each pixel gains an alpha
  // of 255.
  EXPECT_EQ(mv::texels_of("x", std::move(p)), (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
  // Data that cannot be unpacked gives no value at all, which differs from an empty picture.
  EXPECT_FALSE(mv::texels_of("x", MoviePicture{{9, 9}}));
}

}  // namespace
}  // namespace game_screens_movie_test

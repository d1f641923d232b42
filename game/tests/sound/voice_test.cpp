// The waits on voice lines: a line that cannot play (the table lacks it or
// names no stream, its stream record is missing, no sound is heard) never
// holds one; a line that plays holds them for its length.
#include "game/src/sound/voice.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/loads.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/sound/requests.hpp"
#include "game/tests/sound/sound_fixture.hpp"
#include "testing/src/temp_folder.hpp"

namespace game::sound::voice {
namespace {

constexpr std::uint16_t PLAYS = 53, NO_STREAM_NAME = 54, STREAM_MISSING = 55, STREAM_UNREADABLE = 56,
                        NOT_IN_TABLE = 70;

struct Lines {
  ::testing::temp_folder::Folder folder{"qm-voice-lines"};
  engine::loads::Loads loads{folder.path()};
  engine::mixer::Mixer mixer;
  world::World world{testing::sound_data()};

  Lines() {
    records::streams::VoiceLines table;
    table.lines.resize(60);
    table.lines[PLAYS] = {"XA-VOICE-1-0", 100, 10};
    table.lines[NO_STREAM_NAME] = {"", 0, 10};
    table.lines[STREAM_MISSING] = {"XA-VOICE-9-0", 0, 10};
    table.lines[STREAM_UNREADABLE] = {"XA-VOICE-8-0", 0, 10};
    EXPECT_TRUE(engine::named::write_record(folder.path(), "streams/voice_lines", table).ok());
    records::streams::StreamRecord stream{.rate = 37800, .stereo = false, .pcm = std::vector<std::uint8_t>(4000, 1)};
    EXPECT_TRUE(engine::named::write_record(folder.path(), "streams/XA-VOICE-1-0", stream).ok());
    const std::uint8_t junk[] = {1, 2, 3};
    EXPECT_TRUE(engine::named::write_into_place(folder.path() / "streams/XA-VOICE-8-0.rec", junk).ok());
    world.sound.links = {&loads, &mixer};
    requests::tasks::request(world, 0);  // asks for the table
    frame();
  }
  // One frame of the sound tasks, one display tick long.
  void frame() {
    loads.settle();
    world.sound.requests.display_ticks = 1;
    requests::run_tasks(world);
  }
  // Whether any of the three waits holds.
  bool holds() { return !begun(world) || playing(world) || pending(world); }
};

TEST(Waits, OnlyALineThatPlaysHoldsThemForItsLength) {
  struct Case {
    const char* what;
    std::uint16_t line;
    bool mixer, heard, plays;
  };
  const Case cases[] = {
      {"not in the table", NOT_IN_TABLE, true, true, false},
      {"no stream name", NO_STREAM_NAME, true, true, false},
      {"stream record missing", STREAM_MISSING, true, true, false},
      {"stream record unreadable", STREAM_UNREADABLE, true, true, false},
      {"no mixer", PLAYS, false, true, false},
      {"the host hears nothing", PLAYS, true, false, false},
      {"plays", PLAYS, true, true, true},
  };
  for (const Case& c : cases) {
    Lines t;
    ASSERT_TRUE(t.world.sound.requests.lines) << c.what;
    t.world.sound.links = {&t.loads, c.mixer ? &t.mixer : nullptr, c.heard};
    engine::log::Capture log;
    requests::tasks::request(t.world, static_cast<std::uint16_t>(4096 + c.line));
    int held = 0, played = 0;
    for (int i = 0; i < 100 && t.holds(); ++i, ++held) {
      if (playing(t.world)) ++played;
      t.frame();
    }
    EXPECT_FALSE(t.holds()) << c.what;
    EXPECT_FALSE(t.world.sound.busy_now()) << c.what;
    if (c.plays) {
      // Its start (the stop before it, the stream's load), then 10 ticks and
      // 32 more of its length counted one a frame, then its stop.
      EXPECT_GE(held, 42) << c.what;
      EXPECT_GE(played, 32) << c.what;
      EXPECT_TRUE(log.lines().empty()) << c.what;
    } else {
      // An unreadable stream record is found by the start's load; every
      // other line holds nothing at all.
      const bool found_late = c.line == STREAM_UNREADABLE;
      EXPECT_LE(held, found_late ? 12 : 0) << c.what;
      if (!found_late) { EXPECT_EQ(played, 0) << c.what; }
      std::vector<std::string> said;
      for (const auto& l : log.lines())
        if (l.starts_with("[sound] ")) said.push_back(l);
      EXPECT_EQ(said, std::vector<std::string>{fmt::format("[sound] voice line {} cannot play: not waited for",
                                                            4096 + c.line)})
          << c.what;
    }
  }
}

TEST(Waits, ALineThatCannotPlayIsSaidOncePerRequest) {
  Lines t;
  engine::log::Capture log;
  requests::tasks::request(t.world, 4096 + NOT_IN_TABLE);
  EXPECT_FALSE(playing(t.world));
  EXPECT_FALSE(pending(t.world));
  EXPECT_TRUE(begun(t.world));
  EXPECT_EQ(log.lines().size(), 1u);
  requests::tasks::request(t.world, 4096 + NOT_IN_TABLE);
  EXPECT_TRUE(begun(t.world));
  EXPECT_EQ(log.lines().size(), 2u);
  // A line that plays asked after it: its waits say nothing of the other.
  requests::tasks::request(t.world, 4096 + NOT_IN_TABLE);
  requests::tasks::request(t.world, 4096 + PLAYS);
  EXPECT_FALSE(begun(t.world));
  EXPECT_TRUE(playing(t.world));
  EXPECT_TRUE(pending(t.world));
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST(Waits, ANewLineHasBegunOnceItsStartHasRun) {
  Lines t;
  requests::tasks::request(t.world, 4096 + PLAYS);
  EXPECT_FALSE(begun(t.world));
  for (int i = 0; i < 20 && !begun(t.world); ++i) t.frame();
  EXPECT_TRUE(begun(t.world));
  EXPECT_EQ(t.world.sound.requests.line_in_effect, PLAYS);
  EXPECT_TRUE(t.world.sound.requests.stream_playing);
}

TEST(Waits, ASeekOfALineThatCannotPlayAsksNoTask) {
  Lines t;
  seek_line(t.world, NOT_IN_TABLE);
  EXPECT_FALSE(t.world.sound.busy_now());
  seek_line(t.world, PLAYS);
  EXPECT_TRUE(t.world.sound.busy_now());
}

TEST(Waits, ASeekTakesTheLineOfASoundNumberOrOfALineGivenAsItIs) {
  // Seeking 4096 + n prepares line n, as asking for sound 4096 + n plays it;
  // a number below 4096 is the line itself.
  struct Case {
    std::uint16_t given;
    bool asked;
  };
  for (const Case c : {Case{4096 + PLAYS, true}, Case{PLAYS, true}, Case{4096 + NOT_IN_TABLE, false}}) {
    Lines t;
    seek_line(t.world, c.given);
    const auto& r = t.world.sound.requests;
    EXPECT_EQ(r.line_requested, c.asked) << c.given;
    if (!c.asked) continue;
    EXPECT_EQ(r.requested_line, PLAYS) << c.given;
    ASSERT_FALSE(r.queue.empty()) << c.given;
    EXPECT_EQ(r.queue.back(), 6) << c.given;  // the seek task
  }
}

}  // namespace
}  // namespace game::sound::voice

/*
 * Runs the write-back step by step against a real settings file in a temporary folder and checks
 * when a change reaches the disk and which keys go out. The state carries the counters and the
 * last written options from one step to the next, so each test calls step in the order a game
 * would, passing the current and the previous game state. A difference has to last twenty steps,
 * while leaving the Options screen or a raised changed flag writes at once.
 */
#include "app/src/play/write_back.hpp"

#include <gtest/gtest.h>

#include <random>

#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel::play::write_back {
namespace {

namespace fs = std::filesystem;
using game::GameState;

// Owns a folder of its own for one test, so tests running side by side do not share a settings
// file; the folder goes with the object.
struct File {
  fs::path dir;
  engine::settings::Settings settings;
  File() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("qm-write-back-" + std::to_string(rd()));
    fs::create_directories(dir);
    settings = engine::settings::Settings::open(dir / "settings.txt");
  }
  ~File() {
    // The error code overload reports a failure without throwing, which a destructor must not let
    // out.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The file as another reader sees it.
  std::optional<std::string> on_disk(std::string_view key) const {
    // Opens the file afresh each time, so a value that is set only in the memory of `settings`
    // does not count as written.
    return engine::settings::Settings::open(dir / "settings.txt").get(key);
  }
};

TEST(WriteBack, FullScreenAfterTwentyDifferingSteps) {
  File f;
  State s;
  bool changed = false;  // the World's options-changed flag
  s.enabled = true;
  s.full_screen = true;
  game::Options o;
  for (int i = 0; i < 19; ++i) step(s, o, changed, GameState::InGame, GameState::InGame, false, f.settings);
  EXPECT_FALSE(f.on_disk("fullscreen"));
  // Back before the twentieth: nothing.
  s.full_screen = false;
  // One step in agreement with the file sets the counter back to 0, so the 19 steps before it do
  // not count towards the next change.
  step(s, o, changed, GameState::InGame, GameState::InGame, false, f.settings);
  EXPECT_EQ(s.full_screen_counter, 0u);
  s.full_screen = true;
  engine::log::Capture log;
  // Needs all twenty steps again: had the earlier 19 still counted, the write would have come on
  // the first of these.
  for (int i = 0; i < 20; ++i) step(s, o, changed, GameState::InGame, GameState::InGame, false, f.settings);
  EXPECT_EQ(f.on_disk("fullscreen"), "on");
  EXPECT_TRUE(log.contains("[settings] full screen kept: on"));
}

TEST(WriteBack, TouchPadNames) {
  game::Options o;
  EXPECT_EQ(touch_pad_names(o), "none");
  o.control(game::Action::Enter) |= game::TOUCH_PAD;
  // The extra 0x10 is an ordinary button bit; the name list looks at the touch-pad bit alone, so
  // it changes nothing.
  o.control(game::Action::Map) |= game::TOUCH_PAD | 0x10;
  EXPECT_EQ(touch_pad_names(o), "enter+map");
}

TEST(WriteBack, OptionsScreenWritesTwentyStepsOnOrAtOnceOnLeaving) {
  // With 25 steps the twentieth falls inside the screen and writes there; with 5 the write is left
  // to the step that leaves it.
  struct Case {
    int in_options;  // steps in the Options screen before leaving
    bool written_inside;
  } cases[] = {{25, true}, {5, false}};
  for (auto k : cases) {
    File f;
    State s;
    bool changed = false;  // the World's options-changed flag
    s.enabled = true;
    game::Options o;
    o.music_volume = 9;
    o.control(game::Action::Enter) = 0x4000 | game::TOUCH_PAD;
    GameState previous = GameState::InGame;
    for (int i = 0; i < k.in_options; ++i) {
      // The value changes while the first change is still waiting; the file must end up with 10,
      // the value in force at the write, and not 9.
      if (i == 3) o.music_volume = 10;  // changed again meanwhile
      step(s, o, changed, GameState::Options, previous, false, f.settings);
      previous = GameState::Options;
      // i == 18 is the nineteenth step in the screen, the last one at which nothing may be on
      // disk.
      if (i == 18) {
        EXPECT_FALSE(f.on_disk("game.music_volume"));
      }
    }
    EXPECT_EQ(f.on_disk("game.music_volume").has_value(), k.written_inside);
    // Current state InGame with previous state Options is what the write-back sees as leaving the
    // screen.
    step(s, o, changed, GameState::InGame, previous, false, f.settings);
    EXPECT_EQ(f.on_disk("game.music_volume"), "10");
    // 0x4000 is 16384: the button is stored without the touch-pad bit, which goes to
    // game.touch_pad by the action's name.
    EXPECT_EQ(f.on_disk("game.controls.0"), "16384") << "the touch-pad bit is written as its own key";
    EXPECT_EQ(f.on_disk("game.touch_pad"), "enter");
    EXPECT_FALSE(f.on_disk("frame_rate")) << "a missing key reads as native: nothing to write";
  }
}

TEST(WriteBack, NothingChangedWritesNothing) {
  File f;
  State s;
  bool changed = false;  // the World's options-changed flag
  s.enabled = true;
  game::Options o;
  // Fills last_written, which starts empty; without this the later steps would have nothing to
  // compare with and would write.
  step(s, o, changed, GameState::InGame, GameState::Options, false, f.settings);  // the first visit writes
  ASSERT_TRUE(s.last_written);
  engine::log::Capture log;
  for (int i = 0; i < 30; ++i) step(s, o, changed, GameState::Options, GameState::Options, false, f.settings);
  step(s, o, changed, GameState::InGame, GameState::Options, false, f.settings);
  EXPECT_TRUE(log.lines().empty());
}

TEST(WriteBack, DemoNeverWrites) {
  File f;
  State s;
  bool changed = false;  // the World's options-changed flag
  s.enabled = true;
  changed = true;
  game::Options o;
  o.vibration = 1;
  // Both causes for a write are present, the raised flag and forty steps in the Options screen,
  // and the demo argument still holds them back.
  for (int i = 0; i < 40; ++i) step(s, o, changed, GameState::Options, GameState::Options, true, f.settings);
  EXPECT_FALSE(f.on_disk("game.vibration"));
  EXPECT_FALSE(s.last_written);
}

TEST(WriteBack, ChangedFlagWritesAtOnce) {
  File f;
  State s;
  bool changed = false;  // the World's options-changed flag
  s.enabled = true;
  changed = true;
  game::Options o;
  o.extras_unlocked = 4;
  // The state is InGame before and after, so neither the Options screen nor leaving it can cause
  // this write; the flag alone does, and the step clears it.
  step(s, o, changed, GameState::InGame, GameState::InGame, false, f.settings);
  EXPECT_EQ(f.on_disk("game.extras_unlocked"), "4");
  EXPECT_FALSE(changed);
}


TEST(WriteBack, DisplayChangeWrittenAfterTwentyStepsOnlyTheDifferingKeys) {
  for (const bool picture : {true, false}) {
    File f;
    State s;
    bool changed = false;  // the World's options-changed flag
    s.enabled = true;
    game::Options o;
    step(s, o, changed, GameState::InGame, GameState::Options, false, f.settings);  // the first visit writes the options
    ASSERT_TRUE(s.last_written);
    EXPECT_FALSE(f.on_disk("picture.scale")) << "the defaults are what the file says already";
    if (picture) {
      s.picture.scale = engine::picture::Scale::Fill;
      s.picture.jitter.strength = 50;
    } else {
      s.black_level.colour[2] = 10;
      s.black_level.on = false;
    }
    // Starts after the first visit's write, so the log holds only what the display change causes.
    engine::log::Capture log;
    // Nineteen differing steps stay silent; the single step after them is the twentieth and
    // writes.
    for (int i = 0; i < 19; ++i) step(s, o, changed, GameState::Options, GameState::Options, false, f.settings);
    EXPECT_TRUE(log.lines().empty());
    step(s, o, changed, GameState::Options, GameState::Options, false, f.settings);
    // Two fields were changed in either pass, and the count of 2 shows that the keys in agreement
    // with the file were left out.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[settings] the game's Options kept: 2 keys"});
    if (picture) {
      EXPECT_EQ(f.on_disk("picture.scale"), "fill");
      EXPECT_EQ(f.on_disk("jitter.strength"), "50");
    } else {
      EXPECT_EQ(f.on_disk("black_level.colour.2"), "10");
      EXPECT_EQ(f.on_disk("black_level"), "off");
    }
    EXPECT_FALSE(f.on_disk("picture.size"));
    EXPECT_FALSE(f.on_disk("black_level.lit_places"));
    // Written, the file agrees: nothing more goes out.
    for (int i = 0; i < 30; ++i) step(s, o, changed, GameState::Options, GameState::Options, false, f.settings);
    EXPECT_EQ(log.lines().size(), 1u);
  }
}

TEST(WriteBack, BlackLevelKeysTheValueInForceDoesNotProduceAreRemoved) {
  File f;
  using engine::settings::Change;
  const Change colour[] = {Change::set("black_level.colour.5", "20"), Change::set("hdr_peak", "1000")};
  ASSERT_TRUE(f.settings.keep_or_drop(colour));
  State s;
  bool changed = false;  // the World's options-changed flag
  s.enabled = true;
  s.black_level.colour[5] = 20;
  s.hdr.peak = 1000;
  EXPECT_TRUE(display_changes(s, f.settings).sets.empty());
  // With no value in force for this colour there is nothing to set, so the key has to be removed
  // from the file; leaving it would bring the 20 back at the next start.
  s.black_level.colour[5].reset();
  s.hdr.mode = engine::hdr::LIT;
  const auto changes = display_changes(s, f.settings);
  EXPECT_EQ(changes.removals, std::vector<std::string>{"black_level.colour.5"});
  // The peak is still 1000 in both the file and the state, so only the mode is listed.
  EXPECT_EQ(changes.sets, (Pairs{{"hdr", "lit"}}));
  game::Options o;
  step(s, o, changed, GameState::InGame, GameState::Options, false, f.settings);
  EXPECT_FALSE(f.on_disk("black_level.colour.5"));
  EXPECT_EQ(f.on_disk("hdr"), "lit");
  EXPECT_EQ(f.on_disk("hdr_peak"), "1000");
}

TEST(WriteBack, BadDisplayValuesInTheFileAreReportedOnce) {
  File f;
  using engine::settings::Change;
  const Change bad[] = {Change::set("picture.scale", "wide")};
  ASSERT_TRUE(f.settings.keep_or_drop(bad));
  State s;
  s.picture.scale = engine::picture::Scale::Sharpest;
  engine::log::Capture log;
  // A value that cannot be read counts as differing, so every call offers the replacement, but the
  // complaint is logged on the first call only.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(display_changes(s, f.settings).sets, (Pairs{{"picture.scale", "sharpest"}}));
  EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
}  // namespace quellmoor_vantorel::play::write_back

#include "app/src/play/write_back.hpp"

#include <gtest/gtest.h>

#include <random>

#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel::play::write_back {
namespace {

namespace fs = std::filesystem;
using game::GameState;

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
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The file as another reader sees it.
  std::optional<std::string> on_disk(std::string_view key) const {
    return engine::settings::Settings::open(dir / "settings.txt").get(key);
  }
};

TEST(WriteBack, FullScreenAfterTwentyDifferingSteps) {
  File f;
  State s;
  s.enabled = true;
  s.full_screen = true;
  game::Options o;
  for (int i = 0; i < 19; ++i) step(s, o, GameState::InGame, GameState::InGame, false, f.settings);
  EXPECT_FALSE(f.on_disk("fullscreen"));
  // Back before the twentieth: nothing.
  s.full_screen = false;
  step(s, o, GameState::InGame, GameState::InGame, false, f.settings);
  EXPECT_EQ(s.full_screen_counter, 0u);
  s.full_screen = true;
  engine::log::Capture log;
  for (int i = 0; i < 20; ++i) step(s, o, GameState::InGame, GameState::InGame, false, f.settings);
  EXPECT_EQ(f.on_disk("fullscreen"), "on");
  EXPECT_TRUE(log.contains("[settings] full screen kept: on"));
}

TEST(WriteBack, TouchPadNames) {
  game::Options o;
  EXPECT_EQ(touch_pad_names(o), "none");
  o.control(game::Action::Enter) |= game::TOUCH_PAD;
  o.control(game::Action::Map) |= game::TOUCH_PAD | 0x10;
  EXPECT_EQ(touch_pad_names(o), "enter+map");
}

TEST(WriteBack, OptionsScreenWritesTwentyStepsOnOrAtOnceOnLeaving) {
  struct Case {
    int in_options;  // steps in the Options screen before leaving
    bool written_inside;
  } cases[] = {{25, true}, {5, false}};
  for (auto k : cases) {
    File f;
    State s;
    s.enabled = true;
    game::Options o;
    o.music_volume = 9;
    o.control(game::Action::Enter) = 0x4000 | game::TOUCH_PAD;
    GameState previous = GameState::InGame;
    for (int i = 0; i < k.in_options; ++i) {
      if (i == 3) o.music_volume = 10;  // changed again meanwhile
      step(s, o, GameState::Options, previous, false, f.settings);
      previous = GameState::Options;
      if (i == 18) {
        EXPECT_FALSE(f.on_disk("game.music_volume"));
      }
    }
    EXPECT_EQ(f.on_disk("game.music_volume").has_value(), k.written_inside);
    step(s, o, GameState::InGame, previous, false, f.settings);
    EXPECT_EQ(f.on_disk("game.music_volume"), "10");
    EXPECT_EQ(f.on_disk("game.controls.0"), "16384") << "the touch-pad bit is written as its own key";
    EXPECT_EQ(f.on_disk("game.touch_pad"), "enter");
    EXPECT_FALSE(f.on_disk("frame_rate")) << "a missing key reads as native: nothing to write";
  }
}

TEST(WriteBack, NothingChangedWritesNothing) {
  File f;
  State s;
  s.enabled = true;
  game::Options o;
  step(s, o, GameState::InGame, GameState::Options, false, f.settings);  // the first visit writes
  ASSERT_TRUE(s.last_written);
  engine::log::Capture log;
  for (int i = 0; i < 30; ++i) step(s, o, GameState::Options, GameState::Options, false, f.settings);
  step(s, o, GameState::InGame, GameState::Options, false, f.settings);
  EXPECT_TRUE(log.lines().empty());
}

TEST(WriteBack, DemoNeverWrites) {
  File f;
  State s;
  s.enabled = true;
  s.changed = true;
  game::Options o;
  o.vibration = 1;
  for (int i = 0; i < 40; ++i) step(s, o, GameState::Options, GameState::Options, true, f.settings);
  EXPECT_FALSE(f.on_disk("game.vibration"));
  EXPECT_FALSE(s.last_written);
}

TEST(WriteBack, ChangedFlagWritesAtOnce) {
  File f;
  State s;
  s.enabled = true;
  s.changed = true;
  game::Options o;
  o.extras_unlocked = 4;
  step(s, o, GameState::InGame, GameState::InGame, false, f.settings);
  EXPECT_EQ(f.on_disk("game.extras_unlocked"), "4");
  EXPECT_FALSE(s.changed);
}

}  // namespace
}  // namespace quellmoor_vantorel::play::write_back

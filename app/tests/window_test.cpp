#include "app/src/window.hpp"
#include "engine/platform/src/menu.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/mixer.hpp"
#include "engine/platform/tests/events.hpp"
#include "engine/sound/tests/voices.hpp"
#include "app/src/window/drawing.hpp"
#include "app/src/leaving.hpp"
#include "app/tests/child.hpp"
#include "game/src/chars/on_back.hpp"
#include "game/src/states.hpp"
#include "game/src/world.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/threads.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/whole_file.hpp"
#include "testing/src/hang.hpp"

#if QM_THREAD_CHECKED
// These tests end windows as the program does, leaving the drawing and its
// threads to the process's end unjoined (leaving.hpp): the thread checker's
// report of threads never joined is off here as for the program. Races are
// reported as everywhere.
extern "C" const char* __tsan_default_options() { return "report_thread_leaks=0"; }
#endif

namespace quellmoor_vantorel::window::window_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(WindowVersion, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"1.0", "1.0"},
      {"01.2", "1.2"},
      {" +3.65535 ", "3.65535"},
      {"1.2.3", "\"1.2.3\": not a number like 1.0, not shown"},
      {"70000.1", "\"70000.1\": not a number like 1.0, not shown"},
      {"1.65536", "\"1.65536\": not a number like 1.0, not shown"},
      {"1", "\"1\": not a number like 1.0, not shown"},
      {"-1.0", "\"-1.0\": not a number like 1.0, not shown"},
      {"a\"b", "\"a\\\"b\": not a number like 1.0, not shown"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(app_version(value), text) << value;
  EXPECT_EQ(app_version(VERSION), "1.0");
}

struct Folder {
  fs::path root;
  Folder() {
    std::random_device rd;
    root = fs::temp_directory_path() / fmt::format("qm-window-{}", rd());
    fs::create_directories(root);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

TEST(WindowSettings, SizesAndFullScreen) {
  struct Case {
    std::string text;
    double width, height;
    bool full;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 896, 672, false, {}},
      {"window.width=1024\nwindow.height=768\nfullscreen=on\n", 1024, 768, true, {}},
      {"window.width=1\nwindow.height=1.5\nfullscreen=off\n", 1, 1.5, false, {}},
      {"window.width=0.5\n", 896, 672, false, {"[settings] window.width=0.5: not a size in points: 896 kept"}},
      {"window.height=inf\n", 896, 672, false, {"[settings] window.height=inf: not a size in points: 672 kept"}},
      {"window.height=nan\nwindow.width=12x\n",
       896,
       672,
       false,
       {"[settings] window.width=12x: not a size in points: 896 kept",
        "[settings] window.height=nan: not a size in points: 672 kept"}},
      {"fullscreen=yes\n", 896, 672, false, {"[settings] fullscreen=yes: on or off: off kept"}},
  };
  for (const Case& c : cases) {
    Folder folder;
    std::ofstream(folder.root / "settings.txt") << c.text;
    auto settings = engine::settings::Settings::open(folder.root / "settings.txt");
    engine::log::Capture capture;
    const Shape shape = shape_of(settings);
    EXPECT_EQ(shape.width, c.width) << c.text;
    EXPECT_EQ(shape.height, c.height) << c.text;
    EXPECT_EQ(shape.full_screen, c.full) << c.text;
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), c.lines.size() + 1) << c.text;
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[i], c.lines[i]);
    EXPECT_EQ(lines.back(), fmt::format("[settings] window {}x{} points, full screen {} ({})",
                                        fmt::format("{}", c.width), fmt::format("{}", c.height), c.full ? "on" : "off",
                                        (folder.root / "settings.txt").string()));
  }
  // No file yet: the line names none.
  Folder folder;
  auto settings = engine::settings::Settings::open(folder.root / "settings.txt");
  engine::log::Capture capture;
  const Shape shape = shape_of(settings);
  EXPECT_EQ(shape.width, 896);
  EXPECT_EQ(capture.lines(),
            std::vector<std::string>{"[settings] window 896x672 points, full screen off (defaults: no settings file yet)"});
}

TEST(WindowSettings, FinerMapsFolder) {
  ::setenv("QM_MAPS_FINISHED", "/some/where", 1);
  EXPECT_EQ(maps_finished(), fs::path("/some/where"));
  ::unsetenv("QM_MAPS_FINISHED");
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(maps_finished(), fs::path("/data/home/VE Doruvu/maps/finished"));
  ::unsetenv("XDG_DATA_HOME");
}

// The synthetic data folder the game steps through (its logos).
void write_data(const fs::path& folder) {
  auto written = ::testing::data_folder::stepping().write(folder);
  ASSERT_TRUE(written.ok()) << written.error();
}

TEST(WindowSaves, ChangedKeys) {
  const Keys before{{"a", "1"}, {"b", "2"}, {"gone", "x"}, {"kept", "k"}};
  // Identical values, re-sorted or not, change nothing.
  EXPECT_TRUE(changed_keys(before, before, before).empty());
  const Keys after{{"a", "1"}, {"b", "3"}, {"kept", "k"}, {"new", "n"}, {"same", "s"}};
  const Keys game{{"a", "1"}, {"b", "2"}, {"gone", "x"}, {"kept", "k"}, {"same", "s"}};
  EXPECT_EQ(changed_keys(before, after, game), (std::vector<std::string>{"b", "new", "gone"}));
  // A removed key the game no longer holds is no change.
  EXPECT_EQ(changed_keys(before, after, Keys{{"a", "1"}}), (std::vector<std::string>{"b", "new", "same"}));
}

struct Game {
  Folder folder;
  std::unique_ptr<Rumbling> rumbling;
  explicit Game(const std::string& settings_text, bool rumble_on) {
    write_data(folder.root / "data");
    std::ofstream(folder.root / "settings.txt") << settings_text;
    auto made = play::Play::make(folder.root / "data", engine::settings::Settings::open(folder.root / "settings.txt"),
                                 engine::save_files::Saves{}, play::sound_out::Nothing{});
    EXPECT_TRUE(made) << made.error();
    rumbling = std::make_unique<Rumbling>(std::move(*made), std::make_shared<platform::asks::WindowAsks>(),
                                          std::make_shared<platform::controllers::rumble::PadWishes>(), rumble_on);
  }
};

TEST(WindowSaves, SavesFromOutsideAreTakenInOrder) {
  Game game("hdr.dark.glow.fire=1\nother=1\n", true);
  auto& settings = game.rumbling->play->settings;
  engine::log::Capture capture;
  const Keys first{{"hdr.dark.glow.fire", "1"}, {"other", "1"}};
  const Keys second{{"fire.size", "120"}, {"hdr.dark.glow.fire", "2"}};
  game.rumbling->settings_saved(first, second);
  game.rumbling->settings_saved(second, Keys{{"fire.size", "130"}, {"hdr.dark.glow.fire", "2"}});
  EXPECT_EQ(settings.get("hdr.dark.glow.fire"), "2");
  EXPECT_EQ(settings.get("fire.size"), "130");
  EXPECT_FALSE(settings.get("other"));
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{
                "[settings] a new save from outside the game: fire.size, hdr.dark.glow.fire, other taken from now",
                "[settings] a new save from outside the game: fire.size taken from now"}));
}

TEST(WindowSaves, WhatTheDrawingReadsReachesTheTwoDRecordAtOnce) {
  Game game("", true);
  Rumbling& r = *game.rumbling;
  play::TwoD& two_d = *r.play->two_d;
  const play::ForDrawing before = two_d.shown_values;
  engine::log::Capture capture;
  // The black level and the picture change; the HDR setting does not.
  r.settings_saved({}, Keys{{"black_level", "off"}, {"picture.size", "2"}, {"plain", "x"}});
  const auto& settings = r.play->settings;
  EXPECT_EQ(two_d.shown_values.black_level, engine::black_level::BlackLevel::from_settings(settings));
  EXPECT_EQ(r.play->host.write_back.black_level, two_d.shown_values.black_level);
  EXPECT_FALSE(two_d.shown_values.black_level == before.black_level);
  EXPECT_EQ(two_d.shown_values.picture, engine::picture::Picture::from_settings(settings));
  EXPECT_EQ(r.play->host.write_back.picture, two_d.shown_values.picture);
  EXPECT_FALSE(two_d.shown_values.picture == before.picture);
  EXPECT_EQ(two_d.shown_values.hdr, before.hdr);
  // No looks key: nothing new for the drawing to take.
  EXPECT_FALSE(two_d.new_flames || two_d.new_hdr_profiles || two_d.new_looks);
}

TEST(WindowSaves, EachLooksKindIsReplacedOnceBySaveAndOnlyWhenItsKeysChanged) {
  struct Case {
    Keys after;
    bool flames, profiles, looks;
  };
  const std::vector<Case> cases{
      {Keys{{"fire.size", "150"}, {"hdr.dark.glow.fire", "2"}}, true, true, false},
      {Keys{{"looks.lighting", "on"}}, false, false, true},
      {Keys{{"fire", "x"}, {"hdrs.dark", "x"}, {"looks", "x"}}, false, false, false},  // not under their prefixes
      {Keys{{"fire.size", "150"}, {"fire.torch.size", "90"}, {"looks.lighting", "on"}, {"looks.grounding", "on"}},
       true, false, true},
  };
  for (const Case& c : cases) {
    Game game("", true);
    Rumbling& r = *game.rumbling;
    r.settings_saved({}, c.after);
    play::TwoD& two_d = *r.play->two_d;
    EXPECT_EQ(two_d.new_flames.has_value(), c.flames) << c.after.begin()->first;
    EXPECT_EQ(two_d.new_hdr_profiles.has_value(), c.profiles) << c.after.begin()->first;
    EXPECT_EQ(two_d.new_looks.has_value(), c.looks) << c.after.begin()->first;
    if (c.flames) { EXPECT_EQ(*two_d.new_flames, gpu::flames::Flames::from_settings(r.play->settings)); }
    if (c.looks) { EXPECT_EQ(*two_d.new_looks, engine::looks::Looks::from_settings(r.play->settings)); }
  }
}

TEST(WindowSaves, TheCompanionsBackIsMadeAnewOncePerSave) {
  Game game("", true);
  Rumbling& r = *game.rumbling;
  game::chars::on_back::OnBack& back = r.play->world.chars.on_back;
  back.parasite_made = true;
  back.settings = std::array<float, 7>{48, 14, 4, 1, 6, 0, 34};
  back.hers.resize(2);
  back.hers[0].made = {{0, engine::scene::MeshName("meshes/made-vessa-back-possessed-a.1")},
                       {1, engine::scene::MeshName("meshes/made-vessa-back-saved-a.1")}};
  back.hers[1].made = {{1, engine::scene::MeshName("meshes/made-vessa-back-saved-b.1")}};
  r.settings_saved({}, Keys{{"vessa.arm", "1"}, {"vessa.leg", "2"}});
  EXPECT_EQ(back.revision, 1u);
  EXPECT_EQ(back.parasite_name(), "made-vessa-parasite-r1");
  EXPECT_FALSE(back.settings.has_value()) << "the numbers are read again";
  EXPECT_FALSE(back.parasite_made);
  ASSERT_EQ(back.hers.size(), 2u) << "the models seen stay";
  EXPECT_TRUE(back.hers[0].made.empty() && back.hers[1].made.empty());
  // Other keys leave it as it is.
  back.parasite_made = true;
  r.settings_saved({}, Keys{{"vessa", "1"}, {"other.vessa.x", "1"}});
  EXPECT_EQ(back.revision, 1u);
  EXPECT_TRUE(back.parasite_made);
}

TEST(WindowSaves, WindowAndOptionKeysWaitForTheNextStart) {
  Game game("", true);
  auto& settings = game.rumbling->play->settings;
  engine::log::Capture capture;
  game.rumbling->settings_saved({}, Keys{{"fullscreen", "on"}, {"game.vibration", "0"}, {"window.width", "1000"}});
  EXPECT_FALSE(settings.get("fullscreen"));
  EXPECT_FALSE(settings.get("window.width"));
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "[settings] the window's size, its full screen and the game's Options in the file: read "
                                 "at the next start, as the game reads them"}));
}

TEST(WindowSaves, RumbleKeys) {
  {
    Game game("", false);  // rumble off at the start: nothing but the taking
    engine::log::Capture capture;
    game.rumbling->settings_saved({}, Keys{{"rumble", "off"}});
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_FALSE(game.rumbling->pad_wishes->tuning_update);
  }
  {
    Game game("", true);
    engine::log::Capture capture;
    game.rumbling->settings_saved({}, Keys{{"rumble", "off"}});
    EXPECT_TRUE(capture.contains("[settings] rumble=off: taken at the next start"));
    EXPECT_FALSE(game.rumbling->pad_wishes->tuning_update);
    game.rumbling->settings_saved(Keys{{"rumble", "off"}}, Keys{{"rumble", "on"}});
    EXPECT_TRUE(game.rumbling->pad_wishes->tuning_update);
  }
}

// One step of the game object.
bool step(Rumbling& rumbling) {
  platform::runner::HostClock host{1};
  engine::scene::Frame frame;
  return rumbling.step({host, frame, {}});
}

TEST(WindowWishes, InBeforeTheStepOutAfterIt) {
  Game game("", false);
  Rumbling& r = *game.rumbling;
  auto& asks = *r.asks;
  auto& wishes = r.play->host.wishes;
  auto& written = r.play->host.write_back;
  engine::log::Capture capture;

  // In: the screen's rate and the window's full screen, an ask not yet taken first.
  asks.screen_hz = 75;
  asks.full_screen_now = true;
  step(r);
  EXPECT_EQ(wishes.screen_rate, 75u);
  EXPECT_TRUE(written.full_screen);
  asks.full_screen_ask = false;
  step(r);
  EXPECT_FALSE(written.full_screen);
  asks.full_screen_ask.reset();
  asks.screen_hz = 0;
  step(r);
  EXPECT_TRUE(written.full_screen);
  EXPECT_EQ(wishes.screen_rate, 0u);

  // Out: the side bars as wished, at every step.
  wishes.side_bars = true;
  step(r);
  EXPECT_TRUE(asks.side_bars);
  wishes.side_bars = false;
  step(r);
  EXPECT_FALSE(asks.side_bars);

  // The game's own ask goes out once and leaves the flag it holds alone.
  wishes.full_screen_ask = false;
  written.full_screen = false;
  step(r);
  EXPECT_EQ(asks.full_screen_ask, std::optional<bool>(false));
  EXPECT_FALSE(wishes.full_screen_ask);
  EXPECT_FALSE(written.full_screen);  // while the game asks, the flag is left as the game holds it

  // The frame-rate ceiling: only a change raises the flag.
  written.frame_rate = 30;
  step(r);
  EXPECT_EQ(asks.frame_rate, std::optional<std::uint32_t>(30));
  EXPECT_TRUE(asks.rate_changed);
  asks.rate_changed = false;
  step(r);
  EXPECT_FALSE(asks.rate_changed);

  EXPECT_FALSE(capture.contains("[title] EXIT chosen: the app ends"));
  EXPECT_FALSE(asks.quit);
  wishes.exit_chosen = true;
  step(r);
  EXPECT_TRUE(asks.quit);
  EXPECT_FALSE(wishes.exit_chosen);
  EXPECT_TRUE(capture.contains("[title] EXIT chosen: the app ends"));
}

TEST(WindowGame, StepsWaitForTheRenderersLoadsAtMostTwentySeconds) {
  Game game("", false);
  Rumbling& r = *game.rumbling;
  EXPECT_TRUE(r.ready());  // no drawing: nothing to wait for
  auto shared = std::make_shared<gpu::resources::Shared>();
  r.reader = gpu::resources::Reader(shared);
  std::chrono::steady_clock::time_point t{};
  r.now = [&] { return t; };
  EXPECT_TRUE(r.ready());
  shared->asked.for_loads = 1;
  EXPECT_FALSE(r.ready());
  t += 19999ms;
  EXPECT_FALSE(r.ready());
  t += 1ms;
  EXPECT_TRUE(r.ready());
  EXPECT_FALSE(r.ready());  // a new wait
  shared->asked.for_loads = 0;
  EXPECT_TRUE(r.ready());
  EXPECT_FALSE(r.wait_started);
  shared->asked.for_loads = 1;
  t += 1h;
  EXPECT_FALSE(r.ready());  // the clock starts at this wait, not at the last
}

TEST(WindowGame, TheToolsSavesAreTakenInTheOrderTheyCame) {
  Game game("", true);
  Rumbling& r = *game.rumbling;
  auto [sender, link] = engine::channel::make<live::Saved>();
  r.link = std::move(link);
  sender.send(live::FeelSaved{"a feel"});
  sender.send(live::SettingsSaved{{}, Keys{{"feel", "OFF"}}});
  on_corve::DesignFiles coat, hat;
  coat.name = "coat";
  hat.name = "hat";
  sender.send(live::DesignsSaved{{coat, hat}});
  sender.send(live::FeelSaved{std::nullopt});
  {
  engine::log::Capture capture;
  step(r);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "[feel] VE Doruvu's feel file saved again",
                                 "[feel] a new feel saved: played from now",
                                 "[settings] a new save from outside the game: feel taken from now",
                                 "[feel] off: the motors alone from now",
                                 "[on corve] the designs saved again: 2 read, worn from his next draw",
                                 "[feel] VE Doruvu's feel file gone: the owner's built in",
                             }));
  // The designs replace the carried items' and what was made from the old goes.
  const game::chars::on_corve::OnCorve& carried = r.play->world.chars.on_corve;
  ASSERT_EQ(carried.designs.size(), 2u);
  EXPECT_EQ(carried.designs[1].name, "hat");
  EXPECT_EQ(carried.generation, 1u);
  EXPECT_FALSE(carried.worn.has_value());
  EXPECT_FALSE(r.feel);
  EXPECT_FALSE(r.feel_text);
  EXPECT_FALSE(r.steps.changed);  // the step after the change took it
  }

  // On again; the same feel once more changes nothing.
  sender.send(live::SettingsSaved{Keys{{"feel", "OFF"}}, Keys{}});
  sender.send(live::FeelSaved{std::nullopt});
  engine::log::Capture capture;
  step(r);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "[settings] a new save from outside the game: feel taken from now",
                                 "[feel] a new feel saved: played from now",
                                 "[feel] VE Doruvu's feel file gone: the owner's built in",
                             }));
  EXPECT_TRUE(r.feel);
}

TEST(WindowGame, FeelNeedsRumbleAtTheStart) {
  Game game("", false);
  Rumbling& r = *game.rumbling;
  engine::log::Capture capture;
  r.feel_text = "a feel";
  r.new_feel();
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_FALSE(r.feel);
}

TEST(WindowGame, TheMotorsReachTheControllersAfterEachStep) {
  Game game("", true);
  Rumbling& r = *game.rumbling;
  r.pad_wishes->small_on = 7;
  r.pad_wishes->large = 99;
  r.play->feel.effects.emplace();
  r.steps.changed = true;
  step(r);
  EXPECT_EQ(r.pad_wishes->small_on, r.play->world.vibration.motor0_on ? 1 : 0);
  EXPECT_EQ(r.pad_wishes->large, r.play->world.vibration.motor1_level);
  EXPECT_FALSE(r.pad_wishes->feel);
  EXPECT_FALSE(r.play->feel.effects);  // the feel is off: no feel table
  EXPECT_FALSE(r.steps.changed);
}

TEST(WindowOpening, TheFeelIsSaid) {
  struct Case {
    std::string settings;
    bool file;
    std::string line;
  };
  const Case cases[] = {
      {"", false, "[settings] controller feel on (the owner's built in: no feel-playing.txt; the settings' feel.* keys over it)"},
      {"", true, "[settings] controller feel on (VE Doruvu's copy of the feel as it plays; the settings' feel.* keys over it)"},
      {"feel=Off\n", true, "[settings] controller feel off"},
      {"rumble=off\n", true, "[settings] controller feel off"},
  };
  for (const Case& c : cases) {
    Folder folder;
    write_data(folder.root / "data");
    std::ofstream(folder.root / "settings.txt") << c.settings;
    const fs::path feel = folder.root / "feel-playing.txt";
    if (c.file) std::ofstream(feel) << "feel";
    ::setenv("QM_FEEL_FILE", feel.c_str(), 1);
    engine::log::Capture capture;
    auto opened = opening(folder.root / "data", folder.root, std::nullopt);
    ::unsetenv("QM_FEEL_FILE");
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_TRUE(capture.contains(c.line)) << c.settings << c.file;
    int said = 0;
    for (const auto& line : capture.lines()) said += line.starts_with("[settings] controller feel");
    EXPECT_EQ(said, 1);
  }
}

// An audio library whose default device the test sets.
struct FakeSound : engine_sound::device::Backend {
  std::mutex mutex;
  std::optional<engine_sound::device::Format> format;
  std::vector<engine_sound::device::Output> started;
  engine_sound::device::Callback callback;
  int asked = 0;

  engine::Result<std::optional<engine_sound::device::Format>> default_format() override {
    std::lock_guard lock(mutex);
    ++asked;
    return format;
  }
  engine::Result<std::unique_ptr<engine_sound::device::Stream>> start(const engine_sound::device::Output& out,
                                                                      engine_sound::device::Callback call) override {
    std::lock_guard lock(mutex);
    started.push_back(out);
    callback = std::move(call);
    return std::make_unique<engine_sound::device::Stream>();
  }
};

// The opening form turns into the device form at the first step after the
// device answered; its time counts from that step.
play::SoundOut settled(play::SoundOut out, engine::mixer::Mixer& mixer, std::uint64_t& steps) {
  ::testing::hang::eventually([&] {
    play::sound_out::hand_over(out, mixer.end_step(), mixer);
    ++steps;
    return !std::holds_alternative<play::sound_out::Opening>(out);
  });
  return out;
}

TEST(WindowSound, TheDeviceForm) {
  {
    auto fake = std::make_shared<FakeSound>();
    fake->format = engine_sound::device::Format{44100, 2};
    play::SoundOut out = sound_output(nullptr, nullptr, fake);
    EXPECT_TRUE(std::holds_alternative<play::sound_out::Opening>(out)) << "never waited for";
    engine::mixer::Mixer mixer;
    std::uint64_t steps = 0;
    out = settled(std::move(out), mixer, steps);
    auto* device = std::get_if<play::sound_out::Device>(&out);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->rate, 44100u);
    EXPECT_EQ(device->first_step, steps - 1) << "the step that found it open is its first";
    EXPECT_TRUE(device->output && device->steps && device->returned);
    std::lock_guard lock(fake->mutex);
    ASSERT_EQ(fake->started.size(), 1u);
    EXPECT_EQ(fake->started[0].rate, 44100u);
  }
  {
    // No output device: the sound plays on unheard at 48 kHz.
    auto fake = std::make_shared<FakeSound>();
    engine::mixer::Mixer mixer;
    std::uint64_t steps = 0;
    play::SoundOut out = settled(sound_output(nullptr, nullptr, fake), mixer, steps);
    auto* device = std::get_if<play::sound_out::Device>(&out);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->rate, 48000u);
  }
}

// A library that never answers its first question: play runs silent and
// says so once when the device's limit passes. `answered` says it returned.
// How long a hung fake holds before it answers of itself: the test lets it
// go at its end, however slowly the run went (the checkers' builds run the
// window for minutes); the bound keeps only a failed test's thread from
// holding for ever.
constexpr std::chrono::minutes HELD{30};

struct NeverAnswers : FakeSound {
  std::promise<void> let_go_promise;
  std::shared_future<void> let_go = let_go_promise.get_future().share();
  std::atomic<bool> asked_once{false};
  std::atomic<bool> answered{false};
  engine::Result<std::optional<engine_sound::device::Format>> default_format() override {
    asked_once = true;
    let_go.wait_for(HELD);
    answered = true;
    return FakeSound::default_format();
  }
};

TEST(WindowSound, ADeviceThatNeverOpensLeavesPlaySilentWithOneLine) {
  engine::log::Capture capture;
  auto never = std::make_shared<NeverAnswers>();
  engine_sound::device::Timing timing;
  timing.first_wait = 200ms;
  play::SoundOut out = sound_output(nullptr, nullptr, never, timing);
  engine::mixer::Mixer mixer;
  std::uint64_t steps = 0;
  out = settled(std::move(out), mixer, steps);
  EXPECT_TRUE(never->asked_once.load());
  ASSERT_TRUE(std::holds_alternative<play::sound_out::Nothing>(out));
  for (int i = 0; i < 3; ++i) play::sound_out::hand_over(out, mixer.end_step(), mixer);
  std::size_t said = 0;
  for (const auto& line : capture.lines()) said += line.starts_with("[app] no sound");
  EXPECT_EQ(said, 1u);
  EXPECT_TRUE(capture.contains("[app] no sound: the sound device did not answer in 0.2 s"));
  never->let_go_promise.set_value();
}

TEST(WindowSound, TheControllerSoundReachesItsFeedUnlessSilent) {
  for (const bool silent : {false, true}) {
    if (silent) ::setenv("QM_SILENT", "1", 1); else ::setenv("QM_SILENT", "true", 1);
    auto fake = std::make_shared<FakeSound>();
    fake->format = engine_sound::device::Format{48000, 2};
    auto feed = std::make_shared<engine::controller_sound::Feed>();
    auto off = std::make_shared<std::atomic<bool>>(false);
    engine::mixer::Mixer opening_mixer;
    std::uint64_t opening_steps = 0;
    play::SoundOut out = settled(sound_output(feed, off, fake), opening_mixer, opening_steps);
    ::unsetenv("QM_SILENT");
    // Muted or not, the device side runs: it keeps the game's clock.
    auto* device = std::get_if<play::sound_out::Device>(&out);
    ASSERT_TRUE(device) << silent;
    EXPECT_GT(off.use_count(), 1) << "the device side reads the window's off-screen cell";
    engine::mixer::Mixer mixer;
    engine_sound::testing::start_controller_voice(mixer);
    auto step = device->prepare.step(mixer.end_step(), mixer.samples, mixer.streams);
    ASSERT_TRUE(device->steps->push(step));
    engine_sound::device::Callback callback;
    {
      std::lock_guard lock(fake->mutex);
      callback = fake->callback;
    }
    ASSERT_TRUE(callback);
    std::vector<float> buffer(8192, 0.0f);
    // The keeper may hold the player's lock for a moment: a busy call plays zeros.
    for (int i = 0; i < 100 && feed->waiting() == 0; ++i) callback(buffer.data(), buffer.size(), 2);
    if (silent) {
      EXPECT_EQ(feed->waiting(), 0u);
    } else {
      EXPECT_EQ(feed->waiting(), 4096u);
    }
  }
}

struct Outcome {
  std::uint64_t steps = 0;
  std::size_t pictures = 0;
  bool all_black = true;  // of the first few pictures
  bool lit = false;       // a later picture read back showed something
  std::uint32_t width = 0, height = 0;
  bool window = false;  // the drawing object that takes the renderer over
  std::vector<std::string> lines;
};

// What a test does after each step: the game object, the window's number
// and the asks.
using EachStep = std::function<void(Rumbling&, std::uint32_t, platform::asks::WindowAsks&)>;

// The game object that closes the window after a number of steps.
struct Counted final : platform::runner::Game {
  std::unique_ptr<platform::runner::Game> inner;
  std::shared_ptr<platform::asks::WindowAsks> asks;
  std::uint64_t steps = 0;
  std::uint64_t until = 0;
  std::uint32_t window = 0;
  EachStep each;
  // When set, the window stays open past `until` until a picture read back
  // showed something: how many pictures the steps get hangs on the
  // machine's pace. A minute of steps past it at most, against a hang.
  const bool* lit = nullptr;
  static constexpr std::uint64_t HANG_STEPS = 60 * 60;
  bool step(platform::runner::StepArgs args) override {
    const bool result = inner->step(args);
    if (each) each(static_cast<Rumbling&>(*inner), window, *asks);
    ++steps;
    if (steps >= until && (!lit || *lit || steps >= until + HANG_STEPS)) asks->quit = true;
    return result;
  }
  bool ready() override { return inner->ready(); }
  void ending() override { inner->ending(); }
};

// Opens the window over the synthetic data until the game took `steps`
// steps (or five minutes passed: the first making of the programs is slow on a
// loaded software card) and reads back a few presented pictures.
Outcome run_window(std::uint64_t steps_until, std::string_view settings = {}, EachStep each = {},
                   std::shared_ptr<engine_sound::device::Backend> sound = engine_sound::device::sdl_backend(),
                   bool until_lit = false) {
  Outcome run;
  Folder folder;
  write_data(folder.root / "data");
  if (!settings.empty()) {
    fs::create_directories(folder.root / "app");
    std::ofstream(folder.root / "app" / "settings.txt") << settings;
  }
  // The store of made programs goes into the test's own folder.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string kept = cache ? cache : "";
  ::setenv("XDG_CACHE_HOME", (folder.root / "cache").c_str(), 1);
  engine::log::Capture capture;
  auto opened = opening(folder.root / "data", folder.root / "app", 300s, std::move(sound));
  EXPECT_TRUE(opened) << opened.error();
  if (!opened) return run;
  std::shared_ptr<std::uint64_t> steps;
  auto on_open = std::move(opened->on_open);
  auto ran = platform::shell::run_app(
      std::move(opened->options), [&](SDL_Window* w, std::shared_ptr<platform::asks::WindowAsks> asks) {
        auto parts = on_open(w, asks);
        steps = static_cast<Rumbling&>(*parts.game).play->steps;
        auto counted = std::make_unique<Counted>();
        counted->inner = std::move(parts.game);
        counted->asks = asks;
        counted->until = steps_until;
        counted->window = SDL_GetWindowID(w);
        counted->each = std::move(each);
        if (until_lit) counted->lit = &run.lit;
        parts.game = std::move(counted);
        Screen* screen = nullptr;
        if (auto* no_draw = dynamic_cast<NoDraw*>(parts.draw.get())) screen = no_draw->screen();
        if (auto* window = dynamic_cast<Window*>(parts.draw.get())) {
          screen = &window->screen();
          run.window = true;
        }
        if (screen) screen->before_present = [&](Screen& screen, const gpu_backend::Texture& texture) {
          const std::size_t picture = run.pictures++;
          // The first few, then every one in a small window: how many
          // pictures a step gets hangs on the machine's pace. In a large one
          // one in 16 (read-backs are slow there).
          const bool small = std::uint64_t{screen.width} * screen.height <= 320 * 240;
          if (picture > 3 && !small && picture % 16 != 0) return;
          auto back = gpu::device::read_texture(screen.gpu, texture, screen.format, screen.width, screen.height);
          if (picture > 3) {
            for (std::size_t i = 0; i < back.bytes.size(); i += 4)
              run.lit = run.lit || back.bytes[i] != 0 || back.bytes[i + 1] != 0 || back.bytes[i + 2] != 0;
            return;
          }
          run.width = screen.width;
          run.height = screen.height;
          if (!back.came_back) run.all_black = false;
          for (std::size_t i = 0; i < back.bytes.size(); i += 4) {
            if (back.bytes[i] != 0 || back.bytes[i + 1] != 0 || back.bytes[i + 2] != 0 || back.bytes[i + 3] != 255)
              run.all_black = false;
          }
        };
        return parts;
      });
  EXPECT_TRUE(ran) << ran.error();
  run.steps = steps ? *steps : 0;
  run.lines = capture.lines();
  if (cache) ::setenv("XDG_CACHE_HOME", kept.c_str(), 1); else ::unsetenv("XDG_CACHE_HOME");
  return run;
}

bool has_line(const Outcome& run, std::string_view text) {
  for (const auto& line : run.lines)
    if (line == text) return true;
  return false;
}

TEST(WindowOpen, AFailedOpeningGoesToTheFirstOpenOnlyOnAPlainStart) {
  Folder folder;
  fs::create_directories(folder.root / "no records");
  const std::string app = (folder.root / "app").string();
  engine::log::Capture capture;
  // After --records or --disc the failure is the program's.
  auto given = open(folder.root / "no records", app, std::nullopt, false);
  ASSERT_FALSE(given);
  const std::string why = given.error();
  for (const auto& line : capture.lines()) EXPECT_EQ(line.find("first open"), std::string::npos) << line;
  // On a plain start the first-open panel prepares the game again, told why.
  auto plain = open(folder.root / "no records", app, std::uint64_t{1}, true);
  if (platform::menu::has_display()) {
    // The panel's time runs out on the disc screen: the player quit.
    EXPECT_TRUE(plain.ok());
    EXPECT_TRUE(capture.contains("[first open] the game's choice: Closed"));
  } else {
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(), "no display to show the panel on");
  }
  EXPECT_TRUE(capture.contains(fmt::format("[app] {}: the first open's window prepares the game again", why)));
}

// A record the game needs that will not read, met in play, closes the game
// window: on a plain start the first-open panel comes back, naming the record
// as its reason; after --records the failure is the program's.
TEST(WindowOpen, ARecordThatWillNotReadInPlayBringsThePanelBackNamingIt) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  Folder folder;
  write_data(folder.root / "data");
  const std::string warning = ::testing::data_folder::stepping().data.record_name(::testing::data_folder::WARNING);
  const fs::path file = *engine::named::file_of(folder.root / "data", warning);
  std::string bytes = ::testing::whole_file::read(file);
  bytes[bytes.size() / 2] ^= 0x5A;
  ASSERT_TRUE(engine::files::write_replacing(file, std::string_view(bytes)));
  const std::string why = file.string() + ": a damaged record: its bytes do not match its check";
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string kept = cache ? cache : "";
  ::setenv("XDG_CACHE_HOME", (folder.root / "cache").c_str(), 1);
  const std::string app = (folder.root / "app").string();
  engine::log::Capture capture;
  // Closed by itself after half a minute if the record were never met (the
  // panel, too, closes by itself after that long).
  auto given = open(folder.root / "data", app, std::uint64_t{30}, false);
  ASSERT_FALSE(given);
  EXPECT_EQ(given.error(), why);
  EXPECT_TRUE(capture.contains(fmt::format("[app] {}: a record the game needs: play ends", why)));
  for (const auto& line : capture.lines()) EXPECT_EQ(line.find("first open"), std::string::npos) << line;

  auto plain = open(folder.root / "data", app, std::uint64_t{30}, true);
  EXPECT_TRUE(plain.ok()) << plain.error();
  EXPECT_TRUE(capture.contains(fmt::format("[app] {}: the first open's window prepares the game again", why)));
  // The panel's time runs out on the disc screen: the player quit.
  EXPECT_TRUE(capture.contains("[first open] the game's choice: Closed"));
  if (cache) ::setenv("XDG_CACHE_HOME", kept.c_str(), 1); else ::unsetenv("XDG_CACHE_HOME");
}

TEST(WindowOpen, BlackPicturesWhileTheGameSteps) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  const Outcome run = run_window(40);
  EXPECT_TRUE(run.window);
  for (const auto& line : run.lines) EXPECT_NE(line.rfind("[app] no drawing", 0), 0u) << line;
  EXPECT_TRUE(has_line(run, "[app] version 1.0"));
  EXPECT_TRUE(has_line(run, "[app] the picture: the window's own 896x672 pixels"));
  // The drawing's end says how often the picture on screen was shown again.
  bool counted = false;
  for (const auto& line : run.lines) counted = counted || (line.starts_with("[app] ") && line.find(" pictures were the one on screen again: ") != std::string::npos);
  EXPECT_TRUE(counted);
  for (const auto& line : run.lines) EXPECT_NE(line.rfind("[app] no sound", 0), 0u) << line;  // the device opened
  // The renderer was built on its thread and taken over; the store was guarded first.
  std::size_t guarded = run.lines.size(), made = run.lines.size(), loaded = run.lines.size();
  for (std::size_t i = 0; i < run.lines.size(); ++i) {
    if (run.lines[i].starts_with("[prepared] the system's store of made programs: 0 MB")) guarded = i;
    if (run.lines[i].starts_with("[app] the drawing made ")) made = i;
    if (run.lines[i].starts_with("[prepared] ") && run.lines[i].ends_with("this build's first start here)")) loaded = i;
  }
  EXPECT_LT(guarded, made);
  EXPECT_EQ(loaded, made + 1);
  EXPECT_GE(run.steps, 40u);
  EXPECT_GT(run.pictures, 0u);
  EXPECT_TRUE(run.all_black);
  EXPECT_EQ(run.width, 896u);
  EXPECT_EQ(run.height, 672u);
}

TEST(WindowOpen, ThePictureIsNoLongerBlackOnceTheWarningFadesIn) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  // A small window: the frames are drawn on the processor.
  const Outcome run = run_window(100, "window.width = 160\nwindow.height = 120\n", {},
                                 engine_sound::device::sdl_backend(), true);
  EXPECT_TRUE(run.window);
  EXPECT_GE(run.steps, 100u);
  EXPECT_TRUE(run.lit);
}

TEST(WindowOpen, ReturnHastensALogosFade) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  // The logo's steps when Return went down, and when its fade-out began;
  // left alone, a logo shows for 181 steps.
  std::optional<std::int32_t> pressed, faded;
  const Outcome run = run_window(
      2000, "window.width = 160\nwindow.height = 120\n",
      [&](Rumbling& game, std::uint32_t window, platform::asks::WindowAsks& asks) {
        const game::world::World& world = game.play->world;
        if (world.game_state != game::GameState::TorvanLogo || faded) return;
        if (world.steps[0] == 2) {
          if (!pressed) pressed = world.steps[3];
          // Held: pressed again each step (a window taking the focus on the
          // shared test screen lets every key go).
          SDL_Event down{};
          down.type = SDL_KEYDOWN;
          down.key.windowID = window;
          down.key.state = SDL_PRESSED;
          down.key.keysym.sym = SDLK_RETURN;
          down.key.keysym.scancode = SDL_SCANCODE_RETURN;
          SDL_PushEvent(&down);
        } else if (world.steps[0] == 3) {
          faded = world.steps[3];
          asks.quit = true;
        }
      });
  EXPECT_FALSE(has_line(run, "[app] no Game Controller framework: no controllers, no keyboard"));
  ASSERT_TRUE(pressed && faded) << "the game stepped " << run.steps << " times";
  EXPECT_LT(*faded, 181);
  EXPECT_LE(*faded - *pressed, 10);
}

// An audio library that accepts and never answers: the window serves its
// events and the game steps while the device opens, and the close ends the
// window while the library still hangs: nothing waits for it.
TEST(WindowOpen, TheWindowStepsAndClosesWhileTheSoundDeviceHangs) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  auto never = std::make_shared<NeverAnswers>();
  std::uint64_t while_opening = 0;
  const Outcome run = run_window(
      30, "window.width = 160\nwindow.height = 120\n",
      [&](Rumbling& game, std::uint32_t, platform::asks::WindowAsks&) {
        while_opening += std::holds_alternative<play::sound_out::Opening>(game.play->sound);
      },
      never);
  EXPECT_TRUE(never->asked_once.load());
  EXPECT_GE(run.steps, 30u);
  EXPECT_GT(while_opening, 0u) << "the game stepped while the library hung";
  // However long the run, the hung device is said at most once.
  std::size_t said = 0;
  for (const auto& line : run.lines) said += line.starts_with("[app] no sound");
  EXPECT_LE(said, 1u);
  EXPECT_FALSE(never->answered.load()) << "the window's end waited for the library";
  never->let_go_promise.set_value();
}

// A sound server that hangs at the end: the stream's closing never returns
// (`closed` says it did). The keeper's end was asked with the window's
// closing and is waited for a bounded time from then, side by side with the
// drawing's end, then left behind.
struct HangsAtTheEnd : FakeSound {
  std::promise<void> let_go_promise;
  std::shared_future<void> let_go = let_go_promise.get_future().share();
  std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
  // A stream that plays (its callbacks come, as a device's do, so the
  // keeper never takes it for stopped however slowly the run goes) and
  // hangs in its close.
  struct HungStream : engine_sound::device::Stream {
    std::shared_future<void> let_go;
    std::shared_ptr<std::atomic<bool>> closed;
    std::atomic<bool> quiet{false};
    std::thread device;
    ~HungStream() override {
      quiet = true;
      if (device.joinable()) device.join();
      let_go.wait_for(HELD);
      *closed = true;
    }
  };
  engine::Result<std::unique_ptr<engine_sound::device::Stream>> start(const engine_sound::device::Output& out,
                                                                      engine_sound::device::Callback call) override {
    (void)FakeSound::start(out, call);
    auto stream = std::make_unique<HungStream>();
    stream->let_go = let_go;
    stream->closed = closed;
    stream->device = engine::threads::start("fake device", [&quiet = stream->quiet, call = std::move(call)] {
      std::vector<float> buffer(512, 0.0f);
      while (!quiet) {
        call(buffer.data(), buffer.size(), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    return std::unique_ptr<engine_sound::device::Stream>(std::move(stream));
  }
};

TEST(WindowOpen, ASoundServerThatHangsAtTheEndIsLeftBehindAtTheClose) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  auto hangs = std::make_shared<HangsAtTheEnd>();
  hangs->format = engine_sound::device::Format{48000, 2};
  const Outcome run = run_window(60, "window.width = 160\nwindow.height = 120\n", {}, hangs);
  {
    std::lock_guard lock(hangs->mutex);
    EXPECT_EQ(hangs->started.size(), 1u) << "the device opened";
  }
  EXPECT_TRUE(has_line(run, "[sound] the sound keeper did not end in 0.5 s: left to end on its own"));
  EXPECT_FALSE(hangs->closed->load()) << "the window's end waited for the server";
  hangs->let_go_promise.set_value();
}

TEST(WindowOpen, WithoutAGpuTheGameStillSteps) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  const char* before = std::getenv("VK_ICD_FILENAMES");
  const std::string kept = before ? before : "";
  ::setenv("VK_ICD_FILENAMES", "/nonexistent/no-icd.json", 1);
  const Outcome run = run_window(20);
  if (before) ::setenv("VK_ICD_FILENAMES", kept.c_str(), 1); else ::unsetenv("VK_ICD_FILENAMES");
  bool said = false;
  for (const auto& line : run.lines) said = said || line.rfind("[app] no drawing: no graphics card available", 0) == 0;
  EXPECT_TRUE(said);
  EXPECT_FALSE(has_line(run, "[app] version 1.0"));
  EXPECT_GE(run.steps, 20u);
  EXPECT_FALSE(run.window);
  EXPECT_EQ(run.pictures, 0u);
}

// A drawing object whose end would never return (a compile in hand, the
// card's own end): it writes what was asked of it.
struct NeverEndingDraw final : platform::runner::Draw {
  std::vector<std::string>& seen;
  std::shared_future<void> let_go;
  NeverEndingDraw(std::vector<std::string>& s, std::shared_future<void> l) : seen(s), let_go(std::move(l)) {}
  ~NeverEndingDraw() override {
    seen.push_back("end");
    let_go.wait_for(60s);
  }
  void draw(const platform::runner::DrawArgs&) override {}
  void handed_over(const engine::scene::Frame&) override {}
  bool ready_for(const platform::runner::Runner&) override { return true; }
  void ending() override { seen.push_back("ending"); }
};

// The program's own window at its end, as the shell ends its parts: the
// drawing object is asked to end and left behind, its end never run; the
// game leaves its sound device behind however its server hangs; and the
// game's end still writes the save and the settings its writers hold,
// however late their writes go.
TEST(ProgramEnd, TheDrawingAndTheSoundAreLeftBehindAndTheSaveAndSettingsWritten) {
  engine::log::Capture capture;
  Game game("a = 1\n", false);
  Rumbling& r = *game.rumbling;
  auto hangs = std::make_shared<HangsAtTheEnd>();
  hangs->format = engine_sound::device::Format{48000, 2};
  engine::mixer::Mixer mixer;
  std::uint64_t steps = 0;
  r.play->sound = settled(sound_output(nullptr, nullptr, hangs), mixer, steps);
  ASSERT_TRUE(std::holds_alternative<play::sound_out::Device>(r.play->sound));

  // Writes held until the game's end has begun.
  std::promise<void> end_begun;
  const std::shared_future<void> begun = end_begun.get_future().share();
  std::atomic<int> written{0};
  const fs::path saves = game.folder.root / "saves";
  r.play->saves = engine::save_files::Saves::open(
      saves, [begun, &written, inner = engine::save_files::replacing_write()](const fs::path& path,
                                                                               std::span<const std::uint8_t> bytes) {
        begun.wait_for(60s);
        auto status = inner(path, bytes);
        ++written;
        return status;
      });
  auto& settings = r.play->settings;
  settings.write_through([begun, &written, inner = engine::settings::replacing_write()](const fs::path& path,
                                                                                       std::string_view text) {
    begun.wait_for(60s);
    auto status = inner(path, text);
    ++written;
    return status;
  });
  ASSERT_TRUE(settings.start_writer());
  settings.set("b", "2");
  ASSERT_TRUE(settings.keep_or_drop({}));
  const std::vector<std::uint8_t> save(64, 7);
  ASSERT_TRUE(r.play->saves.send(engine::save_files::Write{save, 1, std::nullopt}));

  std::vector<std::string> seen;
  std::promise<void> never;
  platform::looping::Parts parts;
  parts.controllers = std::make_unique<platform::runner::NoControllers>();
  parts.game = std::move(game.rumbling);
  parts.draw = std::make_unique<NeverEndingDraw>(seen, never.get_future().share());
  const std::size_t before = leaving::left_behind();
  parts = left_at_the_end(std::move(parts));
  parts.draw->ending();
  parts.game->ending();
  parts.draw.reset();
  EXPECT_EQ(seen, std::vector<std::string>{"ending"}) << "the drawing's end never runs";
  std::thread late([&] { end_begun.set_value(); });
  parts.game.reset();
  EXPECT_EQ(written.load(), 2) << "the game's end waits for the save's and the settings' writes";
  late.join();
  EXPECT_EQ(leaving::left_behind(), before + 2);
  EXPECT_FALSE(capture.contains("[sound] the sound keeper did not end")) << "never waited for";
  EXPECT_EQ(testing_child::read_file(game.folder.root / "settings.txt"), "a = 1\nb = 2\n");
  EXPECT_EQ(testing_child::read_file(engine::save_files::path(saves, 1)), std::string(save.begin(), save.end()));
  hangs->let_go_promise.set_value();
}

}  // namespace
}  // namespace quellmoor_vantorel::window::window_test

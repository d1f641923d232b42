// The play driver driven by the frame loop over the synthetic data folder,
// at simulated screen rates, with its recorders on: step counts, the order
// of one step's stages and the named-value lines against golden files.

#include "app/src/play.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "app/src/headless/outputs.hpp"
#include "engine/core/src/log.hpp"
#include "engine/gpu/src/renderer/looks_frame.hpp"
#include "engine/platform/src/looping.hpp"
#include "game/src/maps/closing.hpp"
#include "game/src/play/game_over.hpp"
#include "game/src/screens/skip_counter.hpp"
#include "game/src/states.hpp"
#include "game/src/text.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/whole_file.hpp"

namespace quellmoor_vantorel::play {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using engine::pace::FrameClock;
using platform::looping::Instant;


// getline drops the line break and gives no extra line after a final one, so "a\nb\n" yields two
// lines and the size of the result is the number of lines written.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A drawing that is always ready and counts what it is handed.
class Counting final : public platform::runner::Draw {
 public:
  void draw(const platform::runner::DrawArgs& args) override {
    draws += 1;
    // Once set, the flag stays set, so a single check after the run covers the blend of every
    // draw.
    if (args.blend < 0 || args.blend > 1) bad_blend = true;
  }
  // Counts the frames passed on for drawing apart from the draws, since a screen faster than the
  // game draws the same frame more than once.
  void handed_over(const engine::scene::Frame&) override { handed += 1; }
  bool ready_for(const platform::runner::Runner&) override { return true; }
  std::uint64_t draws = 0, handed = 0;
  bool bad_blend = false;
};

// A pad whose cross is held from 2.5 s to 2.75 s and from 4 s to 4.25 s of
// the simulated screen's time, and is otherwise up.
class Pressing final : public platform::runner::Controllers {
 public:
  explicit Pressing(std::chrono::nanoseconds refresh) : refresh_(refresh) {}
  void read(std::vector<platform::runner::PadInput>& readings) override {
    // Time comes from the number of reads, not from a clock, so it is right only with one read per
    // refresh. At 60 Hz a refresh is 16666666 ns: read 150 falls at 2.4999999 s, just too early,
    // and read 151 is the first with the cross held.
    const auto at = refresh_ * count_++;
    const bool held = (at >= 2500ms && at < 2750ms) || (at >= 4000ms && at < 4250ms);
    readings.push_back({held ? engine::controller::CROSS : 0u, 0, 0, 0, 0, 1});
  }
  void key(std::uint8_t, std::uint32_t) override {}
  void front(bool) override {}

 private:
  std::chrono::nanoseconds refresh_;
  std::int64_t count_ = 0;
};

// The values the named line reads in this test: what the World says of its
// state machines, its clock and its file queue.
engine::named::Values values_of(const game::world::World& w) {
  using engine::named::Value;
  // These names and values appear in the recorded lines, so adding, renaming or reordering an
  // entry here calls for new golden files.
  return {
      {"state", Value(game::name(w.game_state))},
      {"previous", Value(game::name(w.previous))},
      {"state.steps", Value(std::vector<Value>{Value(std::int64_t{w.steps[0]}), Value(std::int64_t{w.steps[1]}),
                                               Value(std::int64_t{w.steps[2]})})},
      {"ticks", Value(std::int64_t{w.clock.ticks})},
      {"frames", Value(std::int64_t{w.clock.frames})},
      {"queue", Value(std::int64_t{w.files.open()})},
  };
}

// A Play inside the frame loop with all its recorders on. `looping` owns the play and the drawing;
// `play` and `draw` only point at them and are valid until `looping` is reset.
struct Driven {
  fs::path root;
  std::unique_ptr<platform::looping::Looping> looping;
  Play* play = nullptr;
  Counting* draw = nullptr;
  // The play writes here through its trace pointer. The member is declared after `looping` and
  // would be destroyed before it, which is why the destructor resets `looping` by hand first.
  std::vector<Stage> stages;

  // Checks here are EXPECT, since ASSERT returns from the function and a constructor does not
  // allow that.
  explicit Driven(const std::string& name, std::chrono::nanoseconds refresh) {
    std::random_device rd;
    root = fs::temp_directory_path() / fmt::format("qm-play-{}-{}", name, rd());
    ::testing::data_folder::DataFolder folder = ::testing::data_folder::stepping();
    auto written = folder.write(root / "data");
    EXPECT_TRUE(written.ok()) << written.error();
    fs::create_directories(root / "saves");
    auto made = Play::make(root / "data", engine::settings::Settings::open(root / "settings.txt"),
                           engine::save_files::Saves::open(root / "saves"), sound_out::Kept{});
    EXPECT_TRUE(made.ok()) << made.error();
    // The bare pointers are taken before ownership moves into the loop, because the unique
    // pointers are empty afterwards.
    auto owned = std::move(*made);
    play = owned.get();
    play->trace = &stages;
    // Names the moment to mark, `state` reading TorvanLogo, and the values to watch; the names
    // have to match keys that values_of returns.
    engine::named::Moments moments;
    moments.start_name = "state";
    moments.start_value = engine::named::Value("TorvanLogo");
    moments.watched = {"state", "previous", "queue"};
    // Recording starts before the first frame, so the file has a line for every step from the
    // first on.
    EXPECT_TRUE(play->record_named(root / "named.jsonl", moments, values_of).ok());
    EXPECT_TRUE(play->record_sounds(root / "sound.log").ok());
    auto counting = std::make_unique<Counting>();
    draw = counting.get();
    looping = std::make_unique<platform::looping::Looping>(platform::looping::Looping::window(
        {std::make_unique<Pressing>(refresh), std::move(owned), std::move(counting)}));
  }
  ~Driven() {
    // The loop goes first: it owns the play, whose recorders write into this folder and whose
    // trace points into `stages`.
    looping.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

constexpr std::chrono::nanoseconds PERIOD = FrameClock::WINDOW_PERIOD;
// Six simulated seconds take in both presses of the pad, the later of which ends at 4.25 s.
constexpr std::int64_t SECONDS = 6;

using Headless = std::vector<Stage>;
// The stages of a step without a window, with both recorders on: SoundLog and Named are there,
// while Hold, Overlay and WriteBack belong to a windowed step. Shown has to stay last, as the
// check below treats only the last entry as optional.
const Headless HEADLESS_SHOWN = {Stage::Settle,   Stage::TwoD,  Stage::Game,  Stage::Answers,
                                 Stage::SoundLog, Stage::Feel,  Stage::Mixer, Stage::CpuStep,
                                 Stage::Named,    Stage::Sound, Stage::Shown};

TEST(Play, DrivenByTheFrameLoopAtScreenRates) {
  for (std::int64_t hz : {60, 120, 30}) {
    SCOPED_TRACE(hz);
    // Whole nanoseconds, rounded down: 60 Hz gives 16666666. Everything below multiplies this
    // rounded value, so the loop, the pad and the expected step count agree.
    const std::chrono::nanoseconds refresh(1'000'000'000 / hz);
    Driven run(fmt::format("{}hz", hz), refresh);
    const std::int64_t refreshes = SECONDS * hz;
    std::vector<std::size_t> stage_ends;
    for (std::int64_t j = 0; j < refreshes; ++j) {
      // Each call gets the instant of this refresh and of the next one; no real time passes, so
      // the result does not depend on the machine's speed.
      run.looping->frame({Instant{refresh * j}, Instant{refresh * (j + 1)}});
    }
    const auto& c = run.looping->runner.counters;
    // The first step is due at time 0 and the last frame comes at refresh * (refreshes - 1), so
    // the due steps are the whole periods up to there plus one. If that frame lay 2.5 periods in,
    // the division would give 2 and the count would be 3.
    const std::uint64_t due = static_cast<std::uint64_t>((refresh * refreshes - refresh) / PERIOD) + 1;
    EXPECT_EQ(c.steps, due);
    EXPECT_EQ(*run.play->steps, due);
    EXPECT_EQ(c.callbacks, static_cast<std::uint64_t>(refreshes));
    // One draw per refresh at any rate, also when no step was due or when several were.
    EXPECT_EQ(run.draw->draws, static_cast<std::uint64_t>(refreshes));
    EXPECT_EQ(run.draw->handed, c.hand_overs);
    EXPECT_FALSE(run.draw->bad_blend);
    EXPECT_EQ(run.play->cpu_settle.count, due);
    EXPECT_EQ(run.play->cpu_step.count, due);
    EXPECT_EQ(run.play->host.from_drawing.pack_state, 255);

    // Every step went through the stages in order; a step whose frame is not
    // shown stops before the last.
    std::size_t at = 0, shown = 0;
    for (std::uint64_t s = 0; s < due; ++s) {
      ASSERT_LT(at, run.stages.size());
      // Runs over the first ten entries, which every step must pass; the eleventh, Shown, is
      // looked for after the loop.
      for (std::size_t k = 0; k + 1 < HEADLESS_SHOWN.size(); ++k, ++at)
        ASSERT_EQ(run.stages[at], HEADLESS_SHOWN[k]) << "step " << s << " stage " << k;
      if (at < run.stages.size() && run.stages[at] == Stage::Shown) {
        ++at;
        ++shown;
      }
    }
    // Nothing may be left over: a stage entered twice or after Shown would leave `at` short of the
    // end.
    EXPECT_EQ(at, run.stages.size());
    EXPECT_EQ(shown, c.hand_overs);

    // The kept sound: one command list per step, in order.
    const auto& kept = std::get<sound_out::Kept>(run.play->sound).steps;
    ASSERT_EQ(kept.size(), due);
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].step, i);

    // The game went from the boot warning through the logos.
    EXPECT_NE(run.play->world.game_state, game::GameState::Init);

    // Ended before the files are read below, so that everything recorded is in them.
    ASSERT_TRUE(run.play->end_named().ok());
    ASSERT_TRUE(run.play->end_sound_log().ok());
    EXPECT_TRUE(run.play->end_named().ok()) << "a second end does nothing";
    EXPECT_EQ(::testing::whole_file::read(run.root / "sound.log"), "") << "the game starts no sound effect yet";

    const std::string lines = ::testing::whole_file::read(run.root / "named.jsonl");
    // QM_SOURCE_DIR names the source folder; without it the golden files are looked for from the
    // current folder.
    const fs::path golden = fs::path(std::getenv("QM_SOURCE_DIR") ? std::getenv("QM_SOURCE_DIR") : ".") /
                            "app/tests/golden" / fmt::format("named-{}hz.jsonl", hz);
    // Written before the comparison, so an updating run compares the new file with itself and
    // passes.
    if (std::getenv("QM_UPDATE_GOLDEN")) {
      std::ofstream(golden, std::ios::binary) << lines;
    }
    // The game's own progress changes these lines: after a deliberate change
    // of the game, QM_UPDATE_GOLDEN=1 writes them again.
    const auto want = split_lines(::testing::whole_file::read(golden));
    const auto got = split_lines(lines);
    // Compares only as far as both go and stops at the first difference, since one early change
    // tends to alter all later lines; the size check after it catches a file that merely ends
    // sooner.
    for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i)
      if (got[i] != want[i]) {
        ADD_FAILURE() << golden << " line " << i + 1 << ":\n got  " << got[i] << "\n want " << want[i];
        break;
      }
    EXPECT_EQ(got.size(), want.size()) << golden;
    // One step line per step.
    std::size_t step_lines = 0;
    // The ++p moves past the start of the match just found; without it find would return the same
    // place for ever.
    for (std::size_t p = 0; (p = lines.find("{\"moment\":\"step\"", p)) != std::string::npos; ++p) ++step_lines;
    EXPECT_EQ(step_lines, due);
  }
}

// The three rates run the same game steps: the one with fewest steps gives
// a beginning of the others' lines.
TEST(Play, RatesAgreeStepForStep) {
  // Reads the golden files only and runs no game, so it tells whether the three files fit
  // together, for example after just one of them was updated.
  const fs::path dir = fs::path(std::getenv("QM_SOURCE_DIR") ? std::getenv("QM_SOURCE_DIR") : ".") / "app/tests/golden";
  const std::string at30 = ::testing::whole_file::read(dir / "named-30hz.jsonl");
  ASSERT_FALSE(at30.empty());
  for (int hz : {60, 120}) {
    const std::string other = ::testing::whole_file::read(dir / fmt::format("named-{}hz.jsonl", hz));
    // The last frame at 30 Hz is number 179, at about 5.97 s; at 60 Hz it comes at about 5.98 s
    // and at 120 Hz at about 5.99 s. The slower screen can thus only stop sooner, and its text
    // must be a byte for byte beginning of the others.
    EXPECT_EQ(other.substr(0, at30.size()), at30) << hz;
  }
}

// A Play made straight from a settings text, with no frame loop and no sound, for tests that call
// step themselves. When making it fails, `play` is empty and `error` has the reason, so a test
// checks `play` before using it.
struct Built {
  fs::path root;
  std::unique_ptr<Play> play;
  explicit Built(std::string settings_text, bool with_data = true) {
    std::random_device rd;
    root = fs::temp_directory_path() / fmt::format("qm-play-made-{}", rd());
    fs::create_directories(root);
    if (with_data) {
      auto w = ::testing::data_folder::DataFolder{}.write(root / "data");
      EXPECT_TRUE(w.ok()) << w.error();
    }
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // Settings::open reads it.
    std::ofstream(root / "settings.txt") << settings_text;
    auto made = Play::make(root / "data", engine::settings::Settings::open(root / "settings.txt"),
                           engine::save_files::Saves{}, sound_out::Nothing{});
    if (made.ok())
      play = std::move(*made);
    else
      error = made.error();
  }
  ~Built() {
    // The play is destroyed before the folder it was made from is removed.
    play.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string error;
};

TEST(Play, SettingsReadAtConstruction) {
  // One settings text and what must be in force after it. A refused value leaves the default and
  // logs the allowed ones; "Full" is refused for its capital letter. An empty message means that
  // the log must stay empty.
  struct Case {
    std::string text;
    std::optional<std::uint32_t> rate;
    std::uint8_t readout;
    bool left;
    std::string message;
  } cases[] = {
      {"frame_rate = 120\n", 120, 0, false, ""},
      {"frame_rate = 144\n", std::nullopt, 0, false,
       "[settings] frame_rate=144: native, 240, 120, 60 or 30: native kept"},
      {"readout = Full\n", std::nullopt, 0, false, "[settings] readout=Full: off, simple or full: off kept"},
      {"readout = simple\nreadout.side = left\n", std::nullopt, 1, true, ""},
      {"readout.side = up\n", std::nullopt, 0, false, "[settings] readout.side=up: right or left: right kept"},
  };
  for (const auto& k : cases) {
    // Has to exist before Built, because the messages are logged while the play is being made.
    engine::log::Capture log;
    Built b(k.text);
    ASSERT_TRUE(b.play) << b.error;
    EXPECT_EQ(b.play->host.write_back.frame_rate, k.rate) << k.text;
    EXPECT_EQ(b.play->host.write_back.readout, k.readout) << k.text;
    EXPECT_EQ(b.play->host.write_back.readout_left, k.left) << k.text;
    if (k.message.empty())
      EXPECT_TRUE(log.lines().empty()) << k.text;
    else
      EXPECT_TRUE(log.contains(k.message)) << k.text;
  }
}

TEST(Play, DisplaySettingsInForceAndForTheDrawing) {
  engine::log::Capture log;
  // Good values and one bad one in the same file: the refused jitter.steps must not keep the
  // others from being taken.
  Built b("black_level.colour.1 = 30\nhdr = lit\nhdr_peak = 1000\npicture.scale = fill\njitter.steps = 48\n");
  ASSERT_TRUE(b.play) << b.error;
  const auto& wb = b.play->host.write_back;
  EXPECT_EQ(wb.black_level.colour[1], 30);
  EXPECT_EQ(wb.hdr, (engine::hdr::Hdr{1000, engine::hdr::LIT}));
  EXPECT_EQ(wb.picture.scale, engine::picture::Scale::Fill);
  EXPECT_TRUE(log.contains("[settings] jitter.steps=48: 32, 64, 128 or 256: 256 kept"));
  // Not in a bundle: the shipped values are the defaults.
  EXPECT_EQ(wb.shipped_black_level, engine::black_level::BlackLevel{});
  EXPECT_EQ(wb.shipped_hdr, engine::hdr::Hdr{});
  // The drawing side has them from the start, and from every shown step.
  EXPECT_EQ(b.play->two_d->shown_values.black_level, wb.black_level);
  EXPECT_EQ(b.play->two_d->shown_values.hdr, wb.hdr);
  EXPECT_EQ(b.play->two_d->shown_values.picture, wb.picture);
  // Changes the value behind the play's back, as the game's Options would, to see that a later
  // step passes it on to the drawing side.
  b.play->host.write_back.picture.smooth = false;
  platform::runner::HostClock host{1};
  engine::scene::Frame frame;
  // A false answer means that the frame is shown, and only for a shown step is the new value
  // looked for on the drawing side.
  if (!b.play->step({host, frame, {}})) { EXPECT_FALSE(b.play->two_d->shown_values.picture.smooth); }
}

TEST(Play, TheNamedLineListsTheStepsSoundRequestsWhichAreTakenEachStep) {
  Built b("");
  ASSERT_TRUE(b.play) << b.error;
  auto& requests = b.play->world.sound.requests;
  EXPECT_FALSE(requests.recording);
  engine::named::Moments moments;
  // Asks for a line of its own when `asked` reads 2, which is the number of requests placed by
  // hand before the step.
  moments.start_name = "asked";
  moments.start_value = engine::named::Value(std::int64_t{2});
  const ValuesOf asked = [](const game::world::World& w) {
    return engine::named::Values{{"asked", engine::named::Value(static_cast<std::int64_t>(w.sound.requests.recorded.size()))}};
  };
  ASSERT_TRUE(b.play->record_named(b.root / "named.jsonl", moments, asked).ok());
  EXPECT_TRUE(requests.recording) << "the named line turns recording on";
  platform::runner::HostClock host{1};
  engine::scene::Frame frame;
  // Two requests asked before the step count as the step's own; the first
  // moment sees them, the step line sees them taken.
  requests.recorded = {1305, 1306};
  // The effects are a second list beside the requests; both have to be emptied by the step, or
  // they would pile up from step to step.
  requests.recorded_effects = {{0, 1305}};
  b.play->step({host, frame, {}});
  EXPECT_TRUE(requests.recorded.empty());
  EXPECT_TRUE(requests.recorded_effects.empty());
  ASSERT_TRUE(b.play->end_named().ok());
  const auto lines = split_lines(::testing::whole_file::read(b.root / "named.jsonl"));
  // One line for the moment asked=2, seen while both requests were still there, and one for the
  // step itself, where the count is back at 0.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(R"("moment":"asked=2")"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(R"("asked":0)"), std::string::npos) << lines[1];
}

TEST(Play, ShippedDisplaySettingsFromTheCarriedFile) {
  std::random_device rd;
  const fs::path resources = fs::temp_directory_path() / fmt::format("qm-play-shipped-{}", rd());
  fs::create_directories(resources / "inside");
  std::ofstream(resources / "inside" / "settings.txt") << "black_level = off\nhdr = dark\npicture.scale = fill\n";
  engine::settings::Settings mine;
  // The player's own settings give a peak but no mode, while the carried file gives a mode but no
  // peak, so each result shows which source a field came from.
  mine.set("hdr_peak", "300");
  write_back::State state;
  read_display(state, mine, resources);
  EXPECT_FALSE(state.shipped_black_level.on);
  // The carried file names only the mode; the peak of 1600 is the default filling the gap, not the
  // player's 300.
  EXPECT_EQ(state.shipped_hdr, (engine::hdr::Hdr{1600, engine::hdr::DARK}));
  // The carried mode stays out of the values in force: they have the player's 300 and the default
  // mode, off.
  EXPECT_EQ(state.hdr, (engine::hdr::Hdr{300, engine::hdr::OFF}));
  EXPECT_EQ(state.picture, engine::picture::Picture{}) << "the shipped picture is not read";
  // A folder in the file's place is no settings file.
  fs::remove(resources / "inside" / "settings.txt");
  // A folder of the same name exists but cannot be read as a file, so the shipped values must fall
  // back to the defaults without failing.
  fs::create_directories(resources / "inside" / "settings.txt");
  write_back::State again;
  read_display(again, mine, resources);
  EXPECT_EQ(again.shipped_hdr, engine::hdr::Hdr{});
  fs::remove_all(resources);
}

TEST(Play, MissingGameDataIsNamed) {
  Built b("", false);
  EXPECT_FALSE(b.play);
  // rfind from position 0 with a result of 0 tests for a beginning, so the reason after the
  // folder's name is free to change.
  EXPECT_EQ(b.error.rfind(fmt::format("the game's tables in {}: ", (b.root / "data").string()), 0), 0u) << b.error;
}

TEST(Play, SmallMethods) {
  Built b("");
  ASSERT_TRUE(b.play);
  auto first = b.play->keep_waits();
  // A second call returns the same list and not a new one, so every holder sees the same entries.
  EXPECT_EQ(first, b.play->keep_waits());
  // Ending a recorder that was never started succeeds, once or twice, so callers need not remember
  // whether one was on.
  EXPECT_TRUE(b.play->end_sound_log().ok());
  EXPECT_TRUE(b.play->end_sound_log().ok());
  EXPECT_TRUE(b.play->end_named().ok());
  EXPECT_EQ(b.play->two_d->note_picture, b.play->world.data->record_name(1920));
  EXPECT_EQ(b.play->two_d->shown_values.overlay, hold::NOTHING_SHOWN);
  // The folder does not exist, so the file cannot be opened; the error has to begin with the full
  // path.
  EXPECT_TRUE(b.play->record_named(b.root / "no-such-folder" / "n.jsonl", {}, nullptr)
                  .error()
                  .rfind((b.root / "no-such-folder" / "n.jsonl").string() + ": ", 0) == 0);
}

// Sets an environment variable for one scope, then puts it back.
struct Environment {
  std::string name;
  std::optional<std::string> kept;
  Environment(std::string n, const std::optional<fs::path>& value) : name(std::move(n)) {
    // Copied into a string at once, because the pointer from getenv may no longer hold after the
    // setenv or unsetenv that follows.
    if (const char* was = std::getenv(name.c_str())) kept = was;
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  // A variable that was not set is removed again and not left as an empty string, since the two
  // can be told apart by whoever reads it.
  ~Environment() {
    if (kept) {
      ::setenv(name.c_str(), kept->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
};

// Goes through the sources in order: the file named in QM_NOTE_FILE, then the tool's own note in
// the data home, then the carried note.
TEST(Play, NoteSource) {
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / fmt::format("qm-note-{}", rd());
  const fs::path carried = root / "share" / "inside" / "note.txt";
  fs::create_directories(carried.parent_path());
  std::ofstream(carried) << "carried";
  const std::optional<fs::path> resources = root / "share";
  {
    // The named file is kept even while it is not there yet.
    Environment named("QM_NOTE_FILE", root / "later.txt");
    EXPECT_EQ(note_source(resources), root / "later.txt");
  }
  // Lives until the end of the test, so a QM_NOTE_FILE set on the machine cannot win over the
  // sources checked below.
  Environment unnamed("QM_NOTE_FILE", std::nullopt);
  {
    // The tool's folder lies in the data home; the carried note stands in
    // while the tool's own is missing.
    Environment data_home("XDG_DATA_HOME", root / "data home");
    const fs::path own = root / "data home" / "VE Doruvu" / "note.txt";
    // The tool's note has not been written yet, so the carried one is chosen; the same call
    // returns the tool's note as soon as that file exists.
    EXPECT_EQ(note_source(resources), carried);
    fs::create_directories(own.parent_path());
    std::ofstream(own) << "the tool's";
    EXPECT_EQ(note_source(resources), own);
  }
  {
    Environment data_home("XDG_DATA_HOME", std::nullopt);
    Environment home("HOME", root / "home");
    // Without XDG_DATA_HOME the data home is .local/share under HOME. There is no carried note
    // here, so the tool's path is returned although nothing is there yet.
    EXPECT_EQ(note_source(std::nullopt), root / "home" / ".local" / "share" / "VE Doruvu" / "note.txt");
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST(Play, FollowClearMaps) {
  Built b("");
  ASSERT_TRUE(b.play);
  engine::log::Capture log;
  // The folder is missing, which is no error: it is followed all the same and the log says that it
  // has no pictures yet.
  b.play->follow_clear_maps(b.root / "maps", false);
  EXPECT_TRUE(log.contains(fmt::format("[clear maps] the finer pictures from {} (none there yet: the game's own maps)",
                                       (b.root / "maps").string())));
  ASSERT_TRUE(b.play->clear_maps);
  b.play->follow_clear_maps(b.root, true);
  EXPECT_TRUE(log.contains(fmt::format("[clear maps] the finer pictures from {}", b.root.string())));
  // The first call's line has "/maps" between the root and " (none", so it does not match; only a
  // wrong message from the second call would.
  EXPECT_FALSE(log.contains(fmt::format("{} (none", b.root.string())));
  EXPECT_EQ(b.play->clear_maps->folder, b.root);
  EXPECT_TRUE(b.play->clear_maps->read_at_once);
}

// With the clear maps option on, the finer pictures of the paper and the
// marks the game drew last are laid in and handed to the game; with the
// option off they go again.
TEST(Play, TheFinerPicturesOfTheMapsTheGameDrewAreHandedToIt) {
  Built b("");
  ASSERT_TRUE(b.play) << b.error;
  const fs::path maps = b.root / "maps";
  fs::create_directories(maps);
  // Twice the 256 by 240 of the game's own paper added below, which should come out as factors of
  // 2 and 2; the marks, 256 against 64, give 4 and 4.
  const std::vector<std::uint8_t> finer(512 * 480 * 4, 200);
  ASSERT_TRUE(headless::write_png(maps / "old-quellmoor.paper.png", 512, 480, finer).ok());
  ASSERT_TRUE(headless::write_png(maps / "resort-area.marks.png", 256, 256, std::vector<std::uint8_t>(256 * 256 * 4, 9)).ok());
  // With reading at once, a single step below is enough to find the pictures.
  b.play->follow_clear_maps(maps, true);
  auto& textures = b.play->two_d->textures;
  const auto paper = textures.add(std::vector<std::uint8_t>(256 * 240 * 4, 1), 256, 240);
  const auto marks = textures.add(std::vector<std::uint8_t>(64 * 64 * 4, 1), 64, 64);
  auto& p = b.play->world.paper_map;
  // Sets what the game would record after drawing a map: a number that picks the finer file and
  // the texture that was drawn. Paper 1 goes with old-quellmoor and marks 4 with resort-area.
  p.paper_drawn = game::screens::paper_map::Drawn{1, paper};
  p.marks_drawn = game::screens::paper_map::Drawn{4, marks};
  b.play->host.write_back.picture.clear_maps = true;
  platform::runner::HostClock host{1};
  engine::scene::Frame frame;
  b.play->step({host, frame, {}});
  ASSERT_EQ(p.finer_papers.size(), 1u);
  EXPECT_EQ(p.finer_papers[0].first, 1u);
  // The factors are filed under the finer texture, so whoever draws it can still work in the sizes
  // of the game's own picture.
  EXPECT_EQ(textures.factors.at(p.finer_papers[0].second), (engine::draw2d::Factors{2, 2}));
  ASSERT_EQ(p.finer_marks.size(), 1u);
  EXPECT_EQ(p.finer_marks[0].first, 4u);
  EXPECT_EQ(textures.factors.at(p.finer_marks[0].second), (engine::draw2d::Factors{4, 4}));
  b.play->host.write_back.picture.clear_maps = false;
  b.play->step({host, frame, {}});
  EXPECT_TRUE(p.finer_papers.empty());
  EXPECT_TRUE(p.finer_marks.empty());
  // The factors must go together with the pictures, or an entry would remain for a texture no
  // longer handed out.
  EXPECT_TRUE(textures.factors.empty());
}

TEST(Play, WindowedStepRunsTheWindowsStages) {
  Built b("");
  ASSERT_TRUE(b.play);
  std::vector<Stage> stages;
  b.play->trace = &stages;
  b.play->windowed = true;
  // The write-back does nothing unless enabled.
  b.play->host.write_back.enabled = true;
  platform::runner::HostClock host{1};
  engine::scene::Frame frame;
  const platform::runner::PadInput pad{engine::controller::CROSS};
  const bool answer = b.play->step({host, frame, std::span(&pad, 1)});
  // Compared with a step without a window, Hold, Overlay and WriteBack are added; SoundLog and
  // Named are absent because no recorder was started.
  std::vector<Stage> expected = {Stage::Settle,  Stage::Hold,    Stage::TwoD,      Stage::Game,
                                 Stage::Answers, Stage::Overlay, Stage::WriteBack, Stage::Feel,
                                 Stage::Mixer,   Stage::CpuStep, Stage::Sound};
  // Shown is entered only when step answers false, so the expected list depends on the answer.
  if (!answer) expected.push_back(Stage::Shown);
  EXPECT_EQ(stages, expected);
  EXPECT_EQ(*b.play->steps, 1u);
  // The clock was made with a count of 1; a step has to leave 0 behind, or the same count would be
  // taken again at the next step.
  EXPECT_EQ(host.elapsed, 0u) << "the game took the count";
  EXPECT_EQ(b.play->hold.count, 1u);
}

// What the game changes in its options outside the Options screen (an
// ending's unlocked extras, the game-over tips all seen and cleared) is in
// the settings file after the very step that changed it.
TEST(Play, TheGamesOwnOptionChangesAreWrittenAtTheStepThatMadeThem) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*change)(game::world::World&);
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"an ending reached", [](game::world::World& w) { game::maps::closing::count_cleared(w, 1u << 4); },
       "game.extras_unlocked", "16"},
      {"every tip seen, cleared before the choice",
       [](game::world::World& w) {
         w.options.tips_seen = 0x7FFF;
         game::play::game_over::choose_tip(w);
       },
       "game.tips_seen", "0"},
  };
  for (const auto& c : cases) {
    Built b("");
    ASSERT_TRUE(b.play);
    b.play->windowed = true;
    b.play->host.write_back.enabled = true;
    platform::runner::HostClock host{1};
    engine::scene::Frame frame;
    const platform::runner::PadInput pad{0};
    // Two steps before the change let the write-back settle, so a write after the change can only
    // come from the change itself.
    b.play->step({host, frame, std::span(&pad, 1)});
    b.play->step({host, frame, std::span(&pad, 1)});
    // The key must not be in the file beforehand, otherwise finding it later would prove nothing.
    ASSERT_FALSE(engine::settings::Settings::open(b.root / "settings.txt").get(c.key)) << c.what;
    c.change(b.play->world);
    b.play->step({host, frame, std::span(&pad, 1)});
    // Only one step has passed since the change, far fewer than the twenty a lasting difference
    // needs, so the write must come from the changed flag. For the first case the value is 1 << 4,
    // which is 16.
    EXPECT_EQ(engine::settings::Settings::open(b.root / "settings.txt").get(c.key), c.value) << c.what;
    EXPECT_FALSE(b.play->world.options_changed) << c.what << ": taken by the write-back";
  }
}

TEST(Play, AWindowedHoldStartsWhileAScenesChecksItsSkip) {
  Built b("");
  ASSERT_TRUE(b.play);
  b.play->windowed = true;
  // Puts Skip on START, so the cross pressed below is not the skip button and the hold has to
  // start without it.
  b.play->world.options.control(game::Action::Skip) = engine::controller::START;
  platform::runner::HostClock host;
  engine::scene::Frame frame;
  const platform::runner::PadInput up{0}, cross{engine::controller::CROSS};
  // The counter does not belong to the world, as raise takes none; it is raised again ahead of
  // each step, as a scene does while it can be skipped.
  game::screens::skip_counter::raise();
  b.play->step({host, frame, std::span(&up, 1)});
  game::screens::skip_counter::raise();  // a scene looks at its skip input
  // The step before saw the pad up, so the cross counts as newly pressed here.
  b.play->step({host, frame, std::span(&cross, 1)});
  EXPECT_EQ(b.play->hold.state, hold::State::Holding);
}

// The slots the last tone making was handed.
feel::Slot slot_a, slot_b;
// Given to the play as its tone making: keeps the two slots it is called with and returns empty
// tones, so a test can look at what the step worked out.
std::pair<feel::Tone, feel::Tone> keep_slots(bool, std::uint8_t, const feel::Slot& a, const feel::Slot& b) {
  slot_a = a;
  slot_b = b;
  return {};
}

TEST(Play, TheStepAsksTheGameForItsFeelMoment) {
  // Motor 0 leads with a grab (tag 1: feel 12); motor 1 is at rest.
  Built b("");
  ASSERT_TRUE(b.play);
  b.play->tones = keep_slots;
  // The effect table is optional and empty in a new play, so it has to be created before entry 12
  // can be filled.
  b.play->feel.effects.emplace();
  (*b.play->feel.effects)[12].strength = 0.5f;
  auto& w = b.play->world;
  w.options.vibration = 1;
  w.vibration.motor0_on = true;
  w.vibration.lead_tag[0] = 1;
  w.vibration.lead_pattern[0] = 9;
  // The slots are globals and may hold what an earlier step left; clearing them makes sure that
  // the values below come from this one.
  slot_a.effect.reset();
  slot_b.effect.reset();
  platform::runner::HostClock host;
  engine::scene::Frame frame;
  b.play->step({host, frame, {}});
  ASSERT_TRUE(slot_a.effect) << "slot A from motor 0's feel";
  EXPECT_EQ(slot_a.effect->first, 12);
  // The strength of 0.5 is the one put into entry 12, so the slot was filled from the play's own
  // table.
  EXPECT_EQ(slot_a.effect->second.strength, 0.5f);
  EXPECT_FALSE(slot_b.effect) << "motor 1 is at rest";
}

// A loader follower that says it waited for `number` loads at every settle.
class Waiting final : public engine::loads::Drawing {
 public:
  explicit Waiting(std::uint64_t number) : number_(number) {}
  void ask(std::string_view) override {}
  void made(std::string_view, std::span<const std::uint8_t>) override {}
  std::uint64_t settle(std::chrono::nanoseconds) override { return number_; }

 private:
  std::uint64_t number_;
};

TEST(Play, WaitsForTheFollowerAreListed) {
  // Both steps are listed when waits are kept and the number is not 0; a settle without a wait
  // adds no entry, and without keep_waits there is no list at all.
  struct Case {
    bool keep;
    std::uint64_t number;
    std::size_t listed;
  } cases[] = {{true, 3, 2}, {true, 0, 0}, {false, 3, 0}};
  for (auto k : cases) {
    Built b("");
    ASSERT_TRUE(b.play);
    b.play->draw_with(std::make_unique<Waiting>(k.number));
    std::shared_ptr<std::vector<Waited>> waits;
    if (k.keep) waits = b.play->keep_waits();
    platform::runner::HostClock host;
    engine::scene::Frame frame;
    for (int i = 0; i < 2; ++i) b.play->step({host, frame, {}});
    EXPECT_EQ(b.play->cpu_settle.count, 2u);
    // The time is counted at every step, whether or not a wait was found or a list is kept.
    EXPECT_EQ(b.play->cpu_drawing_wait.count, 2u);
    if (!k.keep) {
      EXPECT_FALSE(b.play->waits);
      continue;
    }
    ASSERT_EQ(waits->size(), k.listed);
    for (std::size_t i = 0; i < waits->size(); ++i) {
      // Steps are numbered from 1 in this list, unlike the kept sound steps, which start at 0.
      EXPECT_EQ((*waits)[i].step, i + 1);
      EXPECT_EQ((*waits)[i].number, k.number);
    }
  }
}

// A loader follower that could not read a record from its second settle on.
class Unreading final : public engine::loads::Drawing {
 public:
  void ask(std::string_view) override {}
  void made(std::string_view, std::span<const std::uint8_t>) override {}
  // Counts the call and then answers 0, so no wait is reported and only the unread record can have
  // an effect.
  std::uint64_t settle(std::chrono::nanoseconds) override { return ++settles_, 0; }
  std::optional<std::string> unread() const override {
    // The count rises in settle, so the second step sees the message only if it asks for it after
    // its own settle.
    if (settles_ < 2) return std::nullopt;
    return "data/meshes/KA0000.rec: a damaged record: its bytes do not match its check";
  }

 private:
  int settles_ = 0;
};

// A record the drawing side could not read ends play from the step that
// settled it, with the follower's words.
TEST(Play, ARecordTheFollowerCouldNotReadEndsPlay) {
  Built b("");
  ASSERT_TRUE(b.play);
  b.play->draw_with(std::make_unique<Unreading>());
  platform::runner::HostClock host;
  engine::scene::Frame frame;
  b.play->step({host, frame, {}});
  // Checked after the first step as well, so that a wish set too early does not pass unnoticed.
  EXPECT_FALSE(b.play->host.wishes.unread);
  b.play->step({host, frame, {}});
  EXPECT_EQ(b.play->host.wishes.unread, "data/meshes/KA0000.rec: a damaged record: its bytes do not match its check");
}

// The screen flag the play driver sets is what leaves a screen's grounding
// out: a paper-map frame with nothing of a place skips the grounding's steps
// in any place, and a frame of play without rooms runs them, grounded place
// or not.
TEST(Play, AScreensFrameLeavesTheGroundingOut) {
  Built b("");
  ASSERT_TRUE(b.play);
  auto& w = b.play->world;
  // A look with grounding switched on, so that a skip can only come from the frame and not from
  // the look.
  engine::looks::Look grounding;
  grounding.grounding = true;
  struct Case {
    game::GameState state;
    const char* map;
    bool skipped;
  };
  const Case cases[] = {{game::GameState::LoadMapScreen, "map1_s00", true},
                        {game::GameState::PaperMapScreen, "map0_s00", true},
                        {game::GameState::InGame, "map0_s00", false}};
  for (const Case& c : cases) {
    w.game_state = c.state;
    w.map.name = c.map;
    platform::runner::HostClock host;
    engine::scene::Frame frame;
    b.play->step({host, frame, {}});
    // With no rooms and no models in any of the three frames, their contents cannot explain a
    // different answer; what remains is the screen flag.
    ASSERT_TRUE(frame.rooms.empty() && frame.models.empty()) << c.map;
    EXPECT_EQ(gpu::renderer::grounding_skipped(true, true, grounding, frame), c.skipped) << game::name(c.state);
  }
}

TEST(Play, ScreenFlagAndTitleOrOptions) {
  Built b("");
  ASSERT_TRUE(b.play);
  auto& w = b.play->world;
  // `sub` goes into steps[1]. In the inventory it decides the flag, with 23 giving false and 20
  // and 26 giving true; the other states are tried at 0 only.
  struct Screen {
    game::GameState state;
    std::int32_t sub;
    bool flag;
  } screens[] = {
      {game::GameState::InventoryScreen, 23, false}, {game::GameState::InventoryScreen, 20, true},
      {game::GameState::InventoryScreen, 26, true},  {game::GameState::LoadStatusScreen, 0, true},
      {game::GameState::LoadMapScreen, 0, true},     {game::GameState::PaperMapScreen, 0, true},
      {game::GameState::InGame, 0, false},
  };
  for (auto k : screens) {
    w.game_state = k.state;
    w.steps[1] = k.sub;
    EXPECT_EQ(screen_flag(w), k.flag) << game::name(k.state) << " " << k.sub;
  }
  // The pause menu's go-to-options flag decides pages 18, 19 and 3 (the
  // last only from its sub-step 3 on).
  struct Title {
    // step0 is the page of the Options state and step1 its sub-step. Coming from MainMenu the flag
    // is true whatever to_options says; coming from InGame it depends on the page. On page 3 with
    // to_options set, sub-step 2 still gives true and sub-step 3 gives false.
    game::GameState state, previous;
    std::int32_t step0, step1;
    std::uint32_t title;
    bool to_options;
    bool flag;
  } titles[] = {
      {game::GameState::Options, game::GameState::MainMenu, 5, 0, 0, false, true},
      {game::GameState::Options, game::GameState::MainMenu, 18, 0, 0, true, true},
      {game::GameState::Options, game::GameState::InGame, 5, 0, 0, false, false},
      {game::GameState::Options, game::GameState::InGame, 6, 0, 0, false, false},
      {game::GameState::Options, game::GameState::InGame, 18, 0, 0, false, true},
      {game::GameState::Options, game::GameState::InGame, 18, 0, 0, true, false},
      {game::GameState::Options, game::GameState::InGame, 19, 0, 0, true, false},
      {game::GameState::Options, game::GameState::InGame, 19, 0, 0, false, true},
      {game::GameState::Options, game::GameState::InGame, 3, 4, 0, false, true},
      {game::GameState::Options, game::GameState::InGame, 3, 3, 0, true, false},
      {game::GameState::Options, game::GameState::InGame, 3, 2, 0, true, true},
      {game::GameState::Options, game::GameState::InGame, 1, 0, 0, true, true},
      {game::GameState::MainMenu, game::GameState::Init, 0, 0, 1, false, true},
      {game::GameState::MainMenu, game::GameState::Init, 0, 0, 2, false, false},
      {game::GameState::MainMenu, game::GameState::Init, 0, 0, 4, false, false},
      {game::GameState::InGame, game::GameState::Init, 0, 0, 0, true, false},
  };
  // One world serves all the cases, so each turn sets all six inputs; one left out would keep its
  // value from the case before.
  for (auto k : titles) {
    w.game_state = k.state;
    w.previous = k.previous;
    w.steps[0] = k.step0;
    w.steps[1] = k.step1;
    w.title.state = k.title;
    w.events.pause.to_options = k.to_options;
    EXPECT_EQ(title_or_options(w), k.flag)
        << game::name(k.state) << " " << k.step0 << "/" << k.step1 << " " << k.title << " " << k.to_options;
  }
}

}  // namespace
}  // namespace quellmoor_vantorel::play

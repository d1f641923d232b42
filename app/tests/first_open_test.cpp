/*
 * Runs the first-open flow from start to end with nothing real at its edges: a scripted panel
 * gives the player's answers, a synthetic disc stands in for the game, and lambdas play the
 * converting, the baking and the opening. A test sets up a harness and its scripts, turns it into
 * a flow, runs that to its outcome, then reads back the recorded screens, the log and the files
 * left in a temporary folder. Scripts must be filled in before the flow runs, since its steps
 * report while the panel is being polled. The last tests call the worker, the markers of the saves
 * question and the sweep directly, without a panel.
 */
#include "app/src/first_open.hpp"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include <gtest/gtest.h>

#include "app/tests/child.hpp"
#include "convert/tests/disc_maker.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/save_files.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::first_open {
namespace {

namespace fs = std::filesystem;
namespace maker = convert::maker;
using platform::panel::Answer;
using platform::panel::Progress;
using testing::temp_folder::Folder;

// One recorded screen. Progress is left out, so two screens differing only in their bar count as
// the same one.
struct Screen {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
};

// A panel played by a script: answers to `ask` and choices in order; `pass`
// asks the test's hook. Other threads may wait until a screen was shown.
class Scripted final : public Face {
 public:
  // Taken from the front, one for each `ask`. Once the list is empty the panel answers closed, so
  // a flow that asks more than the script foresaw is told the panel was closed and does not wait
  // forever.
  std::deque<Answer> answers;
  // An entry without a value reads the same as a list that has run out: nothing was chosen.
  std::deque<std::optional<std::vector<std::string>>> choices;
  // Polled on each `pass`. No value means the player did nothing, so by default a running step
  // goes on to its end.
  std::function<std::optional<Answer>(const std::vector<Screen>&)> on_pass = [](const auto&) {
    return std::optional<Answer>();
  };

  void shown(std::string_view title, std::string_view message, Progress, const std::vector<std::string>& buttons,
             bool) override {
    std::lock_guard lock(mutex_);
    // A step may report the same thing many times a second; only a change of title or message adds
    // a screen. Reports of 3 of 20 repeated every millisecond leave one entry, which lets tests
    // count back from the last screen. Buttons are those of the first showing.
    if (!screens_.empty() && screens_.back().title == title && screens_.back().message == message) return;
    screens_.push_back({std::string(title), std::string(message), buttons});
    changed_.notify_all();
  }
  Answer ask() override {
    if (answers.empty()) return Answer::closed();
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<Answer> pass() override {
    // The pause keeps the flow's polling from spinning while a step works on another thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The hook gets a copy, taken before it is called, so the mutex is free again while it runs
    // and it may itself look at this panel's screens.
    return on_pass(screens());
  }
  std::optional<std::vector<std::string>> choose(std::string_view, std::string_view, bool, bool) override {
    if (choices.empty()) return std::nullopt;
    auto c = choices.front();
    choices.pop_front();
    return c;
  }
  bool past_deadline() const override { return false; }

  std::vector<Screen> screens() const {
    std::lock_guard lock(mutex_);
    return screens_;
  }
  // Waits until a screen whose message holds `text` was shown.
  void wait_for(std::string_view text) {
    // Looks through every screen so far, so a text shown before the call returns at once. There is
    // no time limit: the text must be one the flow will really show, or the waiting step never
    // ends.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      return std::any_of(screens_.begin(), screens_.end(),
                         [&](const Screen& s) { return s.message.find(text) != std::string::npos; });
    });
  }

 private:
  // Guards the screens alone. The answers, choices and hook have no lock and so must be set before
  // the flow starts. Mutable because the const `screens` has to lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Screen> screens_;
};

bool any_title(const std::vector<Screen>& screens, std::string_view title) {
  return std::any_of(screens.begin(), screens.end(), [&](const Screen& s) { return s.title == title; });
}

// The flow over a synthetic disc, with the panel and the game's opening played by the test.
struct Harness {
  Folder folder{"qm-first-open"};
  // Made inside the folder above, so the folder must stay declared before it: members are
  // initialised in order of declaration, and destroyed in reverse.
  maker::Made made = maker::make_release(folder / "image", {{.folder = 0, .name = "FONT16", .extension = 0,
                                                             .bytes = maker::pattern(100, 1)}});
  Scripted* face = nullptr;  // the panel of the flow's latest screen set
  std::vector<std::unique_ptr<Scripted>> panels;
  // Whether the data counts as converted. Atomic because the work's steps read and set it away
  // from the thread that runs the test.
  std::atomic<bool> current{false};
  bool grounded = false;
  // One entry is used up per opening. An entry without a value, or an empty list, opens the game.
  std::vector<std::optional<std::string>> openings;  // failure texts to answer, in order
  // The report's own status is handed back, so a stop asked for through the report comes out as
  // this step's failure. The same holds for any step a test puts in its place.
  std::function<engine::Status(const fs::path&, const convert::Report&)> convert = [](const fs::path&,
                                                                                       const convert::Report& r) {
    return r(0, 20);
  };
  std::function<engine::Status(const grounding::Told&)> bake = [](const grounding::Told&) { return engine::Status{}; };

  // One panel is enough for most tests; one that expects the flow to open another must push a
  // further script first.
  Harness() { panels.push_back(std::make_unique<Scripted>()); }

  // The lambdas hold `this`, so the harness must stay where it is and outlive the flow. They read
  // `convert`, `bake` and the rest when called, which lets a test replace those even after this
  // returns.
  Flow flow() {
    Flow f;
    f.data = folder / "app/data";
    f.app_folder = folder / "app";
    f.work = records::Work{
        [this](const fs::path& disc) { return convert::disc::open(disc, made.release); },
        [this](const convert::Disc&, const fs::path& to, const convert::Report& report) {
          engine::Status s = convert(to, report);
          // Set only on success: after a failed or stopped conversion the game still counts as not
          // prepared, and the disc is asked for again.
          if (s) current = true;
          return s;
        },
        [this](const fs::path&, const grounding::Told& told) { return bake(told); },
        [this](const fs::path&) { return current.load(); },
    };
    // Captured by value in a mutable lambda, so the count lives in the flow and each call of
    // `flow` starts again from the first panel.
    std::size_t next = 0;
    f.panel = [this, next](std::optional<std::chrono::nanoseconds>) mutable -> engine::Result<std::unique_ptr<Face>> {
      // Running out of scripts is an ordinary failure the flow can report, where indexing past the
      // end would be undefined.
      if (next >= panels.size()) return engine::fail("no panel scripted");
      face = panels[next].get();
      // The flow owns what it is given; the test keeps the script alive.
      struct Borrowed final : Face {
        Scripted* s;
        explicit Borrowed(Scripted* p) : s(p) {}
        void shown(std::string_view t, std::string_view m, Progress p, const std::vector<std::string>& b,
                   bool d) override {
          s->shown(t, m, p, b, d);
        }
        Answer ask() override { return s->ask(); }
        std::optional<Answer> pass() override { return s->pass(); }
        std::optional<std::vector<std::string>> choose(std::string_view m, std::string_view p, bool f,
                                                       bool v) override {
          return s->choose(m, p, f, v);
        }
        bool past_deadline() const override { return s->past_deadline(); }
      };
      // The count moves on only here, after `face` was set from the same index, so both point at
      // the same script.
      return std::unique_ptr<Face>(std::make_unique<Borrowed>(panels[next++].get()));
    };
    f.opening = [this](const fs::path&, const fs::path&,
                       std::optional<std::chrono::nanoseconds>) -> engine::Result<window::Opened> {
      // Copied out before the erase, which would leave a reference to the front dangling.
      std::optional<std::string> failure;
      if (!openings.empty()) {
        failure = openings.front();
        openings.erase(openings.begin());
      }
      if (failure) return engine::fail("{}", *failure);
      return window::Opened{};
    };
    f.prepared_grounding = [this](const fs::path&) { return grounded; };
    // Throws so that a flow which unexpectedly ends the process fails its own test and does not
    // take the whole test program down.
    f.end_process = [](int) { throw std::runtime_error("ended"); };
    return f;
  }
};

TEST(first_open, a_prepared_game_without_the_question_goes_straight_to_the_game) {
  Harness h;
  // All three conditions are needed for an opening without screens: not current leads to the disc
  // screen, not grounded to a bake, and no skipped marker to the saves question.
  h.current = true;
  h.grounded = true;
  ASSERT_TRUE(engine::files::write_replacing(h.folder / "app" / SKIPPED, SKIPPED_TEXT));
  Outcome outcome = flow(h.flow());
  EXPECT_TRUE(std::holds_alternative<window::Opened>(outcome));
  EXPECT_TRUE(h.panels[0]->screens().empty());
  EXPECT_TRUE(window_open());
}

// A prepared game whose tables do not read (a damaged maps record) asks for
// the disc again first: the saves question comes only once the game is
// whole again, and never before the player learns it must be rebuilt. A
// readable one goes on to the question as before.
TEST(first_open, a_damaged_prepared_game_is_told_before_the_saves_question) {
  const std::string damaged = "the game's tables in data: the record maps/maps: not read (Data corruption detected)";
  for (const bool whole : {false, true}) {
    Harness h;
    h.current = true;
    h.grounded = true;
    std::vector<std::string> checked;
    Flow f = h.flow();
    // Set on the flow itself, as the harness leaves it alone. The calls are collected to prove
    // that the check runs once, on the data folder, whatever it answers.
    f.readable = [&](const fs::path& data) -> engine::Status {
      checked.push_back(data.string());
      if (whole) return {};
      return engine::fail("{}", damaged);
    };
    Scripted& face = *h.panels[0];
    face.answers = {Answer::pressed(1)};  // Quit on the disc screen; Skip on the saves question
    engine::log::Capture capture;
    Outcome outcome = flow(std::move(f));
    const auto screens = face.screens();
    ASSERT_FALSE(screens.empty()) << whole;
    EXPECT_EQ(checked, std::vector<std::string>{(h.folder / "app/data").string()}) << whole;
    if (whole) {
      EXPECT_TRUE(std::holds_alternative<window::Opened>(outcome));
      EXPECT_EQ(screens[0].title, "Bring your saves?");
      continue;
    }
    EXPECT_TRUE(std::holds_alternative<Quit>(outcome));
    EXPECT_EQ(screens[0].title, "Choose your Quellmoor game again");
    EXPECT_TRUE(screens[0].message.starts_with("Part of your prepared game is missing or damaged"))
        << screens[0].message;
    // The failure's text has to reach the player unchanged at the very end of the message, where
    // it can be copied into a report.
    EXPECT_TRUE(screens[0].message.ends_with("If you report it: " + damaged)) << screens[0].message;
    EXPECT_FALSE(any_title(screens, "Bring your saves?"));
    EXPECT_TRUE(capture.contains("[first open] " + damaged + ": the game is prepared again from the disc"));
  }
}

TEST(first_open, missing_grounding_checks_then_bakes_without_a_disc_screen) {
  Harness h;
  h.current = true;
  Scripted& face = *h.panels[0];
  // Each wait holds the bake back until the panel has shown the last report. Without them quick
  // reports could replace one another between two polls and the screens below would be missing by
  // chance.
  h.bake = [&face](const grounding::Told& told) {
    face.wait_for("Making sure this is Quellmoor");
    if (auto s = told(1, 1, 4); !s) return s;
    face.wait_for("the rooms, 1 of 4");
    // A total of 0 means the count is not known yet: the panel says it is finding the things and
    // works out no percent, which would divide by zero.
    if (auto s = told(2, 0, 0); !s) return s;
    face.wait_for("finding the things standing");
    return told(2, 1, 3);
  };
  face.answers = {Answer::pressed(1)};  // Skip the saves question
  engine::log::Capture capture;
  Outcome outcome = flow(h.flow());
  EXPECT_TRUE(std::holds_alternative<window::Opened>(outcome));
  const auto screens = face.screens();
  // At least the check, the rooms, the finding of things and the saves question. The final 1 of 3
  // may pass too quickly to be shown, so the count is a lower bound.
  ASSERT_GE(screens.size(), 4u);
  EXPECT_EQ(screens[0].title, "Checking your game");
  EXPECT_EQ(screens[1].title, "Preparing your game");
  EXPECT_FALSE(any_title(screens, "Choose your Quellmoor game"));
  EXPECT_TRUE(any_title(screens, "Bring your saves?"));
  EXPECT_TRUE(fs::exists(h.folder / "app" / SKIPPED));
  EXPECT_TRUE(capture.contains("[first open] the saves question: Pressed(1)"));
}

// The progress's percent drops its remainder; quitting while the disc is
// read (below all of it) says nothing read is kept, at all of it or while
// baking that preparing carries on.
TEST(first_open, quitting_while_reading_the_disc_or_while_baking_says_what_is_kept) {
  struct Row {
    bool baking;
    std::uint64_t step, i, n;  // the report the step keeps giving until stopped
    const char* shown;
    bool reading;
  };
  // 3 of 20 is 15%. 2 of 3 is 66.7 and 199 of 200 is 99.5, shown as 66 and 99, so 100% appears
  // only when everything was read. Step 1 of the bake counts rooms and shows no percent.
  const Row rows[] = {
      {false, 0, 3, 20, "Part 1 of 2: reading the disc, 15%.", true},
      {false, 0, 2, 3, "Part 1 of 2: reading the disc, 66%.", true},
      {false, 0, 199, 200, "Part 1 of 2: reading the disc, 99%.", true},
      {false, 0, 20, 20, "Part 1 of 2: reading the disc, 100%.", false},
      {true, 1, 2, 9, "Part 2 of 2: the rooms, 2 of 9.", false},
      {true, 0, 2, 3, "Part 2 of 2: the light and shade, 66%.", false},
      {true, 2, 199, 200, "Part 2 of 2: the things standing in the rooms, 99%.", false},
  };
  for (const Row& row : rows) {
    Harness h;
    Scripted& face = *h.panels[0];
    // The one press goes to the disc screen and opens the chooser, which gives the .cue file.
    // Stopping comes from the hook below, not from this list.
    face.answers = {Answer::pressed(0)};
    face.choices = {std::vector<std::string>{h.made.cue.string()}};
    // Each step reports until it is stopped.
    const auto until_stopped = [](const std::function<engine::Status()>& report) {
      while (true) {
        if (auto s = report(); !s) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    h.convert = [&](const fs::path&, const convert::Report& r) -> engine::Status {
      // Reading ends at once for the baking rows, so the flow gets to part 2 and stays there until
      // stopped.
      if (row.baking) return r(20, 20);
      return until_stopped([&] { return r(row.i, row.n); });
    };
    h.bake = [&](const grounding::Told& told) {
      return until_stopped([&] { return told(static_cast<std::uint8_t>(row.step), row.i, row.n); });
    };
    const std::string part = row.baking ? "Part 2 of 2" : "Part 1 of 2";
    face.on_pass = [part](const std::vector<Screen>& screens) -> std::optional<Answer> {
      // Presses only when the newest screen belongs to the wanted part. An earlier press would
      // stop the check, or the disc reading in a baking row, and the wrong words would be tested.
      if (!screens.empty() && screens.back().message.find(part) != std::string::npos) return Answer::pressed(0);
      return std::nullopt;
    };
    engine::log::Capture capture;
    Outcome outcome = flow(h.flow());
    EXPECT_TRUE(std::holds_alternative<Quit>(outcome));
    const auto screens = face.screens();
    ASSERT_GE(screens.size(), 2u);
    // The last screen is the one about stopping, so the one before it is the progress at which the
    // player quit. This relies on repeated reports being recorded once.
    EXPECT_TRUE(screens[screens.size() - 2].message.ends_with(row.shown)) << screens[screens.size() - 2].message;
    ASSERT_EQ(screens.back().title, "Stopping");
    EXPECT_EQ(screens.back().message.find("What it read of your disc is not kept") != std::string::npos, row.reading)
        << row.shown;
    EXPECT_EQ(screens.back().message.find("it carries on preparing") != std::string::npos, !row.reading) << row.shown;
    EXPECT_TRUE(capture.contains("[first open] preparing stopped: "));
    // Stopping must also clear the process-wide flag, or the next row would start with it still
    // set.
    EXPECT_FALSE(preparing());
  }
}

// The disc screen's words: a data folder holding an older conversion's
// "converted.txt" asks for the game again; one without it, or with another
// name there, asks for it the first time.
TEST(first_open, an_older_conversion_asks_for_the_game_again) {
  const std::pair<const char*, const char*> rows[] = {{nullptr, "Choose your Quellmoor game"},
                                                      {"converted.txt", "Choose your Quellmoor game again"},
                                                      {"converted", "Choose your Quellmoor game"},
                                                      {"converted.txt.tmp", "Choose your Quellmoor game"}};
  for (const auto& [stamp, title] : rows) {
    Harness h;
    fs::create_directories(h.folder / "app/data");
    if (stamp) {
      ASSERT_TRUE(engine::files::write_replacing(h.folder / "app/data" / stamp, "old\n"));
    }
    engine::log::Capture capture;
    // No answers are scripted, so the first screen is closed and the flow quits there.
    Outcome outcome = flow(h.flow());
    EXPECT_TRUE(std::holds_alternative<Quit>(outcome));
    const auto screens = h.panels[0]->screens();
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens[0].title, title) << (stamp ? stamp : "none");
    // Compares two truths, so the sentence has to be there in the row that says "again" and absent
    // in the others.
    EXPECT_EQ(screens[0].message.starts_with("This version of the Vantorel reads your game once more"),
              std::string_view(title).ends_with("again"))
        << (stamp ? stamp : "none");
  }
}

TEST(first_open, a_full_disk_and_a_refused_disc_bring_the_disc_screen_back) {
  Harness h;
  Scripted& face = *h.panels[0];
  // Choose the good disc, choose the missing one, then close the third disc screen.
  face.answers = {Answer::pressed(0), Answer::pressed(0), Answer::closed()};
  face.choices = {std::vector<std::string>{h.made.cue.string()},
                  std::vector<std::string>{(h.folder / "nothing.cue").string()}};
  h.convert = [](const fs::path&, const convert::Report&) {
    // The cause travels in the text alone, so the full-disk screen depends on the system's wording
    // for ENOSPC being kept in the message.
    return engine::fail("files/x: not written: {}", std::strerror(ENOSPC));
  };
  engine::log::Capture capture;
  Outcome outcome = flow(h.flow());
  EXPECT_TRUE(std::holds_alternative<Quit>(outcome));
  const auto screens = face.screens();
  std::vector<Screen> discs;
  for (const Screen& s : screens) {
    // Disc screens are told apart from progress and stopping screens by their buttons: exactly
    // two, the last one Quit.
    if (!s.buttons.empty() && s.buttons.back() == "Quit" && s.buttons.size() == 2) discs.push_back(s);
  }
  ASSERT_EQ(discs.size(), 3u);
  EXPECT_EQ(discs[0].title, "Choose your Quellmoor game");
  EXPECT_EQ(discs[1].title, "Your computer's disk is full");
  EXPECT_NE(discs[1].message.find("takes about 2 GB free"), std::string::npos);
  EXPECT_EQ(discs[1].buttons[0], "Choose Again\u2026");
  // No file where the player pointed: told so, not sent after a .bin the .cue names.
  EXPECT_EQ(discs[2].title, "There is no disc image there");
  EXPECT_TRUE(discs[2].message.starts_with("No file is at the path chosen: it may have been moved or renamed."))
      << discs[2].message;
  const std::string detail = (h.folder / "nothing.cue").string() + ": No such file or directory.";
  EXPECT_NE(discs[2].message.find("If you report it: " + detail), std::string::npos)
      << discs[2].message;
  EXPECT_TRUE(capture.contains("[first open] the disc refused: "));
  EXPECT_TRUE(capture.contains("[first open] the player quit before the game"));
}

TEST(first_open, an_import_of_saves_already_here_still_says_they_are_in) {
  Harness h;
  h.current = true;
  h.grounded = true;
  const fs::path saves = h.folder / "app/saves";
  fs::create_directories(saves);
  game::saves::record::Save save;
  save.map = 3;
  ASSERT_TRUE(engine::files::write_replacing(engine::save_files::path(saves, 1), *save.to_bytes()));
  // The save written above would by itself settle the question, so it has to be asked for
  // explicitly or the flow would go straight to the game.
  ASSERT_TRUE(ask_for_saves(h.folder / "app"));
  Scripted& face = *h.panels[0];
  face.answers = {Answer::pressed(0), Answer::pressed(0)};
  // The chosen folder is the game's own saves folder, so the one save found is already in place: 0
  // brought in, 1 kept.
  face.choices = {std::vector<std::string>{saves.string()}};
  Outcome outcome = flow(h.flow());
  EXPECT_TRUE(std::holds_alternative<window::Opened>(outcome));
  const auto screens = face.screens();
  ASSERT_GE(screens.size(), 2u);
  EXPECT_EQ(screens[0].message.substr(0, 40), "Choose your save files, or the folder th");
  EXPECT_EQ(screens[1].title, "Your saves are in");
  EXPECT_EQ(screens[1].message, "0 saves brought in. 1 save already here, kept as they are.");
  // An import answers the question without counting as a skip: the asked marker goes and no
  // skipped marker is written.
  EXPECT_FALSE(fs::exists(h.folder / "app" / ASKED));
  EXPECT_FALSE(fs::exists(h.folder / "app" / SKIPPED));
}

TEST(first_open, a_game_that_does_not_open_is_prepared_again_with_the_reason) {
  Harness h;
  h.current = true;
  h.grounded = true;
  ASSERT_TRUE(engine::files::write_replacing(h.folder / "app" / SKIPPED, SKIPPED_TEXT));
  // Only the first opening fails. A flow that wrongly tried again without the disc would succeed
  // and miss the expected quit.
  h.openings = {std::string("rooms/r01: not read")};
  // The disc screen after the failed opening comes on a fresh panel, hence the second script.
  h.panels.push_back(std::make_unique<Scripted>());
  h.panels[1]->answers = {Answer::closed()};
  Outcome outcome = flow(h.flow());
  EXPECT_TRUE(std::holds_alternative<Quit>(outcome));
  const auto screens = h.panels[1]->screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].title, "Choose your Quellmoor game again");
  EXPECT_TRUE(screens[0].message.ends_with("\n\nIf you report it: rooms/r01: not read"));
}

TEST(first_open, uninstall_chosen_twice_while_preparing_waits_for_the_step_and_removes_once) {
  Harness h;
  h.current = true;
  ASSERT_TRUE(engine::files::write_replacing(h.folder / "app/settings.txt", std::string_view("a=1\n")));
  ASSERT_TRUE(engine::files::write_replacing(h.folder / "app/running.lock", std::string_view("4242")));
  h.bake = [](const grounding::Told& told) {
    while (true) {
      if (auto s = told(1, 1, 9); !s) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  Scripted& face = *h.panels[0];
  face.on_pass = [](const std::vector<Screen>& screens) -> std::optional<Answer> {
    if (!screens.empty() && screens.back().message.find("the rooms, 1 of 9") != std::string::npos) {
      // The flag is the process's: the child that runs this test takes it with it.
      ask_uninstall();
      ask_uninstall();
    }
    // No answer is given, so it is the uninstall flag alone that stops the bake, at its next
    // report.
    return std::nullopt;
  };
  // In a child: the flag is process-wide, and the uninstall ends the process.
  const auto ended = testing_child::in_child(h.folder / "scratch", [&] {
    Flow flow = h.flow();
    flow.end_process = [](int status) {
      // `_exit` does not flush the C streams, and the parent reads the child's log lines from
      // stderr.
      std::fflush(stderr);
      ::_exit(status);
    };
    (void)first_open::flow(std::move(flow));
    // Reached only if the flow returns instead of ending the process; the status of 3 then fails
    // the check for 0.
    return 3;
  });
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_NE(ended.err.find("[first open] preparing stopped for Uninstall: Unbaked(\"stopped by the player\")"),
            std::string::npos)
      << ended.err;
  // Removed once: the folder's two files, then the folder, a line each.
  std::size_t removed = 0;
  for (std::size_t at = ended.err.find("[uninstall] removed"); at != std::string::npos;
       at = ended.err.find("[uninstall] removed", at + 1)) {
    ++removed;
  }
  EXPECT_EQ(removed, 3u) << ended.err;
  const fs::path app = h.folder / "app";
  for (const fs::path& place : {app / "running.lock", app / "settings.txt", app}) {
    EXPECT_NE(ended.err.find(fmt::format("[uninstall] removed {}\n", place.string())), std::string::npos) << ended.err;
  }
  EXPECT_FALSE(fs::exists(h.folder / "app"));
}

TEST(first_open, the_worker_checks_first_and_stops_when_asked) {
  // No disc and a current conversion: checking, then the bake's steps.
  std::vector<records::Now> told;
  records::Work work;
  bool opened = false;
  work.open = [&](const fs::path&) -> convert::disc::Opened {
    opened = true;
    return convert::disc::Refusal{};
  };
  work.is_current = [](const fs::path&) { return true; };
  // The first two statuses are dropped on purpose, so every step reports whatever the answer was.
  work.bake = [](const fs::path&, const grounding::Told& t) {
    (void)t(0, 1, 1);
    (void)t(1, 1, 1);
    return t(2, 1, 1);
  };
  auto ended = records::prepare_with(work, std::nullopt, "data", [&](const records::Now& now) {
    told.push_back(now);
    return engine::Status{};
  });
  EXPECT_TRUE(std::holds_alternative<records::Ready>(ended));
  // One report for the check and three from the bake. Bake steps 0, 1 and 2 arrive as kinds 2, 3
  // and 4.
  ASSERT_EQ(told.size(), 4u);
  EXPECT_EQ(told[0].kind, 0u);
  EXPECT_EQ(told[1].kind, 2u);
  EXPECT_EQ(told[3].kind, 4u);
  // No disc and nothing current.
  work.is_current = [](const fs::path&) { return false; };
  ended = records::prepare_with(work, std::nullopt, "data", [](const records::Now&) { return engine::Status{}; });
  EXPECT_EQ(records::debug_text(ended), "Failed(\"no disc chosen\")");
  // A stop before the first report: the disc is never opened.
  ended = records::prepare_with(work, fs::path("disc.cue"), "data", [](const records::Now&) -> engine::Status {
    return engine::fail("stopped by the player");
  });
  EXPECT_EQ(records::debug_text(ended), "Failed(\"stopped by the player\")");
  EXPECT_FALSE(opened);
  // A worker that faults is a failure, and the preparing flag is cleared.
  work.is_current = [](const fs::path&) { return true; };
  work.bake = [](const fs::path&, const grounding::Told&) -> engine::Status { throw std::runtime_error("boom"); };
  Work thread = Work::start("data", std::nullopt, work);
  // The bake may already have thrown on its thread by now, so this relies on the flag staying up
  // until `Work::end`.
  EXPECT_TRUE(preparing());
  // The exception's own text is not passed on; what comes back is a fixed reason.
  EXPECT_EQ(records::debug_text(Work::end(std::move(thread))), "Failed(\"the preparing thread stopped\")");
  EXPECT_FALSE(preparing());
}

TEST(first_open, saves_question_markers) {
  Folder app;
  // A failed ASSERT inside a lambda returns from the lambda only; the test itself would go on.
  const auto put = [&](const fs::path& path) { ASSERT_TRUE(engine::files::write_replacing(path, std::string_view("x"))); };
  EXPECT_TRUE(saves_wanted(app));
  // None of these counts as a save: no digits, another extension, a letter after the digit, and
  // 4294967296, which is 2^32 and one more than 32 bits hold. Leading zeros, as in 007 below, are
  // accepted.
  for (const char* name : {"save-.save", "save-1.sav", "save-1a.save", "save-4294967296.save"}) put(app / "saves" / name);
  EXPECT_TRUE(saves_wanted(app));
  put(app / "saves" / "save-007.save");
  EXPECT_FALSE(saves_wanted(app));
  fs::remove(app / "saves" / "save-007.save");
  answered(app, true);
  EXPECT_EQ(*engine::files::read_text(app / SKIPPED, 1000), SKIPPED_TEXT);
  // The lengths pin the markers' exact text, so an edit to the wording shows up here.
  EXPECT_EQ(SKIPPED_TEXT.size(), 124u);
  EXPECT_FALSE(saves_wanted(app));
  ASSERT_TRUE(ask_for_saves(app));
  EXPECT_EQ(*engine::files::read_text(app / ASKED, 1000), ASKED_TEXT);
  EXPECT_EQ(ASKED_TEXT.size(), 94u);
  // Asking explicitly wins over the earlier skip.
  EXPECT_TRUE(saves_wanted(app));
  answered(app, false);
  EXPECT_FALSE(fs::exists(app / ASKED));
  // No counted save is left in the folder, so it is the answer itself that keeps the question
  // away.
  EXPECT_FALSE(saves_wanted(app));
}

TEST(first_open, the_sweep_leaves_running_and_unnamed_folders) {
  Folder app;
  // The test's rule below calls only 222 running, so the folder with this process's own number
  // must be kept by the sweep itself.
  const std::uint32_t own = static_cast<std::uint32_t>(::getpid());
  // Of these only 111 and 112 should go: 222 is running, the next is our own, and 12x is not a
  // whole number.
  for (const std::string& name : std::vector<std::string>{"saves-chosen-111", "saves.bringing-112", "saves-chosen-222",
                                 fmt::format("saves-chosen-{}", own), "saves-chosen-12x"}) {
    // The inner folder makes each one non-empty, so removing it has to take its contents too.
    fs::create_directories(app / name / "inside");
  }
  // An import's staging inside the saves folder: an ended one's goes, a running one's stays.
  fs::create_directories(app / "saves/.bringing-114/inside");
  fs::create_directories(app / "saves/.bringing-222");
  // A plain file with a matching name and an ended process is left alone: only folders are swept.
  ASSERT_TRUE(engine::files::write_replacing(app / "saves-chosen-113", std::string_view("a file")));
  const auto lines = sweep(app, [](std::uint32_t pid) { return pid == 222; });
  ASSERT_EQ(lines.size(), 3u);
  // Checked by position, so the order counts as well: the app folder's entries by name, then the
  // staging inside saves. A directory listing promises no order of its own.
  EXPECT_EQ(lines[0], fmt::format("removed {}, left by an open cut short", (app / "saves-chosen-111").string()));
  EXPECT_EQ(lines[1], fmt::format("removed {}, left by an open cut short", (app / "saves.bringing-112").string()));
  EXPECT_EQ(lines[2], fmt::format("removed {}, left by an open cut short", (app / "saves/.bringing-114").string()));
  EXPECT_TRUE(fs::exists(app / "saves/.bringing-222"));
  EXPECT_TRUE(fs::exists(app / "saves-chosen-222"));
  EXPECT_TRUE(fs::exists(app / fmt::format("saves-chosen-{}", own)));
  EXPECT_TRUE(fs::exists(app / "saves-chosen-12x"));
  EXPECT_TRUE(fs::exists(app / "saves-chosen-113"));
}

}  // namespace
}  // namespace quellmoor_vantorel::first_open

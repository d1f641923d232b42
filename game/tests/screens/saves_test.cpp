/*
 * Steps the save and load screens one update at a time and checks where each button press leads. A
 * test sets the pad, runs a step, then reads the screen's state, the store's entries and the
 * sounds asked for. Saving and loading take several steps: the press chooses, later steps do the
 * work and report an outcome, and the screen then goes back to browsing or on into the game. Most
 * tests feed the store a listing by hand, and the overwriting test uses real files in a temporary
 * folder.
 */
#include "game/src/screens/saves.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "game/src/moments.hpp"
#include "game/src/screens/saves/draw.hpp"
#include "game/tests/screens/menu_fixture.hpp"
#include "testing/src/temp_folder.hpp"

namespace game_screens_saves_test {
namespace {

namespace saves = game::screens::saves;
namespace sf = engine::save_files;
namespace fs = std::filesystem;
using game::GameState;
using game::saves::record::Save;
using game::saves::screen::Outcome;
using game::saves::screen::Task;
using game::testing::CANCEL;
using game::testing::DOWN;
using game::testing::ENTER;
using game::testing::LEFT;
using game::testing::Menu;
using V = std::vector<std::uint16_t>;

// Makes a complete record rather than loose bytes, so that a test can read it back with from_bytes
// and tell it by its location.
std::vector<std::uint8_t> bytes_of(std::int8_t location, std::int16_t made = 0) {
  Save s;
  s.location = location;
  s.stats.saves_made = made;
  return *s.to_bytes();
}

sf::Entry entry(std::uint32_t number, std::int8_t location = 3) { return {number, bytes_of(location), std::nullopt}; }

// A save or load screen over a store with no folder: the listing is put in
// by hand and writes come back as answers.
struct Screen : Menu {
  // The listing has to be put in and settled before the first step, because that step places the
  // cursor by it. The sounds and requests of the opening are then read off, so that a test sees
  // just its own.
  Screen(GameState state, GameState from, std::vector<sf::Entry> entries = {}) : Menu(state, from) {
    saves = sf::Saves();
    saves.put(sf::Listing{true, std::move(entries)});
    saves.settle();
    world.fade.status = 1;
    saves_step();
    world.skip_count = 0;
    effects();
    requests();
  }
  const saves::Screen& screen() const { return world.save_screen; }
  // steps[0] is the main step; steps[1] holds the step within it, such as PROMPT or LEAVING.
  std::int32_t step() const { return world.steps[0]; }
};

// A row is a new-save mark and an index into the store's entries. The entries stay in ascending
// order, so the newest save, 9, is index 2 and comes first on screen.
TEST(SaveScreen, RowsNewSaveFirstThenHighestNumberFirst) {
  sf::Saves store;
  store.put(sf::Listing{true, {entry(3), entry(9), entry(4)}});
  store.settle();
  // The store lists in number order: 3, 4, 9.
  EXPECT_EQ(saves::rows(GameState::SaveScreen, store),
            (std::vector<saves::Row>{{true, 0}, {false, 2}, {false, 1}, {false, 0}}));
  // Loading has no row for a new save; saving offers one even when the store is empty.
  EXPECT_EQ(saves::rows(GameState::LoadSavegameScreen, store),
            (std::vector<saves::Row>{{false, 2}, {false, 1}, {false, 0}}));
  EXPECT_EQ(saves::rows(GameState::SaveScreen, sf::Saves()), (std::vector<saves::Row>{{true, 0}}));
}

// Hour 0 reads as 12 am and hour 12 as 12 pm; from 13 on, 12 is taken off. Minutes are padded to
// two digits and hours are not.
TEST(SaveScreen, DatesOnTheTwelveHourClock) {
  struct Case {
    int hour, minute;
    std::string text;
  };
  const Case cases[] = {{0, 5, "Mar_4,_2026__12:05_am"},  {12, 30, "Mar_4,_2026__12:30_pm"},
                        {13, 7, "Mar_4,_2026__1:07_pm"},  {11, 59, "Mar_4,_2026__11:59_am"},
                        {23, 0, "Mar_4,_2026__11:00_pm"}};
  for (const auto& c : cases) {
    EXPECT_EQ(saves::draw::date_text(sf::Date{2026, 3, 4, c.hour, c.minute}), c.text);
  }
  EXPECT_EQ(saves::draw::date_text(sf::Date{2026, 12, 31, 9, 0}), "Dec_31,_2026__9:00_am");
}

// The first argument counts 4096 to the second and the second counts laps of 290 hours: two laps
// and 59 seconds read 580 hours, 0 minutes and 59 seconds.
TEST(SaveScreen, PlayTimeInHoursMinutesSeconds) {
  EXPECT_EQ(saves::draw::play_time_text(0, 0), "0_:_00_:_00");
  EXPECT_EQ(saves::draw::play_time_text((3600 + 2 * 60 + 3) * 4096u, 0), "1_:_02_:_03");
  EXPECT_EQ(saves::draw::play_time_text(59 * 4096u, 2), "580_:_00_:_59");
}

TEST(SaveScreen, FirstSaveIntoAnEmptyStore) {
  Screen s(GameState::SaveScreen, GameState::InGame);
  EXPECT_EQ(s.step(), saves::BROWSING);
  EXPECT_TRUE(s.screen().new_row);
  // A location of its own lets the bytes in the store be recognised as this game's further down.
  s.world.save.location = 5;
  s.pad(ENTER);
  s.saves_step();
  EXPECT_EQ(s.effects(), (V{1307}));
  // A new save goes straight to writing, without the prompt that overwriting brings.
  EXPECT_EQ(s.step(), saves::WRITING);
  s.saves_step();  // the write handed over
  EXPECT_EQ(s.screen().task, Task::Saving);
  EXPECT_EQ(s.screen().outcome, Outcome::Working);
  // The save is counted as the write is handed over, one step before the outcome is known.
  EXPECT_EQ(s.world.save.stats.saves_made, 1);
  s.saves_step();  // the check
  EXPECT_EQ(s.screen().outcome, Outcome::Done);
  EXPECT_EQ(s.step(), saves::BROWSING);
  ASSERT_EQ(s.saves.entries().size(), 1u);
  EXPECT_EQ(s.saves.entries()[0].number, 1u);
  EXPECT_EQ(Save::from_bytes(s.saves.entries()[0].bytes)->location, 5);
  // The cursor has left the new-save row for the entry just written, index 0 of the store.
  EXPECT_FALSE(s.screen().new_row);
  EXPECT_EQ(s.world.save_choice.cursor, 0u);
  // The written game also becomes the one kept for continuing.
  ASSERT_NE(s.world.save_list.for_continuing(), nullptr);
  EXPECT_EQ(*s.world.save_list.for_continuing(), s.world.save);
}

TEST(SaveScreen, SavesAtTheLastPlaceAreNotCounted) {
  // Location 24 leaves the count at 0, while its neighbour 23 and the lowest place 0 both raise it
  // to 1.
  for (const auto& [location, made] : {std::pair{24, 0}, std::pair{23, 1}, std::pair{0, 1}}) {
    Screen s(GameState::SaveScreen, GameState::InGame);
    s.world.save.location = static_cast<std::int8_t>(location);
    s.pad(ENTER);
    s.saves_step();
    s.saves_step();
    EXPECT_EQ(s.world.save.stats.saves_made, made) << location;
  }
}

TEST(SaveScreen, NoNumberLeftWritesNothingAndReportsTheFailure) {
  // New saves take the highest number plus one. The highest 32-bit number is already in use here,
  // so there is none to take.
  Screen s(GameState::SaveScreen, GameState::InGame, {entry(0xFFFFFFFFu)});
  s.pad(ENTER);
  s.saves_step();
  s.saves_step();
  s.saves_step();
  EXPECT_EQ(s.screen().outcome, Outcome::Failed);
  EXPECT_TRUE(s.screen().write_failed);
  EXPECT_EQ(s.saves.entries().size(), 1u);
  s.pad(DOWN);  // any new press clears the mark
  s.saves_step();
  EXPECT_FALSE(s.screen().write_failed);
}

TEST(SaveScreen, OverwritingWritesANewNumberThatReplacesTheOldAndFlashes) {
  ::testing::temp_folder::Folder root("qm-save-screen");
  // The files have to exist before the store is opened, since opening is what lists them.
  for (std::uint32_t n : {7u, 12u}) {
    ASSERT_TRUE(engine::files::write_replacing(sf::path(root.path(), n), bytes_of(3)).ok());
  }
  Screen s(GameState::SaveScreen, GameState::InGame);
  s.saves = sf::Saves::open(root.path());
  s.saves.settle();
  ASSERT_EQ(s.saves.entries().size(), 2u);
  // The screen opened over an empty store, so it is sent back to its first step to take up the two
  // saves now listed.
  s.world.steps[0] = saves::START;
  s.saves_step();
  // Rows: new save, 12, 7. Down twice to save 7.
  s.pad(0, 0, DOWN);
  s.saves_step();
  s.pad(0, 0, DOWN);
  s.saves_step();
  // The cursor indexes the store's entries, not the rows on screen: save 7 is the third row but
  // entry 0.
  EXPECT_EQ(s.saves.entries()[s.world.save_choice.cursor].number, 7u);
  s.pad(ENTER);
  s.saves_step();
  EXPECT_EQ(s.world.steps[1], saves::PROMPT);
  // The prompt needs a move to "yes" before ENTER will overwrite.
  s.pad(LEFT);
  s.saves_step();
  EXPECT_TRUE(s.screen().yes);
  s.pad(ENTER);
  s.saves_step();
  EXPECT_EQ(s.step(), saves::WRITING);
  s.saves_step();  // handed to the worker
  s.saves_step();  // settled and checked
  EXPECT_EQ(s.screen().outcome, Outcome::Done);
  ASSERT_EQ(s.saves.entries().size(), 2u);
  EXPECT_EQ(s.saves.entries()[0].number, 12u);
  // The new number is the highest plus one, 12 + 1 = 13, and not the old 7, whose entry and file
  // are both gone.
  EXPECT_EQ(s.saves.entries()[1].number, 13u);
  EXPECT_FALSE(fs::exists(sf::path(root.path(), 7)));
  EXPECT_TRUE(fs::exists(sf::path(root.path(), 13)));
  // The cursor follows the written save to its new place, from index 0 to index 1.
  EXPECT_EQ(s.world.save_choice.cursor, 1u);
  // The row just written flashes for 40 drawings.
  EXPECT_EQ(s.screen().flash, 1);
  EXPECT_TRUE(s.screen().just_written);
  // The count reached 1 in the step that checked the write, so it runs on from 2 here and falls
  // back to 0 in the step after 40.
  for (int i = 2; i <= 40; ++i) {
    s.saves_step();
    EXPECT_EQ(s.screen().flash, i);
  }
  s.saves_step();
  EXPECT_EQ(s.screen().flash, 0);
  s.saves = sf::Saves();  // the worker ends before the folder goes
}

TEST(SaveScreen, ADamagedSaveIsListedAndRefused) {
  engine::log::Capture log;
  // Four bytes are far too few for a record. The entry is still listed and can be chosen; the
  // refusal comes when it is read.
  Screen s(GameState::LoadSavegameScreen, GameState::MainMenu, {{5, {1, 2, 3, 4}, std::nullopt}});
  EXPECT_EQ(s.world.save_choice.cursor, 0u);
  s.pad(ENTER);
  s.saves_step();
  EXPECT_EQ(s.step(), saves::LOADING);
  s.saves_step();
  EXPECT_EQ(s.screen().outcome, Outcome::Damaged);
  EXPECT_EQ(s.screen().message_time, saves::MESSAGE_STEPS - 1);  // one drawing counted down
  EXPECT_TRUE(s.screen().load_failed);
  EXPECT_EQ(s.step(), saves::BROWSING);
  // A refused load stays on the load screen, so another save can be chosen.
  EXPECT_EQ(s.world.game_state, GameState::LoadSavegameScreen);
  EXPECT_TRUE(log.contains("[saves] save 5: "));
  // The readout names the screen's state.
  const auto values = game::moments::values(s.world);
  // A name that is missing yields an empty value, so the comparison fails cleanly instead of
  // reading past the end.
  const auto value = [&](std::string_view name) {
    const auto at = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    return at == values.end() ? engine::named::Value() : at->second;
  };
  EXPECT_EQ(value("save_screen.message"), engine::named::Value("Loading.Damaged"));
  EXPECT_EQ(value("save_screen.message_time"), engine::named::Value(std::int64_t{saves::MESSAGE_STEPS - 1}));
  EXPECT_EQ(value("save_screen.chosen"), engine::named::Value(std::int64_t{0}));
  EXPECT_EQ(value("save_screen.step"), engine::named::Value(std::int64_t{saves::BROWSING}));
}

TEST(SaveScreen, NineSavesScrollToKeepTheHighlightShown) {
  std::vector<sf::Entry> nine;
  for (std::uint32_t n = 1; n <= 9; ++n) nine.push_back(entry(n));
  Screen s(GameState::LoadSavegameScreen, GameState::MainMenu, nine);
  EXPECT_EQ(s.saves.entries()[s.world.save_choice.cursor].number, 9u);  // the highest
  for (std::size_t row = 1; row <= 8; ++row) {
    s.pad(0, 0, DOWN);
    s.saves_step();
    EXPECT_EQ(s.saves.entries()[s.world.save_choice.cursor].number, 9u - row);
    // Together these two lines keep the highlighted row inside the window: top <= row < top +
    // VISIBLE_ROWS.
    EXPECT_LE(s.screen().top, row);
    EXPECT_GT(s.screen().top + saves::VISIBLE_ROWS, row);
  }
  EXPECT_EQ(s.screen().top, 3u);
  s.pad(0, 0, DOWN);  // no row below
  s.saves_step();
  EXPECT_EQ(s.saves.entries()[s.world.save_choice.cursor].number, 1u);
  // Eight moves make eight sounds; the ninth press, with no row below, neither moves nor sounds.
  EXPECT_TRUE(s.effects().size() == 8u);
}

TEST(SaveScreen, CancellingReturnsToWhereItWasOpened) {
  struct Case {
    GameState state, from, back;
  };
  const Case cases[] = {{GameState::SaveScreen, GameState::InventoryScreen, GameState::InventoryScreen},
                        {GameState::SaveScreen, GameState::InGame, GameState::InGame},
                        {GameState::LoadSavegameScreen, GameState::MainMenu, GameState::MainMenu}};
  for (const auto& c : cases) {
    Screen s(c.state, c.from, {entry(2)});
    s.pad(CANCEL);
    s.saves_step();
    EXPECT_EQ(s.effects(), (V{1306}));
    EXPECT_EQ(s.world.steps[1], saves::LEAVING);
    EXPECT_EQ(s.world.fade.status, 3);
    // Going back to the inventory makes a sound request as well, which the other two ways back are
    // not checked for.
    if (c.from == GameState::InventoryScreen) {
      EXPECT_EQ(s.requests(), (V{23}));
    }
    // The fade is marked finished on each pass, and ten passes are the limit, so a screen that
    // never leaves fails the check below instead of hanging.
    for (int i = 0; i < 10 && s.world.game_state == c.state; ++i) {
      s.world.fade.status = 5;
      s.saves_step();
    }
    EXPECT_EQ(s.world.game_state, c.back);
    EXPECT_EQ(s.world.previous, c.state);
    EXPECT_FALSE(s.world.save_choice.chosen);
  }
}

TEST(SaveScreen, LoadingContinuesIntoTheLoadScreen) {
  Save kept;
  kept.location = 9;
  kept.map = 2;
  kept.play_time = 4096 * 70;
  Screen s(GameState::LoadSavegameScreen, GameState::MainMenu, {{4, *kept.to_bytes(), std::nullopt}});
  // Set so that the last checks can show the music volume being taken from the options when the
  // load screen is entered.
  s.world.options.music_volume = 100;
  s.pad(ENTER);
  s.saves_step();
  s.saves_step();
  EXPECT_EQ(s.screen().outcome, Outcome::Done);
  // The loaded record replaces the world's save whole, before the continuing step begins its fade.
  EXPECT_EQ(s.world.save, kept);
  EXPECT_EQ(s.step(), saves::CONTINUING);
  s.saves_step();
  EXPECT_EQ(s.world.fade.status, 2);
  // The in-game world is built and the save's map taken over for the continue road.
  EXPECT_EQ(s.world.entry_mode, 8);
  EXPECT_EQ(s.world.map.name, "map1_s00");
  EXPECT_EQ(s.world.save.slots_used, 8);
  ASSERT_NE(s.world.save_list.for_continuing(), nullptr);
  EXPECT_EQ(*s.world.save_list.for_continuing(), kept);
  // Stands for a finished fade, and the file queue is emptied so that nothing queued is left over
  // when the screen moves on.
  s.world.fade.status = 5;
  s.world.files.reset(s.loads);
  s.saves_step();
  EXPECT_EQ(s.world.game_state, GameState::LoadScreen);
  EXPECT_EQ(s.world.previous, GameState::LoadSavegameScreen);
  EXPECT_EQ(s.world.sound.music, 100);
  EXPECT_EQ(s.requests(), (V{2}));  // two channels
}

// With no rows at all, ENTER still goes through the loading step, which reports that nothing is
// saved and returns to browsing.
TEST(SaveScreen, NothingToLoad) {
  Screen s(GameState::LoadSavegameScreen, GameState::MainMenu);
  s.pad(ENTER);
  s.saves_step();
  s.saves_step();
  EXPECT_EQ(s.screen().outcome, Outcome::NothingSaved);
  EXPECT_EQ(s.step(), saves::BROWSING);
}

}  // namespace
}  // namespace game_screens_saves_test

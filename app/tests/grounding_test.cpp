/*
 * Checks how a data folder's grounding is judged up to date and how it is brought there: by files
 * the app carries, by a bake, or by the roof's step on a thread beside the game. The state they
 * share is on disk: the folders grounding and grounding-objects each hold a stamp "baked" with the
 * recipe's text and a stamp "bus-roof". The tests write these stamps by hand, run one way in, and
 * read back stamps, files, reports and log. Records such as the chunk list are mostly left out, so
 * a bake that does start ends in a known error.
 */
#include "app/src/grounding.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <future>

#include "app/tests/grounding/tiny_rooms.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::grounding::grounding_test {
namespace {

namespace fs = std::filesystem;

// A folder counts as baked while its stamp holds the current text, so changing one of these makes
// folders stamped earlier bake again. The lengths make such an edit show up here.
TEST(Stamps, Texts) {
  EXPECT_EQ(ROOMS_RECIPE.size(), 227u);
  EXPECT_EQ(OBJECTS_RECIPE.size(), 206u);
  EXPECT_EQ(BUS_ROOF.size(), 73u);
}

TEST(Stamps, MatchAsideFromSpaces) {
  testing::temp_folder::Folder temp;
  const fs::path data = temp.path();
  // No stamp file at all reads as not baked, not as an error.
  EXPECT_FALSE(is_baked(data));
  // Spaces and line ends around the text are ignored, but one changed character, one extra byte at
  // the end or an empty file is a mismatch.
  struct Case {
    std::string text;
    bool matches;
  } cases[] = {{std::string(ROOMS_RECIPE), true},
               {std::string(ROOMS_RECIPE) + "\n", true},
               {"  " + std::string(ROOMS_RECIPE) + " \r\n", true},
               {std::string(ROOMS_RECIPE).replace(10, 1, "X"), false},
               {std::string(ROOMS_RECIPE) + "\xff", false},
               {"", false}};
  for (const Case& c : cases) {
    // The same file is rewritten for each case, so is_baked has to read the disk anew on every
    // call.
    ASSERT_TRUE(engine::files::write_replacing(data / "grounding" / "baked", c.text));
    EXPECT_EQ(is_baked(data), c.matches) << c.text;
  }
  ASSERT_TRUE(engine::files::write_replacing(data / "grounding-objects" / "baked", OBJECTS_RECIPE));
  EXPECT_TRUE(objects_baked(data));
  // The recipe's stamp says nothing about the roof's: grounding still holds the empty "baked" of
  // the last case and has no bus-roof file yet.
  EXPECT_FALSE(fades_baked(data, "grounding"));
  ASSERT_TRUE(engine::files::write_replacing(data / "grounding" / "bus-roof", std::string(BUS_ROOF) + "\n"));
  EXPECT_TRUE(fades_baked(data, "grounding"));
}

// The folder holds stamps and nothing else. A bake started here would fail for want of a chunk
// list, so success shows that none was tried.
TEST(Ready, EverythingStampedReturnsAtOnce) {
  testing::temp_folder::Folder temp;
  const fs::path data = temp.path();
  for (const auto& [kind, recipe] : {std::pair{"grounding", ROOMS_RECIPE}, std::pair{"grounding-objects", OBJECTS_RECIPE}}) {
    ASSERT_TRUE(engine::files::write_replacing(data / kind / "baked", recipe));
    ASSERT_TRUE(engine::files::write_replacing(data / kind / "bus-roof", BUS_ROOF));
  }
  int told = 0;
  EXPECT_TRUE(ready_told(data, [&](std::uint8_t, std::uint64_t, std::uint64_t) {
    ++told;
    return engine::Status{};
  }));
  EXPECT_EQ(told, 0);
  step_beside(data);  // nothing to do: starts nothing
}

// Stamps the kinds' folders: each kind's recipe and bus's roof, or not.
void stamp(const fs::path& data, bool rooms, bool rooms_roof, bool objects, bool objects_roof) {
  // A false flag writes nothing and removes nothing: a stamp already there stays.
  if (rooms) {
    ASSERT_TRUE(engine::files::write_replacing(data / "grounding" / "baked", ROOMS_RECIPE));
  }
  if (rooms_roof) {
    ASSERT_TRUE(engine::files::write_replacing(data / "grounding" / "bus-roof", BUS_ROOF));
  }
  if (objects) {
    ASSERT_TRUE(engine::files::write_replacing(data / "grounding-objects" / "baked", OBJECTS_RECIPE));
  }
  if (objects_roof) {
    ASSERT_TRUE(engine::files::write_replacing(data / "grounding-objects" / "bus-roof", BUS_ROOF));
  }
}

// The thread starts when both kinds have their recipe and at least one lacks its roof stamp. A
// missing recipe on either side holds it back, as the second and third cases show.
TEST(StepBeside, StartsOnlyForTheRoofsStep) {
  struct Case {
    bool rooms, rooms_roof, objects, objects_roof, starts;
  } cases[] = {
      {true, true, true, true, false},    // all baked
      {false, false, true, true, false},  // the rooms' recipe missing: a whole bake is not done beside the game
      {true, false, false, false, false},
      {true, true, true, false, true},
  };
  for (const Case& c : cases) {
    testing::temp_folder::Folder temp;
    stamp(temp.path(), c.rooms, c.rooms_roof, c.objects, c.objects_roof);
    std::promise<void> ended;
    engine::log::Capture capture;
    const bool started = step_beside_then(temp.path(), [&] { ended.set_value(); });
    EXPECT_EQ(started, c.starts);
    // The thread uses the folder, the promise and the capture, so they have to outlive it. Waiting
    // when nothing started would block for good, since nobody sets the promise.
    if (started) ended.get_future().wait();
  }
}

TEST(StepBeside, TheThreadRunsTheRoomsRoofStepAlone) {
  testing::temp_folder::Folder temp;
  const fs::path data = temp.path();
  // Just the rooms' roof stamp is missing, so the objects' step has no work.
  stamp(data, true, false, true, true);
  // No fading room among the chunks: the step opens no card.
  testing_rooms::write_rooms(data, {"AA0000"}, {});
  std::promise<std::string> ended;
  engine::log::Capture capture;
  ASSERT_TRUE(step_beside_then(data, [&] {
    // Sixteen bytes, the closing zero included, is the longest thread name Linux keeps. The
    // callback runs on the new thread itself, so pthread_self names that thread and not the
    // test's.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    ended.set_value(name);
  }));
  // Blocks until the callback has run; the stamps and log lines are complete from here on.
  EXPECT_EQ(ended.get_future().get(), "grounding");
  EXPECT_TRUE(fades_baked(data, "grounding"));
  EXPECT_TRUE(is_baked(data));
  EXPECT_TRUE(capture.contains("the bus's roof in the rooms' grounding: 0 of 0 rooms baked again in "));
  // This is the prefix a failed step logs, as the next test shows, so its absence means the step
  // ended well.
  EXPECT_FALSE(capture.contains("the bus's roof's grounding: "));
}

// The objects' roof step is due, but its listing finds no game tables. The caller already has its
// true by then, so the failure can reach the log alone, and the callback still has to run.
TEST(StepBeside, TheThreadTellsItsFailure) {
  testing::temp_folder::Folder temp;
  const fs::path data = temp.path();
  stamp(data, true, true, true, false);
  std::promise<void> ended;
  engine::log::Capture capture;
  ASSERT_TRUE(step_beside_then(data, [&] { ended.set_value(); }));
  ended.get_future().wait();
  // Comparing the whole log also shows that the rooms, fully stamped, add no line of their own.
  EXPECT_EQ(capture.lines(),
            std::vector<std::string>{"[app] the bus's roof's grounding: the still objects' listing: the record tables/files: " +
                                     (data / "tables/files.rec").string() + ": not read (No such file or directory)"});
}

// A data folder and a bundle's carried records of the disc `disc`.
struct Carrying {
  // Order matters in these members: the paths are built from temp, and progress keeps a reference
  // to told, so both have to be declared after what they use.
  testing::temp_folder::Folder temp;
  fs::path data = temp.path() / "data", carried = temp.path() / "carried";
  testing_rooms::Reports told;
  Told progress = testing_rooms::recording(told);
  explicit Carrying(const char* disc) {
    // The disc line is what gets compared. The converter line plays no part: the carried side
    // matches without one.
    EXPECT_TRUE(engine::files::write_replacing(data / "converted.txt", "disc=1234 abcd\nconverter=7\n"));
    // A null disc leaves the carried folder without converted.txt, the case of a bundle that
    // cannot say where it came from.
    if (disc) {
      EXPECT_TRUE(engine::files::write_replacing(carried / "converted.txt", disc));
    }
    // Four stamps and the one room below make the 5 files that the put-in counts.
    stamp(carried, true, true, true, true);
    EXPECT_TRUE(engine::files::write_replacing(carried / "grounding" / "AA0000.bin", "room"));
    // Unusual permissions, so that a test can tell whether they come along with the copy.
    fs::permissions(carried / "grounding" / "AA0000.bin", fs::perms::owner_read | fs::perms::group_read);
  }
};

// The carried disc line has other spacing, a tab and a trailing space, and still matches "1234
// abcd".
TEST(Carried, PutInWhenFromTheSameDisc) {
  Carrying c("disc= 1234\tabcd \n");
  ASSERT_TRUE(engine::files::write_replacing(c.data / "grounding" / "old.bin", "GROUND01 stale"));
  ASSERT_TRUE(engine::files::write_replacing(c.data / "grounding" / "notes.txt", "the player's"));
  engine::log::Capture capture;
  ASSERT_TRUE(ready_told_with(c.carried, c.data, c.progress));
  // One report before the first file and one after each of the five, under step 0.
  EXPECT_EQ(c.told, (testing_rooms::Reports{{0, 0, 5}, {0, 1, 5}, {0, 2, 5}, {0, 3, 5}, {0, 4, 5}, {0, 5, 5}}));
  // An ASSERT, because the next check reads the first line.
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_TRUE(capture.lines()[0].starts_with("[app] the grounding the app carries put in: 5 files of grounding and "
                                             "grounding-objects in "));
  EXPECT_TRUE(is_baked(c.data) && objects_baked(c.data));
  EXPECT_TRUE(fades_baked(c.data, "grounding") && fades_baked(c.data, "grounding-objects"));
  EXPECT_EQ(engine::files::read_text(c.data / "grounding" / "AA0000.bin", 100).value(), "room");
  EXPECT_EQ(fs::status(c.data / "grounding" / "AA0000.bin").permissions(), fs::perms::owner_read | fs::perms::group_read);
  // The folder is replaced by the carried one, the player's file kept in it.
  EXPECT_FALSE(fs::exists(c.data / "grounding" / "old.bin"));
  EXPECT_EQ(engine::files::read_text(c.data / "grounding" / "notes.txt", 100).value(), "the player's");
  for (const auto& entry : fs::directory_iterator(c.data))
    EXPECT_EQ(entry.path().filename().string().find(".making-"), std::string::npos) << entry.path();

  // Baked already: the carried copy is not looked at.
  c.told.clear();
  // Changed content would show up if the carried copy were read again; the stamps in the data
  // folder have to end the matter before that.
  ASSERT_TRUE(engine::files::write_replacing(c.carried / "grounding" / "AA0000.bin", "newer"));
  engine::log::Capture quiet;
  ASSERT_TRUE(ready_told_with(c.carried, c.data, c.progress));
  EXPECT_TRUE(c.told.empty());
  EXPECT_TRUE(quiet.lines().empty());
}

// Each kind is judged by its own stamps: without its roof stamp the carried grounding is passed
// over, while grounding-objects still goes in with its 2 stamps.
TEST(Carried, OnlyKindsBakedByThisVersion) {
  Carrying c("disc=1234 abcd");
  fs::remove(c.carried / "grounding" / "bus-roof");
  engine::log::Capture capture;
  const auto s = ready_told_with(c.carried, c.data, c.progress);
  // The rooms are then baked here, and these records hold no chunk list.
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().starts_with("the chunks' list: ")) << s.error();
  ASSERT_GE(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0], "[app] the grounding the app carries were baked by another version: traced here instead");
  EXPECT_TRUE(capture.lines()[1].starts_with("[app] the grounding the app carries put in: 2 files of grounding-objects in "));
  // The objects put in stay, though the call as a whole fails on the rooms afterwards.
  EXPECT_TRUE(objects_baked(c.data));
  EXPECT_FALSE(is_baked(c.data));
}

TEST(Carried, FromOtherRecordsNeverUsed) {
  // In turn: no converted.txt, a last character that differs, a second part missing, and no disc
  // line. The cast is needed because a bare nullptr would not share one deduced type with the
  // strings.
  for (const char* disc : {static_cast<const char*>(nullptr), "disc=1234 abce", "disc=1234", "converter=7"}) {
    Carrying c(disc);
    engine::log::Capture capture;
    const auto s = ready_told_with(c.carried, c.data, c.progress);
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().starts_with("the chunks' list: ")) << s.error();
    ASSERT_FALSE(capture.lines().empty());
    EXPECT_EQ(capture.lines()[0], "[app] the grounding the app carries was traced from other records (" +
                                      (c.carried / "converted.txt").string() + "): traced here instead");
    // The stamps of the carried objects are valid, yet nothing is copied: the disc is weighed
    // before the kinds.
    EXPECT_FALSE(fs::exists(c.data / "grounding-objects"));
  }
}

TEST(Carried, ProgressMayStopThePutIn) {
  Carrying c("disc=1234 abcd");
  int calls = 0;
  const auto s = ready_told_with(c.carried, c.data, [&](std::uint8_t, std::uint64_t, std::uint64_t) {
    // The first call comes before any file and the second after the first file, so this stops a
    // copy under way. Its own error has to come back unchanged and its working folder has to go.
    return ++calls == 2 ? engine::fail("stopped") : engine::Status{};
  });
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "stopped");
  EXPECT_FALSE(is_baked(c.data));
  EXPECT_FALSE(fs::exists(c.data / ("grounding.making-" + std::to_string(::getpid()))));
}

// Both files count as moved, the one that replaces an older AA0000.bin included. move_in writes
// the roof's stamp itself.
TEST(MoveIn, MovesAndStamps) {
  testing::temp_folder::Folder temp;
  const fs::path from = temp.path() / "from", to = temp.path() / "to";
  ASSERT_TRUE(engine::files::write_replacing(from / "AA0000.bin", "new"));
  ASSERT_TRUE(engine::files::write_replacing(from / "BB0000.bin", "b"));
  ASSERT_TRUE(engine::files::write_replacing(to / "AA0000.bin", "old"));
  const auto moved = move_in(from, to);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, 2u);
  EXPECT_EQ(engine::files::read_text(to / "AA0000.bin", 100).value(), "new");
  // fades_baked takes the folder's name below the data folder, so the temporary folder stands in
  // for the data and "to" for a kind.
  EXPECT_TRUE(fades_baked(temp.path(), "to"));
  // A folder that cannot be listed moves nothing and still stamps.
  EXPECT_EQ(move_in(temp.path() / "none", to).value(), 0u);
}

}  // namespace
}  // namespace quellmoor_vantorel::grounding::grounding_test

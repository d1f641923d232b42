// The preview places' saves, and a place that is never in play.
#include "game/src/previews.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "game/src/states.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/temp_folder.hpp"

namespace game::previews {
namespace {

// Lists, in rising order, the numbers of the flags that read as set. Only the low bit of a flag's
// byte counts, so bytes 1 and 3 are listed and 0 and 2 are not.
std::vector<std::int32_t> flags_of(const saves::record::Save& s) {
  std::vector<std::int32_t> set;
  for (std::size_t i = 0; i < s.story_flags.size(); ++i)
    if (s.story_flags[i] & 1) set.push_back(static_cast<std::int32_t>(i));
  return set;
}

// Pins the save built for each preview place. The first place is checked field by field, and the
// others by what sets them apart: flag count, heading or map. A change to the common flags moves
// all four flag counts below at once.
TEST(Previews, TheSixSaves) {
  const auto& places = PREVIEW_PLACES();
  const saves::record::Save first = save_of(places[0]);
  EXPECT_EQ(first.map, 1);
  EXPECT_EQ(first.room, 36);
  EXPECT_EQ(first.corve, (saves::record::Corve{4914, 4312, 1024}));
  EXPECT_EQ(first.item_toggles, 3u);
  EXPECT_EQ(flags_of(first).size(), 50u);  // the common flags alone
  EXPECT_EQ(first.story_flags.size(), 875u);  // grown to the highest, 874
  EXPECT_EQ(first.items[0].item, 32);
  EXPECT_EQ(first.items[1].count, 10);
  EXPECT_EQ(first.items[5].item, 225);
  EXPECT_EQ(first.items[6].item, saves::record::EMPTY_ITEM);
  EXPECT_EQ(first.items[39].count, 0);
  EXPECT_EQ(first.slots_used, 8);
  EXPECT_EQ(first.equipped_weapon, 160);
  EXPECT_EQ(first.health, 409600);
  EXPECT_EQ(first.paper_map, 1);
  // A default Save starts with 0xFFFFFFFF in each enemy state, so zeros here show that save_of
  // writes them itself.
  for (std::uint32_t e : first.enemy_states) EXPECT_EQ(e, 0u);
  // The 50 common flags are in these counts too: 52 is two more flags for this place, and the next
  // two places add 19 and 3.
  EXPECT_EQ(flags_of(save_of(places[1])).size(), 52u);
  EXPECT_EQ(flags_of(save_of(places[2])).size(), 69u);
  EXPECT_EQ(flags_of(save_of(places[3])).size(), 53u);
  EXPECT_EQ(save_of(places[4]).corve.heading, 3729);
  EXPECT_EQ(save_of(places[5]).corve.heading, 700);
  EXPECT_EQ(save_of(places[5]).map, 39);
  // Each place's save must also encode, not just hold the right values.
  for (const Place& p : places) EXPECT_TRUE(save_of(p).to_bytes().ok());
}

// A flag below zero has no place in the list. It is logged and skipped, and the common flags are
// still set, so the count stays at 50. The capture has to exist before save_of runs to hold the
// line.
TEST(Previews, ANegativeFlagIsSaidAndLeftAlone) {
  engine::log::Capture capture;
  Place p;
  p.flags = {-3};
  EXPECT_EQ(flags_of(save_of(p)).size(), 50u);
  EXPECT_TRUE(capture.contains("[save] story flag -3 does not exist; left alone"));
}

// A place's world goes through its opening screens and the load into play;
// its steps count in play by the scene flag its frame hands over, which no
// step before the place's own light sets, and the kept frame is one of them.
TEST(Previews, APlaceIsKeptFromStepsThatShowItsScene) {
  ::testing::temp_folder::Folder folder{"qm-previews"};
  // The synthetic data goes to disk first and is read back, because make takes both the loaded
  // data and the folder it came from.
  auto written = ::testing::data_folder::stepping().write(folder.path() / "data");
  ASSERT_TRUE(written.ok()) << written.error();
  auto data = data::GameData::read(folder.path() / "data");
  ASSERT_TRUE(data.ok()) << data.error();
  const auto shared = std::make_shared<const data::GameData>(std::move(data).value());
  std::uint32_t before_play = 0, shown_before_play = 0;
  // The deadline is two minutes ahead, so it ends the run only if the world never gets into play.
  // The callback sees the world and the frame of each step.
  const Outcome made = make(shared, folder.path() / "data", save_of(PREVIEW_PLACES()[0]),
                            std::chrono::steady_clock::now() + std::chrono::minutes(2),
                            [&](world::World& w, const engine::scene::Frame& f) {
                              // Steps in play are left out here; make counts those itself in
                              // in_play.
                              if (w.game_state == GameState::InGame) return;
                              ++before_play;
                              if (f.scene_flag != 0) ++shown_before_play;
                            });
  ASSERT_TRUE(made.made.has_value()) << "in play " << made.in_play;
  EXPECT_EQ(made.in_play, IN_PLAY);
  EXPECT_EQ(made.made->frame.scene_flag & 1, 1);
  // Without a step before play, the zero expected of shown_before_play would hold for no reason.
  EXPECT_GT(before_play, 0u) << "the world went into play at once: the test would tell nothing";
  EXPECT_EQ(shown_before_play, 0u);
}

// Past the deadline a place gets no steps.
TEST(Previews, APlaceAfterTheDeadlineGetsNoSteps) {
  ::testing::temp_folder::Folder folder{"qm-previews"};
  auto written = ::testing::data_folder::stepping().write(folder.path() / "data");
  ASSERT_TRUE(written.ok()) << written.error();
  auto data = data::GameData::read(folder.path() / "data");
  ASSERT_TRUE(data.ok()) << data.error();
  const auto shared = std::make_shared<const data::GameData>(std::move(data).value());
  int steps = 0;
  // The deadline is already one second past when make is called, so the callback must not run even
  // once and no frame is kept.
  const Outcome late = make(shared, folder.path() / "data", save_of(PREVIEW_PLACES()[0]),
                            std::chrono::steady_clock::now() - std::chrono::seconds(1),
                            [&](world::World&, const engine::scene::Frame&) { ++steps; });
  EXPECT_FALSE(late.made);
  EXPECT_EQ(late.in_play, 0u);
  EXPECT_EQ(steps, 0);
}

}  // namespace
}  // namespace game::previews

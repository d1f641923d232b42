// The last place's four endings played through the whole game step: the map
// entered from the load screen, the scene before the fight on its tracks,
// the fight ended as the beaten boss ends it (its story flag set), the
// scenes after it fired by the map's own triggers from the flags each one
// leaves, the credits screen, the statistics and the results page; a pad
// closes every message, and a mixer is linked so the voice lines play for
// their length. Two more runs reach the results page: one skipping the
// scene before the fight, one with no sound output (every voice wait ends at
// once, each saying so).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/mixer.hpp"
#include "game/src/maps/places/map7_s03.hpp"
#include "game/src/maps/places/map7_s03_before_fight.hpp"
#include "game/src/records/streams.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "testing/src/creatures.hpp"

namespace game::maps::places::map7_s03 {
namespace {

using game::testing::event_of;

// Scripts 2 to 8 as the map's triggers start them. The first event whose
// flag is set fires, so later scenes come first; the scenes after the fight
// are marked by flags that repeat, as each is called again to close (its
// closing call leaves the flag the next one needs). The fight's scene at
// once; after the Vexarch (578) the scene after the fight and the closing
// picture; after the Broodel (582) the conversation, and with the bond the
// closing with Vessa; then the credits and the bookkeeping.
std::vector<records::maps::Event> triggers() {
  return {event_of(8, 588, 875), event_of(7, 590, 874), event_of(6, 584, 873), event_of(7, 587, 872),
          event_of(4, 579, 871), event_of(3, 578, 870), event_of(5, 582, 869), event_of(2, 0, 851)};
}

// The nine tracks the place asks, each with the whole cast; the closing's
// tracks run past frame 1122.
void write_tracks(const std::filesystem::path& folder) {
  for (const char* name : {"LAST12", "LAST3", "LAST5", "LAST4", "ENDAA", "ENDAB", "ENDBA", "ENDBB", "ENDC"}) {
    game::testing::write_track(folder, std::string("cutscenes/") + name,
                               game::testing::track({"HERO", "VESSA", "QUARA", "BRNIA", "DRO", "OSK", "USK", "LITL",
                                                     "BOS", "BIN", "BABY", "NU", "LIGH", "L_IN"},
                                                    1200));
  }
}

// Every voice line names one stream, 30 display ticks long.
void write_voice(const std::filesystem::path& folder) {
  records::streams::VoiceLines table;
  table.lines.assign(4096, {"XA-END-0", 0, 30});
  ASSERT_TRUE(engine::named::write_record(folder, "streams/voice_lines", table).ok());
  records::streams::StreamRecord stream{.rate = 37800, .stereo = false, .pcm = std::vector<std::uint8_t>(4000, 1)};
  ASSERT_TRUE(engine::named::write_record(folder, "streams/XA-END-0", stream).ok());
}

// The cast's kinds (Vessa, the Vexarch, the Broodel and its bloody form,
// Drossler, the little Vexarch) share one small figure of six bones.
void add_cast_models(data::GameData& d, const std::filesystem::path& folder) {
  const auto model = static_cast<std::int16_t>(d.files.size());
  d.files.push_back({"CHAR", "CAST", "TMD", "file", 0});
  d.files.push_back({"CHAR", "CASTANIM", "ANM", "file", 0});
  auto figure = ::testing::creatures::figure_model(6);
  auto moves = ::testing::creatures::figure_anim(6, 200);
  ASSERT_TRUE(engine::named::write_record(folder, "models/CHAR-CAST", figure).ok());
  ASSERT_TRUE(engine::named::write_record(folder, "anims/CASTANIM", moves).ok());
  auto& characters = d.tables3d.characters;
  if (characters.size() < 42) characters.resize(42);
  for (const std::size_t kind : {22, 27, 36, 37, 39, 41}) {
    characters[kind].model_file = model;
    characters[kind].animation_file = static_cast<std::int16_t>(model + 1);
  }
}

struct Run {
  bool saw = false, bound = false;  // story flags 391 and 449
  bool skip = false;                // a skip pressed in the Quarra scene
  bool heard = true;                // the host has a sound output
};

struct Seen {
  std::vector<std::string> lines;
  std::vector<std::uint32_t> scripts;  // the scripts in the order they ran
  bool credits = false;                // the credits screen ran
  std::int32_t ending = 0;                // the results page's ending bit
  std::vector<bool> flags;                // the story flags set at any time (the results page clears them)
  std::vector<std::string> cannot_play;  // the voice waits that ended at once
};

Seen play_ending(const Run& r) {
  Seen seen;
  game::testing::Host h;
  auto& w = h.world;
  engine::mixer::Mixer mixer;
  h.io.sound = &mixer;
  h.io.sound_heard = r.heard;
  auto& record = h.data->maps.maps[0];
  record.name = "map7_s03";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP7_S03";
  record.messages.assign(120, game::testing::message("Text~E"));
  record.events = triggers();
  // The ending's roll is its number: rolls 1 to 4, each as long as its song.
  auto& credits = h.data->credits;
  credits.rolls = {{4200, 0, 300}, {4201, 12, 300}, {4202, 12, 300}, {4203, 12, 300}, {4204, 12, 300}};
  credits.lines.assign(24, {33, 34});
  credits.widths.assign(256, 10);
  const auto root = h.root / "data";
  write_tracks(root);
  write_voice(root);
  add_cast_models(*h.data, root);
  engine::log::Capture log;
  // The ending is chosen on entry, from the flags the save holds then.
  game::testing::enter_until_event(h, 0, [&](world::World& entering) {
    if (r.saw) entering.save.set_story_flag(391);
    if (r.bound) entering.save.set_story_flag(449);
  });
  EXPECT_EQ(w.map.name, "map7_s03");
  if (w.map.name != "map7_s03") return seen;
  w.options.control(Action::Skip) = game::testing::SKIP;

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  bool skipped = false;
  const auto script = [&] { return static_cast<std::uint32_t>(w.events.argument); };
  game::testing::run_scenes(
      h, 12000, 60000,
      [&] { return w.game_state == GameState::InventoryScreen && w.steps[0] == 22; },
      [&](int) -> std::optional<input::PadReading> {
        if (!r.skip || skipped || w.fight.scene_phase != before_fight::QUARRA) return std::nullopt;
        skipped = true;
        return input::PadReading{game::testing::SKIP, 0, 0, 0, 0, 1};
      },
      [&](int i) {
        run.add(w, i);
        const auto& f = w.save.story_flags;
        if (seen.flags.size() < f.size()) seen.flags.resize(f.size());
        for (std::size_t n = 0; n < f.size(); ++n) {
          if (f[n] != 0) seen.flags[n] = true;
        }
        if (w.game_state == GameState::Credits) seen.credits = true;
        if (w.play_state == PlayState::EventCall && w.game_state == GameState::InGame &&
            (seen.scripts.empty() || seen.scripts.back() != script())) {
          seen.scripts.push_back(script());
        }
        // The fight is won at once, as the beaten boss would end it.
        if (w.play_state == PlayState::Gameplay && w.save.story_flag(577) && !w.save.story_flag(578) &&
            !w.save.story_flag(582)) {
          w.save.set_story_flag(r.saw ? 578 : 582);
        }
      });
  EXPECT_EQ(skipped, r.skip);
  seen.lines = run.lines;
  seen.ending = w.results.ending_reached;
  for (const auto& l : log.lines()) {
    if (l.find("cannot play") != std::string::npos) seen.cannot_play.push_back(l);
  }
  return seen;
}

// The scripts each ending runs, its story flags and the ending bit the
// results page shows.
struct Ending {
  Run run;
  std::int32_t bit;  // the ending's bit in the statistics
  const char* golden;
  std::vector<std::uint32_t> scripts;
  std::vector<std::int32_t> flags;
};

TEST(LastPlaceRun, EachEndingPassesTheCreditsAndTheBookkeepingToTheResultsPage) {
  const Ending endings[] = {
      {{true, true}, 1, "ending1.jsonl", {2, 3, 4, 7, 8}, {577, 578, 579, 575, 583, 587, 588}},
      {{true, false}, 2, "ending2.jsonl", {2, 3, 4, 7, 8}, {577, 578, 579, 575, 585, 587, 588}},
      {{false, true}, 4, "ending3.jsonl", {2, 5, 6, 7, 8}, {577, 582, 584, 587, 590, 588}},
      {{false, false}, 8, "ending4.jsonl", {2, 5, 7, 8}, {577, 582, 586, 587, 588}},
  };
  for (const Ending& e : endings) {
    const Seen s = play_ending(e.run);
    ASSERT_FALSE(s.lines.empty()) << e.golden;
    EXPECT_EQ(s.scripts, e.scripts) << e.golden;
    EXPECT_TRUE(s.credits) << e.golden;
    EXPECT_EQ(s.cannot_play.size(), 0u) << e.golden;
    for (const std::int32_t f : e.flags) {
      EXPECT_TRUE(static_cast<std::size_t>(f) < s.flags.size() && s.flags[static_cast<std::size_t>(f)])
          << e.golden << " flag " << f;
    }
    EXPECT_EQ(s.ending, e.bit) << e.golden;
    game::testing::golden(e.golden, s.lines);
  }
}

TEST(LastPlaceRun, ASkipBeforeTheFightAndARunWithoutSoundReachTheResultsPage) {
  const Seen skipped = play_ending({false, false, true, true});
  EXPECT_EQ(skipped.scripts, (std::vector<std::uint32_t>{2, 5, 7, 8}));
  EXPECT_TRUE(skipped.credits);
  const Seen silent = play_ending({true, true, false, false});
  EXPECT_EQ(silent.scripts, (std::vector<std::uint32_t>{2, 3, 4, 7, 8}));
  EXPECT_TRUE(silent.credits);
  EXPECT_FALSE(silent.cannot_play.empty());  // each wait ended at once and said so
}

}  // namespace
}  // namespace game::maps::places::map7_s03

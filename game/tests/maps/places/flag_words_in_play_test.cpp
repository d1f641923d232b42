// The World's flag words seen through the whole game step: what a place's
// scene sets is what its readers make of it in the same pass and after. A
// track scene with borders keeps the track's own projection, the cafe's creature keeps time running through
// an item scene, and a spoken message's close stops its voice.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "game/src/chars/spawn.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game_flag_words_in_play_test {
namespace {

using game::PlayState;
using game::testing::ENTER;
using game::testing::message;

// The synthetic track's camera projection, on every key.
constexpr std::int16_t TRACK_PROJECTION = 300;

// A place entered from the load screen with its event `script` fired by the
// map's own trigger at once, and stepped as the play driver steps it.
struct ScenePlay {
  game::testing::Host h;
  game::world::World& w = h.world;

  ScenePlay(const std::string& map, std::uint8_t script, std::optional<std::string> track,
            const std::function<void(game::world::World&)>& prepare = {}) {
    auto& record = h.data->maps.maps[0];
    record.name = map;
    std::string upper = map;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    h.data->files[::testing::data_folder::FIRST_MAP].name = upper;
    record.messages.assign(80, message("Text~E"));
    record.spawns.clear();  // no creatures but those a test puts in
    const game::testing::Link link{script, 0};
    game::testing::chain_events(record, std::span(&link, 1));
    if (track) game::testing::write_track(h.root / "data", *track, game::testing::track({"HERO"}, 600));
    game::testing::enter_until_event(h, 0, prepare);
  }
  // One step, Enter pressed every other one (messages close).
  void step(int i) {
    const std::array<game::input::PadReading, 1> pad{game::input::PadReading{i % 2 ? ENTER : 0u, 0, 0, 0, 0, 1}};
    h.step(pad);
  }
  // A creature of the roaming kinds, alive.
  void creature() {
    game::chars::Character& c = game::chars::spawn::fresh(w.chars, 1);
    c.kind = 2;
    c.used = 1;
    c.health = 100;
  }
};

TEST(FlagWordsInPlay, ATrackSceneWithBordersKeepsTheTracksProjection) {
  struct Case {
    const char* map;
    std::uint8_t script;
    const char* track;
  };
  // The lighthouse grounds' crack, the hospital's stairway: each brings its
  // borders in at once and lays its view from the track.
  for (const Case c : {Case{"map6_s00", 3, "cutscenes/RSU"}, Case{"map3_s02", 5, "cutscenes/DWSTWY"}}) {
    ScenePlay p(c.map, c.script, c.track);
    int on_track = 0, off_projection = 0;
    for (int i = 0; i < 4000 && p.w.play_state == PlayState::EventCall; ++i) {
      p.step(i);
      // The track read (step 1 on) and running, the borders in.
      const bool on = p.w.play_state == PlayState::EventCall && p.w.steps[5] >= 1 && p.w.track.time >= 0;
      if (!on || p.w.events.border_status < 20) continue;
      ++on_track;
      if (p.w.camera.projection != TRACK_PROJECTION) ++off_projection;
    }
    EXPECT_GT(on_track, 100) << c.map;
    EXPECT_EQ(off_projection, 0) << c.map << ": the borders pulled the track's view toward their own";
  }
}

TEST(FlagWordsInPlay, TheCafesCreatureKeepsTimeRunningThroughAnItemScene) {
  struct Case {
    bool town_map_taken;  // the creature's scene set up at the cafe's entry
    bool time_runs;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    // Script 6 takes an item: its message stays up until Enter.
    ScenePlay p("map0_s01", 6, std::nullopt, [&](game::world::World& w) {
      if (c.town_map_taken) {
        w.save.set_story_flag(38);
        w.save.set_story_flag(40);
      }
    });
    p.creature();
    int standing = 0, running = 0;
    for (int i = 0; i < 400 && p.w.play_state == PlayState::EventCall; ++i) {
      p.step(i);
      if (p.w.play_state != PlayState::EventCall) break;
      ++(p.w.clock.delta_time != 0 ? running : standing);
    }
    ASSERT_EQ(p.w.play_state, PlayState::Gameplay) << c.town_map_taken;
    EXPECT_TRUE(p.w.save.story_flag(35)) << c.town_map_taken;  // the item's flag: the scene ran to its end
    EXPECT_EQ(running > 0, c.time_runs) << c.town_map_taken;
    EXPECT_EQ(standing > 0, !c.time_runs) << c.town_map_taken;
  }
}

TEST(FlagWordsInPlay, ASpokenMessagesCloseStopsItsVoice) {
  // The crack scene's spoken messages: each close asks the voice's stop in
  // the step that closes it, besides the stop at the scene's end.
  ScenePlay p("map6_s00", 3, "cutscenes/RSU");
  auto& asked = p.w.sound.requests.recorded;
  p.w.sound.requests.recording = true;
  asked.clear();
  int closes = 0, stops_at_close = 0;
  for (int i = 0; i < 4000 && p.w.play_state == PlayState::EventCall; ++i) {
    const bool shown = p.w.events.message_step != 0;
    const auto before = asked.size();
    p.step(i);
    if (!shown || p.w.events.message_step != 0) continue;
    if (!p.w.frame_flags.has(game::flag_words::frame::SPOKEN)) continue;  // a plain message
    ++closes;
    if (std::find(asked.begin() + static_cast<std::ptrdiff_t>(before), asked.end(), 19) != asked.end()) ++stops_at_close;
  }
  EXPECT_GE(closes, 4);
  EXPECT_EQ(stops_at_close, closes);
}

}  // namespace
}  // namespace game_flag_words_in_play_test

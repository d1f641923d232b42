// Song changes: the song and ambience starts of a place, the map scripts'
// cross-fade, the music under the menus and the small song services.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/src/loads.hpp"
#include "game/src/maps/music.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/sound/ambience.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/requests/music.hpp"
#include "game/tests/sound/sound_fixture.hpp"
#include "testing/src/temp_folder.hpp"

namespace {
// The place's music routine the tests hand in: it chooses song 5 and
// ambience 3, and marks the layers updated when `sets_layers`.
bool sets_layers = false;
// Shared by the tests, so the Changes constructor clears it.
std::vector<std::int32_t> routine_calls;
// With 1 the routine only chooses; with another value it is the layer update, and music_handled
// tells the caller whether it took care of the layers.
void routine(game::world::World& w, std::int32_t choose) {
  routine_calls.push_back(choose);
  if (choose == 1) {
    w.sound.requests.chosen_song = 5;
    w.sound.requests.chosen_ambience = 3;
  } else if (sets_layers) {
    w.sound.music_handled = 1;
  }
}
// A place table whose one place (the tests' unnamed map) has that routine.
game::maps::places::PlaceEntry routine_place() {
  game::maps::places::PlaceEntry p;
  p.room_music = &routine;
  return p;
}
// Static storage, because world.places is a span that only points at this table.
const game::maps::places::PlaceEntry ROUTINE_PLACE[] = {routine_place()};
}  // namespace

namespace game::sound::requests::changes_test {
namespace {

// The load and set-up tables are indexed by song or ambience number: song 3 loads with 35 and sets
// up with 771, ambience 3 loads with 203. Distinct values let a recorded request show which entry
// was used.
std::shared_ptr<data::GameData> change_data() {
  auto d = testing::sound_data();
  d->sounds.song_loads = {0, 0, 34, 35, 36, 37};
  d->sounds.song_loads.resize(41, 0);
  d->sounds.song_loads[40] = 72;
  d->sounds.song_layer_setups = {0, 0, 770, 771, 772, 773};
  d->sounds.ambience_loads = {0, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211};
  d->sounds.song_layers.resize(256);
  // 800 & 0xFF is 32. The list gives each channel's layer: channels 1 and 3 belong to layer 1,
  // channel 2 to layer 2.
  d->sounds.song_layers[800 & 0xFF].channels = {0, 1, 2, 1};
  return d;
}

// A world with sound requests recorded instead of judged by ear. The folder is declared before the
// loads because members are built in that order and the loads take its path.
struct Changes {
  ::testing::temp_folder::Folder folder{"qm-sound-changes"};
  engine::loads::Loads loads{folder.path()};
  world::World world{change_data()};

  Changes() {
    world.sound.links = {&loads, nullptr};
    world.sound.voices.log.emplace();
    world.sound.requests.first_use_done = true;
    world.sound.requests.recording = true;
    // Health above zero keeps update_layers away from its death fade, which would pull the layers
    // down by itself.
    world.corve.health = 409600;
    routine_calls.clear();
    world.places = {};
    sets_layers = false;
  }
  // The running place has the tests' music routine, or none.
  void has_routine(bool on) { world.places = on ? std::span(ROUTINE_PLACE) : std::span<const game::maps::places::PlaceEntry>{}; }
  // The queued tasks are done.
  void idle() {
    // Stands in for the sound task finishing. Without it the next start or cross-fade call still
    // finds the sound busy and waits.
    auto& r = world.sound.requests;
    r.queue.clear();
    r.head_kind = 0;
    r.task_pending = false;
  }
  // Taking the list also empties it, so each call returns just the requests made since the one
  // before.
  std::vector<std::uint16_t> asked() { return std::exchange(world.sound.requests.recorded, {}); }
};

// start_map_song is called again until it returns 0: 1 means a step was handled and more follow,
// -1 means the sound is busy. Here the steps are stop request 18, the wait for current_song to
// reach 0, the load of song 3, and done.
TEST(MapSong, ANewChosenSongStopsTheOldOneWaitsForItAndLoadsItsOwn) {
  Changes c;
  auto& r = c.world.sound.requests;
  r.chosen_song = 3;
  r.song_in_place = 2;
  r.current_song = 770;
  r.layer_levels.fill(1000);
  EXPECT_EQ(start_map_song(c.world), 1);
  EXPECT_EQ(c.asked(), (std::vector<std::uint16_t>{18}));
  EXPECT_EQ(r.layer_levels[0], 0);
  EXPECT_EQ(start_map_song(c.world), -1) << "the stop is a task under way";
  c.idle();
  EXPECT_EQ(start_map_song(c.world), 1) << "the old song still plays";
  EXPECT_TRUE(c.asked().empty());
  r.current_song = 0;
  EXPECT_EQ(start_map_song(c.world), 1);
  EXPECT_EQ(c.asked().front(), 35);  // then the song code's own loads
  EXPECT_EQ(r.song_in_place, 3);
  c.idle();
  EXPECT_EQ(start_map_song(c.world), 0);
}

TEST(MapSong, TheSongInPlaceChangesNothingAndNoSongAsksNothing) {
  // Song 2 is already in place and 0 stands for no song; both still need a second call before the
  // result is 0.
  for (const std::int32_t chosen : {2, 0}) {
    Changes c;
    c.world.sound.requests.chosen_song = chosen;
    c.world.sound.requests.song_in_place = 2;
    EXPECT_EQ(start_map_song(c.world), 1);
    EXPECT_EQ(start_map_song(c.world), 0);
    EXPECT_TRUE(c.asked().empty()) << chosen;
  }
}

TEST(MapSong, ChosenSongOneAsksThePlacesRoutineToChoose) {
  Changes c;
  c.has_routine(true);
  c.world.sound.requests.chosen_song = 1;
  // Set beforehand so that the check below proves the call clears it.
  c.world.sound.music_handled = 1;
  EXPECT_EQ(start_map_song(c.world), 1);
  EXPECT_EQ(routine_calls, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(c.world.sound.music_handled, 0u);
  EXPECT_EQ(c.asked(), (std::vector<std::uint16_t>{18}));  // song 5 is not in place
}

TEST(MapSong, ABusySoundOrChunksStillArrivingWait) {
  Changes c;
  c.world.sound.requests.line_requested = true;
  EXPECT_EQ(start_map_song(c.world), -1);
  EXPECT_EQ(ambience::start(c.world), -1);
  c.world.sound.requests.line_requested = false;
  // The second reason to wait, tested with the sound itself idle again. place_step stays 0, so a
  // waiting call does not use up a step.
  c.world.map.chunks.global_asked.state = map::chunks::Asked::State::Waiting;
  c.world.files.requested = 2;  // ticket 1 open
  c.world.files.answered = 1;
  c.world.map.chunks.global_asked.request.ticket = 1;
  EXPECT_EQ(start_map_song(c.world), -1);
  EXPECT_EQ(c.world.sound.requests.place_step, 0);
}

TEST(Ambience, TheFlaggedPlaceChoosesByItsStoryFlags) {
  struct Case {
    std::int32_t map;
    bool flag133, flag181;
    std::int32_t chosen;
  };
  // On map 10 either flag gives ambience 11 and neither gives 4, both replacing the 7 chosen
  // below. Map 9 keeps its 7 even with both flags set.
  for (const Case k : {Case{10, true, false, 11}, Case{10, true, true, 11}, Case{10, false, true, 11},
                       Case{10, false, false, 4}, Case{9, true, true, 7}}) {
    Changes c;
    c.world.save.map = k.map;
    c.world.save.story_flags.resize(200);
    if (k.flag133) c.world.save.set_story_flag(133);
    if (k.flag181) c.world.save.set_story_flag(181);
    c.world.sound.requests.chosen_ambience = 7;
    // First call stops the old ambience with 17, second loads the new one, third reports done. For
    // ambience 11 the load is 211.
    EXPECT_EQ(ambience::start(c.world), 1);
    c.idle();
    EXPECT_EQ(ambience::start(c.world), 1);
    c.idle();
    EXPECT_EQ(ambience::start(c.world), 0);
    EXPECT_EQ(c.world.sound.requests.ambience_in_place, k.chosen) << k.map;
    const auto asked = c.asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], 17);
    EXPECT_EQ(asked[1], 200 + k.chosen) << k.map;
  }
}

TEST(Ambience, TheAmbienceInPlaceIsDoneAtOnce) {
  Changes c;
  c.world.sound.requests.chosen_ambience = 3;
  c.world.sound.requests.ambience_in_place = 3;
  EXPECT_EQ(ambience::start(c.world), 0);
  EXPECT_TRUE(c.asked().empty());
}

TEST(Crossfade, StepsThroughTheFadeTheWaitAndTheLoad) {
  Changes c;
  auto& r = c.world.sound.requests;
  auto& s = c.world.steps;
  r.song_in_place = 2;
  r.current_song = 770;
  // Starting from 4 shows that the finished fade adds one to steps[5] and does not set a fixed
  // value. steps[6] counts the stages within the fade and returns to 0 at the end.
  s[5] = 4;
  crossfade_to(c.world, 3);
  EXPECT_EQ(s[6], 1);
  EXPECT_TRUE(c.world.frame_flags.has(flag_words::frame::SONG_CHANGING));
  // The flag is cleared before each frame's call, so seeing it again proves that the call sets it
  // anew.
  c.world.frame_flags.reset();
  crossfade_to(c.world, 3);
  EXPECT_EQ(r.fade_mode, 2);
  EXPECT_EQ(c.asked(), (std::vector<std::uint16_t>{23}));
  c.world.frame_flags.reset();
  crossfade_to(c.world, 3);
  EXPECT_EQ(s[6], 2) << "the old song still plays";
  EXPECT_TRUE(c.world.frame_flags.has(flag_words::frame::SONG_CHANGING));
  r.current_song = 0;
  crossfade_to(c.world, 3);
  EXPECT_EQ(c.asked().front(), 35);
  EXPECT_EQ(r.song_in_place, 3);
  c.idle();
  crossfade_to(c.world, 3);
  EXPECT_EQ(s[5], 5);
  EXPECT_EQ(s[6], 0);
}

TEST(Crossfade, TheSongInPlaceFinishesAtOnceAndABusySoundWaits) {
  Changes c;
  c.world.sound.requests.song_in_place = 3;
  // While the sound is busy steps[6] must stay 0; once it is free, two calls finish the change
  // without fading, since song 3 is already in place.
  c.world.sound.requests.line_requested = true;
  crossfade_to(c.world, 3);
  EXPECT_EQ(c.world.steps[6], 0);
  c.world.sound.requests.line_requested = false;
  crossfade_to(c.world, 3);
  crossfade_to(c.world, 3);
  EXPECT_EQ(c.world.steps[5], 1);
  EXPECT_FALSE(c.world.frame_flags.has(flag_words::frame::SONG_CHANGING));
}

// While the old song stops the sound is busy for some frames; the place's
// music keeps its layers up all the while. The change holds them down on
// those frames too, so the layers never start the old song again and the
// change ends with the new one.
TEST(Crossfade, HoldsTheLayersDownWhileTheOldSongStopsSoItIsNotStartedAgain) {
  Changes c;
  auto& r = c.world.sound.requests;
  r.song_in_place = 2;
  r.current_song = 770;
  r.layer_levels.fill(4096);
  c.world.clock.delta_time = 68;
  crossfade_to(c.world, 3);
  c.world.frame_flags.reset();
  crossfade_to(c.world, 3);
  ASSERT_EQ(c.world.steps[6], 2);
  // Drops the requests made so far, so the later count covers only the frames of the stop.
  c.asked();
  // Stopping: busy, the song number not valid.
  r.current_song = 0xFFFF;
  r.task_pending = true;
  // At 68 / 4096 of a second a frame, 120 frames are about two seconds. crossfade_to has to run
  // before update_layers, which reads the SONG_CHANGING flag it sets.
  for (int frame = 0; frame < 120; ++frame) {
    c.world.frame_flags.reset();
    crossfade_to(c.world, 3);
    music::update_layers(c.world, 0x128, 4096);
  }
  const auto asked = c.asked();
  // 770 is the set-up request of song 2, so finding it here would mean the old song was begun
  // anew.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), 770), 0) << "the old song was started again";
  c.idle();
  r.current_song = 0;
  c.world.frame_flags.reset();
  crossfade_to(c.world, 3);
  EXPECT_EQ(r.song_in_place, 3);
  EXPECT_EQ(c.asked().front(), 35);
}

TEST(UnderMenu, ThePlacesLayersOrSilenceAtOnce) {
  struct Case {
    bool routine, sets_layers;
    bool silenced;
  };
  // Without a routine the levels stay at 2048. A routine that leaves music_handled at 0 gets its
  // layers silenced at once, and one that sets it keeps them.
  for (const Case k : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
    Changes c;
    c.has_routine(k.routine);
    // Must follow the construction of Changes, which resets this to false.
    sets_layers = k.sets_layers;
    c.world.sound.requests.radio_noise = true;
    c.world.sound.requests.layer_levels.fill(2048);
    c.world.clock.delta_time = 68;
    update_under_menu(c.world);
    EXPECT_FALSE(c.world.sound.requests.radio_noise);
    EXPECT_TRUE(c.world.frame_flags.has(flag_words::frame::DUCK_HALF));
    EXPECT_EQ(c.world.sound.requests.layer_levels[1], k.silenced ? 0 : 2048) << k.routine << k.sets_layers;
  }
}

TEST(SongServices, NewSongLayerSetUpAndLayerOne) {
  Changes c;
  auto& r = c.world.sound.requests;
  // The second call asks nothing more: one request, 72, from entry 40 of the load table.
  play_new_song(c.world);
  play_new_song(c.world);
  EXPECT_EQ(c.asked(), (std::vector<std::uint16_t>{72}));
  // Songs 1 and 0 ask nothing, so the single recorded 0 comes from -1.
  for (const std::int8_t s : {1, 0, -1}) {
    r.song_in_place = s;
    set_up_song_layers(c.world);
  }
  EXPECT_EQ(c.asked(), (std::vector<std::uint16_t>{0})) << "-1 is 2 or more unsigned, past the table";
  r.song_in_place = 5;
  set_up_song_layers(c.world);
  EXPECT_EQ(c.asked(), (std::vector<std::uint16_t>{773}));
  // Entry 32 puts channels 1 and 3 in layer 1, so those two get volume 1 while channel 2 keeps
  // 127.
  r.current_song = 800;
  set_layer(c.world);
  EXPECT_EQ(c.world.sound.voices.channel(true, 0, 1).volume, 1);
  EXPECT_EQ(c.world.sound.voices.channel(true, 0, 3).volume, 1);
  EXPECT_EQ(c.world.sound.voices.channel(true, 0, 2).volume, 127);
}

}  // namespace
}  // namespace game::sound::requests::changes_test

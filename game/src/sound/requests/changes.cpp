/*
 * Moves the music from one song to another in stages spread over many calls, and keeps it going
 * under menus. Both start_map_song and crossfade_to ask for a stop through the task queue, wait
 * until current_song reads 0, and only then record the new song in song_in_place and request its
 * load. Each keeps its stage in the World, so they have to be called repeatedly until done. The
 * layer levels themselves are moved by music::update_layers.
 */
#include "game/src/sound/requests/changes.hpp"

#include "game/src/events.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/music.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/sound/notes/controls.hpp"
#include "game/src/sound/requests/music.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/world.hpp"

namespace game::sound::requests {

namespace {

// Entry i of a table, 0 when i is negative or past it (sound 0 does nothing).
std::uint16_t entry(const std::vector<std::uint16_t>& table, std::int64_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < table.size() ? table[static_cast<std::size_t>(i)] : 0;
}

void silence_layers(Requests& r) { r.layer_levels.fill(0); }

}  // namespace

MusicRoutine music_of(const world::World& w) {
  if (const auto& place = maps::places::current(w); place.room_music) return place.room_music;
  return maps::music::of(w.map.name);
}

bool must_wait(const world::World& w) {
  if (w.sound.busy_now()) return true;
  // Chunks asked and not yet arrived.
  const auto& c = w.map.chunks;
  // A request still marked as waiting no longer holds the music back once its files are finished.
  auto arriving = [&](const map::chunks::Asked& a) { return a.waiting() && !a.finished(w.files); };
  if (arriving(c.global_asked)) return true;
  for (const auto& s : c.slots)
    if (arriving(s.asked)) return true;
  return false;
}

// With song 3 in place and 5 chosen, the first call asks for the stop, later calls answer 1 until
// current_song is 0, one more requests the load, and the next answers 0. The step then stays at 3,
// so place_step must be set back to 0 before another start.
std::int32_t start_map_song(world::World& w) {
  if (must_wait(w)) return -1;
  Requests& r = w.sound.requests;
  std::int32_t& t = r.place_step;
  if (t == 0) {
    // A choice of 1 means the song is still open: the place's routine is run with 1 to choose it,
    // and the result is used in this same call.
    if (r.chosen_song == 1) {
      w.sound.music_handled = 0;
      if (const auto routine = music_of(w)) routine(w, 1);
    }
    t = 1;
  }
  if (t == 1) {
    if (r.chosen_song >= 2 && r.chosen_song != r.song_in_place) {
      tasks::request(w, 18);
      silence_layers(r);
      t = 2;
    } else {
      t = 3;
    }
    return 1;
  }
  if (t == 2) {
    if (r.current_song != 0) return 1;
    // Tested again because the choice may have changed during the wait.
    if (r.chosen_song >= 2) {
      r.song_in_place = static_cast<std::int8_t>(r.chosen_song);
      tasks::request(w, entry(w.data->sounds.song_loads, r.chosen_song));
    }
    t = 3;
    return 1;
  }
  return 0;
}

void crossfade_to(world::World& w, std::int32_t song) {
  // Under way, the change holds the music down on every call, busy or not:
  // a call without the mark lets the layers start the song in place again
  // while it is being stopped, and the change would wait for it for ever.
  if (w.steps[6] == 1 || w.steps[6] == 2) w.frame_flags.set(flag_words::frame::SONG_CHANGING);
  if (w.sound.busy_now() || !w.sound.links.loads || !map::chunks::chunks_loaded(w, *w.sound.links.loads)) return;
  Requests& r = w.sound.requests;
  auto& step = w.steps[6];
  auto& wait = w.steps[7];
  switch (step) {
    case 0:
      // The song is already in place, so the stop and load are skipped and the next call that
      // isn't held up moves the event on.
      if (song == r.song_in_place) {
        step = 3;
        break;
      }
      w.frame_flags.set(flag_words::frame::SONG_CHANGING);
      wait = 0;
      step = 1;
      break;
    case 1:
      w.frame_flags.set(flag_words::frame::SONG_CHANGING);
      tasks::request(w, 23);
      wait = 0;
      step = 2;
      break;
    case 2:
      w.frame_flags.set(flag_words::frame::SONG_CHANGING);
      // The step stays at 2 until the old song is gone, so the new load is never requested over
      // it.
      if (r.current_song != 0) break;
      r.song_in_place = static_cast<std::int8_t>(song);
      tasks::request(w, entry(w.data->sounds.song_loads, song));
      wait = 0;
      step = 3;
      break;
    default:
      events::advance(w, false);
      break;
  }
}

void update_under_menu(world::World& w) {
  w.sound.requests.radio_noise = false;
  w.frame_flags.set(flag_words::frame::DUCK_HALF);
  w.sound.music_handled = 0;
  const auto routine = music_of(w);
  if (!routine) return;
  routine(w, 0);
  // update_layers sets music_handled, so a 0 here means the routine set no layers. The large step
  // then drops a full layer by 240 per unit of delta time, emptying it in one call from a delta of
  // 18 on.
  if (w.sound.music_handled == 0) music::update_layers(w, 1, 0xF0000);
}

void play_new_song(world::World& w) {
  Requests& r = w.sound.requests;
  if (r.song_in_place == 40) return;
  // Marked before the load has run, so that further calls don't request it again.
  r.song_in_place = 40;
  tasks::request(w, entry(w.data->sounds.song_loads, 40));
}

void set_up_song_layers(world::World& w) {
  const std::int32_t s = w.sound.requests.song_in_place;
  // A negative index passes the unsigned test, but entry turns it into sound 0.
  if (static_cast<std::uint32_t>(s) >= 2) tasks::request(w, entry(w.data->sounds.song_layer_setups, s));
}

void set_layer(world::World& w) {
  const std::uint16_t c = w.sound.requests.current_song;
  if (c > 808) return;
  const auto& table = w.data->sounds.song_layers;
  // The low byte of the song number picks the table row: 261 (0x105) uses row 5.
  if ((c & 0xFFu) >= table.size()) return;
  const auto& channels = table[c & 0xFF].channels;
  for (std::size_t j = 0; j < 15 && j < channels.size(); ++j)
    if (channels[j] == 1) notes::controls::control_on(w, w.sound.links.mixer, 0, static_cast<std::uint8_t>(j), 7, 1);
}

}  // namespace game::sound::requests

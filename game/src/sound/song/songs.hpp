#pragma once
// The sequencer's songs: each loaded song record becomes a song state whose
// tracks the reader steps through, tick by tick.

#include <array>
#include <cstdint>
#include <vector>

#include "game/src/sound/requests/tasks.hpp"

namespace game::sound::notes::voices { struct Voices; }

namespace game::sound::song::songs {

struct Track {
  std::uint64_t target = 0;  // the song whose channels get the events
  std::uint8_t channel = 0;
  std::uint32_t position = 0, saved_position = 0, length = 0;
  std::uint16_t accumulator = 0, step = 0;
  std::uint16_t remainder = 0, saved_remainder = 0;
  std::uint16_t delta = 0, saved_delta = 0;
  std::uint8_t loop_count = 0;  // 127 = endless
  std::uint8_t last_key = 0, saved_last_key = 0;
  bool ended = false, saved_ended = false;
};

struct SongState {
  std::vector<std::uint8_t> bytes;  // every track's events, one after another
  std::vector<std::uint32_t> track_lengths;
  std::vector<Track> tracks;
  std::uint64_t track_count = 0;
  std::array<std::uint8_t, 16> nrpn{};
  std::uint64_t own_index = 0;
  std::int32_t bank_slot = -1;  // -1: free
  std::int32_t tick_counter = 0, saved_tick_counter = 0;
  std::uint16_t time_base = 0;
  std::uint16_t level_left = 127, level_right = 127;
  std::uint16_t main_volume = 127;
  bool changed = false;
  std::uint8_t loop_mark = 0;  // 1 loop end, 2 loop start seen this tick
  std::uint8_t state = 0;      // 0 free, 1 playing, 2 loaded and stopped
  std::uint8_t mark_a = 0, mark_b = 0;

  // Track i, appending default tracks as needed.
  Track& track(std::size_t i);
  // Puts every track back as a reset-all leaves it.
  void reset_tracks();
};

// An event of the tick under way, for the voices.
struct Pending {
  std::uint8_t kind = 0;  // 0 note on, 1 note off, 2 controller, 3 pitch bend, 4 program
  std::uint64_t song = 0;
  std::uint8_t channel = 0;
  std::uint8_t a = 0, b = 0;  // key and velocity, controller and value, or value
};

struct Songs {
  std::vector<SongState> states;
  std::vector<Pending> pending;
  std::uint16_t time_base = 0;  // in force

  // Fills the first free state (or a new one) with the record; answers its index.
  std::size_t open(const requests::tasks::SongFile& song);
  // Sets song state 0's level pair.
  void set_volume(std::uint8_t left, std::uint8_t right);
  // Starts state i from its beginning.
  void start(std::size_t i);
  // Frees state i; the tones of its old bank get their read envelopes back.
  void free(std::size_t i, notes::voices::Voices& voices);
  // State 0, added when the list is empty.
  SongState& first();
};

}  // namespace game::sound::song::songs

namespace game::sound::song::reader {
// Converts track i's delta counter by the song's time base.
void scale_delta(songs::SongState& song, std::size_t i);
// Reads track i's first delta at its position (converted when a time base is in force).
void read_first_delta(songs::Songs& songs, std::size_t song, std::size_t i);
// One song tick of track i (the song's tick counter is the caller's).
void song_tick(songs::Songs& songs, std::size_t song, std::size_t i);
// The loop marks, once every track of the song was read in a tick.
void apply_loop_marks(songs::SongState& song);
}  // namespace game::sound::song::reader

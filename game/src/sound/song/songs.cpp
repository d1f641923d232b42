/*
 * Turns loaded song records into song states that the track reader can step through. open() claims
 * a state and joins the record's tracks into one byte run, start() rebuilds the track cursors over
 * that run, and free() gives the state up for reuse. A bank_slot of -1 marks a state as free;
 * states are reused in place and not erased here, so an index keeps its meaning.
 */
#include "game/src/sound/song/songs.hpp"

#include "game/src/sound/notes/controls.hpp"
#include "game/src/sound/notes/voices.hpp"

namespace game::sound::song::songs {

Track& SongState::track(std::size_t i) {
  if (i >= tracks.size()) {
    Track t;
    t.target = own_index;
    // Growing may move the vector, so a Track& taken earlier must not be kept across this call.
    tracks.resize(i + 1, t);
  }
  return tracks[i];
}

void SongState::reset_tracks() {
  for (Track& t : tracks) {
    t = Track{};
    t.ended = true;
    t.accumulator = t.step = 114;
    t.target = own_index;
  }
}

namespace {
SongState fresh(std::uint64_t index) {
  SongState s;
  s.own_index = index;
  return s;
}
}  // namespace

std::size_t Songs::open(const requests::tasks::SongFile& song) {
  std::size_t i = 0;
  while (i < states.size() && states[i].bank_slot != -1) ++i;
  if (i == states.size()) states.push_back(fresh(i));
  SongState& s = states[i];
  s.state = 2;
  s.bytes.clear();
  s.track_lengths.clear();
  for (const auto& t : song.tracks) {
    s.bytes.insert(s.bytes.end(), t.events.begin(), t.events.end());
    s.track_lengths.push_back(static_cast<std::uint32_t>(t.events.size()));
  }
  s.time_base = static_cast<std::uint16_t>(song.time_base);
  // Claims the state: while the slot is -1, the next open() would pick the same index.
  s.bank_slot = 3;
  return i;
}

SongState& Songs::first() {
  if (states.empty()) states.push_back(fresh(0));
  return states[0];
}

void Songs::set_volume(std::uint8_t left, std::uint8_t right) {
  SongState& s = first();
  // Bit 7 is dropped, not clamped: 127 stays 127 but 128 becomes 0.
  s.level_left = left & 0x7F;
  s.level_right = right & 0x7F;
  if (s.state != 2) s.changed = true;
}

void Songs::start(std::size_t i) {
  if (i >= states.size()) return;
  SongState& s = states[i];
  s.loop_mark = 0;
  s.mark_a = 16;
  s.mark_b = 0;
  s.tick_counter = s.saved_tick_counter = 0;
  s.track_count = s.track_lengths.size();
  // Set before the loop, because read_first_delta converts by the time base in force.
  time_base = s.time_base;
  s.tracks.assign(s.track_count, Track{});
  std::uint32_t at = 0;
  for (std::size_t t = 0; t < s.track_count; ++t) {
    Track& track = s.tracks[t];
    track.target = s.own_index;
    track.length = s.track_lengths[t];
    track.accumulator = track.step = 104;
    // A byte offset into the joined run: lengths 100, 40 and 60 give positions 0, 100 and 140.
    track.position = track.saved_position = at;
    at += s.track_lengths[t];
    reader::read_first_delta(*this, i, t);
  }
  s.state = 1;
}

void Songs::free(std::size_t i, notes::voices::Voices& voices) {
  if (i >= states.size()) return;
  SongState& s = states[i];
  // Read before the slot is cleared, since the old bank is looked up by it below.
  const std::int32_t old = s.bank_slot;
  s.bank_slot = -1;
  s.state = 0;
  s.level_left = s.level_right = 127;
  if (auto* bank = voices.bank(old)) {
    for (auto& program : bank->programs)
      for (auto& tone : program.tones) notes::controls::set_tone(tone, 13, 0, {});
  }
}

}  // namespace game::sound::song::songs

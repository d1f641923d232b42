// The track reader: event bytes to pending events, with the controllers the
// reader itself acts on (tempo, loop points, marks, reset-all).
#include "game/src/sound/song/songs.hpp"

namespace game::sound::song::reader {

using songs::Pending;
using songs::SongState;
using songs::Track;

namespace {

// A read at or past the end gives 0xFF and ends the track.
std::uint8_t next(SongState& s, Track& t) {
  if (t.position >= s.bytes.size()) {
    t.ended = true;
    return 0xFF;
  }
  return s.bytes[t.position++];
}

std::uint16_t read_delta(SongState& s, Track& t) {
  std::uint32_t d = 0;
  // A delta never needs more than a few bytes; bound it so a run of set
  // bits cannot read on forever.
  for (int i = 0; i < 8; ++i) {
    const std::uint8_t b = next(s, t);
    if (t.ended) break;
    d = (d << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) break;
  }
  return static_cast<std::uint16_t>(d);
}

void delta_in(songs::Songs& songs, SongState& s, std::size_t i) {
  Track& t = s.tracks[i];
  t.delta = read_delta(s, t);
  if (songs.time_base != 0) scale_delta(s, i);
}

void reset_all(SongState& s) {
  s.main_volume = 127;
  s.changed = false;
  s.reset_tracks();
}

// Acts on a controller the reader itself cares about.
void reader_control(SongState& s, Track& t, std::uint8_t c, std::uint8_t v) {
  switch (c) {
    case 6:
      if (s.nrpn[t.channel & 15] == 20)
        for (Track& other : s.tracks) other.loop_count = v;
      break;
    case 30: s.main_volume = v; break;
    case 99:
      if (v == 30) s.loop_mark = 1;
      if (v == 20) s.loop_mark = 2;
      s.nrpn[t.channel & 15] = v;
      break;
    case 118:
      if (v & 0x40) {
        s.mark_b = v;
      } else if (v > 32) {
        s.mark_a = static_cast<std::uint8_t>(v - 33);
      } else {
        s.tick_counter = 0;
        s.mark_a = v;
      }
      break;
    case 120: case 121: case 123: reset_all(s); break;
    default: break;
  }
}

// Reads one event; answers whether a delta follows it.
bool read_event(songs::Songs& songs, SongState& s, std::size_t i) {
  Track& t = s.tracks[i];
  const std::uint8_t b = next(s, t);
  if (t.ended) return false;
  auto queue = [&](std::uint8_t kind, std::uint8_t x, std::uint8_t y) {
    songs.pending.push_back(Pending{kind, t.target, t.channel, x, y});
  };
  if (b < 0x80) {
    const std::uint8_t a = next(s, t);
    const std::uint8_t velocity = a & 0x7F;
    t.last_key = b;
    queue(velocity == 0 ? 1 : 0, b, velocity);
    return !t.ended && (a & 0x80) == 0;
  }
  const std::uint8_t c = b & 0x7F;
  if (c == 74 || c == 75) {
    queue(1, t.last_key, 0);
    return c == 74;
  }
  const std::uint8_t a = next(s, t);
  if (t.ended) return false;
  const std::uint8_t v = a & 0x7F;
  switch (c) {
    case 70:
      t.channel = a & 0x0F;
      t.target = s.own_index;
      break;
    case 71:
      for (Track& other : s.tracks) other.step = static_cast<std::uint16_t>(v * 2 + 2);
      break;
    case 72: queue(3, v, 0); break;
    case 73: queue(4, v, 0); break;
    case 127: t.ended = true; return false;
    default:
      queue(2, c, v);
      reader_control(s, t, c, v);
      break;
  }
  // A reset-all ends every track, this one too.
  return !s.tracks[i].ended && (a & 0x80) == 0;
}

}  // namespace

void scale_delta(SongState& s, std::size_t i) {
  Track& t = s.track(i);
  const std::uint16_t d = t.delta, r = t.remainder;
  auto with = [&](std::uint32_t sum, int shift, std::uint16_t mask) {
    sum &= 0xFFFF;
    t.delta = static_cast<std::uint16_t>(sum >> shift);
    t.remainder = static_cast<std::uint16_t>(sum & mask);
  };
  switch (s.time_base) {
    case 48: with(d * 10u + r, 2, 3); break;
    case 96: with(d * 5u + r, 2, 3); break;
    case 192: case 240: with(d + r, 1u, 1); break;
    case 288: case 360: t.delta = static_cast<std::uint16_t>(d / 3); break;
    case 384: case 480: with(d + r, 2, 3); break;
    case 768: case 960: with(d + r, 3, 7); break;
    default: break;
  }
}

void read_first_delta(songs::Songs& songs, std::size_t song, std::size_t i) {
  SongState& s = songs.states[song];
  Track& t = s.tracks[i];
  t.ended = false;
  t.last_key = 0;
  t.remainder = 0;
  delta_in(songs, s, i);
}

void song_tick(songs::Songs& songs, std::size_t song, std::size_t i) {
  SongState& s = songs.states[song];
  if (s.tracks[i].delta != 0) {
    --s.tracks[i].delta;
    return;
  }
  // Events until a delta above zero; a track only ends by its end event or
  // by running out of bytes, so this loop always moves forward.
  while (!s.tracks[i].ended) {
    if (!read_event(songs, s, i)) {
      if (s.tracks[i].ended) return;
      continue;
    }
    delta_in(songs, s, i);
    if (s.tracks[i].ended) return;
    if (s.tracks[i].delta > 0) {
      --s.tracks[i].delta;
      return;
    }
  }
}

void apply_loop_marks(SongState& s) {
  if (s.loop_mark == 2) {
    for (Track& t : s.tracks) {
      t.saved_position = t.position;
      t.saved_delta = t.delta;
      t.saved_remainder = t.remainder;
      t.saved_ended = t.ended;
      t.saved_last_key = t.last_key;
      t.loop_count = 127;
    }
    s.saved_tick_counter = s.tick_counter;
  } else if (s.loop_mark == 1) {
    for (Track& t : s.tracks) {
      if (t.loop_count == 0) continue;
      if (t.loop_count != 127) --t.loop_count;
      t.position = t.saved_position;
      t.delta = t.saved_delta;
      t.remainder = t.saved_remainder;
      t.ended = t.saved_ended;
      t.last_key = t.saved_last_key;
    }
    s.tick_counter = s.saved_tick_counter;
  }
  s.loop_mark = 0;
}

}  // namespace game::sound::song::reader

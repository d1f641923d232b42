/*
 * Turns a song channel's controller numbers into changes on its record, its voices or its bank's
 * tones, and moves the running effects on. control_on stores the value and, where voices must hear
 * it at once, walks them through each_voice_of. Data entry goes by the NRPN bytes stored before it
 * and ends in set_tone. slow_pass steps the channels first, since pitch::update then reads their
 * offsets for the voices, and last of all retires voices that the mixer has finished.
 */
#include "game/src/sound/notes/controls.hpp"

#include <algorithm>

#include "game/src/sound/notes/notes.hpp"
#include "game/src/sound/notes/pitch.hpp"
#include "game/src/sound/notes/volume.hpp"
#include "game/src/world.hpp"

namespace game::sound::notes::controls {

using voices::Kind;

namespace {

template <typename F>
void each_voice_of(world::World& world, std::uint64_t song, std::uint8_t channel, F&& f) {
  auto& list = world.sound.voices.voices;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const voices::Voice& v = list[i];
    if (v.song_voice && v.song == song && v.channel == channel) f(i, list[i]);
  }
}

void restore_bank(voices::Bank* bank) {
  if (!bank) return;
  for (auto& program : bank->programs)
    for (auto& tone : program.tones) set_tone(tone, 13, 0, {});
}

// Depth comes before ramp: a new depth clears the ramp, and the ramp's increment is divided out of
// the depth already set. Vibrato value 64 gives 64 * 16 = 1024, and a ramp of 10 then adds 1024 /
// 10 = 102 a pass.
void set_wobble(voices::Wobble& w, std::uint8_t which, std::uint8_t v, std::uint16_t depth_unit) {
  switch (which) {
    case 0: w.delay = static_cast<std::uint16_t>(v * 2); break;
    case 1: w.speed = v; break;
    case 2:
      w.depth = static_cast<std::uint16_t>(v * depth_unit);
      w.ramp = 0;
      break;
    case 3:
      w.ramp = v;
      if (v != 0 && w.depth != 0) w.increment = static_cast<std::uint16_t>(std::max(w.depth / v, 1));
      break;
    default: break;
  }
}

// One pass of a vibrato or tremolo; answers the offset.
std::int16_t wobble(voices::Wobble& w, std::int32_t divisor) {
  if (w.delay_counter < w.delay) {
    ++w.delay_counter;
    return w.offset;
  }
  // The first ramp pass starts from zero whatever depth was left over. With increment 102 and ramp
  // 10 it climbs to 1020, and the pass after that takes the exact depth, 1024, which makes up the
  // division's remainder.
  if (w.ramp_done < w.ramp) {
    w.current_depth = static_cast<std::uint16_t>((w.ramp_done == 0 ? 0 : w.current_depth) + w.increment);
    ++w.ramp_done;
  } else {
    w.current_depth = w.depth;
  }
  // The 8-bit phase is folded into a triangle: phase 32 gives 64, 64 gives the peak 128, 96 gives
  // 64 again, and 192 gives -128. At depth 1024 and divisor 1024 the peak is 128, one semitone in
  // pitch units.
  w.phase = static_cast<std::uint8_t>(w.phase + w.speed);
  std::int32_t t = static_cast<std::int8_t>(static_cast<std::uint8_t>(w.phase * 2));
  t = t < 0 ? -t : t;
  if (w.phase & 0x80) t = -t;
  w.offset = static_cast<std::int16_t>(t * w.current_depth / divisor);
  return w.offset;
}

}  // namespace

// Settings that need segments leave the tone as it is when none came along. The edit lands in the
// loaded bank and reaches later notes from that slot; a sounding voice has its own envelope copy
// from note_on.
void set_tone(voices::Tone& tone, std::uint8_t lsb, std::uint8_t d, std::span<const engine::mixer::EnvelopeSegment> s) {
  auto pick_sustain = [&] { tone.envelope.sustain = tone.sustain.goes_down ? tone.sustain.falling : tone.sustain.rising; };
  switch (lsb) {
    case 1: tone.mode = d; break;
    case 2: tone.lowest = d; break;
    case 3: tone.highest = d; break;
    case 4: case 5: if (!s.empty()) tone.envelope.attack = s[0]; break;
    case 6:
      if (!s.empty()) {
        tone.envelope.decay.time = s[0].time;
        tone.envelope.decay.floor = s[0].floor;
      }
      break;
    case 7: if (!s.empty()) tone.envelope.decay.to_level = s[0].to_level; break;
    case 8: case 9:
      if (s.size() >= 2) {
        tone.sustain.rising = s[0];
        tone.sustain.falling = s[1];
        pick_sustain();
      }
      break;
    case 10: case 11: if (!s.empty()) tone.envelope.release = s[0]; break;
    case 12:
      tone.sustain.goes_down = d <= 64;
      pick_sustain();
      break;
    case 13:
      // Undoes the edits to envelope and sustain from the kept copies; mode and key range stay as
      // edited.
      tone.envelope = tone.kept_envelope;
      tone.sustain = tone.kept_sustain;
      break;
    default: break;
  }
}

void data_entry(world::World& world, std::uint64_t song, std::uint8_t channel) {
  auto& vs = world.sound.voices;
  voices::Channel& ch = vs.channel(true, song, channel);
  const std::uint8_t lsb = ch.nrpn_lsb, msb = ch.nrpn_msb, d = ch.data;
  // Sets the key the next portamento starts from; it needs no bank, so it comes before the bank
  // lookup.
  if (lsb == 23) {
    ch.last_key = d;
    return;
  }
  const auto& states = world.song_player.songs.states;
  const std::int64_t song_bank = song < states.size() ? states[song].bank_slot : -1;
  voices::Bank* bank = vs.bank(ch.bank_override <= 16 ? ch.bank_override : song_bank);
  std::span<const engine::mixer::EnvelopeSegment> segments;
  if (song < vs.envelope_changes.size()) {
    for (const auto& change : vs.envelope_changes[song]) {
      if (change.setting == lsb && change.value == d) {
        segments = change.segments;
        break;
      }
    }
  }
  if (!bank || ch.program >= bank->programs.size()) return;
  auto& tones = bank->programs[ch.program].tones;
  // MSB 16 addresses all tones of the program; otherwise the low four bits are the index of one
  // tone.
  if (msb == 16 && lsb <= 13) {
    for (auto& tone : tones) set_tone(tone, lsb, d, segments);
  } else if ((msb & 15u) < tones.size()) {
    set_tone(tones[msb & 15], lsb, d, segments);
  }
}

void send_pitches(world::World& world, engine::mixer::Mixer* mixer, std::uint64_t song, std::uint8_t channel) {
  each_voice_of(world, song, channel, [&](std::size_t i, voices::Voice&) { pitch::update(world, mixer, i, true); });
}

void control_on(world::World& world, engine::mixer::Mixer* mixer, std::uint64_t song, std::uint8_t channel,
                std::uint8_t c, std::uint8_t v) {
  auto& vs = world.sound.voices;
  voices::Channel& ch = vs.channel(true, song, channel);
  const auto& states = world.song_player.songs.states;
  const bool known = song < states.size();
  const std::int64_t song_bank = known ? states[song].bank_slot : -1;
  const std::uint16_t main_volume = known ? states[song].main_volume : 127;
  switch (c) {
    case 0: ch.bank_override = v; break;
    case 1: {
      ch.mod_wheel = v;
      // In mode 64 and up the wheel sets the period and controller 2 the limit; below that the
      // roles swap. With mode 0, wheel 64 and period 16, the limit is 64 * 2 = 128, one semitone,
      // and the rate 64 * 8 / 16 = 32 a slow pass.
      if (ch.mod_mode >= 64) {
        ch.mod_period = v;
        if (v != 0 && ch.mod_limit != 0) ch.mod_rate = static_cast<std::int16_t>(ch.mod_limit / v * 2);
      } else {
        const bool had_period = ch.mod_period != 0;
        ch.mod_limit = static_cast<std::int16_t>(v * 2);
        if (v != 0 && had_period) ch.mod_rate = static_cast<std::int16_t>(v * 8 / ch.mod_period);
      }
      // The forced send is what takes the modulation off: with the wheel at zero, pitch::update
      // without force may find nothing to do and leave the voice at its last offset.
      if (v == 0 || ch.mod_limit == 0 || ch.mod_period == 0 || ch.mod_rate == 0) {
        ch.mod_current = 0;
        send_pitches(world, mixer, song, channel);
      }
      break;
    }
    case 2:
      if (ch.mod_mode >= 64) ch.mod_limit = static_cast<std::int16_t>(v * 2);
      else ch.mod_period = v;
      break;
    case 3: ch.mod_mode = v; break;
    case 4: ch.bend_at_key_on = v; break;
    case 5: ch.porta_time = v; break;
    case 6:
      ch.data = v;
      if (ch.nrpn_msb != 20 && ch.nrpn_msb != 30) data_entry(world, song, channel);
      break;
    case 7: case 10: case 11: case 12: {
      if (c == 7) ch.volume = v;
      if (c == 10) ch.pan = v == 0 ? 1 : v;
      if (c == 11) ch.expression = v;
      if (c == 12) ch.curve = v;
      each_voice_of(world, song, channel, [&](std::size_t i, voices::Voice& voice) {
        if (voice.sounding == 0) return;
        volume::compute(world, i, song_bank, main_volume);
        volume::set(world, mixer, i, voice.level_left, voice.level_right);
      });
      break;
    }
    case 13:
      ch.random.rate = v;
      // Voices run on their own copy made at note-on, so the rate is written to them too. The
      // vibrato and tremolo controllers below change the channel alone and are heard from the next
      // note.
      each_voice_of(world, song, channel, [&](std::size_t, voices::Voice& voice) { voice.random.rate = v; });
      break;
    case 14:
      ch.random.depth = v;
      each_voice_of(world, song, channel, [&](std::size_t, voices::Voice& voice) { voice.random.depth = v; });
      break;
    case 15: ch.reverse = v; break;
    case 16: ch.key_pan = v; break;
    case 20: case 21: case 22: case 23: set_wobble(ch.vibrato, c - 20, v, 16); break;
    case 25: case 26: case 27: case 28: set_wobble(ch.tremolo, c - 25, v, 128); break;
    case 30: {
      auto& list = vs.voices;
      for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].song_voice && list[i].song == song) volume::set(world, mixer, i, list[i].level_left, list[i].level_right);
      break;
    }
    case 64:
      if (v >= 64) {
        each_voice_of(world, song, channel, [](std::size_t, voices::Voice& voice) { voice.sustained = true; });
      } else {
        each_voice_of(world, song, channel, [&](std::size_t i, voices::Voice& voice) {
          // Bit 7 of the velocity marks a voice whose note_off came while the pedal was down; it
          // is released now. Other voices just lose the sustain mark and end with their own
          // note_off.
          if (voice.sustained && (voice.velocity & 0x80)) {
            voices::send(vs, mixer, {.kind = Kind::Release, .voice = static_cast<std::uint32_t>(i)});
            voice.sounding = 0;
            voice.busy = 0;
          }
          voice.sustained = false;
        });
      }
      vs.channel(true, song, channel).sustain = v >= 64;
      break;
    case 91: ch.reverb_mode = v; break;
    case 98: ch.nrpn_lsb = v; break;
    case 99: ch.nrpn_msb = v; break;
    case 119: restore_bank(vs.bank(song_bank)); break;
    case 120: case 121: case 123: notes::silence_song(world, mixer, song); break;
    case 126: ch.mono = v; break;
    default: break;
  }
}

void slow_pass(world::World& world, engine::mixer::Mixer* mixer) {
  auto& vs = world.sound.voices;
  auto& states = world.song_player.songs.states;
  for (std::size_t s = 0; s < states.size(); ++s) {
    if (states[s].state != 1) continue;
    for (std::uint8_t c = 0; c < 16; ++c) {
      voices::Channel& ch = vs.channel(true, s, c);
      if (ch.mod_wheel == 0) {
        ch.mod_current = 0;
      } else if (!ch.mod_falling) {
        // Modulation is a triangle between the limit and its negative. With limit 128 and rate 32
        // it takes 4 passes from 0 to 128, then 8 down to -128. A step that would reach or pass
        // the limit lands on it and turns round.
        if (static_cast<std::int16_t>(ch.mod_current + ch.mod_rate) < ch.mod_limit) {
          ch.mod_current = static_cast<std::int16_t>(ch.mod_current + ch.mod_rate);
        } else {
          ch.mod_current = ch.mod_limit;
          ch.mod_falling = true;
        }
      } else {
        if (static_cast<std::int16_t>(ch.mod_current - ch.mod_rate) > -ch.mod_limit) {
          ch.mod_current = static_cast<std::int16_t>(ch.mod_current - ch.mod_rate);
        } else {
          ch.mod_current = static_cast<std::int16_t>(-ch.mod_limit);
          ch.mod_falling = false;
        }
      }
      if (ch.porta_time != 0) {
        // The offset grows from 0 to the distance note_on worked out and is held there; a last
        // step that would overshoot is cut short.
        if (ch.porta_up) {
          ch.porta_offset = std::min<std::int16_t>(static_cast<std::int16_t>(ch.porta_offset + ch.porta_step),
                                                   ch.porta_distance);
        } else if (ch.porta_step - ch.porta_offset < ch.porta_distance) {
          ch.porta_offset = static_cast<std::int16_t>(ch.porta_offset - ch.porta_step);
        } else {
          ch.porta_offset = static_cast<std::int16_t>(-ch.porta_distance);
        }
      }
    }
  }
  const auto& randoms = world.data->sounds.random_pitches;
  for (std::size_t i = 0; i < vs.voices.size(); ++i) {
    voices::Voice& v = vs.voices[i];
    if (!v.song_voice || v.song >= states.size() || states[v.song].state != 1) continue;
    // The result stays in the voice's offset, which pitch::update reads further down, so vibrato
    // and random pitch must be stepped before that call.
    if (v.vibrato.depth != 0) wobble(v.vibrato, 1024);
    if (v.tremolo.depth != 0) {
      const std::int16_t offset = wobble(v.tremolo, 256);
      // The offset is added to the stored levels just for the command, so it does not pile up from
      // pass to pass.
      if (offset != v.last_tremolo) {
        v.last_tremolo = offset;
        voices::send(vs, mixer,
                     {.kind = Kind::Levels,
                      .voice = static_cast<std::uint32_t>(i),
                      .left = std::clamp<std::int32_t>(v.level_left + offset, 0, 16383),
                      .right = std::clamp<std::int32_t>(v.level_right + offset, 0, 16383)});
      }
    }
    if (v.random.rate != 0) {
      // The rate fills an accumulator, and a new offset is drawn when it reaches 127. Rate 32 goes
      // 32, 64, 96, 128 and draws on the fourth pass. The index wraps after 255, and a position
      // past the table's end gives 0.
      v.random.accumulator = static_cast<std::uint8_t>(v.random.accumulator + v.random.rate);
      if (v.random.rate == 127 || v.random.accumulator >= 127) {
        v.random.accumulator &= 0x7F;
        const std::size_t at = v.random.index;
        v.random.index = static_cast<std::uint8_t>(v.random.index + 1);
        const std::int32_t entry = at < randoms.size() ? randoms[at] : 0;
        v.random.offset = static_cast<std::int16_t>(entry * v.random.depth / 4);
      }
    }
    pitch::update(world, mixer, i, false);
    if (states[v.song].changed) volume::set(world, mixer, i, v.level_left, v.level_right);
  }
  // Cleared after the voice loop, so that each voice of the song has seen the mark.
  for (auto& s : states)
    if (s.state == 1) s.changed = false;
  if (!mixer) return;
  auto& numbers = world.sound.requests.effect_numbers;
  for (std::size_t i = 0; i < vs.voices.size(); ++i) {
    voices::Voice& v = vs.voices[i];
    if (v.sounding == 0 || !v.id || v.busy == 0) continue;
    if (mixer->playing(*v.id)) continue;
    // A voice the mixer no longer plays gets one more pass before it is retired: the first turns 1
    // into 2, the next releases it and clears its effect number.
    if (v.sounding == 1) {
      v.sounding = 2;
      continue;
    }
    voices::send(vs, mixer, {.kind = Kind::Release, .voice = static_cast<std::uint32_t>(i)});
    v.sounding = 0;
    v.busy = 0;
    if (i < numbers.size()) numbers[i] = 0;
  }
}

}  // namespace game::sound::notes::controls

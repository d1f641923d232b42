/*
 * Turns the song reader's events into voices and channel state. dispatch hands notes to note_on
 * and note_off and controllers to controls, and stores bend and program on the channel, where they
 * are picked up later. note_on goes through the program's tones that cover the key, takes a voice,
 * copies the tone and channel settings into it, works out levels and pitch, and then sends the
 * key-on. A later note_off finds the voice again by song, channel and key.
 */
#include "game/src/sound/notes/notes.hpp"

#include "game/src/sound/notes/controls.hpp"
#include "game/src/sound/notes/pitch.hpp"
#include "game/src/sound/notes/voices.hpp"
#include "game/src/sound/notes/volume.hpp"
#include "game/src/world.hpp"

namespace game::sound::notes::notes {

using voices::Kind;

namespace {

constexpr std::size_t FIRST_RESERVED = 22, RESERVED_END = 24;

// With a mixer the busy mark is not asked: a released voice may still be ringing out, and it is
// free once the mixer has stopped playing it.
bool is_free(const voices::Voice& v, engine::mixer::Mixer* mixer) {
  if (mixer) return !v.id || !mixer->playing(*v.id);
  return v.busy == 0;
}

void forget_effect(world::World& world, std::size_t i) {
  auto& numbers = world.sound.requests.effect_numbers;
  if (i < numbers.size()) numbers[i] = 0;
}

std::uint32_t index(std::size_t i) { return static_cast<std::uint32_t>(i); }

}  // namespace

std::size_t free_voice(world::World& world, engine::mixer::Mixer* mixer) {
  auto& list = world.sound.voices.voices;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i == 22 || i == 23) continue;
    if (is_free(list[i], mixer)) return i;
  }
  // A list of 22 or 23 voices is first filled up to 24, so the appended voice gets index 24 and
  // not a reserved one. Growing can move the voices, so references taken before this call must not
  // be used after it.
  if (list.size() == FIRST_RESERVED || list.size() == FIRST_RESERVED + 1) list.resize(RESERVED_END);
  list.emplace_back();
  return list.size() - 1;
}

void cut(world::World& world, engine::mixer::Mixer* mixer, std::size_t i) {
  voices::Voice& v = world.sound.voices.voices[i];
  // The stop command also clears the id in voices::send, so a voice that has been cut counts as
  // free with or without a mixer.
  if (v.id || v.busy) voices::send(world.sound.voices, mixer, {.kind = Kind::Stop, .voice = index(i)});
  v.busy = 0;
}

void release(world::World& world, engine::mixer::Mixer* mixer, std::size_t i) {
  voices::Voice& v = world.sound.voices.voices[i];
  v.key = 0;
  v.sounding = 0;
  voices::send(world.sound.voices, mixer, {.kind = Kind::Release, .voice = index(i)});
  v.busy = 0;
}

void note_on(world::World& world, engine::mixer::Mixer* mixer, std::uint64_t song, std::uint8_t channel,
             std::uint8_t k, std::uint8_t velocity) {
  auto& vs = world.sound.voices;
  auto& states = world.song_player.songs.states;
  std::int32_t song_bank = -1;
  std::uint16_t song_left = 127, song_right = 127, main_volume = 127;
  if (song < states.size()) {
    song_bank = states[song].bank_slot;
    song_left = states[song].level_left;
    song_right = states[song].level_right;
    main_volume = states[song].main_volume;
  }
  voices::Channel& ch = vs.channel(true, song, channel);
  // A bank override of 0 to 16 wins over the song's slot. Without one, an unknown song has slot
  // -1, which finds no bank, and the note is dropped.
  const std::int64_t slot = ch.bank_override <= 16 ? ch.bank_override : song_bank;
  voices::Bank* bank = vs.bank(slot);
  if (!bank || ch.program >= bank->programs.size() || bank->programs[ch.program].tones.empty()) return;
  const std::uint8_t program_index = ch.program;
  const std::size_t tone_count = bank->programs[program_index].tones.size();
  for (std::size_t t = 0; t < tone_count; ++t) {
    // Re-read each time: a voice allocation may grow lists, never the bank.
    const voices::Program& program = bank->programs[program_index];
    const voices::Tone& tone = program.tones[t];
    if (tone.sample == 0 || k < tone.lowest || k > tone.highest) continue;
    voices::Voice* found = nullptr;
    std::size_t vi = 0;
    bool legato = false;
    if (ch.mono != 0) {
      for (std::size_t i = 0; i < vs.voices.size(); ++i) {
        const voices::Voice& v = vs.voices[i];
        if (v.song_voice && v.song == song && v.channel == channel) {
          found = &vs.voices[i];
          vi = i;
          break;
        }
      }
      if (found) {
        // A mono channel takes over its voice. If that is still sounding, the new note is legato:
        // no key-on follows, just new settings and a later pitch change.
        if (found->sounding == 0) {
          cut(world, mixer, vi);
        } else {
          legato = true;
        }
      }
    }
    if (!found) {
      vi = free_voice(world, mixer);
      cut(world, mixer, vi);
      forget_effect(world, vi);
    }
    voices::Voice& v = vs.voices[vi];
    // Portamento from the channel's last key.
    std::uint16_t base = k;
    // The voice starts at the old key and controls::slow_pass adds the growing offset. Distances
    // are in 1/128 semitones: from 60 to 64 with time 32 there are 4 * 128 = 512 to go in steps of
    // 4 * 512 / 32 = 64, so 8 slow passes.
    if (ch.porta_time != 0) {
      const std::uint8_t last = ch.last_key;
      ch.porta_offset = 0;
      if (last < k) {
        ch.porta_up = true;
        ch.porta_distance = static_cast<std::int16_t>((k - last) * 128);
        ch.porta_step = static_cast<std::int16_t>((k - last) * 512 / ch.porta_time);
      } else if (last > k) {
        ch.porta_up = false;
        ch.porta_distance = static_cast<std::int16_t>((last - k) * 128);
        ch.porta_step = static_cast<std::int16_t>((last - k) * 512 / ch.porta_time);
      } else {
        ch.porta_step = 0;
      }
      base = last;
    }
    ch.last_key = k;
    ch.velocity = velocity;
    ch.mod_current = 0;
    v.envelope = tone.envelope;
    v.bend_up = tone.bend_up;
    v.bend_down = tone.bend_down;
    v.centre = tone.centre;
    v.fine = tone.fine;
    v.tone_volume = tone.volume;
    v.tone_pan = tone.pan;
    v.program_volume = program.volume;
    v.program_pan = program.pan;
    v.program = program_index;
    v.tone = static_cast<std::uint16_t>(t);
    v.bank = static_cast<std::uint8_t>(slot);
    v.key = v.base_key = base;
    v.song_voice = true;
    v.channel = channel;
    v.song = song;
    v.sounding = 1;
    v.velocity = velocity;
    v.sustained = ch.sustain;
    v.vibrato = voices::Wobble{ch.vibrato.delay, ch.vibrato.speed, ch.vibrato.depth, ch.vibrato.ramp,
                               ch.vibrato.increment};
    v.tremolo = voices::Wobble{ch.tremolo.delay, ch.tremolo.speed, ch.tremolo.depth, ch.tremolo.ramp,
                               ch.tremolo.increment};
    v.random = voices::RandomPitch{ch.random.rate, ch.random.depth};
    v.last_tremolo = 0;
    if (ch.random.rate != 0) v.random.offset = ch.random.offset;
    volume::compute(world, vi, song_bank, main_volume);
    // Song levels count in 128ths, so 127 turns 8192 into 8128. With reverse set, the negative
    // right level puts that side in opposite phase.
    std::int32_t right = v.level_right * song_right >> 7;
    if (ch.reverse) right = -right;
    const std::int32_t left = v.level_left * song_left >> 7;
    // From here key is the pressed key, which note_off compares, while base_key stays at the
    // portamento start that the pitch is built on.
    v.key = k;
    // No 8-bit bend equals 0xFFFF, so the next pitch::update sends the pitch. A legato note
    // depends on this, since it sends no pitch here.
    v.last_bend = 0xFFFF;
    std::uint16_t s;
    if (ch.bend_at_key_on >= 64) {
      ch.bend = 64;
      s = static_cast<std::uint16_t>(v.base_key * 128);
    } else {
      s = static_cast<std::uint16_t>(v.base_key * 128 + pitch::bend(ch.bend, v.bend_up, v.bend_down));
    }
    const std::uint16_t p = pitch::from(world.data->sounds.pitches, s, v.fine, v.centre);
    // Mode 1 turns reverb off, mode 0 follows the bit of value 4 in the tone's mode, and other
    // values turn it on.
    const bool reverb = ch.reverb_mode != 1 && (ch.reverb_mode != 0 || (tone.mode & 4) != 0);
    if (legato || (left == 0 && right == 0)) {
      voices::send(vs, mixer, {.kind = Kind::Reverb, .voice = index(vi), .reverb = reverb});
      continue;
    }
    const voices::BankSound* sound =
        tone.sample - 1u < bank->sounds.size() ? &bank->sounds[tone.sample - 1u] : nullptr;
    voices::send(vs, mixer,
                 {.kind = Kind::KeyOn, .voice = index(vi), .pitch = p, .left = left, .right = right, .reverb = reverb},
                 &*v.envelope, sound);
    v.busy = 1;
  }
}

void note_off(world::World& world, engine::mixer::Mixer* mixer, std::uint64_t song, std::uint8_t channel,
              std::uint8_t key) {
  auto& list = world.sound.voices.voices;
  for (std::size_t i = 0; i < list.size(); ++i) {
    voices::Voice& v = list[i];
    if (!v.song_voice || v.song != song || v.channel != channel || v.key != key) continue;
    // The pedal holds the note: it is marked in bit 7 and released when controller 64 drops below
    // 64.
    if (v.sustained) {
      v.velocity |= 0x80;
    } else {
      voices::send(world.sound.voices, mixer, {.kind = Kind::Release, .voice = index(i)});
      v.sounding = 0;
      v.busy = 0;
    }
  }
}

void silence_song(world::World& world, engine::mixer::Mixer* mixer, std::uint64_t song) {
  auto& vs = world.sound.voices;
  for (std::size_t i = 0; i < vs.voices.size(); ++i) {
    voices::Voice& v = vs.voices[i];
    if (!v.song_voice || v.song != song) continue;
    // Both levels default to 0. This must come before cut, whose stop command clears the id that
    // the mute needs.
    voices::send(vs, mixer, {.kind = Kind::Levels, .voice = index(i)});
    v.vibrato = {};
    v.tremolo = {};
    v.random = {};
    v.last_tremolo = 0;
    v.sustained = false;
    v.pan = 64;
    cut(world, mixer, i);
  }
  const std::size_t first = static_cast<std::size_t>(song) * 16;
  for (std::size_t c = first; c < first + 16 && c < vs.channels.size(); ++c) vs.channels[c] = voices::Channel{};
}

void dispatch(world::World& world, engine::mixer::Mixer* mixer, const song::songs::Pending& e) {
  switch (e.kind) {
    case 0: note_on(world, mixer, e.song, e.channel, e.a, e.b); break;
    case 1: note_off(world, mixer, e.song, e.channel, e.a); break;
    case 2: controls::control_on(world, mixer, e.song, e.channel, e.a, e.b); break;
    // Sends nothing itself: the slow pass finds that the bend differs from the voice's last one. A
    // program change waits for the next note_on.
    case 3: world.sound.voices.channel(true, e.song, e.channel).bend = e.a; break;
    case 4: world.sound.voices.channel(true, e.song, e.channel).program = e.a; break;
    default: break;
  }
}

}  // namespace game::sound::notes::notes

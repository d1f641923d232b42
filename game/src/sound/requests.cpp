/*
 * Starts, updates and stops sound effects by their number in the sound effect table. A request
 * looks up its entry, turns base volume, balance and attenuation into a left and right level, and
 * starts tones on voices with the effects volume applied. play_sound notes which voice holds which
 * number and its starting pitch, and update_playing relies on those notes to find and bend the
 * voice later. The feel fields of the voices are filled just before tones start and switched off
 * right after, so they hold for one request only.
 */
#include "game/src/sound/requests.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/core/src/log.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/notes/notes.hpp"
#include "game/src/world.hpp"

namespace game::sound::requests {

namespace {

const data::SoundEffect* entry_or_say(const world::World& w, std::uint32_t n) {
  const auto* e = w.data->sound_effect(n);
  if (!e) engine::log::line("sound", "sound {} is past the game's sound effect table", n);
  return e;
}

struct Levels {
  std::int32_t left = 0, right = 0;
};

// Base 120 with attenuation 64 gives 120 - 120 * 64 / 255 = 90; balance 64 then takes 90 * 64 >> 7
// = 45 off the left, so the sound leans right. A negative balance lowers the right side instead.
// Balance must stay within -127..127, since the positive side is masked to seven bits and 128
// would count as centred.
Levels levels_of(const world::World& w, const data::SoundEffect& e, std::int32_t balance, std::int32_t attenuation) {
  const std::int32_t base = w.sound.requests.effect_base + e.volume_offset;
  const std::int32_t level = base - base * attenuation / 255;
  Levels l{level, level};
  if (w.sound.requests.stereo) {
    if (balance >= 0) l.left -= (balance & 0x7F) * level >> 7;
    else l.right -= (-balance) * level >> 7;
  }
  // A negative volume offset can push the level below 0, which would otherwise go on as a negative
  // volume.
  l.left = std::max(l.left, 0);
  l.right = std::max(l.right, 0);
  return l;
}

// Only the first pair listed for the number counts. A pair of two zeros leaves feel off, yet the
// number is still added to the started list.
void hand_feel(world::World& w, std::uint32_t n) {
  auto& vs = w.sound.voices;
  vs.feel = false;
  for (const auto& [number, pair] : w.sound.requests.feel_pairs) {
    if (number != n) continue;
    vs.feel_pair = pair;
    vs.feel = pair[0] != 0.0f || pair[1] != 0.0f;
    w.sound.started.push_back(static_cast<std::uint16_t>(n));
    return;
  }
}

}  // namespace

void run_tasks(world::World& world) { tasks::run_tasks(world); }

void stop(world::World& w, std::uint32_t n) {
  const auto* e = entry_or_say(w, n);
  if (!e) return;
  notes::direct::key_off(w, w.sound.links.mixer, e->bank, e->program, e->note);
}

void stop_radio(world::World& w) {
  w.sound.room_state[0] = w.sound.room_state[1] = ~std::uint64_t{0};
  stop(w, 1321);
  stop(w, 1322);
}

}  // namespace game::sound::requests

namespace game::sound::requests::sfx {

// Every tone of the program whose key range holds the entry's note gets a voice of its own, and
// the last one started is the answer. The early exits leave last_voice as it was; past them it is
// written even when nothing started.
std::int32_t play_sound(world::World& w, std::uint32_t n, std::int32_t balance, std::int32_t attenuation) {
  tasks::control(w, 0);  // the first use, when not yet done
  if (n == data::FIRST_EFFECT) return -1;
  const auto* e = entry_or_say(w, n);
  if (!e) return -1;
  Requests& r = w.sound.requests;
  auto* mixer = w.sound.links.mixer;
  const Levels l = levels_of(w, *e, balance, attenuation);
  const std::int32_t in_left = static_cast<std::int16_t>(l.left * w.sound.effects >> 7);
  const std::int32_t in_right = static_cast<std::int16_t>(l.right * w.sound.effects >> 7);
  hand_feel(w, n);
  std::int32_t result = -1;
  if (n == 1321 || n == 1322) {
    // These two sounds have fixed voices, 22 and 23, which update_playing assumes as well; change
    // both places together.
    const std::size_t v = n == 1321 ? 22 : 23;
    const notes::direct::ToneAddress a{e->program, e->tone, e->bank, e->note, static_cast<std::uint8_t>(n == 1321 ? 0 : 120)};
    if (notes::direct::play_tone(w, mixer, v, a, in_left, in_right)) result = static_cast<std::int32_t>(v);
  } else if (const auto* bank = w.sound.voices.bank(e->bank); bank && e->program < bank->programs.size()) {
    const std::size_t count = bank->programs[e->program].tones.size();
    for (std::size_t t = 0; t < count; ++t) {
      const auto& tone = w.sound.voices.bank(e->bank)->programs[e->program].tones[t];
      // Tones without a sample or outside the note's range are skipped before free_voice is
      // called, so they claim no voice.
      if (tone.sample == 0 || e->note < tone.lowest || e->note > tone.highest || e->note >= 128) continue;
      const std::size_t v = notes::notes::free_voice(w, mixer);
      const notes::direct::ToneAddress a{e->program, static_cast<std::uint8_t>(t), e->bank, e->note, 0};
      if (notes::direct::play_tone(w, mixer, v, a, in_left, in_right)) result = static_cast<std::int32_t>(v);
    }
  }
  w.sound.voices.feel = false;
  r.last_voice = result;
  // The number is wiped from its old slots first, even if nothing started, so that at most one
  // voice carries it and update_playing can't follow a stale one.
  std::replace(r.effect_numbers.begin(), r.effect_numbers.end(), static_cast<std::uint16_t>(n), std::uint16_t{0});
  std::uint16_t start_pitch = 0;
  if (result >= 0) {
    const auto v = static_cast<std::size_t>(result);
    // Both lists grow on demand and may be shorter than the voice list, so readers must check
    // their size.
    if (r.effect_numbers.size() <= v) r.effect_numbers.resize(v + 1);
    if (r.start_pitches.size() <= v) r.start_pitches.resize(v + 1);
    r.effect_numbers[v] = static_cast<std::uint16_t>(n);
    start_pitch = r.start_pitches[v] = w.sound.voices.voices[v].last_pitch;
  }
  // The logged levels are those before the effects volume is applied.
  if (r.log)
    r.log->push_back(LogRecord{n, result, static_cast<std::uint16_t>(l.left), static_cast<std::uint16_t>(l.right),
                               static_cast<std::uint16_t>(r.hold_level), start_pitch,
                               static_cast<std::uint8_t>(w.sound.voices.menu_sound)});
  return result;
}

// Starts the entry's own tone only, not every tone that covers the note as play_sound does. It
// doesn't enter the voice in effect_numbers, so update_playing gets no slot from this call.
std::int32_t play_with_pitch(world::World& w, std::uint32_t n, std::int32_t balance, std::int32_t attenuation,
                             std::int32_t c) {
  tasks::control(w, 0);
  if (n == data::FIRST_EFFECT) return -1;
  const auto* e = entry_or_say(w, n);
  if (!e) return -1;
  Requests& r = w.sound.requests;
  // Paired with the current length of the record, which keeps the effect's place among the
  // recorded entries.
  if (r.recording) r.recorded_effects.emplace_back(r.recorded.size(), static_cast<std::uint16_t>(n));
  // An offset of 64 gives 320, which is 2 whole keys (320 / 127) and 66 left over for the fine
  // part.
  const auto five = static_cast<std::int16_t>(5 * c);
  const std::int32_t magnitude = std::abs(static_cast<std::int32_t>(five)) % 127;
  const auto key = static_cast<std::uint8_t>(e->note + five / 127);
  const auto fine = static_cast<std::uint8_t>(c > 0 ? magnitude : magnitude ^ 127);
  const Levels l = levels_of(w, *e, balance, attenuation);
  hand_feel(w, n);
  auto* mixer = w.sound.links.mixer;
  const std::size_t v = notes::notes::free_voice(w, mixer);
  const notes::direct::ToneAddress a{e->program, e->tone, e->bank, key, fine};
  const bool played = notes::direct::play_tone(w, mixer, v, a, static_cast<std::int16_t>(l.left * w.sound.effects >> 7),
                                               static_cast<std::int16_t>(l.right * w.sound.effects >> 7));
  w.sound.voices.feel = false;
  r.last_voice = played ? static_cast<std::int32_t>(v) : -1;
  return r.last_voice;
}

// The number is noted before play_sound looks it up, so a number past the table is recorded too.
std::int32_t play_noted(world::World& w, std::uint32_t n, std::int32_t balance, std::int32_t attenuation) {
  Requests& r = w.sound.requests;
  if (r.recording) r.recorded_effects.emplace_back(r.recorded.size(), static_cast<std::uint16_t>(n));
  return play_sound(w, n, balance, attenuation);
}

void play(world::World& w, std::uint32_t n) {
  Requests& r = w.sound.requests;
  if (r.recording) r.recorded_effects.emplace_back(r.recorded.size(), static_cast<std::uint16_t>(n));
  // Attenuation 64 takes off about a quarter: a base of 120 plays at 90.
  play_sound(w, n, 0, 64);
}

void play_at_with_pitch(world::World& w, std::uint32_t n, std::int32_t, std::int32_t volume, std::int32_t flags) {
  // Setting bits 0 and 1 turns off balance and distance, so the origin passed here is only a
  // filler; bit 2 still passes through from the caller.
  play_at_with_pitch(w, n, requests::Position{}, volume, flags | 3);
}

// Does nothing when no voice carries the number. Otherwise it sends new levels and then a new
// pitch straight to the voice, without restarting the tone.
void update_playing(world::World& w, std::uint32_t n, std::int32_t balance, std::int32_t attenuation,
                    std::int8_t pitch) {
  if (n == data::FIRST_EFFECT) return;
  const auto* e = entry_or_say(w, n);
  if (!e) return;
  Requests& r = w.sound.requests;
  std::int64_t voice = -1;
  if (n == 1321) voice = 22;
  else if (n == 1322) voice = 23;
  else
    for (std::size_t i = 0; i < r.effect_numbers.size(); ++i)
      if (r.effect_numbers[i] == n) voice = static_cast<std::int64_t>(i);
  if (voice < 0) return;
  const Levels l = levels_of(w, *e, balance, attenuation);
  auto& vs = w.sound.voices;
  if (static_cast<std::size_t>(voice) >= vs.voices.size()) return;
  // The shifts cancel out (128 * 512 = 65536), so the result is level * effects: 90 with effects
  // 100 gives 9000. The product is formed in 64 bits because a level of 300 with effects 127 would
  // already pass the 32-bit range.
  auto scaled = [&](std::int32_t level) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(static_cast<std::int16_t>(level) << 7) *
                                      w.sound.effects * 512) >> 16);
  };
  const auto i = static_cast<std::uint32_t>(voice);
  notes::voices::send(vs, w.sound.links.mixer,
                      {.kind = notes::voices::Kind::Levels, .voice = i, .left = scaled(l.left), .right = scaled(l.right)});
  // The bend is counted from the pitch noted at the start, so repeated calls replace one another
  // instead of adding up.
  const std::uint16_t start = i < r.start_pitches.size() ? r.start_pitches[i] : 0;
  notes::voices::send(vs, w.sound.links.mixer,
                      {.kind = notes::voices::Kind::Pitch, .voice = i, .pitch = static_cast<std::uint16_t>(start + 2 * pitch)});
}

// Song voices are left alone. The kept sound is recognised by bank, program and key, so a voice
// started at a shifted key doesn't match and is cut.
void cut_all(world::World& w) {
  const std::uint16_t kept = w.sound.requests.kept_sound;
  // A kept number of 0 or FIRST_EFFECT means that nothing is kept.
  const data::SoundEffect* keep = kept != 0 && kept != data::FIRST_EFFECT ? w.data->sound_effect(kept) : nullptr;
  auto& list = w.sound.voices.voices;
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto& v = list[i];
    if (v.sounding == 0 || v.song_voice) continue;
    if (keep && v.bank == keep->bank && v.program == keep->program && v.key == keep->note) continue;
    v.sounding = 0;
    v.key = 0;
    notes::notes::cut(w, w.sound.links.mixer, i);
  }
}

}  // namespace game::sound::requests::sfx

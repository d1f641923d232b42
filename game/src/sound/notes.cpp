/*
 * Advances the songs in fixed-size ticks and plays or releases single tones outside them. A game
 * step runs the ticks that fall due; a tick moves the playing songs' tracks on and dispatches the
 * events they queue. Direct tones use the same voice list as the songs and are told apart by
 * song_voice.
 */
#include "game/src/sound/notes.hpp"

#include <algorithm>

#include "game/src/sound/notes/controls.hpp"
#include "game/src/sound/notes/notes.hpp"
#include "game/src/sound/notes/pitch.hpp"
#include "game/src/sound/notes/voices.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::sound::notes {

namespace {

void tick(world::World& world, engine::mixer::Mixer* mixer) {
  auto& songs = world.song_player.songs;
  for (std::size_t s = 0; s < songs.states.size(); ++s) {
    if (songs.states[s].state != 1) continue;
    for (std::size_t t = 0; t < songs.states[s].tracks.size(); ++t) {
      auto& track = songs.states[s].tracks[t];
      if (track.ended) continue;
      // A track reads on when its sum passes 255: 200 plus a step of 100 gives 300, so it ticks
      // once and keeps 44. A larger sum still gives a single song tick.
      const std::uint32_t sum = track.accumulator + track.step;
      track.accumulator = static_cast<std::uint16_t>(sum);
      if (sum <= 255) continue;
      track.accumulator &= 0xFF;
      if (t == 1) songs.states[s].tick_counter += 1;
      song::reader::song_tick(songs, s, t);
    }
    song::reader::apply_loop_marks(songs.states[s]);
    // Dispatching may free or restart songs; the list itself never shrinks.
    std::vector<song::songs::Pending> events = std::move(songs.pending);
    // Events queued during dispatch land in this emptied list, not in the one being walked, and
    // wait for a later drain. The old buffer is handed back only when none came, so its storage is
    // reused.
    songs.pending.clear();
    for (const auto& e : events) notes::dispatch(world, mixer, e);
    events.clear();
    if (songs.pending.empty()) songs.pending = std::move(events);
  }
  auto& vs = world.sound.voices;
  // The increment follows the reset, so the count restarts at 1 and the next pass comes eleven
  // ticks later.
  if (vs.tick_counter > 10) {
    controls::slow_pass(world, mixer);
    vs.tick_counter = 0;
  }
  vs.tick_counter += 1;
}

}  // namespace

void run_ticks(world::World& world, engine::mixer::Mixer* mixer) {
  auto& vs = world.sound.voices;
  // The overshoot past the step's end carries into the next step, which keeps the ticks evenly
  // spaced across steps.
  while (vs.accumulator < STEP_AMOUNT) {
    vs.event_time = static_cast<std::uint32_t>(vs.accumulator / WHEN_DIVISOR);
    tick(world, mixer);
    vs.accumulator += TICK_AMOUNT;
  }
  vs.accumulator -= STEP_AMOUNT;
  // Whatever the game sends before the next step's ticks goes at that step's start.
  vs.event_time = 0;
}

void run_ticks(world::World& world, StepIo& io, std::uint32_t) { run_ticks(world, io.sound); }

}  // namespace game::sound::notes

namespace game::sound::notes::direct {

using voices::Kind;

bool play_tone(world::World& world, engine::mixer::Mixer* mixer, std::size_t i, const ToneAddress& address,
               std::int32_t in_left, std::int32_t in_right) {
  auto& vs = world.sound.voices;
  voices::Bank* bank = vs.bank(address.bank);
  if (!bank || address.program >= bank->programs.size()) return false;
  const voices::Program& program = bank->programs[address.program];
  if (address.tone >= program.tones.size()) return false;
  const voices::Tone& tone = program.tones[address.tone];
  const std::uint8_t k = address.key;
  // The checks all come before the cut, so a refused tone leaves the voice as it was.
  if (tone.sample == 0 || k < tone.lowest || k > tone.highest || k > 127) return false;
  if (vs.voices.size() <= i) vs.voices.resize(i + 1);
  notes::cut(world, mixer, i);
  auto& numbers = world.sound.requests.effect_numbers;
  if (i < numbers.size()) numbers[i] = 0;
  voices::Voice& v = vs.voices[i];
  v.envelope = tone.envelope;
  v.centre = tone.centre;
  v.fine = tone.fine;
  v.bend_up = tone.bend_up;
  v.bend_down = tone.bend_down;
  v.program = address.program;
  v.tone = address.tone;
  v.bank = address.bank;
  v.key = static_cast<std::uint16_t>(k + (address.fine >> 8));
  v.song_voice = false;
  v.sounding = 1;
  v.program_volume = program.volume;
  v.program_pan = program.pan;
  v.tone_volume = tone.volume;
  v.tone_pan = tone.pan;
  // The three pans add up to 192 at the centre. Below it the right side fades, above it the left:
  // 160 halves the right, 224 halves the left.
  const std::int32_t s = program.pan + bank->pan + tone.pan;
  const std::int32_t u = std::clamp(s, 128, 255);
  v.pan = static_cast<std::uint16_t>(u - 128);
  // The bank's volume counts here and again in each side's level. With every volume and input at
  // 127 and the pan centred, the steps give 16002, 15876 and finally 15751.
  const std::int32_t big_v = tone.volume * (program.volume * bank->volume) >> 7;
  const std::int32_t bv = bank->volume;
  std::int32_t left = in_left * (bv * (s < 192 ? big_v : big_v * (64 - (u & 63)) >> 6) >> 7) >> 7;
  std::int32_t right = in_right * (bv * (s < 192 ? (u - 128) * big_v >> 6 : big_v) >> 7) >> 7;
  if (vs.mono) left = right = (left + right) >> 1;
  // One key spans 128 units of position, and whole keys in the fine sum carry over: key 60 with a
  // sum of 130 gives 61 * 128 + 2 = 7810.
  const std::uint32_t z = v.fine + address.fine;
  const std::uint16_t position = static_cast<std::uint16_t>((k + z / 128) * 128 + (z % 128));
  const std::uint16_t p = pitch::from(world.data->sounds.pitches, position, 0, v.centre);
  // Sample numbers count from 1; one past the bank's list passes a null sound, yet the key-on is
  // still sent.
  const voices::BankSound* sound = tone.sample - 1u < bank->sounds.size() ? &bank->sounds[tone.sample - 1u] : nullptr;
  voices::send(vs, mixer,
               {.kind = Kind::KeyOn, .voice = static_cast<std::uint32_t>(i), .pitch = p, .left = left, .right = right,
                .reverb = (tone.mode & 4) != 0},
               &*v.envelope, sound);
  v.busy = 1;
  return true;
}

void key_off(world::World& world, engine::mixer::Mixer* mixer, std::uint8_t bank, std::uint8_t program,
             std::uint8_t key) {
  auto& list = world.sound.voices.voices;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const voices::Voice& v = list[i];
    // The tone number is not compared and the loop does not stop at a match, so all direct tones
    // of that program and key are released together.
    if (v.sounding == 0 || v.song_voice || v.program != program || v.key != key || v.bank != bank) continue;
    notes::release(world, mixer, i);
  }
}

void key_off(world::World& world, std::uint32_t sound) { requests::stop(world, sound); }

}  // namespace game::sound::notes::direct

/*
 * Turns a voice's tone, program, bank and channel settings into a stereo level pair, and passes
 * level pairs on to the mixer. compute only writes pan and levels into the voice; set takes its
 * pair from the caller, not from the voice, and sends it as a command.
 */
#include "game/src/sound/notes/volume.hpp"

#include <algorithm>

#include "game/src/sound/notes/voices.hpp"
#include "game/src/world.hpp"

namespace game::sound::notes::volume {

void compute(world::World& world, std::size_t i, std::int64_t bank_slot, std::uint16_t main_volume) {
  auto& vs = world.sound.voices;
  voices::Voice& v = vs.voices[i];
  std::int32_t c = 0, f = 0, e = 127, p = 64, vol = 127;
  if (const voices::Channel* ch = vs.find_channel(v.song_voice, v.song, v.channel)) {
    c = ch->curve;
    f = ch->key_pan;
    e = ch->expression;
    p = ch->pan;
    vol = ch->volume;
  }
  // With no bank the volume factor stays 0, so both levels come out 0.
  std::int32_t bv = 0, bp = 0;
  if (const voices::Bank* bank = vs.bank(bank_slot)) {
    bv = bank->volume;
    bp = bank->pan;
  }
  // Four pans centred on 64 add up to 256, so taking off 192 puts the centre back at 64.
  std::int32_t w = v.tone_pan + v.program_pan + bp + p - 192;
  // The shift is 0 at key 64; with f 32, key 96 adds (32 * 96 >> 6) - 32 = 16.
  if (f != 0) w += ((f * v.key) >> 6) - f;
  w = std::clamp(w, 0, 127);
  if (vs.mono) w = 64;
  v.pan = static_cast<std::uint16_t>(w);
  const std::int64_t a = static_cast<std::int64_t>(v.tone_volume) * v.program_volume *
                             ((static_cast<std::int64_t>(e) * main_volume * vol * bv) >> 14) >>
                         14;
  const std::int64_t vel = v.velocity & 127;
  // Both sides get the full level at pan 64, and moving away lowers only the far side: pan 96
  // halves the left and leaves the right whole.
  std::int64_t left = ((w > 64 ? (a * (64 - (w & 63)) * 2) >> 7 : a) * vel) >> 7;
  std::int64_t right = ((w >= 64 ? a : (w * a * 2) >> 7) * vel) >> 7;
  if (c >= 64) {
    left = (left * left) >> 14;
    right = (right * right) >> 14;
  }
  v.level_left = static_cast<std::uint16_t>(left);
  v.level_right = static_cast<std::uint16_t>(right);
}

void set(world::World& world, engine::mixer::Mixer* mixer, std::size_t i, std::int32_t left, std::int32_t right) {
  auto& vs = world.sound.voices;
  const voices::Voice& v = vs.voices[i];
  voices::Command c{.kind = voices::Kind::Levels, .voice = static_cast<std::uint32_t>(i)};
  if (left != 0 || right != 0) {
    auto& states = world.song_player.songs.states;
    if (!v.song_voice || v.song >= states.size()) {
      c.left = left * 127 >> 7;
      c.right = right * 127 >> 7;
      // Negated after the shift, so the right side is rounded just like the left.
      if (vs.default_channel.reverse) c.right = -c.right;
    } else {
      c.left = left * states[v.song].level_left >> 7;
      c.right = right * states[v.song].level_right >> 7;
      const voices::Channel* ch = vs.find_channel(true, v.song, v.channel);
      if (ch && ch->reverse) c.right = -c.right;
    }
  }
  voices::send(vs, mixer, c);
}

}  // namespace game::sound::notes::volume

/*
 * Builds a voice's position in 1/128 semitones and turns it into a playing rate through a table.
 * update adds up the voice's and its channel's offsets with the share from bend, has from look up
 * the result, and sends it as a pitch command.
 */
#include "game/src/sound/notes/pitch.hpp"

#include "game/src/sound/notes/voices.hpp"
#include "game/src/world.hpp"

namespace game::sound::notes::pitch {

std::uint16_t from(std::span<const std::uint16_t> table, std::uint16_t s, std::uint8_t fine, std::uint8_t centre) {
  // Fine and fraction may carry into the next semitone: s = 7780 (key 60 plus 100), fine 50 and
  // centre 60 give f = 150, so one semitone up and step 22.
  const std::uint16_t f = static_cast<std::uint16_t>(fine + (s & 0x7F));
  const std::int16_t n = static_cast<std::int16_t>((static_cast<std::int16_t>(s) >> 7) + (f >> 7) - centre);
  auto entry = [&](std::uint32_t semitone) -> std::uint32_t {
    const std::size_t at = semitone * 128 + (f & 0x7F);
    return at < table.size() ? table[at] : 0;
  };
  if (n >= 0) {
    const int shift = n / 12;
    return shift >= 16 ? 0 : static_cast<std::uint16_t>(entry(n % 12) << shift);
  }
  // Going down takes the octave below and reads upward from there: n = -1 is semitone 11 shifted
  // right once, n = -12 is semitone 0 shifted right once.
  const int down = -n;
  const int shift = (11 + down) / 12;
  return shift >= 16 ? 0 : static_cast<std::uint16_t>(entry((12 - down % 12) % 12) >> shift);
}

std::uint16_t bend(std::uint8_t b, std::uint8_t up, std::uint8_t down) {
  if (b > 63) return (b == 64 || up == 0) ? 0 : static_cast<std::uint16_t>(up * (b - 63) * 2);
  // The negative result wraps: b = 0 with down 2 gives 65280, which stands for -256 and adds
  // correctly in the caller's 16-bit sum.
  return down == 0 ? 0 : static_cast<std::uint16_t>(down * (b - 64) * 2);
}

void update(world::World& world, engine::mixer::Mixer* mixer, std::size_t i, bool force) {
  auto& vs = world.sound.voices;
  if (i >= vs.voices.size()) return;
  voices::Voice& v = vs.voices[i];
  std::int16_t m = 0, o = 0;
  std::uint8_t b = 64, t = 0, mw = 0;
  if (const voices::Channel* c = vs.find_channel(v.song_voice, v.song, v.channel)) {
    m = c->mod_current;
    o = c->porta_offset;
    b = c->bend;
    t = c->porta_time;
    mw = c->mod_wheel;
  }
  if (v.vibrato.depth == 0 && mw == 0 && t == 0 && v.random.rate == 0 && !force && b == v.last_bend) return;
  v.last_bend = b;
  const std::uint16_t s = static_cast<std::uint16_t>(v.vibrato.offset + v.random.offset + v.base_key * 128 + o + m +
                                                     bend(b, v.bend_up, v.bend_down));
  const std::uint16_t p = from(world.data->sounds.pitches, s, v.fine, v.centre);
  voices::send(vs, mixer, {.kind = voices::Kind::Pitch, .voice = static_cast<std::uint32_t>(i), .pitch = p});
  if (v.vibrato.depth != 0) {
    const bool plays = mixer ? (v.id && mixer->playing(*v.id)) : v.busy != 0;
    // A leftover vibrato depth would keep this voice sending pitches after it has ended.
    if (!plays) v.vibrato.depth = v.vibrato.offset = 0;
  }
}

}  // namespace game::sound::notes::pitch

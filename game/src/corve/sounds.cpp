/*
 * Forwards the player's sounds and rumble to the game's request functions, and plays an
 * animation's sound once when its keyframe is reached. The once-only rule rests on SOUND_MARK in
 * the player's flags, which all these sounds share.
 */
#include "game/src/corve/sounds.hpp"

#include <algorithm>

#include "game/src/input.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/world.hpp"

namespace game::corve::sounds {

void WorldSinks::play_at(std::uint32_t sound, const Point& at, std::int32_t level, std::uint32_t mode) {
  // Only the two low mode bits are passed on.
  sound::requests::sfx::play_at_with_pitch(world, sound, at, level, static_cast<std::int32_t>(mode & 3));
}

void WorldSinks::play_with_pitch(std::uint32_t sound, std::int32_t balance, std::int32_t volume, std::int32_t pitch) {
  sound::requests::sfx::play_with_pitch(world, sound, balance, volume, pitch);
}

std::int32_t WorldSinks::stereo_balance(const Point& at) { return sound::requests::sfx::stereo_balance(world, at); }

std::int32_t WorldSinks::volume_at_distance(const Point& at, std::int32_t level) {
  return sound::requests::sfx::volume_at_distance(world, at, level);
}

void WorldSinks::request(std::uint32_t task) {
  sound::requests::tasks::request(world, static_cast<std::uint16_t>(task));
}

void WorldSinks::vibrate(std::int32_t pattern, std::int32_t strength) {
  // Clamped before the cast, as a strength of 300 would otherwise wrap to 44.
  input::start_pattern_at(world, pattern, static_cast<std::uint8_t>(std::clamp(strength, 0, 255)));
}

std::int32_t play_animation_sound(world::World& world, Sinks& sinks, std::int32_t s, std::int32_t k,
                                  std::uint32_t n) {
  auto& c = world.corve;
  if (c.lower_anim.status != s) return 0;
  // Below the key the mark is cleared, so a looping animation sounds again on its next pass; a
  // different status returns earlier and leaves the mark alone.
  if (c.lower_anim.keyframe < k) {
    c.flags &= ~SOUND_MARK;
    return 0;
  }
  if (c.flags & SOUND_MARK) return 0;
  std::int32_t level = 64;
  std::uint32_t mode = 2;
  std::int32_t noise = 0;  // -1 leaves it
  switch (n) {
    // These five are loud, fade with distance and raise the noise to 64; sounds without a row set
    // it to 0.
    case 1314: case 1316: case 1318: case 1319: case 1333: level = 128; mode = 0; noise = 64; break;
    case 1283: level = 200; mode = 2; noise = 0; break;
    case 1626: level = 255; mode = 1; noise = -1; break;
    case 1628: level = 64; mode = 1; noise = -1; break;
    case 1638: level = 255; mode = 2; noise = -1; break;
    default: break;
  }
  sinks.play_at(n, {c.x, c.y, c.z}, level, mode);
  if (noise >= 0) c.noise = static_cast<std::uint8_t>(noise);
  c.flags |= SOUND_MARK;
  return 1;
}

}  // namespace game::corve::sounds

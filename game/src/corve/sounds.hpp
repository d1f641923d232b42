#pragma once
// Where the player's step sends its sounds and rumble, and the sounds his
// animations make once as they pass a keyframe.

#include <array>
#include <cstdint>

namespace game::world { struct World; }

namespace game::corve::sounds {

using Point = std::array<std::int32_t, 3>;

// The step's sound and vibration sinks.
struct Sinks {
  virtual ~Sinks() = default;
  // A sound effect at a place with a level (0..255) and mode bits (0: no
  // balance, 1: no fall-off with distance).
  virtual void play_at(std::uint32_t sound, const Point& at, std::int32_t level, std::uint32_t mode) = 0;
  // A sound effect with an explicit balance, attenuating volume (255 - level) and pitch offset.
  virtual void play_with_pitch(std::uint32_t sound, std::int32_t balance, std::int32_t volume,
                               std::int32_t pitch) = 0;
  // The side of a place from the listener, -127..127.
  virtual std::int32_t stereo_balance(const Point& at) = 0;
  // The level heard at a place's distance, 0..255.
  virtual std::int32_t volume_at_distance(const Point& at, std::int32_t level) = 0;
  // A sound task (a sound, the death cry, a sound bank).
  virtual void request(std::uint32_t task) = 0;
  // A rumble pattern at a strength.
  virtual void vibrate(std::int32_t pattern, std::int32_t strength) = 0;
};

// The sinks of the running game: the World's sound requests and rumble.
struct WorldSinks final : Sinks {
  explicit WorldSinks(world::World& world) : world(world) {}
  void play_at(std::uint32_t sound, const Point& at, std::int32_t level, std::uint32_t mode) override;
  void play_with_pitch(std::uint32_t sound, std::int32_t balance, std::int32_t volume, std::int32_t pitch) override;
  std::int32_t stereo_balance(const Point& at) override;
  std::int32_t volume_at_distance(const Point& at, std::int32_t level) override;
  void request(std::uint32_t task) override;
  void vibrate(std::int32_t pattern, std::int32_t strength) override;
  world::World& world;
};

// Plays sound n once at the player when his lower body plays status s at or
// past keyframe k; answers 1 when it played this step.
std::int32_t play_animation_sound(world::World& world, Sinks& sinks, std::int32_t s, std::int32_t k, std::uint32_t n);

}  // namespace game::corve::sounds

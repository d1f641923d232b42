#pragma once
// The endings' light shows in the last place: streaks that fall onto rings
// of ground, splash and turn into glowing puffs; glows riding the last
// creature's bones; bursts of fiery sparks heating a screen grid; and a
// flash star with its corona. Everything lives in one record with pools of
// its own, made once by the ending scenes and reused.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/src/scene.hpp"
#include "game/src/maths.hpp"

namespace game::world { struct World; }

namespace game::effects::ending {

struct EndingParticle {
  std::uint64_t anim = 0;  // entry of the animation table, 0..44
  std::int32_t frame_timer = 0;
  std::int32_t drift_z = 0;
  std::int32_t timer = 0;
  std::int32_t size = 0;
  std::int32_t x = 0, y = 0, z = 0;  // world units from the origin
  std::int32_t speed_x = 0, speed_y = 0, speed_z = 0;
  std::int32_t angle = 0;
  std::int32_t brightness = 0;
  std::int32_t fade = 0;
  std::uint32_t serial = 0;
  std::uint16_t phase = 0;
  std::uint8_t kind = 0;  // 0 none, 1 falling streak, 2 puff, 3 moving sprite, 4 splash
  std::uint8_t mode = 0;  // 0 not drawn, 1 facing the camera, 2 standing and turned
  std::uint8_t active = 0;
  std::uint8_t is_new = 0;
  friend bool operator==(const EndingParticle&, const EndingParticle&) = default;
};

struct BoneGlow : EndingParticle {
  std::uint64_t bone = 0;  // in the model of kind 31
  friend bool operator==(const BoneGlow&, const BoneGlow&) = default;
};

struct StepEvent {
  std::int32_t window_from = 0, window_to = 0;
  std::int32_t size_from = 0, size_to = 0;
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t inner = 0, outer = 0;
  std::int32_t kind = 0;  // 0 streaks, 1 puffs, 99 clear
  std::int32_t drift_z = 0;
  std::int32_t fade = 0;
  std::int32_t density = 0;
  std::uint8_t shape = 0;  // 0 ring, 1 rectangle, 2 point
  std::uint8_t once = 0;
};
using StepList = std::vector<StepEvent>;
using StepTable = std::vector<StepList>;

// The five endings' step tables.
enum class Table : std::uint8_t { A, B, C, D, E };
const StepTable& step_table(Table which);

struct EndingSpark {
  std::int32_t x = 0, y = 0, z = 0;  // world units from 16 × the spark base
  std::int32_t speed_x = 0, speed_y = 0, speed_z = 0;
  std::int32_t heat = 0;
  std::int32_t life = 0;
  std::int32_t delay = 0;
  std::uint8_t active = 0;
  friend bool operator==(const EndingSpark&, const EndingSpark&) = default;
};

// A screen quad: corners in pixels from the screen's centre, a colour per
// corner (first byte lowest), its Id and its depth key.
struct ScreenBand {
  std::array<std::array<std::int32_t, 2>, 4> corners{};
  std::array<std::uint32_t, 4> colours{};
  engine::scene::Id id = 0;
  std::int32_t depth = 0;
  friend bool operator==(const ScreenBand&, const ScreenBand&) = default;
};

inline constexpr std::size_t PARTICLE_COUNT = 80;
inline constexpr std::size_t SPARK_COUNT = 200;
inline constexpr std::size_t SPARK_COLUMNS = 41;
inline constexpr std::size_t SPARK_ROWS = 27;
inline constexpr std::size_t VOICES = 6;

struct Ending {
  // ---- the particles and glows ----
  std::vector<EndingParticle> particles;
  engine::scene::List<engine::scene::Item> particle_items;
  std::vector<BoneGlow> bone_glows;
  engine::scene::List<engine::scene::Item> glow_items;
  std::uint32_t glow_items_valid = 0;
  std::uint32_t glow_items_frame = 0;
  std::array<std::int32_t, VOICES> voice_timers{};
  std::int32_t gap_long = 0;
  std::int32_t gap_short = 0;
  std::uint32_t particle_serial = 0;
  std::array<std::int32_t, 3> origin{};
  std::uint8_t animate_only = 0;
  // ---- the sparks and the flash ----
  std::vector<EndingSpark> sparks;
  std::vector<std::uint8_t> spark_heat;
  std::vector<ScreenBand> bands;
  std::uint32_t bands_valid = 0;
  std::uint32_t bands_frame = 0;
  std::uint64_t spark_groups = 0;
  std::uint64_t flash_groups = 0;
  std::int32_t flash_count = 0;
  std::int32_t flash_turn = 0;
  std::array<std::int32_t, 3> spark_base{};  // scene units
  std::int32_t burst_level = 0;
  std::int32_t spark_depth = 0;
  std::uint8_t sparks_off = 0;
  friend bool operator==(const Ending&, const Ending&) = default;
};

// ---- the particles ----
void start_particles(world::World& world);
// Runs the events of the World's event step once (`once` events only in the
// first call of a step); `last_step` then holds the step.
void run_step_events(world::World& world, const StepTable& table, std::size_t step_count, std::uint32_t& last_step);
// Claims one of the six voices when the ending's sounds leave room for it.
bool voice_free(world::World& world);
void run_particle(world::World& world, std::size_t index);
// Moves and animates a particle; answers the picture cell to show.
std::int32_t move_and_animate(world::World& world, std::size_t index);
// The item that draws a particle or glow in a picture cell, or none when its mode is 0.
bool sprite_item(const world::World& world, const EndingParticle& record, engine::scene::Id id, std::int32_t cell,
                 engine::scene::Item& out);
void start_bone_glows(world::World& world);
void draw_bone_glows(world::World& world);

// The last place's switches that one frame of an ending runs by.
struct Switches {
  bool effects_on = true;  // the ending's effects run
  bool held = false;  // the voices and sparks wait
  bool flash = false;  // flash point 1 shows
};
// One frame of an ending, in the after-camera order: items emptied, voices
// counted down, sparks, particles, new particles, flashes.
void frame(world::World& world, const Switches& switches);

// ---- the sparks and the flash ----
void clear_sparks(world::World& world);
void spark_burst(world::World& world);
void update_sparks(world::World& world);
// Flash point 0..2; any other number does nothing.
void draw_flash(world::World& world, std::int32_t point);
// n quads making an n-pointed star around (cx, cy); only the centre carries the colour.
void star(std::vector<ScreenBand>& bands, std::int32_t n, std::int32_t start, std::int32_t spike, std::int32_t valley,
          std::int32_t cx, std::int32_t cy, std::uint32_t colour, maths::Sines table);

// The particle items, this step's glow items and bands, as the last place
// hands them over; the World is only read.
void hand_over(const world::World& world, engine::scene::Frame& frame);

}  // namespace game::effects::ending

#pragma once
// The last fight's lightning: thirty bolts that grow along a jagged path and
// withdraw, the impact pieces and flashes where they strike, and the heat
// burst whose grid is drawn as a halo. Everything lives in one record with
// pools of its own; the bolts' point buffers are made once per set-up.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/files.hpp"

namespace game::world { struct World; }

namespace game::effects::bolts {

using Point = std::array<std::int32_t, 3>;

// One segment of a bolt: its turn (third column the way it runs), its start
// in scene units against the record's `place`, its colour and ribbon twist.
struct BoltPoint {
  std::array<std::int32_t, 9> frame{};
  std::int32_t x = 0, y = 0, z = 0;
  std::uint32_t colour = 0;
  std::int32_t twist = 0;
  friend bool operator==(const BoltPoint&, const BoltPoint&) = default;
};

inline constexpr std::size_t BOLT_COUNT = 30;
inline constexpr std::size_t POINTS = 30;
inline constexpr std::int32_t MAX_POINTS = 29;

struct Bolt {
  std::vector<BoltPoint> points;  // POINTS of them once set up
  std::uint64_t owner_bone = 0;
  std::int32_t time_left = 0;
  std::int32_t life = 0;
  std::int32_t path_mode = 0;
  std::int32_t turn_limit = 0;
  std::int32_t point_count = 0;
  std::int32_t tail = 0;
  std::int32_t head = 0;
  std::int32_t step_length = 0;
  std::int32_t mode_steps = 0;
  std::int32_t kind = 0;
  std::int32_t impacts = 0;
  std::uint8_t active = 0;
  std::uint8_t hit_done = 0;
  std::uint8_t strikes = 0;
  friend bool operator==(const Bolt&, const Bolt&) = default;
};

// An impact piece (kinds 0..2) or a flash (kind 3).
struct Piece {
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t frame_delay = 0;
  std::int32_t wait = 0;
  std::int32_t fade = 0;
  std::int32_t brightness = 0;
  std::int32_t size = 0;
  std::uint32_t serial = 0;
  std::uint8_t kind = 0;
  std::uint8_t frame = 0;
  std::uint8_t started = 0;
  std::uint8_t second_set = 0;
  std::uint8_t shown = 0;
  std::uint8_t shown_frame = 0;
  std::uint8_t is_new = 0;
  std::uint8_t dead = 0;
  friend bool operator==(const Piece&, const Piece&) = default;
};

// A spark of the heat burst, in the burst's plane (128 per scene unit).
struct Spark {
  std::int32_t x = 0, y = 0;
  std::int32_t speed_x = 0, speed_y = 0;
  std::int32_t heat = 0;
  friend bool operator==(const Spark&, const Spark&) = default;
};

inline constexpr std::size_t HEAT_COLUMNS = 41;
inline constexpr std::size_t HEAT_ROWS = 33;
inline constexpr std::size_t SPARK_COUNT = 100;
inline constexpr std::size_t CHANNELS = 5;
inline constexpr std::size_t PICTURES = 6;  // asked by `read_pictures`

struct Bolts {
  std::vector<Bolt> list;
  std::vector<std::uint32_t> sound_gaps;
  std::vector<Piece> pieces;
  std::vector<std::uint8_t> heat;
  std::vector<Spark> sparks;
  std::int32_t burst_time = 0;  // 0 none, 1 asked, else its age + 1
  Point burst_origin{};  // scene units
  std::int16_t burst_angle = 0;
  std::vector<files::Asked> asked;
  std::uint32_t updated = 0;
  std::uint32_t updated_frame = 0;
  std::array<std::int32_t, 2> corve_motion{};
  std::array<std::int32_t, 2> place{};
  std::int32_t owner = 0;  // 0 the Vexarch, 1 the Broodel, 2 a scene
  std::uint32_t owner_kind = 0;
  Point corve_at_start{};
  std::int32_t hits_in_a_row = 0;
  std::int32_t since_last_hit = 0;
  std::array<std::int32_t, CHANNELS> sound_clocks{};
  std::uint32_t piece_serial = 0;
  std::uint8_t harmless = 0;
  std::uint8_t pictures_ready = 0;
  friend bool operator==(const Bolts&, const Bolts&) = default;
};

// ---- set-up ----
// Asks for the six pictures unless they are asked or in already.
void read_pictures(world::World& world, engine::loads::Loads& loads);
// Thirty free bolts with their point buffers; the sound clocks restart.
void start_bolts(world::World& world);

// ---- starters: each takes the first free bolt, or does nothing ----
void bolt_to(world::World& world, const Point& target, std::uint64_t owner_bone);
void short_bolt(world::World& world, Point& start, const Point& target);
void bolt_to_floor(world::World& world, const Point& point);
void arc_bolt_to_corve(world::World& world, const Point& start, std::int32_t lead_x, std::int32_t lead_z);
void cutscene_bolt(world::World& world, const Point& start, const Point& target, std::int32_t step_length,
                   std::int32_t life);
// Makes bolt `index`'s path from `start` toward `target` and leaves `start`
// at its end. An index outside the list does nothing.
void build(world::World& world, std::size_t index, Point& start, const Point& target);

// ---- per step ----
void update_bolts(world::World& world);
// The bolts, then the pieces.
void update_boss(world::World& world);
void update_burst(world::World& world);
// A flash and two or three pieces at a world point.
void burst(world::World& world, const Point& at, bool second_set);
// A flash of `size` alone at a world point, numbered as the pieces are.
void flash(world::World& world, const Point& at, std::int32_t size);

// The halo, the bolts and the pieces, when the bolts were updated in this
// step; the World is only read.
void hand_over(const world::World& world, engine::scene::Frame& frame);

// The record's named values ("bolts.*"), none while the list is empty.
engine::named::Values named(const world::World& world);

// ---- shared with the ending's sparks ----
// The heat spread of rows first..last of a grid 41 wide, in place.
void spread_heat(std::vector<std::uint8_t>& grid, std::size_t first, std::size_t last);

}  // namespace game::effects::bolts

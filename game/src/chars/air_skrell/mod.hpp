#pragma once
// The Skrell (kinds 2 and 3, routine 0): the flying creature that walks,
// hovers and glides. One step senses the player, runs its control state in
// one of three mode machines (on foot 3..17, hovering 18..32, gliding
// 33..45; in the cafe the held state 1 and the first meeting 46..51), flies
// the steering channels the states filled, plays and places its own model,
// strikes and fits its shape. Its numbers are the running map's Skrell
// tables and its "air_skrell" animation table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "game/src/records/maps.hpp"

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }

namespace game::chars::air_skrell {

using Moves = std::span<const records::maps::SkrellMove>;
using Point = std::array<std::int32_t, 3>;

// One step of the Skrell in slot `slot`.
void update(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);
// The first keyframe of a status of the "air_skrell" table; 0 without one.
std::int16_t start_keyframe(const world::World& world, std::int32_t status);
// Rebuilds the pose and ground bits of the flag word from the keyframe flags.
void update_flags(world::World& world, std::span<const std::uint32_t> keyframe_flags, std::size_t slot);
// The floor kind and height under a point, through the world's one-point cache.
std::int32_t ground_kind(world::World& world, std::int32_t x, std::int32_t z);
std::int32_t ground_height(world::World& world, std::int32_t x, std::int32_t z);
// Low half the heading, high half the pitch from `from` to `to`.
std::uint32_t angles_to(const world::World& world, const Point& from, const Point& to);

}  // namespace game::chars::air_skrell

namespace game::chars::air_skrell::body {
// A slot's status row as its speed needs it.
struct Info {
  bool variable = false;
  std::int32_t speed = 0;
};
std::optional<Info> info(const world::World& world, std::size_t slot);
std::int32_t variable_speed(const world::World& world, std::size_t slot);
std::int32_t anim_speed(const world::World& world, std::size_t slot);
void play(world::World& world, std::size_t slot, std::int32_t dt);
void place_model(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot);
void place_points(world::World& world, std::size_t slot, std::span<const records::maps::BonePoint> points,
                  std::size_t first);
void fit_shape(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot);
// The status corrections, the playing and the head bend of one frame.
void step(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot);
}  // namespace game::chars::air_skrell::body

namespace game::chars::air_skrell::cafe {
void start(world::World& world, std::size_t slot);
std::int32_t take_damage(world::World& world, std::size_t slot, std::int32_t scale);
void struck(world::World& world, std::size_t slot, std::int32_t result, std::uint8_t on_strong, std::uint8_t on_front,
            std::uint8_t on_down);
void record_death(world::World& world, std::size_t slot);
// Control states 1 (held), 2 (fallen) and 46..51 (the first meeting).
void held(world::World& world, std::size_t slot);
void fallen(world::World& world, Moves moves, std::size_t slot);
void first_meeting(world::World& world, Moves moves, std::size_t slot, std::uint8_t state);
// The Skrell's own strike, after the body step.
void attack(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot);
}  // namespace game::chars::air_skrell::cafe

namespace game::chars::air_skrell::appear {
void place_around_corve(world::World& world, std::size_t slot, std::int32_t height, std::int32_t side);
bool appear_at(world::World& world, std::size_t slot, std::int32_t heading);
void call_another(world::World& world, std::size_t slot, std::int32_t spawn_number, std::int32_t chance);
}  // namespace game::chars::air_skrell::appear

namespace game::chars::air_skrell::flight {
struct Bearing {
  std::int32_t distance = 0, turn = 0, climb = 0, height = 0;
};
struct Walls {
  bool blocked = false;
  std::int32_t dx = 0, dy = 0, dz = 0;
};
std::int32_t brake(std::int32_t dt, std::int32_t value, std::int32_t rate, std::int32_t target, std::int32_t distance);
Bearing bearing(world::World& world, std::size_t slot, const Point& point);
std::int32_t hover_toward_target(world::World& world, Moves moves, std::size_t slot);
void fly_to_waypoint(world::World& world, Moves moves, std::size_t slot);
void glide_toward_target(world::World& world, Moves moves, std::size_t slot);
void turn_to_target(world::World& world, Moves moves, std::size_t slot);
void glance_at_target(world::World& world, Moves moves, std::size_t slot);
Walls hit_walls(world::World& world, std::span<const records::maps::PostureShape> shapes, std::size_t slot,
                const Point& step);
bool apply_move(world::World& world, std::size_t slot, const Walls& move, const Point& velocity, Point& out);
Point bump(world::World& world, std::size_t slot, const Point& step, bool blocked);
// The frame's flight step.
void step(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot);
}  // namespace game::chars::air_skrell::flight

namespace game::chars::air_skrell::senses {
std::int32_t corve_draw(world::World& world, std::size_t slot);
// The frame's sensing pass.
void sense(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot);
}  // namespace game::chars::air_skrell::senses

namespace game::chars::air_skrell::on_foot {
void control(world::World& world, Moves moves, std::size_t slot, std::uint8_t state);
std::int32_t walk_about(world::World& world, std::size_t slot, std::uint8_t status, std::int32_t reach,
                        std::int32_t timer, bool hop);
std::int32_t watch_on_foot(world::World& world, std::size_t slot, std::uint8_t status, bool noticed,
                           std::int32_t noise, std::int32_t radius, std::int32_t chance, bool pull_up, bool glide);
// The bolder chance of the size-up states.
std::int32_t bolder_chance(world::World& world, std::size_t slot);
}  // namespace game::chars::air_skrell::on_foot

namespace game::chars::air_skrell::hover {
void control(world::World& world, Moves moves, std::size_t slot, std::uint8_t state);
void hover_on(world::World& world, std::size_t slot, bool landed, std::int32_t reach, std::int32_t glide_distance,
              std::int32_t land_distance, std::int32_t land_chance);
}  // namespace game::chars::air_skrell::hover

namespace game::chars::air_skrell::glide {
void control(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot, std::uint8_t state);
std::int32_t glide_steps(world::World& world, std::size_t slot, std::uint8_t status, std::int32_t end, bool first,
                         std::int32_t reach);
}  // namespace game::chars::air_skrell::glide

namespace game::chars::air_skrell::targets {
void target_ground_toward(world::World& world, std::size_t slot, std::int32_t distance, std::int32_t angle);
void target_ground_near(world::World& world, std::size_t slot, std::int32_t x, std::int32_t z, std::int32_t radius);
void target_ground_at_head_target(world::World& world, std::size_t slot);
void target_air_near(world::World& world, std::size_t slot, std::int32_t x, std::int32_t z, std::int32_t radius);
void target_air_at_head_target(world::World& world, std::size_t slot);
void target_corve_edge(world::World& world, std::size_t slot);
Point toward_spawn(world::World& world, std::size_t slot, std::int32_t distance);
bool target_evasive(world::World& world, std::size_t slot);
std::int32_t target_intercept(world::World& world, std::size_t slot);
}  // namespace game::chars::air_skrell::targets

namespace game::chars::air_skrell::route {
struct Path {
  bool clear = false;
  std::int32_t x = 0, y = 0, z = 0;
};
void target_toward(world::World& world, std::size_t slot, std::int32_t distance, std::int32_t angle);
void target_by_corve(world::World& world, std::size_t slot);
std::int32_t flying_height(world::World& world, std::size_t slot, std::int32_t height, std::int32_t distance);
void plan_route(world::World& world, std::size_t slot);
Path clear_path(world::World& world, std::size_t slot, const Point& point, bool flying);
}  // namespace game::chars::air_skrell::route

namespace game::chars::air_skrell::ground {
bool ground_to_land_on(world::World& world, std::size_t slot);
std::int32_t leaves_ground(world::World& world, std::size_t slot);
bool room_to_fly(world::World& world, std::size_t slot);
std::int32_t chance_of_going_at(world::World& world, std::size_t slot, std::int32_t distance);
bool way_ahead_clear(world::World& world, std::size_t slot);
bool strayed(world::World& world, std::size_t slot);
bool has_landed(world::World& world, std::size_t slot);
bool ceiling_brings_down(world::World& world, std::size_t slot, std::int32_t reach);
std::int32_t glide_end(world::World& world, std::size_t slot);
// Land ground at a point: a real floor no lower than 3.0.
bool land_at(world::World& world, std::int32_t x, std::int32_t z);
// The ceiling height over (x, z): the solid boxes' (none: -0x10000).
std::int32_t ceiling_at(world::World& world, std::int32_t x, std::int32_t z);
}  // namespace game::chars::air_skrell::ground

namespace game::chars::air_skrell::moves {
struct ToWaypoint {
  std::int32_t distance = 0, angle = 0;
};
ToWaypoint to_waypoint(world::World& world, std::size_t slot);
ToWaypoint walk_to_waypoint(world::World& world, Moves moves, std::size_t slot, bool turn_in_place);
std::uint32_t settle_facing_target(world::World& world, Moves moves, std::size_t slot);
std::int32_t fly_by_table(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot,
                          std::int32_t side, std::int32_t position);
}  // namespace game::chars::air_skrell::moves

namespace game::chars::air_skrell::steps {
void go_for_corve(world::World& world, std::size_t slot, std::int32_t chance_a, std::int32_t chance_b,
                  std::uint8_t state_a, std::uint8_t state_b);
void after_recoil(world::World& world, std::size_t slot, bool near, std::uint32_t states);
std::int32_t quarter_to_head_target(world::World& world, std::size_t slot);
}  // namespace game::chars::air_skrell::steps

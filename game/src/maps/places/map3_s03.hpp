#pragma once
// The other hospital's floor of the four-plate door: a hallway where blood
// pools lie and a blood pack is thrown, the elevator, a door whose four
// slots take four plates, objects shown by story flags and floor pickups.
// Its events take items, show pictures, open the plate door's view, show a
// photograph with a voiced message and throw the blood pack.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace engine::draw2d { struct Canvas; }

namespace game::maps::places::map3_s03 {

inline constexpr std::uint8_t NO_PLATE = 8;  // an empty slot; no plate in hand

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 34;
  ScriptPart part;  // its doors are the elevator's six doors
  std::vector<std::uint64_t> flag_objects;  // the eight objects shown by story flags
  std::array<std::uint64_t, 6> door_objects{};
  std::array<std::uint64_t, 4> plate_objects{};
  std::array<std::uint64_t, 6> pickup_objects{};
  std::uint64_t blood_object = 0;
  std::array<std::uint8_t, 4> slots{};  // the plate in each door slot, NO_PLATE empty
  std::array<std::int32_t, 2> cursor{};  // the door view's cursor, Q12 pixels from the centre
  std::int16_t glow = 0;  // a plate's brightness as it is set (rising) or taken (falling)
  std::uint8_t blood_laid = 0;  // 1 once the hallway's pools lie this stay
  std::uint8_t hallway_hum = 0;  // 1 while the player is in the hallway
  std::uint8_t active_slot = 0;  // the plate in hand while placing, then the slot set or taken
  std::uint8_t plates_in_door = 0;
  std::uint8_t voice_line = 0;  // the photograph's next voice line
  ScriptPart* script_part() override { return &part; }
};

// The flag set while plate p lies in slot s (p and s 0 to 3).
constexpr std::int32_t plate_flag(std::int32_t p, std::int32_t s) { return 265 + s + 4 * p; }
inline constexpr std::int32_t DOOR_SOLVED = 1577;
// The plate items: plate p is item 103 + p.
inline constexpr std::uint8_t FIRST_PLATE_ITEM = 103;
// The photograph's voice lines.
inline constexpr std::uint32_t PHOTO_VOICES[] = {4659, 0};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// ---- the plate door (event 7) ----
void plate_door(world::World& world, StepIo& io);
// The door picture, the square of spot `index` lit by `a` (Q12) and the
// plates in their slots, the plate of slot `index` faded by `a`.
void draw_plates(world::World& world, StepIo& io, std::uint8_t index, std::int32_t a);
// The door view's cursor moved by pad 0 within 100 pixels and drawn.
void move_cursor(world::World& world, StepIo& io);
// The spot (0 to 7; 0 to 3 the slots) under the cursor, or none.
std::optional<std::uint8_t> spot_at_cursor(const world::World& world);
// The plate in hand set into slot `s`, or slot `s`'s plate taken.
void set_plate(world::World& world, StepIo& io, std::uint8_t s);
void take_plate(world::World& world, StepIo& io, std::uint8_t s);
// The door view opened once both pictures are in: the slots from the flags.
std::int32_t door_read(world::World& world, StepIo& io);
// Step 6: the view fades in; then placing, taking or the empty door's message.
void door_fading_in(world::World& world, StepIo& io);

// ---- the blood pack (event 17) ----
std::int32_t blood_pack_in_hand(world::World& world, StepIo& io);
std::int32_t blood_pack_thrown(world::World& world, StepIo& io);

inline constexpr PlaceEntry MODULE{.name = "map3_s03",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map3_s03

#pragma once
// The last place: the last fight and the endings. It keeps no State: its
// record is the World's `fight` (game/src/maps/places/last_fight.hpp). Its
// scenes set the fight's phase; each frame the phase becomes beams,
// lightning and sparks, the ending effects are stepped, and their drawables
// and the two heat grids are handed to the scene frame.

#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/places/last_fight.hpp"

namespace game::maps::places::map7_s03 {

// The track names asked for on entry, in their order.
inline constexpr const char* TRACKS[] = {"LAST12", "LAST3", "LAST4", "LAST5", "ENDAA",
                                         "ENDAB",  "ENDBA", "ENDBB", "ENDC"};
inline constexpr std::size_t OBJECT_COUNT = 6;
inline constexpr const char* OBJECT_NAMES[OBJECT_COUNT] = {"REAL_HID", "URA_HIDE", "UNDER_HI",
                                                            "BABY_HID", "BIN_HIDE", "NU_HIDE"};
enum Object : std::size_t { REAL, URA, UNDER, BABY, BIN, NU };

// The position of character slot k; (0, 0, 0) when the list is shorter.
Point slot_at(const world::World& world, std::size_t k);

// Sets the fight's phase; the phase already running is left as it is.
void set_phase(world::World& world, std::int32_t phase);

// The chance out of 4096 of a bolt in phase 4 at `clock`.
std::int32_t lightning_chance(std::int32_t clock);

// The lightning started as a scene starts it: the bolt area's corner, the
// player as target, the scene's mode, the pictures asked.
void start_lightning(world::World& world, StepIo& io, const std::array<std::int32_t, 2>& corner);

void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
void after_camera(world::World& world, StepIo& io);
void hand_over(world::World& world, engine::scene::Frame& frame);
void room_music(world::World& world, std::int32_t choose);
void event(world::World& world, StepIo& io, std::uint32_t script);

inline constexpr PlaceEntry MODULE{.name = "map7_s03",
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .after_camera = after_camera,
                                   .hand_over = hand_over,
                                   .room_music = room_music,
                                   .event = event};

}  // namespace game::maps::places::map7_s03

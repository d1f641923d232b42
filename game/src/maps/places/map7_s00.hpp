#pragma once
// The last area's first place: a floor of the other-world hospital with an
// elevator whose door leaves slide open and shut, a hum that swells and
// fades, and the talk with Teyl on the place's own cutscene track.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "game/src/maps/music.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/records/anims.hpp"

namespace game::maps::places::map7_s00 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 19;
  std::optional<script::Requested> track_request;  // the talk's track, asked and not yet taken
  std::optional<records::anims::Cutscene> track;
  std::array<std::int32_t, 4> door_leaves{};  // z of the elevator's leaves: two pairs
  // DR3R_HID, DR3L_HID, DR1R_HID, DR1L_HID, DR2R_HID, DR2L_HID, PAD_NEAR.
  std::array<std::uint64_t, 7> objects{};
  std::int32_t track_time = 0;  // Q12 frames; below 0 no track runs
  std::array<std::int16_t, 2> door_speeds{};  // of the two door pairs
  std::int16_t hum_level = 0;  // sound 1640's level: 0 not heard .. 4096
  std::uint8_t waiting = 0;  // 1 while the talk waits for its loads
  std::uint8_t voice_count = 0;  // the next voice line of `say`
};

// The voice lines of Teyl's talk and of the elevator ride.
inline constexpr std::uint32_t TALK_VOICES[] = {4646, 4655, 4583, 4643, 4597, 4612, 4636, 4609,
                                                4600, 4592, 4599, 4584, 4605, 4571, 4645, 4604,
                                                4593, 4624, 4603, 4595, 4654, 4628, 4601};
inline constexpr std::uint32_t RIDE_VOICES[] = {4598, 4588, 4587, 4570, 4608, 576};

inline constexpr std::uint32_t HUM = 1640;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);
// The talk's load wait under way; makes no State.
bool waits_for_loads(world::World& world);
bool resume_after_loads(world::World& world, StepIo& io);

// The talk's track taken in and its scene set up: the light on Teyl's spot,
// the borders closed, the screen black, Teyl spawned, the hum restarted and
// the weapon put away; the event step moves on.
void teyl_starts(world::World& world, StepIo& io);
// The player, Teyl and the camera placed from the track and the hum updated,
// once a frame of the talk.
void teyl_follow_track(world::World& world);
// A spoken message with the voice lines of `voices` by the State's counter.
void say(world::World& world, StepIo& io, std::int32_t message, std::span<const std::uint32_t> voices);
// The track's long walk from frame 65 to 81; the event step moves on there.
void advance(world::World& world);

// The hum's attenuation (0..255) at a level.
std::int32_t hum_attenuation(std::int16_t level);

inline constexpr PlaceEntry MODULE{.name = "map7_s00",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_music = music::last_area,
                                   .event = event,
                                   .waits_for_loads = waits_for_loads,
                                   .resume = resume_after_loads};

}  // namespace game::maps::places::map7_s00

#pragma once
// The boat: a landing pad, seven objects its scenes hide for a while, three
// pickups, and its scenes on the World's track: the meeting with Vessa and
// Quarra ("cutscenes/SIP"), the short scene in which Vessa has not come back,
// and the five lights over the boat ("cutscenes/UFO4"). The meeting's pieces:
// its set-up once the loads are in, the cast, camera and light kept on the
// track, the spoken messages and the five lights.

#include <array>
#include <cstdint>
#include <span>

#include "game/src/maps/places.hpp"
#include "game/src/maps/script.hpp"

namespace engine::loads { class Loads; }

namespace game::maps::places::map6_s01 {

using Point = std::array<std::int32_t, 3>;

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 6;
  std::array<std::uint64_t, 6> pickup_meshes{};  // the six common pickup meshes
  std::uint64_t pad = 0;  // PAD_NEAR
  // DOOR2_HI, BRI3_HID, BAR1_HID, WID1_HID, WID2_HID, GLAS2_HI, RIGHT_HI.
  std::array<std::uint64_t, 7> hidden_objects{};
  std::int32_t light_time = 0;  // the step time the lights' script sums
  std::array<Point, 5> lights{};  // hover_points: the five lights of `hover`
  std::uint16_t hum_level = 0;  // the lights' hum, 0 to 4080
  std::uint8_t back_voice_line = 0;  // back_count: the next voice line of `say_back`
  std::uint8_t vessa_on_track = 0;  // follow_vessa: slot 0 follows the track's "VESS"
  std::uint8_t quarra_on_track = 0;  // follow_quara: slot 1 follows the track's "QUAR"
  std::uint8_t objects_hidden = 0;  // 1: the seven hidden objects are not shown
};

// The meeting's voice lines, by the script track's voice counter.
inline constexpr std::uint32_t SAY_VOICES[] = {
    4558, 4554, 4543, 4546, 4533, 4563, 4509, 4487, 4553, 4521, 4528, 4486, 4539, 4491, 4503, 4538, 4499, 4514,
    4483, 4511, 4496, 4482, 4476, 4506, 4532, 4520, 4535, 4517, 4557, 4502, 4512, 4561, 4510, 4534, 4537, 4473,
    4536, 4513, 4480, 4475, 4501, 4484, 4516, 4474, 4498, 4478, 4472, 4500, 4493, 4495, 4477, 4489, 4519, 4505,
    4542, 4525, 4492, 4488, 4552, 4523, 4479, 4530, 4541, 4518, 4522, 4551, 4545, 4508, 4549};

inline constexpr std::int32_t VESSA = 26;
inline constexpr std::int32_t QUARRA = 30;

// The boat's cell: the pad and the hidden objects are shown only there.
inline constexpr std::int32_t CELL_X0 = -163839, CELL_X1 = 0, CELL_Z0 = 163840, CELL_Z1 = 327679;

// The five lights over the boat where they start: sine-table rings about
// (-0x17000, -4096) at the height 0x12000 (an entry past the table reads 0).
std::array<Point, 5> light_start(std::span<const std::int16_t> sines);

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
// The pad, the seven hidden objects and the six pickup meshes named; the
// objects shown.
void init_world_objects(world::World& world, StepIo& io);
// The pad and (unless hidden) the seven objects in the boat's cell; the
// three pickups not yet taken.
void update_world_objects(world::World& world, StepIo& io);
// Scripts 0 to 5: the notice, the locked door, the pickups, the meeting,
// Vessa not back, the lights over the boat; any other ends at once.
void event(world::World& world, StepIo& io, std::uint32_t script);
// Continues the meeting whose loads have come in by the track's wait step:
// false while the place does not wait or its loads are not done.
bool resume(world::World& world, StepIo& io);

// The meeting set up once its loads are in: the track taken, Vessa spawned,
// the track's clock and voices from 0, Vessa followed and Quarra not, the
// weapon away, the light standing free at its scene strength in light preset
// 16; the event step moves on.
void meeting_loaded(world::World& world, engine::loads::Loads& loads);
// The player, the followed companions, the camera and the light on the
// track at the script track's time; nothing before it starts.
void follow_meeting_track(world::World& world);
// A spoken map message with the meeting's voice lines.
void say(world::World& world, StepIo& io, std::int32_t message);
// Five one-step lights at the State's light points; `k` the first one's
// variant byte.
void hover(world::World& world, std::uint8_t k);

namespace vessa_not_back {
inline constexpr std::uint32_t VOICES[] = {4527, 4490, 4531};
// A spoken map message with the three voice lines of the scene in which
// Vessa has not come back.
void say_back(world::World& world, StepIo& io, std::int32_t message);
}  // namespace vessa_not_back

inline constexpr PlaceEntry MODULE{.name = "map6_s01",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event,
                                   .waits_for_loads = script::waits_for_loads,
                                   .resume = resume};

}  // namespace game::maps::places::map6_s01

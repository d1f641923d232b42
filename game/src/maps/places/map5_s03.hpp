#pragma once
// The resort town's garage: a heavy object pushed along the floor, a hidden
// item, three still pictures and the garage scene along "cutscenes/GARAGE1";
// the scene pieces its events run.

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/script.hpp"

namespace engine::draw2d { struct Canvas; }

namespace game::maps::places::map5_s03 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 12;
  std::int32_t picture_asked = 0;  // 1 once the scene's picture was asked: it is shown (vial_shown)
  std::uint32_t picture_ticket = 0;  // the file queue's ticket of it (vial_picture)
  std::uint64_t pushed_object = 0, pad = 0, hidden_item = 0;  // "MOVACHES", "PAD_NEAR", "MAG_HIDE"
  std::array<std::uint64_t, 6> pickup_meshes{};  // resort::name_common's
  std::int32_t track_time = 0;  // on "cutscenes/GARAGE1", 20.12 keyframes; -1 no scene on it
  std::int32_t pushed_z = 0;  // where "MOVACHES" stands
  std::int16_t scrape_level = 0;  // the scrape's loudness while pushed, 0..4096
  std::uint8_t voice_counter = 0;  // the next voice line of `speak` (say_index)
};

// The voice lines of the garage's spoken messages.
inline constexpr std::uint32_t VOICES[] = {4550, 4547, 4526, 4485, 4565, 4515, 4548, 4507,
                                           4524, 4504, 4559, 4494, 4497, 4529, 4481};

// Where the scene's track ends: a skipped scene jumps there.
inline constexpr std::int32_t TRACK_TAIL = 0x7A000;

// The place's State, replacing another place's by a fresh one.
State& st(world::World& world);

MapState start_map_state();
// Names the place's objects; no scene on the track, the heavy object at its
// start and silent. The scene's picture fields stay as the last scene left them.
void init_world_objects(world::World& world, StepIo& io);
// The heavy object, the pads, the hidden item and the pickups by the
// player's cell; collision group 2 while the object still stands in the way.
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);
// Ends a skipped garage scene once its loads are in: false while the place
// does not wait or its loads are not done.
bool resume(world::World& world, StepIo& io);

// A skipped garage scene's end: the camera given back, the fade in, the
// track at its tail; the event step moves on.
void skip_tail(world::World& world);
// The player, the first figure ("DRO"), the camera and the light along the
// World's track at the State's track time; nothing while it is below 0.
void follow_track(world::World& world);
// The scene's picture over the whole screen once asked and in; the world is
// hidden behind the 2D layer in every case.
void draw_vial(world::World& world, engine::draw2d::Canvas& canvas);
// One step of a spoken message with the garage's voice lines.
void speak(world::World& world, StepIo& io, std::int32_t message);

inline constexpr PlaceEntry MODULE{.name = "map5_s03",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event,
                                   .waits_for_loads = script::waits_for_loads,
                                   .resume = resume};

}  // namespace game::maps::places::map5_s03

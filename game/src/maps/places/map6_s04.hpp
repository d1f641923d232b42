#pragma once
// The amusement park: the fight with the possessed Vessa on and around the
// turning merry-go-round, then the waking, the artefact coming alive and the
// scene with Brinne, all played on the park's own cutscene tracks.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <string_view>

#include "game/src/anim/cutscene.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maps/places/last_fight.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maths.hpp"
#include "game/src/records/anims.hpp"

namespace engine::loads { class Loads; }
namespace engine::scene { struct Frame; }

namespace game::maps::places::map6_s04 {

using Point = std::array<std::int32_t, 3>;

namespace glow {

// One glow disc painted into the grid each frame while `active` is 1.
struct GlowSource {
  std::uint32_t kind = 0;  // 0 the artefact, 1 a bone, 2 the beam, 4 the flash
  std::int32_t size = 0;  // the beam: its moving x origin
  std::int32_t size_full = 0;
  std::int32_t strength = 0;  // 4096 full
  Point point{};  // in the source's own frame
  std::array<std::int32_t, 9> matrix{};  // to view space, Q12, row by row
  Point offset{};
  std::uint32_t fading = 0;  // 0 rising or waiting, 1 fading or running
  std::int32_t timer = 0;  // bone glows: growth clock, Q12
  std::int32_t size_base = 0;
  std::int32_t strength_full = 0;
  std::uint8_t active = 0;
  friend bool operator==(const GlowSource&, const GlowSource&) = default;
};

// One particle of the artefact scene's smoke cloud.
struct CloudParticle {
  std::int32_t life = 0;  // Q12 seconds
  Point offset{};  // from the cloud's centre, world units
  Point velocity{};  // world units per second
  std::int32_t brightness = 0;  // Q12, 0 .. 255.0
  std::int32_t rate = 0;  // brightness per second
  std::int32_t fading = 0;  // 0 moving, 1 fading
  std::uint8_t alive = 0;
  friend bool operator==(const CloudParticle&, const CloudParticle&) = default;
};

inline constexpr std::size_t GRID_COLUMNS = 28, GRID_ROWS = 19, GRID_CELLS = GRID_COLUMNS * GRID_ROWS;
inline constexpr std::size_t FALLOFF_SIDE = 129;
inline constexpr std::size_t CLOUD_COLUMNS = 41, CLOUD_ROWS = 27, CLOUD_CELLS = CLOUD_COLUMNS * CLOUD_ROWS;

// The screen-space glow of the artefact scene and the smoke cloud it carries.
struct Glow {
  std::vector<std::uint8_t> falloff;  // 129 x 129 once built
  std::vector<std::uint8_t> grid;  // 28 columns x 19 rows
  std::vector<GlowSource> sources;
  std::vector<std::uint8_t> cloud_grid;  // 27 rows of 41 cells
  std::vector<CloudParticle> cloud_particles;
  std::uint32_t phase = 0;
  std::int32_t flash_size = 0;
  std::int32_t flash_growth = 0;  // Q12 per frame
  std::uint32_t cloud_on = 0;
  std::int32_t cloud_emission = 0;
  Point cloud_origin{};
  friend bool operator==(const Glow&, const Glow&) = default;
};

}  // namespace glow

// A light hung at a place: kind 2 none, 0 on.
struct PlaceLight {
  std::uint64_t kind = 2;
  Point place{};
  std::int16_t strength = 0;
  std::int16_t angle_a = 0;
  std::int16_t angle_b = 0;
  friend bool operator==(const PlaceLight&, const PlaceLight&) = default;
};

// A heat blast with the random state it draws from.
struct HeatBlast {
  effects::heat::Blast blast;
  maths::Random random;
};

inline constexpr std::size_t RIDE_OBJECTS = 17;
inline constexpr std::uint8_t NO_PENDING = 255;

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 18;
  std::optional<script::Requested> track_request;  // a track asked for, not yet taken
  std::optional<std::uint64_t> quorvex_object;  // the artefact's world object
  PlaceLight place_light;  // the light the Brinne scene hangs at Brinne
  glow::Glow glow;
  std::optional<records::anims::Cutscene> track;
  std::array<std::int32_t, 4> wheel_swing{};  // big wheel gondolas 0..3
  std::array<std::int32_t, 4> wheel_swing_speed{};
  std::array<std::uint64_t, RIDE_OBJECTS> objects{};  // the rides' world objects
  std::unique_ptr<HeatBlast> air_blast;  // the artefact scene's air blast
  std::unique_ptr<HeatBlast> stop_blast;  // the blast when the run stops
  std::int32_t track_time = -1;  // 20.12 keyframes; -1 no track playing
  std::int32_t ride_speed = 0;  // merry-go-round, angle units per second
  std::uint32_t wheel_clock = 0;  // big wheel step clock
  Point beam_start{};
  Point artefact_place{};
  std::int16_t camera_turn = 0;  // the fight camera
  std::uint16_t camera_angle = 0;
  std::uint16_t camera_heading = 0;
  std::int16_t camera_heading_turn = 0;
  std::uint16_t ride_angle = 0;  // merry-go-round, 0..4095
  std::int16_t ride_drift = 0;  // merry-go-round's extra speed
  std::uint16_t tilt_wobble = 0;  // tilting wheel
  std::uint16_t tilt_turn = 0;
  std::array<std::int16_t, 3> artefact_angles{};
  std::uint8_t ride_flag = 0;  // 1: the chair is hidden
  std::uint8_t ride_sounds_on = 0;
  std::uint8_t blast_lit = 0;  // 1 while the air blast lights the scene
  std::uint8_t quarra_follows = 0;  // 1: Quarra follows her track character
  std::uint8_t smoke_mode = 0;  // the last mode given to the smoke
  std::uint8_t pending = NO_PENDING;  // the after-loads action still to do
  std::uint8_t say_index = 0;  // the next voice line of `scenes::say`
  std::uint8_t wheel_count = 0;  // big wheel steps made
  std::uint8_t brinne_ramp = 0;  // 0..128 while the Brinne scene runs
  std::uint8_t scene_kind = 0;  // 1 the artefact scene, 2 the Brinne scene
  std::int8_t wheel_balance = 0;  // the big wheel sound's stereo balance
  std::uint8_t artefact_follow = 0;  // the track character the artefact follows
};

// The after-loads actions a script leaves for the loads to finish.
enum Pending : std::uint8_t {
  FIGHT_OPENING = 0,  // script 3
  FIGHT_AGAIN = 1,  // script 5
  WAKING = 2,  // script 8, then PARASITE
  PARASITE = 3,
  ARTEFACT = 4,  // script 9
  BRINNE = 5,  // script 10
};

// The voice lines of the waking scene and of the artefact scene.
inline constexpr std::uint32_t WAKING_LINES[] = {4567, 4652, 4614, 4652, 4576, 4586, 4575, 4629,
                                                 4631, 4585, 4622, 4611, 4591, 4618, 4617, 4635,
                                                 4607, 4630, 4621, 4580, 4616, 4589, 4639};
inline constexpr std::uint32_t ARTEFACT_LINES[] = {4633, 4642, 4579, 4637, 4594, 4653, 4657, 4634, 4644,
                                                   4651, 4641, 4627, 4596, 4656, 4626, 4620, 4648, 4582,
                                                   4647, 4610, 4574, 4632, 4590, 4581, 4578, 4613, 4573,
                                                   4602, 4568, 4606, 4638, 4572, 4625, 4650};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void event(world::World& world, StepIo& io, std::uint32_t script);
// True while an after-loads action waits; makes no State.
bool waits_for_loads(world::World& world);
bool resume_after_loads(world::World& world, StepIo& io);
// The after-loads action once every load is in: true once it has run.
bool after_loads(world::World& world, StepIo& io);
void hand_over(world::World& world, engine::scene::Frame& frame);

// The park's track routines: the record asked for and taken, the player and
// the camera placed from it, and the track time run on.
void read_track(world::World& world, StepIo& io, std::string_view name);
void take_track(world::World& world, engine::loads::Loads& loads);
// The first track character of a four-byte name (a shorter name never
// matches); the parasite's is "ICU" alone or followed by a zero byte.
const records::anims::CharacterTrack* character(const records::anims::Cutscene& track, std::string_view name);
// A character's place and angles at a time: zeros without the track or it.
anim::cutscene::CharacterAt character_at(const State& s, std::string_view name, std::int32_t time);
void place_corve(world::World& world, std::int32_t time);
void camera_along_track(world::World& world, std::int32_t time);
void camera_and_light_on_track(world::World& world);
// Below `start` the track time starts there; else it runs at ten keyframes a
// second, and past `end` it is held there (`clamp`) and the step moves on
// (`next`).
void advance(world::World& world, std::int32_t start, std::int32_t end, bool clamp, bool next);

// Whether the first character's animation has reached its end keyframe. A
// missing slot, or a kind or status the running map has no animation row
// for, has nothing to play: it counts as ended rather than hold a scene.
bool first_animation_ended(const world::World& world);
bool first_has_animation(const world::World& world);

// The monster Vessa's fight values on the first character slot.
void vessa_fight_values(world::World& world);
// A slot's placement and facing, when it exists.
void place_slot(world::World& world, std::size_t slot, const anim::cutscene::CharacterAt& at);

namespace rides {
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
}  // namespace rides

// No room music: the map's own choice plays the park's.
inline constexpr PlaceEntry MODULE{.name = "map6_s04",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = rides::init_world_objects,
                                   .update_world_objects = rides::update_world_objects,
                                   .hand_over = hand_over,
                                   .event = event,
                                   .waits_for_loads = waits_for_loads,
                                   .resume = resume_after_loads};

}  // namespace game::maps::places::map6_s04

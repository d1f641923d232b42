// The boat: its State, the pad, the seven objects its scenes hide and the
// three pickups shown in its cell, and the meeting's pieces.
#include "game/src/maps/places/map6_s01.hpp"

#include "game/src/chars/spawn.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/effects.hpp"
#include "game/src/environment.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maths.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map6_s01 {
namespace {

constexpr std::int32_t VESSA_X = -77824, VESSA_Z = 237568;
constexpr std::int16_t SCENE_LAMP = 2457;
constexpr std::size_t SCENE_PRESET = 16;
// Bit 5 of the scene flags: a spoken message is up.

constexpr std::string_view PICKUP_MESHES[] = {"AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};
// An index here is the same object's index in HIDDEN_AT and in the State's hidden_objects, so the
// three lists change together: index 5, GLAS2_HI, stands at (-87654, -5820, 240721).
constexpr std::string_view HIDDEN_NAMES[] = {"DOOR2_HI", "BRI3_HID", "BAR1_HID", "WID1_HID",
                                             "WID2_HID", "GLAS2_HI", "RIGHT_HI"};
constexpr Point HIDDEN_AT[] = {{-87572, -3891, 240435}, {-87203, -5877, 247029}, {-87285, -7004, 245227},
                               {-87572, -3891, 236748}, {-87572, -3891, 245964}, {-87654, -5820, 240721},
                               {-80281, -3379, 243302}};
constexpr Point PAD_AT{-78795, -3710, 247943};
constexpr std::int16_t PAD_TURN = 898, HIDDEN_TURN = 2048;  // second angles

// The three pickups, all in the boat's cell (-1, 2).
constexpr maps::objects::Cell BOAT_CELL{-1, 2};
// The kinds and flags match POINT_PICKUPS in the event table: kind 4 with flag 722, 3 with 723, 1
// with 724. The flag is what keeps a taken pickup from being shown again, so both tables must name
// the same one.
constexpr maps::objects::PickupPlace PICKUPS[] = {
    maps::objects::cell_pickup(BOAT_CELL, 4, 722, {-76185, -3686, 233553}, 318),
    maps::objects::cell_pickup(BOAT_CELL, 3, 723, {-74956, -2129, 240926}, 625),
    maps::objects::cell_pickup(BOAT_CELL, 1, 724, {-79872, -3686, 233963}, 113),
};

// The lights' rings: the scale of each (negative: the ring turned a half)
// and its first angle.
constexpr std::int32_t START_SCALE[] = {-2457, -2293, -2785, -1802, -2129};
// A fifth of the 4096-unit circle, rounded down: the lights stand at 0, 819, 1638, 2457 and 3276.
// `widen` steps by the same 819, which keeps each light moving along its own spoke.
constexpr std::int32_t LIGHT_ANGLE = 819;

// The slot is indexed unchecked, so the caller makes sure that the list holds it.
void follow(world::World& world, std::size_t slot, std::string_view name, std::int32_t t) {
  const auto at = shared::character_at(world.track.track, name, t);
  chars::Character& c = world.chars.slots[slot];
  c.position = at.position;
  c.rotation = at.rotation;
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

// Scales are in 4096ths, hence the shift after each product. Light 0 has angle 0 and scale -2457:
// its sine part is 0 and its cosine part -2457, which puts it at (-94208, -6553, 73728).
std::array<Point, 5> light_start(std::span<const std::int16_t> sines) {
  std::array<Point, 5> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto a = static_cast<std::int32_t>(i) * LIGHT_ANGLE;
    const std::int32_t m = START_SCALE[i];
    out[i] = {((maths::sin(sines, a) * m) >> 12) - 0x17000, ((maths::cos(sines, a) * m) >> 12) - 4096, 0x12000};
  }
  return out;
}

void init_world_objects(world::World& world, StepIo&) {
  const std::uint64_t pad = map::objects::set_model_name(world, "PAD_NEAR");
  std::array<std::uint64_t, 7> hidden{};
  for (std::size_t i = 0; i < hidden.size(); ++i) hidden[i] = map::objects::set_model_name(world, HIDDEN_NAMES[i]);
  std::array<std::uint64_t, 6> meshes{};
  for (std::size_t i = 0; i < meshes.size(); ++i) meshes[i] = map::objects::set_model_name(world, PICKUP_MESHES[i]);
  State& s = st(world);
  s.pad = pad;
  s.hidden_objects = hidden;
  s.pickup_meshes = meshes;
  // Clears what an earlier run of the meeting may have left, so the seven objects show again.
  s.objects_hidden = 0;
}

void update_world_objects(world::World& world, StepIo&) {
  const State& s = st(world);
  const std::int32_t x = world.corve.x, z = world.corve.z;
  // Both ends of each range belong to the cell, so x = 0 is still inside and x = 1 is not.
  if (x >= CELL_X0 && x <= CELL_X1 && z >= CELL_Z0 && z <= CELL_Z1) {
    maps::objects::show(world, s.pad, PAD_AT, {0, PAD_TURN, 0});
    if (s.objects_hidden != 1) {
      for (std::size_t i = 0; i < s.hidden_objects.size(); ++i) {
        maps::objects::show(world, s.hidden_objects[i], HIDDEN_AT[i], {0, HIDDEN_TURN, 0});
      }
    }
  }
  // Outside the cell test because each entry of PICKUPS carries its own cell.
  maps::objects::show_pickups(world, s.pickup_meshes, PICKUPS);
}

// Runs once per meeting, from `meeting` when nothing has to be waited for and otherwise from
// `resume`. It leaves the scene at step 1, so it must not be called again for the same start.
void meeting_loaded(world::World& world, engine::loads::Loads& loads) {
  script::take_track(world, loads);
  chars::spawn::spawn(world, VESSA, 0, VESSA_X, VESSA_Z, 0, 3);
  // The time must not be negative here, or `follow_meeting_track` would place nobody; the voice
  // counter at 0 makes the first message take the first entry of SAY_VOICES.
  world.track.time = 0;
  world.track.voice = 0;
  State& s = st(world);
  s.vessa_on_track = 1;
  s.quarra_on_track = 0;
  weapon_aside(world);
  corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
  // The light stands at a world place at the scene's strength.
  auto& e = world.environment;
  e.origin_on_bone = 0;
  e.direction_flags = 0;
  e.spot_gain = SCENE_LAMP;
  // `meeting_ends` sets presets 7 and 4 in place of these.
  environment::set_presets(world, SCENE_PRESET, SCENE_PRESET);
  next_step(world);
}

void follow_meeting_track(world::World& world) {
  const std::int32_t t = world.track.time;
  // `meeting_ends` writes -1 and this method still runs after it in the same frame; the early
  // return keeps the track from taking back the camera just released.
  if (t < 0) return;
  shared::place_corve(world, world.track.track, t);
  const State& s = st(world);
  const std::size_t n = world.chars.slots.size();
  // The flag says who should be followed and the count guards the index: slot 1 needs a list of at
  // least two.
  if (s.vessa_on_track == 1 && n >= 1) follow(world, 0, "VESS", t);
  if (s.quarra_on_track == 1 && n >= 2) follow(world, 1, "QUAR", t);
  shared::camera_along_track(world, world.track.track, t);
  script::light_on_track(world, t);
}

void say(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, SAY_VOICES, world.track.voice);
}

// The points last one step, so a scene calls this in every frame in which the lights are to be
// seen.
void hover(world::World& world, std::uint8_t k) {
  const auto lights = st(world).lights;
  for (std::size_t i = 0; i < lights.size(); ++i) effects::add_light_point(world, lights[i], 1024, 12, i == 0 ? k : 0);
}

namespace vessa_not_back {

// The counter lives in the State and not in the track's voice counter, since this scene plays no
// track; its step 0 sets it back to 0.
void say_back(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, VOICES, st(world).back_voice_line);
}

}  // namespace vessa_not_back

}  // namespace game::maps::places::map6_s01

#include "game/src/maps/places/map6_s01.hpp"

#include "game/src/chars/spawn.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/effects.hpp"
#include "game/src/environment.hpp"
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
constexpr std::uint32_t VOICED_MESSAGE_UP = 0x20;

void follow(world::World& world, std::size_t slot, std::string_view name, std::int32_t t) {
  const auto at = shared::character_at(world.track.track, name, t);
  chars::Character& c = world.chars.slots[slot];
  c.position = at.position;
  c.rotation = at.rotation;
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

void meeting_loaded(world::World& world, engine::loads::Loads& loads) {
  script::take_track(world, loads);
  chars::spawn::spawn(world, VESSA, 0, VESSA_X, VESSA_Z, 0, 3);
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
  environment::set_presets(world, SCENE_PRESET, SCENE_PRESET);
  next_step(world);
}

void follow_meeting_track(world::World& world) {
  const std::int32_t t = world.track.time;
  if (t < 0) return;
  shared::place_corve(world, world.track.track, t);
  const State& s = st(world);
  const std::size_t n = world.chars.slots.size();
  if (s.vessa_on_track == 1 && n >= 1) follow(world, 0, "VESS", t);
  if (s.quarra_on_track == 1 && n >= 2) follow(world, 1, "QUAR", t);
  shared::camera_along_track(world, world.track.track, t);
  script::light_on_track(world, t);
}

void say(world::World& world, StepIo& io, std::int32_t message) {
  world.scene_flags |= VOICED_MESSAGE_UP;
  script::say_spoken(world, io, message, SAY_VOICES, world.track.voice);
}

void hover(world::World& world, std::uint8_t k) {
  const auto lights = st(world).lights;
  for (std::size_t i = 0; i < lights.size(); ++i) {
    const std::size_t slot = effects::take_effect_slot(world);
    world.effects.slots[slot] = effects::LightPoints{.x = lights[i][0] >> 4,
                                                     .z = lights[i][2] >> 4,
                                                     .y = static_cast<std::int16_t>(lights[i][1] >> 4),
                                                     .size = 1024,
                                                     .spread = 12,
                                                     .flags = i == 0 ? k : std::uint8_t{0}};
  }
}

namespace vessa_not_back {

void say_back(world::World& world, StepIo& io, std::int32_t message) {
  world.scene_flags |= VOICED_MESSAGE_UP;
  script::say_spoken(world, io, message, VOICES, st(world).back_voice_line);
}

}  // namespace vessa_not_back

}  // namespace game::maps::places::map6_s01

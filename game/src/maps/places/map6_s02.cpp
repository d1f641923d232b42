#include "game/src/maps/places/map6_s02.hpp"

#include <algorithm>

#include "game/src/camera/follow.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/effects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map6_s02 {
namespace {

// The stair's landing: below this y (the y axis points down) the lower view.
constexpr std::int32_t LANDING_Y = 13108;

void view_cut(camera::Camera& camera) {
  camera.force_cut = 1;
  camera.cut_key.tag = -1;
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

void hover_lights(world::World& world, std::uint32_t n) {
  const auto lights = st(world).ufo_lights;
  for (const Point& p : lights) {
    const std::size_t slot = effects::take_effect_slot(world);
    world.effects.slots[slot] = effects::LightPoints{.x = p[0] >> 4,
                                                     .z = p[2] >> 4,
                                                     .y = static_cast<std::int16_t>(p[1] >> 4),
                                                     .size = 1024,
                                                     .spread = static_cast<std::uint16_t>((n >> 4) & 0xFFF),
                                                     .flags = 0};
  }
}

void start_glow(world::World& world, bool clear) {
  State& s = st(world);
  if (clear) std::fill(s.haze.begin(), s.haze.end(), 0);
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t p = i; p < HAZE_POSITIONS; p += 16) {
      const std::uint32_t x = world.random.next();
      const std::size_t layer = (x >> 17) & 15;
      const auto value = static_cast<std::int32_t>(x >> 21);
      if (layer < HAZE_LAYERS) {
        s.haze[layer * HAZE_POSITIONS + p] = value;
        if (layer > 0) s.haze[(layer - 1) * HAZE_POSITIONS + p] = value | 0x80000;  // falling below it
      }
      s.rates[p] = 0x100000;
    }
  }
}

void stairs_camera(world::World& world, bool reset) {
  State& s = st(world);
  if (reset) s.stairs_view = -1;
  const std::int32_t y = world.corve.y;
  const std::int32_t up = y < LANDING_Y ? 1 : 0;
  auto& camera = world.camera;
  const bool reversed = world.options.view_reversed;
  const bool behind = reversed != ((camera.flags & camera::VIEW_HELD) != 0);
  if (!behind || !world.options.self_view) {
    if (up == 1) {
      const std::int32_t h = std::max(y - 14581, -39526);
      camera.goal = {-81920, h, -81960};
      camera.look = {-81920, h + 8192, -81879};
    } else {
      camera.goal = {-78028, 5775, -75612};
      camera.look = {-81305, 14172, -89292};
    }
    camera_moves_from_own(world);
    if (up == s.stairs_view) {
      camera.flags = (camera.flags & ~0x87u) | 0x3u;
    } else {
      camera.flags = (camera.flags & ~camera::PLAIN_FOLLOW) | 0xFu;
      view_cut(camera);
      camera::follow::follow(world, 0);
    }
  } else {
    camera.flags &= ~0x3u;
    const std::uint32_t view = camera.flags & 0x600u;
    if ((view == 0x400u && reversed) || (view == 0x200u && !reversed)) {
      camera.flags |= 0x1Cu;
      view_cut(camera);
    }
    camera.projection = static_cast<std::int16_t>(camera.normal);
  }
  st(world).stairs_view = up;
}

void brinne_scene_over(world::World& world) {
  camera_follows(world);
  weapon_back(world);
  world.corve.x = 241664;
  world.corve.z = -79872;
  world.corve.angles[1] = 1867;
  if (!world.chars.slots.empty()) chars::spawn::despawn(world, 0);
  corve::map_side::unfreeze(world, true);
  world.play_state = PlayState::Gameplay;
  world.fade.speed = 0;
  world.fade.status = 7;  // fade in
  go_to_step(world, 1);
  brinne_scene_ended(world);
}

void brinne_scene_ended(world::World& world) {
  corve::map_side::unfreeze(world, false);
  world.play_state = PlayState::Gameplay;
  world.steps[5] = 0;  // the event step
  world.steps[6] = 0;  // the fade-asked flag
  world.steps[9] = 0;  // the timer
  world.save.set_story_flag(410);
  world.save.clear_story_flag(407);
  world.save.set_story_flag(1025);
  world.events.border_status = 22;  // the borders open out
  world.camera.flags &= ~0x3u;
  world.camera.projection = static_cast<std::int16_t>(world.camera.normal);
}

}  // namespace game::maps::places::map6_s02

/*
 * Registers a fixed set of meshes and drives a scene from a track time that the caller keeps. The
 * caller moves that time on with run_track and hands it to follow_world_track, which places the
 * figures, camera and light for that one moment and stores no time itself.
 */
#include "game/src/maps/places/resort.hpp"

#include <algorithm>

#include <string_view>

#include "game/src/chars.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::resort {

std::array<std::uint64_t, 6> name_common(world::World& world) {
  // The order here fixes which handle sits at which index of the answer, so a changed order
  // changes what callers show.
  constexpr std::string_view MESHES[] = {"AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};
  std::array<std::uint64_t, 6> handles{};
  for (std::size_t i = 0; i < handles.size(); ++i) handles[i] = map::objects::set_model_name(world, MESHES[i]);
  return handles;
}

void follow_world_track(world::World& world, std::int32_t time, bool second) {
  const auto& track = world.track.track;
  if (!track) return;
  shared::place_corve(world, track, time);
  const auto put = [&](std::size_t slot, std::string_view name) {
    if (slot >= world.chars.slots.size()) return;
    const auto at = shared::character_at(track, name, time);
    world.chars.slots[slot].position = at.position;
    world.chars.slots[slot].rotation = at.rotation;
  };
  put(0, "DRO");
  if (second) put(1, "CLD4");
  shared::camera_along(world, *track, time);
  script::light_on_track(world, time);
}

// Landing exactly on `to` still answers false: from 4000 with rate 10, a delta of 9 gives 4090,
// and 10 more gives 4190, which is cut to a `to` of 4096 and answers true.
bool run_track(std::int32_t& time, std::int32_t from, std::int32_t to, std::int32_t rate, std::int32_t delta) {
  if (time < from) {
    time = from;
    return false;
  }
  const std::int64_t next = std::int64_t{time} + std::int64_t{rate} * delta;
  if (next <= to) {
    time = static_cast<std::int32_t>(next);
    return false;
  }
  time = to;
  return true;
}

}  // namespace game::maps::places::resort

/*
 * Returns the player to control state 0, then resets inputs, holds, aim, shape and a few flags, so
 * that nothing set under a script carries over. The optional pose is written after that entry, to
 * both halves alike.
 */
#include "game/src/corve/map_side.hpp"

#include "game/src/corve.hpp"
#include "game/src/world.hpp"

namespace game::corve::map_side {

void unfreeze(world::World& world, bool pose) {
  auto& c = world.corve;
  const std::string& place = world.map.name;
  if (place.size() != 8 || (place != "map0_s00" && place != "map0_s01")) world.shown_item = 0;
  c.scripted = 0;
  enter(c, 0);
  if (pose) {
    for (AnimState* half : {&c.lower_anim, &c.upper_anim}) {
      half->status = 53;
      // Times carry 12 fraction bits, so this is exactly the keyframe 503 set below.
      half->time = 503 << 12;
      half->keyframe = 503;
      half->alpha = 4096;
    }
  }
  clear_inputs(c);
  c.attack_received = c.hold_id = -1;
  c.holders[0] = c.holders[1] = -1;
  c.aiming = 0;
  c.shape.values[0] = -6553;
  c.shape.values[1] = 0;
  c.shape.values[3] = -4505;
  c.shape.values[5] = 942;
  for (std::size_t i = 6; i <= 9; ++i) c.shape.values[i] = 0;
  c.flags &= ~(0x4u | 0x2000u | 0x4000u | 0x8000u);
  c.timer_on = 0;
  c.shape.kind = 3;
  c.lower_anim.unlocked = c.upper_anim.unlocked = 1;
  c.previous[0] = c.x;
  c.previous[2] = c.z;
  if (place != "map0_s00") c.aim_pitch = c.aim_yaw = 0;
}

}  // namespace game::corve::map_side

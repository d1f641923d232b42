/*
 * Carries one camera step between the World and the Camera record. `follow` gathers the player,
 * the live characters, the controls and a floor lookup, takes the camera out of the World, runs
 * it, puts it back and publishes its view; while the run lasts, `world.camera` is only an empty
 * default. `start_corve_in_map` must have filled the record first, since it supplies the tables,
 * the road list and the `active` mark that the steps rely on.
 */
#include "game/src/camera/follow.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "game/src/camera/motion.hpp"
#include "game/src/physics.hpp"
#include "game/src/world.hpp"

namespace game::camera::follow {

namespace {

constexpr std::size_t CHEST_BONE = 2;

// The view's second row is scaled for the console's pixel aspect.
constexpr std::int32_t ASPECT = 3822;

// Saturates before the cast, so 40000 becomes 32767 instead of wrapping to a negative value.
std::int16_t held16(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }

}  // namespace

// Because the copy is transposed, `c == 1` picks the source's second row: an element of 4096 there
// becomes 3822 in the copy's second column. `cut_at` is left alone for the caller to stamp.
void publish(View& out, const ViewRecord& view, bool in_force) {
  out.matrix = view.matrix;
  out.eye = view.eye;
  out.in_force = in_force;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      std::int64_t v = view.matrix[c][r];
      if (c == 1) v = (v * ASPECT) >> 12;
      out.console[r][c] = held16(v);
    }
  }
  out.console_tail = {};
}

void follow(world::World& world, std::int32_t at_entry) {
  const auto& data = *world.data;
  const maths::Sines sines = data.tables.sine;
  auto& corve = world.corve;

  // 1.
  if (world.camera.active) world.projection_distance = world.camera.projection;

  // 2. The chest bone; the list always holds it.
  corve.bones.grow(CHEST_BONE + 1);
  corve.bones.refresh(CHEST_BONE);
  const auto& chest_bone = corve.bones.list[CHEST_BONE];

  // 3. A point on the chest.
  Point chest{};
  std::int32_t ground = 0;
  if (at_entry) {
    chest = {corve.x, corve.y - 7782, corve.z};
    ground = -8192;
  } else {
    // Bone places are world units >> 4, hence the * 16. The point lies 25 such units back along
    // the bone's own z axis: with `m[0][2]` at 4096, x shifts by -25 * 16 = -400. The last 1228
    // raises it, as y grows downward.
    const auto& m = chest_bone.world_rotation;
    const auto& t = chest_bone.world_translation;
    chest = {(((m[0][2] * -25) >> 12) + t[0]) * 16, (((m[1][2] * -25) >> 12) + t[1]) * 16 - 1228,
             (((m[2][2] * -25) >> 12) + t[2]) * 16};
  }

  // 4. The live characters.
  std::vector<Sighted> sighted;
  // Runs parallel to `sighted`. Slots of kind 0 are skipped, so an entry's position differs from
  // its slot number and the death times need this map to get back.
  std::vector<std::size_t> slot_of;
  const bool aiming = corve.target.present != 0 && corve.aiming != 0;
  for (std::size_t i = 0; i < world.chars.slots.size(); ++i) {
    const auto& s = world.chars.slots[i];
    if (s.kind == 0) continue;
    Sighted e;
    e.id = s.id;
    e.kind = s.kind;
    e.health = s.health;
    e.x = s.position[0], e.y = s.position[1], e.z = s.position[2];
    e.death_time = s.death_time;
    e.hidden = (s.flags & 0x10) ? 1 : 0;
    e.minor = (s.flags & 0x02) ? 1 : 0;
    e.aimed = aiming && s.id == corve.target.id ? 1 : 0;
    sighted.push_back(e);
    slot_of.push_back(i);
  }

  // 5. The inputs.
  Inputs in;
  in.screen_width = world.screen_width;
  in.screen_height = world.screen_height;
  in.dt = world.clock.delta_time;
  in.skip_creatures = world.play_flags.has(flag_words::play::KEEPS_TIME);
  in.view_button = !world.pads.empty() && (world.pads[0].held & world.options.control(Action::View)) != 0;
  in.view_reversed = world.options.view_reversed != 0;
  in.self_view = world.options.self_view != 0;

  // 6. The camera is out of the World for the step.
  Camera camera = std::exchange(world.camera, Camera{});

  // 7, 8. The collision view and the floor.
  const auto placed = world.map.chunks.placed();
  const std::vector<physics::Body> bodies = physics::bodies(world);
  const physics::Space space{sines, placed, &world.map.chunks, bodies};
  // Captures this function's locals by reference, so `in.floor` must not be kept beyond the step.
  // A missing floor becomes an empty answer, which leaves the fallback height to the caller.
  in.floor = [&](std::int32_t x, std::int32_t z) -> std::optional<std::int32_t> {
    physics::Ground g;
    physics::Physics::ground_at(g, world.map.physics, space, x, z);
    if (g.height == physics::NO_FLOOR) return std::nullopt;
    return g.height;
  };
  if (!at_entry) {
    physics::Ground g;
    physics::Physics::ground_at(g, world.map.physics, space, corve.x, corve.z);
    ground = g.height;
  }

  // 9. The subject.
  camera.subject = {corve.x, corve.y, corve.z};
  // A positive `top_offset` raises the top by half of it: 400 puts `subject_top` 200 above the
  // player's y.
  camera.subject_top = corve.y + ((-camera.top_offset) >> 1);
  camera.eye_level = corve.y - 6963;
  camera.subject_middle = (camera.subject_top + camera.eye_level) >> 1;
  camera.ground = ground;
  camera.chest = chest;
  camera.subject_speed = static_cast<std::int16_t>(corve.speed);
  camera.subject_motion_heading = corve.move_heading;
  camera.subject_turn_rate = corve.turn_rate;
  camera.subject_facing = static_cast<std::uint16_t>(corve.angles[1]);
  camera.follow_word = 45056;
  camera.follow_half = 1365;
  // Cleared before the run because an inactive camera returns without touching it, and an old mark
  // would stamp `cut_at` again below.
  camera.cut = 0;
  camera.flags = (camera.flags & ~TOP_OFFSET) | (camera.top_offset > 0 ? TOP_OFFSET : 0);

  Subject subject;
  subject.chest = chest_bone.world_rotation;
  subject.chest_place = chest_bone.world_translation;
  subject.lower_status = corve.lower_anim.status;

  // 10.
  camera.steady = camera.run(data, subject, sighted, in) ? 1 : 0;

  // 11.
  world.camera = std::move(camera);
  // Relies on the run keeping the order and length of `sighted`. Only the death time goes back to
  // the slots.
  for (std::size_t k = 0; k < sighted.size(); ++k) world.chars.slots[slot_of[k]].death_time = sighted[k].death_time;

  // 12. A camera not started has no view yet: the chunks then follow the player.
  publish(world.view, world.camera.view, world.camera.active == 1);
  if (world.camera.cut != 0) world.view.cut_at = static_cast<std::uint32_t>(world.clock.ticks);
}

// The tables are copied in first because the fallback road list and the current road are both
// taken from them. A map name without a record leaves kind 0 and no roads, so the list still gets
// one entry.
void start_corve_in_map(world::World& world) {
  const auto& data = *world.data;
  Camera& cam = world.camera;
  // 1.
  std::int32_t kind = 0;
  const std::vector<CameraRoad>* roads = nullptr;
  if (const auto* record = data.map(world.map.name)) {
    kind = record->kind;
    roads = &record->camera_roads;
  }
  // 2.
  cam.tables = data.tables3d.camera;
  cam.map_kind = kind;
  cam.steady = 0;
  cam.top_offset = 0;
  // 3.
  cam.warp_behind(data.tables.sine, Point{world.corve.x, world.corve.y, world.corve.z}, world.play_flags);
  // 4.
  if (roads && !roads->empty()) {
    cam.roads = *roads;
    cam.roads_listed = 1;
  } else {
    cam.roads.assign(1, cam.tables.no_roads);
    cam.roads_listed = 0;
  }
  // 5.
  cam.current = no_near_road(cam.tables.no_near_road);
  // 6.
  cam.clear_radius = -1;
  // An upper bound on the look point's y, so it limits how far down the camera may look.
  cam.lowest_look = 122880;
  cam.active = 1;
  cam.eyes_shot = 0;
  cam.bone_shot = 0;
  cam.projection = static_cast<std::int16_t>(world.screen_height);
  cam.normal = static_cast<std::uint16_t>(world.screen_height);
  cam.start_word = 12288;
  world.projection_distance = world.screen_height;
  // 7.
  publish(world.view, cam.view, true);
}

}  // namespace game::camera::follow

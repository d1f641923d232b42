// The sewer exit: its State, the sign and the hook object by area, the five
// pickups, the light's effect slot and the lock's pieces in the item view.
#include "game/src/maps/places/map5_s01.hpp"

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/src/scene.hpp"
#include "game/src/data.hpp"
#include "game/src/effects.hpp"
#include "game/src/items/view.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/resort.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::maps::places::map5_s01 {
namespace {

using maps::objects::PickupPlace;

constexpr std::array<std::int32_t, 3> SIGN_PLACE{-190464, 0, 10240};
constexpr std::array<std::int32_t, 3> HOOK_PLACE{213606, -5566, -237260};
constexpr std::array<std::int16_t, 3> HOOK_ANGLES{0, 0, 0x41};

// The pieces lie over the lock's glow disc and under its two markers.
constexpr std::uint16_t VIEW_ORDER = 0x0A;

// A pickup lying in the map cell of its place.
constexpr PickupPlace lying(std::uint64_t kind, std::uint32_t flag, std::array<std::int32_t, 3> place,
                            std::int16_t turn = 0) {
  using maps::objects::map_cell;
  // The cell is worked out from the place's own x and z, so moving a pickup cannot leave it listed
  // under its old cell.
  return maps::objects::cell_pickup({map_cell(place[0]), map_cell(place[2])}, kind, flag, place, turn);
}

// The pickups of event points 40 to 44, in order.
constexpr std::int32_t FIRST_PICKUP_POINT = 40;
// The order ties each entry to its event point: flag 707 is point 40 and flag 711 is point 44.
constexpr std::array<PickupPlace, 5> PICKUPS{{
    lying(4, 707, {-246743, -614, 34897}),
    lying(3, 708, {-252600, -614, 28917}),
    lying(0, 709, {-249200, -614, 57098}),
    lying(1, 710, {-268369, 5935, -713646}),
    lying(4, 711, {-268546, 5935, -712642}, 568),
}};
// Built at compile time from `PICKUPS`, so the flag and kind used for taking a pickup cannot drift
// from those used for showing it.
constexpr auto POINT_PICKUPS = [] {
  std::array<pickups::PointPickup, PICKUPS.size()> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = {static_cast<std::int32_t>(PICKUPS[i].flag), PICKUPS[i].kind};
  return out;
}();

}  // namespace

void common_pickup(world::World& world, StepIo& io) {
  school::common_pickup(world, io, FIRST_PICKUP_POINT, POINT_PICKUPS);
}

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

bool waits_for_loads(world::World& world) { return script::waits_for_loads(world); }

void init_world_objects(world::World& world, StepIo&) {
  const std::uint64_t sign = map::objects::set_model_name(world, "RSRMAP_H");
  const std::uint64_t hook = map::objects::set_model_name(world, "FOOK_HID");
  const auto pickups = resort::name_common(world);
  State& s = st(world);
  s.sign_object = sign;
  s.hook_object = hook;
  s.pickup_meshes = pickups;
  s.track_time = -1;
  s.dial_mode = 3;
  const std::int8_t d = world.save.difficulty;
  // The character limit grows with the difficulty: 3 at -1, 4 at 0 and 5 at anything else.
  world.chars.limit = d == -1 ? 3 : d == 0 ? 4 : 5;
}

void update_world_objects(world::World& world, StepIo&) {
  const State& s = st(world);
  const std::int32_t x = world.corve.x, z = world.corve.z;
  // Both ends count as inside. The sign's x range therefore stops one unit short of -327680 and
  // -163840, and a player exactly on either edge does not see it.
  const auto within = [](std::int32_t v, std::int32_t from, std::int32_t to) { return from <= v && v <= to; };
  // Each object is asked for afresh on every update, so setting flag 370 for the sign or 371 for
  // the hook is enough to make it vanish. The pickups need no such test here, as they carry their
  // own cell and flag.
  if (within(x, -327679, -163841) && within(z, -163839, 163839) && !world.save.story_flag(370)) {
    maps::objects::show(world, s.sign_object, SIGN_PLACE);
  }
  if (within(x, 163840, 327679) && within(z, -327679, -163841) && !world.save.story_flag(371)) {
    maps::objects::show(world, s.hook_object, HOOK_PLACE, HOOK_ANGLES);
  }
  maps::objects::show_pickups(world, s.pickup_meshes, PICKUPS);
}

void draw_light(world::World& world, std::int32_t size, std::int32_t brightness, std::uint8_t mode) {
  // Size is halved and kept to 15 bits, brightness divided by 16 and kept to 12, so 4096 for both
  // gives 2048 and 256. The masks wrap and do not clamp: a size of 65536 becomes 0, and -2 becomes
  // 32767.
  effects::add_light_point(world, st(world).light_position, static_cast<std::uint16_t>((size >> 1) & 0x7FFF),
                           static_cast<std::uint16_t>((brightness >> 4) & 0xFFF), mode);
}

void hand_over(world::World& world, engine::scene::Frame& frame) {
  const State* s = peek<State>(world.place);
  // The pieces are drawn only if they were marked in this very tick. A mark left from an earlier
  // tick would otherwise keep the lock on screen after its view had closed.
  if (!s || (s->hooks_drawn & 1) == 0 || s->hooks_tick != world.clock.ticks) return;
  // The names are made once: the frame's things keep them without a copy of
  // the text each tick.
  static const std::array<engine::scene::MeshName, LOCK_PIECES> meshes = [] {
    std::array<engine::scene::MeshName, LOCK_PIECES> out;
    for (std::size_t n = 0; n < LOCK_PIECES; ++n) out[n] = engine::scene::MeshName(std::string(LOCK_MESHES[n]));
    return out;
  }();
  auto& view = items::view::open_view(world, frame, VIEW_ORDER);
  // A `hook_light` of 255 gives full light, 1.0, and the same value is used for red, green and
  // blue.
  const float lit = static_cast<float>(s->hook_light) / 255.0f;
  for (std::size_t n = 0; n < LOCK_PIECES; ++n) {
    engine::scene::Thing& thing = view.things.add();
    maths::Matrix m{};
    // Only the second angle differs from piece to piece; the first is fixed at 1024.
    maths::rotation(m, world.data->tables.sine, {1024, s->hook_angles[n], 0},
                    static_cast<std::uint8_t>(maths::RotationOrder::YXZ));
    thing.placement.turn = frame::units::turn(m);
    const auto& at = s->hook_positions[n];
    thing.placement.move = frame::units::item_view_place(at);
    thing.lights.push_back({items::view::from_the_eye(at), {lit, lit, lit}});
    thing.mesh = meshes[n];
    thing.id = n;
  }
  items::view::swap_pictures(world, view);
}

// Edges belong to their key, and the narrow gaps between keys give no value. The point 0, 20 falls
// in the third row and second column and gives 8. The bottom left field answers `NO_KEY`, which is
// a hit and differs from the empty result of a miss.
std::optional<std::uint8_t> key_at(std::int32_t x, std::int32_t y) {
  constexpr std::int32_t COLUMNS[3][2] = {{-76, -30}, {-24, 22}, {28, 74}};
  constexpr std::int32_t ROWS[4][2] = {{-105, -59}, {-53, -7}, {0, 46}, {52, 98}};
  constexpr std::uint8_t KEYS[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {NO_KEY, 0, TRY_KEY}};
  for (std::size_t r = 0; r < 4; ++r) {
    if (y < ROWS[r][0] || y > ROWS[r][1]) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      if (x >= COLUMNS[c][0] && x <= COLUMNS[c][1]) return KEYS[r][c];
    }
  }
  return std::nullopt;
}

// Gives the change for one moment `t`, not a position, so the caller has to add the moves up. The
// ranges cover 4 to 59 without a gap or overlap, which is why whatever is left at the end can only
// be 60 or later.
LightMove light_move(std::int32_t t, std::uint8_t placements) {
  const auto in = [t](std::initializer_list<std::array<std::int32_t, 2>> ranges) {
    for (const auto& r : ranges) {
      if (t >= r[0] && t <= r[1]) return true;
    }
    return false;
  };
  const auto move = [](std::int32_t dy, std::int32_t dz) {
    LightMove m;
    m.dy = dy;
    m.dz = dz;
    return m;
  };
  constexpr std::int32_t UP = -14744, DOWN = 19660, BACK = -19660, ON = 16384, FAR = -26212, DRIFT = 9828;
  if (t < 4) return move(0, 0);
  if (in({{4, 6}, {11, 13}, {18, 20}})) return move(UP, ON);
  if (in({{7, 10}, {14, 17}, {21, 24}})) return move(DOWN, ON);
  if (t == 25) {
    LightMove m = move(BACK, BACK);
    // The jump to a new place is given only while `placements` is still 0, and the one at 46 only
    // when it is 1. A caller that counts them thus gets each jump once, even if it asks twice for
    // the same `t`.
    if (placements == 0) m.placed = std::array<std::int32_t, 2>{-53248, 10240};
    return m;
  }
  if (in({{26, 27}, {31, 33}, {37, 39}, {43, 45}})) return move(BACK, BACK);
  if (in({{28, 30}, {34, 36}, {40, 42}})) return move(DOWN, BACK);
  if (t == 46) {
    LightMove m = move(0, FAR);
    if (placements == 1) m.placed = std::array<std::int32_t, 2>{-64512, -50176};
    return m;
  }
  if (in({{47, 49}, {56, 58}})) return move(DRIFT, FAR);
  // These six moves cancel the three before and the three after them, so taken once each, 47 to 58
  // leave the height unchanged.
  if (in({{50, 55}})) return move(-DRIFT, FAR);
  if (t == 59) return move(0, FAR);
  // From 60 on there is no movement, only the sign that the path is over.
  LightMove m;
  m.done = true;
  return m;
}

}  // namespace game::maps::places::map5_s01

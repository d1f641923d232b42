// The sewer: its State, the objects it names at map entry and shows every
// step, its spawns, the fire sheet's step and its quads, and the ladder climb.
#include "game/src/maps/places/map5_s00.hpp"

#include <algorithm>

#include "engine/core/src/scene.hpp"
#include "game/src/chars.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/heat.hpp"
#include "game/src/effects/items.hpp"
#include "game/src/effects/view_depth.hpp"
#include "game/src/fade.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/resort.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map5_s00 {
namespace {

constexpr std::int16_t CLIMB_HEADING = static_cast<std::int16_t>(0xFC00);
constexpr std::int32_t CLIMB_FADE = 6144;
constexpr std::int32_t DARK_WAIT = 4096, CLIMB_TIME = 15564;

using maps::objects::Cell;
using maps::objects::cell_pickup;
using maps::objects::map_cell;
using maps::objects::PickupPlace;
using Point = std::array<std::int32_t, 3>;

// The common pickups lying in the sewer, in the mesh order of
// `resort::name_common` (0 first aid ... 5 shotgun shells).
constexpr PickupPlace pickup(std::uint64_t kind, std::uint32_t flag, Point at) {
  // The cell is worked out from the position, so the two can't disagree when an entry is moved.
  return cell_pickup({map_cell(at[0]), map_cell(at[2])}, kind, flag, at, 0);
}
constexpr PickupPlace PICKUPS[] = {
    pickup(5, 699, {239083, 0, 53780}),        pickup(1, 700, {231424, 0, 55500}),
    pickup(3, 701, {234700, 0, 56156}),        pickup(4, 702, {194027, 0, 56975}),
    pickup(0, 703, {-119152, 0, -71229}),      pickup(0, 704, {-173711, 0, -26992}),
    pickup(1, 705, {-241541, -4096, -393912}), pickup(3, 706, {-249405, -4096, -394362}),
};

constexpr std::uint32_t PAST_THE_FIRE = 1585;
constexpr Point PAST_THE_FIRE_AT{-376627, 0, -336691};

// One ramp of the fire palette: straight to `bend` at 223, then on to 255.
constexpr std::array<std::uint8_t, 256> ramp(std::int32_t bend, std::int32_t rise) {
  std::array<std::uint8_t, 256> out{};
  for (std::int32_t v = 0; v < 256; ++v) {
    // Whole-number division rounds down, so with a bend of 148 and a rise of 36 a value of 1 gives
    // 0, 100 gives 66 and 239 gives 148 + 18 = 166.
    out[static_cast<std::size_t>(v)] =
        static_cast<std::uint8_t>(v <= 223 ? v * bend / 223 : bend + (v - 223) * rise / 32);
  }
  return out;
}
constexpr std::array<std::uint8_t, 256> FIRE_RED = ramp(148, 36), FIRE_GREEN = ramp(127, 25);
static_assert(FIRE_RED[255] == 184 && FIRE_GREEN[255] == 152);

// The fall and both coolings are per step, not scaled by the clock: a spark at 255 is dark after
// 13 steps.
constexpr std::int32_t SPARK_FALL = 4915, SPARK_COOLING = 20, GRID_COOLING = 3;
constexpr std::uint16_t FIRE_ID = 0x4F;

// Row r of the world-to-camera turn applied to v.
std::int32_t view_row(const camera::View& view, std::size_t r, const Point& v) {
  return static_cast<std::int32_t>(effects::view::turn(view, r, v));
}

// One away from zero.
std::int32_t away(std::int32_t v) { return v > 0 ? v + 1 : v - 1; }

// The player rises by a speed over the step's time.
void rise(world::World& world, std::int32_t speed) {
  // The speed is the distance covered in 4096 units of time, and the product is taken in 64 bits.
  // A delta of 137 and a speed of -4096 move the player by -137, which is up.
  const std::int64_t y = std::int64_t{world.corve.y} + ((std::int64_t{world.clock.delta_time} * speed) >> 12);
  world.corve.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y));
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  s.map_object = map::objects::set_model_name(world, "MAP_NEAR");
  auto& fx = world.effects;
  const auto shade = [&] { return static_cast<std::uint8_t>((world.random.next() >> 17) % 3); };
  {
    const std::uint8_t row = shade();
    fx.slots[effects::take_effect_slot(world)] = effects::ShimmerLight{.row = row, .on = 0};
  }
  for (int i = 0; i < 12; ++i) {
    effects::ShimmerLight light;
    // The conversion to a signed number comes before the subtraction, so x can go below 0: it lies
    // from -379904 to -373761. The draws run x, z, size, row, and another order would give the
    // lights other values.
    light.x = static_cast<std::int32_t>((world.random.next() >> 17) % 6144) - 379904;
    light.z = static_cast<std::int32_t>((world.random.next() >> 17) % 6144) + 30105;
    light.y = 2048;
    light.size = static_cast<std::uint16_t>((world.random.next() >> 17) & 0xFFF);
    light.row = shade();
    light.on = 1;
    fx.slots[effects::take_effect_slot(world)] = light;
  }
  s.pad_object = map::objects::set_model_name(world, "PAD_NEAR");
  switch (world.save.difficulty) {
    case 1:
      for (const auto& [entry, step] : {std::pair{5, 12}, {6, 12}, {7, 0}, {8, 13}, {9, 13}}) {
        chars::spawn::set_spawn_flags(world, MIRLET, entry, static_cast<std::uint8_t>(step));
      }
      world.chars.limit = 4;
      break;
    case -1:
      for (const std::int32_t entry : {0, 1, 4, 7, 12}) chars::spawn::set_spawn_flags(world, MIRLET, entry, 0);
      world.chars.limit = 3;
      break;
    default: world.chars.limit = 4; break;
  }
  s.pickup_meshes = resort::name_common(world);
}

void update_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  const Cell cell = maps::objects::cell_of_player(world);
  if (cell == Cell{2, -2}) {
    if (!world.save.story_flag(361)) maps::objects::show(world, s.map_object, {168755, -2867, -199475}, {0, -1138, 0});
    maps::objects::show(world, s.pad_object, {165900, -2904, -199854}, {0, 64, 0});
  }
  if (cell == Cell{-3, -3}) maps::objects::show(world, s.pad_object, {-354177, -4263, -423897}, {0, 2347, 0});
  // Flag 368 makes this happen once; it also needs flag 354 and a player who is past z -270336
  // within the cell.
  if (cell == Cell{-3, -2} && !world.save.story_flag(368) && world.save.story_flag(354) &&
      world.corve.z < -270336) {
    const std::int32_t balance = sound::requests::sfx::stereo_balance(world, PAST_THE_FIRE_AT);
    sound::requests::sfx::play_noted(world, PAST_THE_FIRE, balance, 0);
    world.save.set_story_flag(368);  // marked whether or not the table holds the sound
  }
  maps::objects::show_pickups(world, s.pickup_meshes, PICKUPS);
}

void set_noosel_spawns(world::World& world, StepIo&) {
  // Each flag gives its own set of entries a new value, and neither waits for the other. Entry 11
  // is left as it is at difficulty -1.
  if (world.save.story_flag(354)) {
    for (const std::int32_t entry : {0, 1, 2}) chars::spawn::set_spawn_flags(world, NOOSEL, entry, 6);
    if (world.save.difficulty != -1) chars::spawn::set_spawn_flags(world, NOOSEL, 11, 6);
    if (world.save.story_flag(1391)) chars::spawn::move_spawn(world, NOOSEL, -369868, -380518);
    for (const std::int32_t entry : {12, 13}) chars::spawn::set_spawn_flags(world, NOOSEL, entry, 6);
  }
  if (world.save.story_flag(353)) chars::spawn::set_spawn_flags(world, NOOSEL, 6, 9);
}

std::array<std::uint8_t, 3> fire_colour(std::uint8_t v) { return {FIRE_RED[v], FIRE_GREEN[v], FIRE_GREEN[v]}; }

void light_fire(world::World& world) {
  State& s = st(world);
  const maths::Sines sine = world.data->tables.sine;
  // The table's own bounds: an angle past it reads 0, it does not wrap.
  const auto sin = [&](std::int32_t a) { return maths::sine_entry(sine, a); };
  const auto w16 = [](std::int32_t v) { return static_cast<std::int16_t>(maths::wrap16(v)); };
  s.fire_origin = {-23373, 76, 2176};
  s.fire_delay = 9830;
  // The grid is cleared so that a fire lit again doesn't start with the heat of the last one.
  s.fire_grid.fill(0);
  for (Spark& spark : s.sparks) {
    spark = Spark{};
    spark.brightness = 255;
    spark.delay = static_cast<std::int32_t>((world.random.next() >> 17) % 4915);
    const auto a = static_cast<std::int32_t>((world.random.next() >> 17) & 0xFFF);
    const auto b = static_cast<std::int32_t>((world.random.next() >> 17) & 0xFFF);
    spark.vx = w16(((sin(a + 1024) * sin(b)) >> 12) * 7372 >> 12);
    // Minus the absolute value makes it point up or be 0. With a table peak of 4096 the fastest is
    // -18022, which fits 16 bits; after SPARK_FALL that is -13107 a step, while a spark with a
    // sine under about 1117 sinks.
    spark.vy = w16((-std::abs(sin(a)) * 9011) >> 11);
    spark.vz = w16(((sin(a + 1024) * sin(b + 1024)) >> 12) * 7372 >> 12);
  }
}

void fire_step(world::World& world) {
  State& s = st(world);
  const std::int32_t dt = world.clock.delta_time;
  // The delay runs down before the sheet is marked as ready, so hand_over gets nothing new to draw
  // during it.
  if (s.fire_delay > 0) {
    s.fire_delay = maths::sub(s.fire_delay, dt);
    return;
  }
  const camera::View& m = world.view;
  const std::int32_t h = world.projection_distance;
  const Point d{maths::sub(s.fire_origin[0], world.view.eye[0]), maths::sub(s.fire_origin[1], world.view.eye[1]),
                maths::sub(s.fire_origin[2], world.view.eye[2])};
  const Point origin{view_row(m, 0, d), view_row(m, 1, d), view_row(m, 2, d)};
  const auto centre = effects::view::project(origin[0], origin[1], origin[2], h);
  for (Spark& spark : s.sparks) {
    if (spark.delay >= 0) {
      spark.delay = maths::sub(spark.delay, dt);
      continue;
    }
    // Positions are kept in 1/256 of a unit. The offset is turned without the eye, because it is
    // added to an origin that is already in camera space.
    const Point p{spark.x >> 8, spark.y >> 8, spark.z >> 8};
    const auto on = effects::view::project(maths::add(origin[0], view_row(m, 0, p)),
                                            maths::add(origin[1], view_row(m, 1, p)),
                                            maths::add(origin[2], view_row(m, 2, p)), h);
    // away never gives 0 or 1, so the range test drops everything left of or above the sheet. A
    // spark 40 pixels left of the centre gives 1, then 2 and column 1; one 39 to the right gives
    // 80, then 81 and column 40.
    const std::int32_t a = away(on[0] - centre[0] + 41), b = away(on[1] - centre[1] + 81);
    if (a >= 2 && a <= 81 && b >= 2 && b <= 161) {
      s.fire_grid[static_cast<std::size_t>(b / 2 + 1) * GRID_COLUMNS + static_cast<std::size_t>(a / 2)] =
          static_cast<std::uint8_t>(spark.brightness);
    }
    spark.x = maths::add(spark.x, spark.vx);
    spark.y = maths::add(spark.y, spark.vy + SPARK_FALL);
    spark.z = maths::add(spark.z, spark.vz);
    spark.brightness = std::max(0, spark.brightness - SPARK_COOLING);
  }
  // Spreading comes after the sparks, so heat written in this step is already carried on when the
  // sheet is drawn.
  effects::heat::Grid::spread(s.fire_grid, GRID_COLUMNS, GRID_ROWS - 2, &world.random, GRID_COOLING);
  s.grid_ready = 1;
  s.grid_screen_x = centre[0];
  s.grid_screen_y = centre[1];
  s.grid_tick = world.clock.ticks;
  s.grid_depth = origin[2];
}

void hand_over(world::World& world, engine::scene::Frame& frame) {
  const State* s = peek<State>(world.place);
  // The tick has to match, so the sheet vanishes as soon as fire_step isn't run in a step. A depth
  // of 0 or less puts the origin at or behind the camera.
  if (!s || s->grid_ready != 1 || s->grid_depth <= 0 || s->grid_tick != world.clock.ticks) return;
  const auto rgb = [&](std::size_t r, std::size_t c) {
    const std::uint8_t v = s->fire_grid[r * GRID_COLUMNS + c];
    return engine::scene::Rgb{FIRE_RED[v], FIRE_GREEN[v], FIRE_GREEN[v]};
  };
  const auto dark = [](const engine::scene::Rgb& c) { return c == engine::scene::Rgb{}; };
  const std::int32_t depth = s->grid_depth;
  engine::scene::Item it = effects::items::base();
  it.flags = 0x102;
  it.blend = engine::scene::Blend::Add;
  for (std::size_t r = 1; r <= 80; ++r) {
    for (std::size_t c = 0; c <= 39; ++c) {
      const engine::scene::Rgb tl = rgb(r, c), tr = rgb(r, c + 1), bl = rgb(r + 1, c), br = rgb(r + 1, c + 1);
      // Black adds nothing in an additive blend, so these cells are left out. Heat of 1 counts as
      // dark too, as both ramps round it to 0.
      if (dark(tl) && dark(tr) && dark(bl) && dark(br)) continue;
      // Each cell is 2 by 2 pixels, 40 across and 80 down: the sheet reaches from 39 left to 41
      // right of the centre and from 79 above to 81 below.
      const std::int32_t left = s->grid_screen_x - 39 + 2 * static_cast<std::int32_t>(c), right = left + 2;
      const std::int32_t top = s->grid_screen_y + 2 * static_cast<std::int32_t>(r) - 81, bottom = top + 2;
      const auto at = [&](std::int32_t x, std::int32_t y) { return effects::view::at_screen(world, x, y, depth); };
      engine::scene::Shaded q;
      // Every other cell is mirrored left to right, like a chessboard. Corners and colours must be
      // swapped together or the heat would show on the wrong side.
      if (((r + c) & 1) != 0) {
        q.corners = {at(right, top), at(left, top), at(right, bottom), at(left, bottom)};
        q.colours = {tr, tl, br, bl};
      } else {
        q.corners = {at(left, top), at(right, top), at(left, bottom), at(right, bottom)};
        q.colours = {tl, tr, bl, br};
      }
      it.shape = q;
      it.id = engine::scene::id_of(FIRE_ID, r * GRID_COLUMNS + c + 1);
      frame.hand_item(it);
    }
  }
}

// Returns 0 while the climb goes on and 1 when it is over, played or skipped. Progress lives in
// world.steps, so the caller repeats the call step by step until it gets 1.
std::int32_t climb_ladder(world::World& world, bool timed, bool picture, bool slow_fade, const Climb& climb) {
  auto& step = world.steps[5];
  auto& started = world.steps[7];
  auto& counter = world.steps[8];
  // A skip in step 1 or 2 comes before the player is put at the ladder, so this method doesn't
  // settle where he stands when it returns 1.
  if (step >= 1 && step <= 5 && skip_pressed(world)) {
    world.fade.status = 4;  // black at once
    go_to_step(world, -1);
    return 1;
  }
  if (picture) world.frame_flags.set(flag_words::frame::DUCK_WHOLLY);
  switch (step) {
    case 0:
      corve::scripts::freeze(world);
      if (slow_fade) {
        world.fade.speed = 0;
        world.fade.status = fade::GOING_OUT;
      } else {
        world.fade.status = 4;
      }
      started = 0;
      step = 1;
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) {
        step = 2;
        started = 0;
      }
      return 0;
    case 2:
      // Without `timed` only the finished fade leads on. With it, passing 4096 of uncapped time is
      // enough, even if the fade isn't held yet.
      if (fade::held(world.fade)) {
        go_to_step(world, 3);
      } else if (timed) {
        counter += world.clock.delta_time_uncapped;
        if (counter > DARK_WAIT) go_to_step(world, 3);
      }
      return 0;
    case 3:
      // The move, the heading and the camera change come after the dark wait of step 2 and before
      // the fade in is started.
      world.corve.x = climb.start[0];
      world.corve.y = climb.start[1];
      world.corve.z = climb.start[2];
      world.corve.angles[1] = CLIMB_HEADING;
      flashlight::set(world, true);
      fix_camera(world, climb.eye, climb.look);
      start_corve_move(world, climb.control_state);
      world.fade.speed = CLIMB_FADE;
      world.fade.status = 7;
      counter = 0;
      started = 0;
      step = 4;
      [[fallthrough]];
    case 4:
      rise(world, climb.up_speed);
      if (count_time(world) > CLIMB_TIME) go_to_step(world, 5);
      return 0;
    case 5:
      if (fade_once(world, true, CLIMB_FADE)) go_to_step(world, 6);
      // The player keeps climbing at the last speed while the screen fades, also in the call that
      // ends the fade, so he doesn't freeze on the ladder before black.
      rise(world, climb.last_speed);
      return 0;
    default: return 1;
  }
}

}  // namespace game::maps::places::map5_s00

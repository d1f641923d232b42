/*
 * Runs a place of two cells, a spiral stair and a lamp room, from the player's position.
 * update_world_objects picks the cell: stair_step counts half-turns there, while lamp_room seeds
 * the haze and drives the hum. stairs_light places the stair's light and camera. Haze cells go
 * from start_glow through step_haze, which turns them into a quad list, to hand_over, which draws
 * that list only in the tick that built it. They share one State, reached through st, and resume
 * carries on a scene whose loads are done.
 */
#include "game/src/maps/places/map6_s02.hpp"

#include <algorithm>
#include <source_location>

#include "game/src/camera/follow.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/items.hpp"
#include "game/src/environment.hpp"
#include "game/src/frame/looks.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::maps::places::map6_s02 {
namespace {

// The stair's landing: below this y (the y axis points down) the lower view.
constexpr std::int32_t LANDING_Y = 13108;

void view_cut(camera::Camera& camera) {
  camera.force_cut = 1;
  camera.cut_key.tag = -1;
}

constexpr std::int32_t STAIR_AXIS = -81920;
// A cell's value grows from 1 to GONE. Its brightness is value >> 12 up to RISEN (0x80000 gives
// 128) and 256 minus that afterwards, so it peaks half-way and is 0 again at GONE.
constexpr std::int32_t RISEN = 0x80000, GONE = 0x100000;
constexpr std::uint64_t HAZE_KEY = 0x60;

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

std::int32_t sine(const world::World& world, std::int32_t a) { return maths::sin(world.data->tables.sine, a); }

// One glowing point for this step at `p` (world units).
void light_point(world::World& world, const Point& p, std::uint16_t spread) {
  effects::add_light_point(world, p, 1024, spread);
}

// The stair: the half-turns counted, its flags and collision layers, the pad.
std::uint32_t stair_step(world::World& world, std::int32_t x, std::int32_t z) {
  State& s = st(world);
  const std::int32_t g = maths::atan2(x - STAIR_AXIS, z - STAIR_AXIS);
  std::uint32_t groups = 259;
  // This test and the next read the count before it changes. A step that goes from 0 to 1
  // therefore sets 416 here and clears it again below.
  if (s.turns == 0) world.save.set_story_flag(416);
  // At the far side of the sixth half-turn (no change of count there).
  if (s.turns == 6 && g <= -1793) world.save.set_story_flag(405);
  s.turns = turns_after(s.turns, g);
  if (s.turns != 0) {
    world.save.clear_story_flag(416);
    // Bits 7 and 0 plus one bit for the current half-turn: 3 turns give 128 + (1 | 8) = 137. The
    // test against 32 keeps the shift defined; the caller keeps only the low 16 bits.
    groups = 128u + (1u | (s.turns < 32 ? 1u << s.turns : 0u));
  }
  map::objects::add(world, s.pad, std::nullopt, std::source_location::current(), {-77209, 12533, -86671},
                    0x4f50000);
  return groups;
}

// The lamp room: the inner mark, the haze started and kept, the wandering hum.
void lamp_room(world::World& world, StepIo& io, std::int32_t x, std::int32_t z) {
  State& s = st(world);
  const std::int32_t dx = x - LAMP_X, dz = z - LAMP_Z;
  if (script::flat_distance(dx, dz) < 5760 && maths::atan2(dx, dz) > 768) {
    world.save.set_story_flag(407);
    // The count is forced to 6 whatever it was, so a player going back to the stair resumes from
    // the sixth half-turn.
    s.turns = 6;
  }
  // The state goes from 0 to 1 with the set-up and to 2 one step later, when the effects bit is
  // set. A first play pass reseeds with every cell emptied and falls back to 1, even from 2.
  if (s.glow_state == 0) {
    flashlight::stand_at(world, {LAMP_X, -10240, LAMP_Z}, -1024, 0, 11468);
    effects::ask_picture(world, io, "beam");
    start_glow(world, false);
    sound::requests::tasks::request(world, LAMP_HUM);
    st(world).glow_state = 1;
  } else if (world.frame_flags.has(flag_words::frame::FIRST_PLAY_PASS)) {
    start_glow(world, true);
    st(world).glow_state = 1;
  } else if (s.glow_state == 1) {
    s.glow_state = 2;
    world.effects.systems |= effects::PLACE_STEP_RUNS;
  }
  State& now = st(world);
  const std::uint32_t draw = world.random.next();
  // A random share, below one, of the step time: a draw of 2048 with a delta of 136 moves the
  // phase by 68. The phase wraps at 16 bits.
  const auto wander = static_cast<std::int32_t>((draw >> 17) & 0xFFF) * world.clock.delta_time / 4096;
  now.hum_phase = static_cast<std::uint16_t>(now.hum_phase + wander);
  // For a Q12 sine the shift leaves -4 to 4, so the sum is -36 to -28, stored in the byte as 220
  // to 228.
  const auto attenuation = static_cast<std::uint8_t>((sine(world, now.hum_phase) >> 10) - 32);
  sound::requests::sfx::update_playing(world, LAMP_HUM, 0, attenuation, static_cast<std::int8_t>(192));
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

void hover_lights(world::World& world, std::uint32_t n) {
  // A copy, so the loop does not depend on the State while light_point works on the world.
  const auto lights = st(world).ufo_lights;
  for (const Point& p : lights) light_point(world, p, static_cast<std::uint16_t>((n >> 4) & 0xFFF));
}

void lights_step(world::World& world) {
  State& s = st(world);
  const std::int32_t f = world.clock.delta_time;
  s.ufo_time = maths::add(s.ufo_time, f);
  const bool kept = flag(world, 469);
  // A remainder of the moves counts as one more unit.
  const auto up = [](std::int32_t v, std::int32_t k) {
    const std::int64_t p = std::int64_t{v} * k;
    return static_cast<std::int32_t>(p / 4096 + (p % 4096 != 0 ? (p > 0 ? 1 : -1) : 0));
  };
  for (std::size_t j = 0; j < s.ufo_lights.size(); ++j) {
    // A light past its time is neither shown nor moved. Flag 469 keeps all fifteen lit regardless
    // of the table.
    if (!kept && s.ufo_time >= LIGHTS_OUT[j]) continue;
    Point& p = st(world).ufo_lights[j];
    light_point(world, p, 12);
    if (st(world).ufo_time <= 6144) continue;
    p[0] = maths::add(p[0], up(f, 14336));
    p[1] = maths::add(p[1], up(f, 4915));
    p[2] = maths::sub(p[2], up(f, 819));
  }
}

bool on_stair(std::int32_t x, std::int32_t z) { return x >= -163839 && x <= 0 && z >= -163839 && z <= 0; }

bool in_lamp_room(std::int32_t x, std::int32_t z) { return x >= 163840 && x <= 327679 && z >= -163839 && z <= 0; }

// Climbing makes g fall, and one call changes the count by at most one. From 1, g = -897 gives 2;
// past the wrap, g = 895 gives 3. Going back from 2 needs g = -895, so at -896 neither count
// changes and a player standing there does not make it flicker.
std::uint8_t turns_after(std::uint8_t turns, std::int32_t g) {
  if (turns == 0) return g >= 1 && g <= 1023 ? 1 : 0;
  if (turns % 2 == 1) {
    if (g < -896) return static_cast<std::uint8_t>(turns + 1);
    if (g > 896) return static_cast<std::uint8_t>(turns - 1);
    return turns;
  }
  if (g >= 1 && g <= 895) return static_cast<std::uint8_t>(turns + 1);
  if (g >= -895 && g <= -1) return static_cast<std::uint8_t>(turns - 1);
  return turns;
}

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  // The half-turn count is not reset here; it starts at 0 with the fresh State.
  State& s = st(world);
  s.pad = map::objects::set_model_name(world, "PAD_NEAR");
  s.glow_state = s.on_stairs = 0;
  s.hum_phase = 0;
  world.environment.origin_on_bone = 0;  // the light stands free
  world.environment.direction_flags = 0;
  environment::set_presets(world, 4, 4);
  world.save.set_story_flag(428);
}

void update_world_objects(world::World& world, StepIo& io) {
  // Read once, so both lamp room tests below agree even if a call in between moves the player.
  const std::int32_t x = world.corve.x, z = world.corve.z;
  std::uint32_t groups = 1;
  if (on_stair(x, z)) {
    groups = stair_step(world, x, z);
  } else {
    world.save.clear_story_flag(405);
    world.save.clear_story_flag(406);
  }
  if (in_lamp_room(x, z)) {
    lamp_room(world, io, x, z);
  } else if (st(world).glow_state != 0) {
    sound::requests::stop(world, LAMP_HUM);
    // The cells keep their values. The next entry finds state 0 and seeds over them without
    // clearing.
    st(world).glow_state = 0;
    world.effects.systems &= static_cast<std::uint8_t>(~effects::PLACE_STEP_RUNS);
  }
  if (!in_lamp_room(x, z)) {
    world.save.clear_story_flag(407);
    world.save.clear_story_flag(408);
  }
  // The map's optional walls and floors the collision takes this step.
  world.map.physics.flags = static_cast<std::uint16_t>(groups);
}

void stairs_light(world::World& world, StepIo&) {
  const std::int32_t x = world.corve.x, y = world.corve.y, z = world.corve.z;
  if (!on_stair(x, z)) {
    st(world).on_stairs = 0;
    return;
  }
  // First step on the stair: the reset forces a cut, and the second stairs_camera call below then
  // finds the view unchanged and keeps the cut request.
  if ((st(world).on_stairs & 1) == 0) {
    flashlight::set(world, true);
    stairs_camera(world, true);
    st(world).on_stairs = 1;
  }
  std::int32_t strength = 2867;
  std::int32_t d = maths::atan2(x - STAIR_AXIS, z - STAIR_AXIS);
  // Near the foot the light stops following the player round the axis and brightens instead: y =
  // 14008 gives 2867 + 1638 * 2376 / 4752 = 3686.
  if (y >= 11633) {
    d = 0;
    strength = 2867 + 1638 * (y - 11632) / 4752;
  }
  stairs_camera(world, false);
  // A point on a circle of radius 2252 about the axis. The two angles used below differ by 1024, a
  // quarter turn, which gives the sine for x and the cosine for z.
  const auto around = [&](std::int32_t a) { return ((sine(world, a) * 2252) >> 12) + STAIR_AXIS; };
  // With y pointing down, the light stays at least 6553 above the player and never sinks below y =
  // 2048.
  flashlight::stand_at(world, {around(d + 796), std::min(y - 6553, 2048), around(d + 1820)}, -455,
                       static_cast<std::int16_t>(d - 1706), static_cast<std::int16_t>(strength));
}

void step_haze(State& s, maths::Random& random, std::int32_t delta, std::uint32_t ticks) {
  std::vector<Cell>& list = s.quads ? *s.quads : s.quads.emplace();
  list.clear();
  // One more than the 16 squares a side, so each square has its far corners. Only points 1 to 15
  // are filled; the rim stays 0 and the haze fades out at its edges.
  constexpr std::size_t G = 17;
  std::array<bool, HAZE_POSITIONS> live{};
  std::array<std::uint8_t, G * G> grid{};
  for (std::size_t layer = 0; layer < HAZE_LAYERS; ++layer) {
    grid.fill(0);
    std::int32_t* cells = s.haze.data() + layer * HAZE_POSITIONS;
    for (std::size_t row = 1; row < 16; ++row) {
      for (std::size_t col = 1; col < 16; ++col) {
        const std::size_t p = row * 16 + col;
        const std::int32_t v = cells[p];
        if (v <= 0) continue;
        live[p] = true;
        // At the base rate 0x100000 a delta of 136 adds 34816, about 8.5 brightness levels, so a
        // cell lives about 4096 units of delta, one second.
        const auto w = static_cast<std::int32_t>(v + ((std::int64_t{s.rates[p]} * delta) >> 12));
        std::int32_t b = 0;
        if (v <= RISEN) {
          cells[p] = w;
          // A draw is taken only when a cell below the top layer passes its peak, and 15 times in
          // 16 it starts the cell above. Layers run upwards, so that cell already grows in this
          // same step.
          if (layer < HAZE_LAYERS - 1 && w > RISEN && (random.next() & 0x1E0000u) != 0) {
            cells[p + HAZE_POSITIONS] = maths::add(cells[p + HAZE_POSITIONS], 1);  // the layer above starts
          }
          b = w <= RISEN || layer == HAZE_LAYERS - 1 ? w >> 12 : 256 - (w >> 12);
        } else if (w <= GONE) {
          cells[p] = w;
          b = 256 - (w >> 12);
        } else {
          cells[p] = 0;
        }
        grid[row * G + col] = static_cast<std::uint8_t>(b);
      }
    }
    for (std::size_t r = 0; r < 16; ++r) {
      for (std::size_t c = 0; c < 16; ++c) {
        const std::array<std::uint8_t, 4> corners{grid[r * G + c], grid[(r + 1) * G + c], grid[r * G + c + 1],
                                                  grid[(r + 1) * G + c + 1]};
        // Squares with all four corners nearly dark are left out of the list.
        if (std::all_of(corners.begin(), corners.end(), [](std::uint8_t k) { return k <= 3; })) continue;
        list.push_back({corners, static_cast<std::uint8_t>(layer), static_cast<std::uint8_t>(r),
                        static_cast<std::uint8_t>(c)});
      }
    }
  }
  s.quads_tick = ticks;
  for (std::size_t row = 1; row < 16; ++row) {
    for (std::size_t col = 1; col < 16; ++col) {
      const std::size_t p = row * 16 + col;
      if (live[p]) continue;
      // An empty position starts when a 15-bit draw is not above delta: 137 chances in 32768 for a
      // delta of 136. A position whose last cell died in this step still counts as live and waits
      // for the next one.
      if (std::uint32_t{static_cast<std::uint32_t>(std::max(delta, 0))} < (random.next() >> 17)) continue;
      s.haze[p] = maths::add(s.haze[p], 1);
      // Up to about 3% above the base rate, and kept while the position has a live cell, so one
      // column climbs its layers at one speed.
      s.rates[p] = static_cast<std::int32_t>((random.next() >> 17) | 0x100000u);
    }
  }
}

void beam_step(world::World& world) {
  // The room's haze is lit over itself, its grey following the screen's
  // fade, and starts again at a scene's cut.
  frame::looks::ask(world, frame::looks::faded_grey(world), frame::looks::LIT_OVER, flag(world, SCENE_CUT));
  step_haze(st(world), world.random, world.clock.delta_time, static_cast<std::uint32_t>(world.clock.ticks));
}

void hand_over(world::World& world, engine::scene::Frame& frame) {
  // peek may give null and is tested, whereas st would replace another place's State just for
  // drawing.
  const State* s = peek<State>(world.place);
  if (!s || !s->quads || s->quads_tick != static_cast<std::uint32_t>(world.clock.ticks) || s->quads->empty()) return;
  static const engine::scene::Name label = effects::items::light("lighthouse-floor");
  static const engine::scene::PictureName picture = effects::items::picture("beam");
  engine::scene::Item it = effects::items::base();
  it.picture = picture;
  it.light = label;
  it.colour = {1, 1, 1, 0.25f};
  const auto& quads = *s->quads;
  // The list was built from layer 0 up, so the reverse order hands over the highest layer first.
  for (auto q = quads.rbegin(); q != quads.rend(); ++q) {
    engine::scene::Shaded shaded;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::int32_t r = q->r + (k % 2 == 1 ? 1 : 0), c = q->c + (k >= 2 ? 1 : 0);
      // The grid is centred on the lamp: 14336 + 8 * 128 = 15360, which is LAMP_X / 16, and
      // likewise -5120 for z. The odd and upper-half k tests follow the corner order of Cell.
      shaded.corners[k] = frame::units::grid_place(r * 128 + 14336, -q->layer * 8, -c * 128 - 4096);
      shaded.colours[k] = {q->corners[k], q->corners[k], q->corners[k]};
    }
    const std::int32_t u = 16 * q->r, v = 16 * q->c;
    shaded.places = effects::items::places(u, v, u + 15, v, u, v + 15, u + 15, v + 15);
    it.shape = shaded;
    // Unique within the tick, as r and c stay below 16: layer 2, r 3, c 5 gives 48 + 5 + 512 =
    // 565.
    it.id = engine::scene::id_of(HAZE_KEY, std::uint64_t{q->r} * 16 + q->c + std::uint64_t{q->layer} * 256);
    it.layer = q->layer;
    frame.hand_light(it, label);
  }
}

bool waits_for_loads(world::World& world) { return script::waits_for_loads(world); }

bool resume(world::World& world, StepIo& io) {
  if (world.track.waiting != 1 || !shared::loads_done(world, io)) return false;
  // Cleared before the switch, so a wait begun by the called step is not wiped out.
  world.track.waiting = 0;
  switch (world.track.step) {
    case 0: brinne_arrives(world); break;
    case 1: brinne_scene_over(world); break;
    default: break;
  }
  return true;
}

void start_glow(world::World& world, bool clear) {
  State& s = st(world);
  if (clear) std::fill(s.haze.begin(), s.haze.end(), 0);
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t p = i; p < HAZE_POSITIONS; p += 16) {
      // One draw gives both layer and value: 0xA60000 puts 5 in layer 3 and 0x80005 in layer 2,
      // the state step_haze leaves when a risen cell has started the one above. Layers 8 to 15
      // seed nothing, so about half the positions stay as they were.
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
  // True when exactly one of the option and the held flag is on.
  const bool behind = reversed != ((camera.flags & camera::VIEW_HELD) != 0);
  if (!behind || !world.options.self_view) {
    if (up == 1) {
      // 14581 above the player but no higher than -39526: y = -30000 would give -44581 and is
      // held. The look point lies 8192 lower and 81 aside, so the view is almost straight down.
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
  // Noted in the self view too, so returning to the stair's view at the same height makes no cut.
  st(world).stairs_view = up;
}

void brinne_scene_over(world::World& world) {
  camera_back(world);
  weapon_back(world);
  // 4096 and 2048 off the lamp's axis, inside the lamp room.
  world.corve.x = 241664;
  world.corve.z = -79872;
  world.corve.angles[1] = 1867;
  if (!world.chars.slots.empty()) chars::spawn::despawn(world, 0);
  corve::map_side::unfreeze(world, true);
  world.play_state = PlayState::Gameplay;
  world.fade.speed = 0;
  world.fade.status = 7;  // fade in
  go_to_step(world, 1);
  // Runs last, so the step entries it zeroes hold whatever go_to_step has written.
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
  // Gives the camera back as stairs_camera does for the self view: the two low bits off and the
  // normal projection.
  world.camera.flags &= ~0x3u;
  world.camera.projection = static_cast<std::int16_t>(world.camera.normal);
}

}  // namespace game::maps::places::map6_s02

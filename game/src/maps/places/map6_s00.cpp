/*
 * Builds and draws the cracks that spread over the ground in a scene, with their sounds and
 * rumble, and shows the place's window, doors and pickups by the player's position and the story
 * flags. crack raises the progress held in State; scene_rest turns progress and light into
 * coloured quads, stored with the tick they were built in, and hand_over passes them to the frame
 * only while that tick is the current one. set_up_scene has to run before these, as it zeroes the
 * progress and the sound level and requests the sounds. init_world_objects stores the mesh names
 * that update_world_objects shows.
 */
#include "game/src/maps/places/map6_s00.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/src/scene.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/items.hpp"
#include "game/src/input/vibration.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/maths.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::maps::places::map6_s00 {
namespace {

using chars::tendrak::dirt::Light;
using maps::objects::CellTest;
using maps::objects::PickupPlace;
using Point = std::array<std::int32_t, 3>;

constexpr const char* PICKUP_MESHES[] = {"AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};

// The three pickups, each shown in the map cell that holds it.
constexpr PickupPlace PICKUPS[] = {
    maps::objects::cell_pickup({-2, 4}, 1, 719, {-182517, 0, 586956}, 0),
    maps::objects::cell_pickup({-2, 4}, 5, 720, {-177643, 0, 583434}, 0),
    maps::objects::cell_pickup({-5, -2}, 0, 721, {-671088, 8192, -312565}, 0),
};

constexpr Point WINDOW_AT{-634880, 12288, 81920};
constexpr Point DOOR_OPEN_1_AT{-780288, 0, 542720}, DOOR_OPEN_2_AT{-780288, -204, 541548};
constexpr Point DOOR_CLOSED_AT{-776192, 0, 542720};

bool within(std::int32_t v, std::int32_t from, std::int32_t to) { return from <= v && v <= to; }
bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

// The times of the first and the last column of the grid, by row; the
// columns between run evenly from the one to the other (truncated), which
// keeps every start, end and span within the first and last columns' bounds.
constexpr std::array<CrackTime, CRACK_GRID> FIRST_COLUMN = {{{113, 6144},  {256, 5499},  {676, 5581},  {1044, 5929},
                                                             {820, 6256},  {994, 6481},  {1505, 6799}, {1761, 6789},
                                                             {1822, 7096}, {984, 6114},  {1484, 6215}, {891, 6410},
                                                             {687, 6164},  {1249, 5663}, {932, 5663},  {953, 5745},
                                                             {605, 5458}}};
constexpr std::array<CrackTime, CRACK_GRID> LAST_COLUMN = {
    {{8469, 13794}, {9012, 14070}, {8960, 13988}, {8817, 14142}, {9687, 14663}, {9267, 14643},
     {9349, 14878}, {9267, 14899}, {9461, 14581}, {9830, 15175}, {9155, 14653}, {9748, 14469},
     {9625, 14479}, {8704, 14356}, {9359, 13640}, {9287, 13988}, {8571, 13712}}};

constexpr CrackTimes make_times() {
  CrackTimes t{};
  for (std::size_t c = 0; c < CRACK_GRID; ++c) {
    for (std::size_t r = 0; r < CRACK_GRID; ++r) {
      const auto between = [&](std::int32_t a, std::int32_t b) {
        // Column 0 gives the first table's value and column 16 the last table's exactly. In row 0,
        // column 8 the start is 113 + 8356 * 8 / 16 = 4291 and the end 6144 + 7650 * 8 / 16 =
        // 9969.
        return static_cast<std::int16_t>(a + (b - a) * static_cast<std::int32_t>(c) / 16);
      };
      t[c][r] = {between(FIRST_COLUMN[r].start, LAST_COLUMN[r].start), between(FIRST_COLUMN[r].end, LAST_COLUMN[r].end)};
    }
  }
  return t;
}

// A vertex's stage (0 to 3) and the fade (0 to 128) of its stage's layer.
struct Stage {
  std::int32_t stage = 0, fade = 128;
};

// A vertex changes while the progress goes from 4 * start to 4 * end, in four spans of h = end -
// start, one for each stage; as a stage's fade falls, the next layer comes up. With start 113, end
// 6144 and progress 10000, g is 9548 and h is 6031: stage 1, fade 128 * 2514 / 6031 = 53. The
// divisions need end above start, which both tables keep.
Stage stage_of(std::int32_t b, const CrackTime& time) {
  const std::int32_t s = time.start, e = time.end;
  if (b < 4 * s) return {0, 128};
  if (b >= 4 * e) return {3, 0};
  const std::int32_t g = b - 4 * s, h = e - s;
  if (g < h) return {0, 128 * (h - g) / h};
  if (g < 2 * h) return {1, 128 * (2 * h - g) / h};
  if (g < 3 * h) return {2, 128 * (3 * h - g) / h};
  // The last stage fades within half its span: k lies three and a half spans in, and from there on
  // layer 4 has the whole colour.
  const std::int32_t k = 4 * h - (h >> 1);
  if (g <= k) return {3, 128 * (k - g) / (k - 3 * h)};
  return {3, 0};
}

using Rgb = std::array<std::uint8_t, 3>;

struct Vertex {
  std::int32_t stage = 0;
  Rgb a{}, b{};  // its own layer's colour, the next layer's
};

Rgb scaled(const Rgb& c, std::int32_t f) {
  Rgb out{};
  for (std::size_t k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>(std::min((c[k] * f) >> 7, 255));
  return out;
}

// The texture point of the cell's top left corner and the cell's extent.
struct Texels {
  std::int32_t u = 0, v = 0, w = 0, h = 0;
};

bool inner(std::int32_t a) { return a >= 1 && a <= 6; }

Texels texels_of(std::int32_t layer, std::int32_t r, std::int32_t c) {
  // Layers 0 and 1 share a page without overlapping, the first in v 0 to 47 and the second in v 64
  // to 255; layers 4 and 3 share the page at 512 in the same way.
  const std::int32_t page = layer <= 1 ? 0 : layer == 2 ? 256 : 512;
  Texels t;
  if (layer == 0) {
    t = {0, 0, 47, 47};
  } else if (layer <= 3) {
    // Groups of four cells are mirrored in turn so that neighbours meet on the same texels: column
    // 3 runs from 144 to 191 and column 4 from 191 back to 144. The pitch is 48 but the extent 47,
    // because a cell's corners sit on its first and last texel.
    const bool mirror_u = (c & 4) != 0, mirror_v = (r & 4) != 0;
    t.u = mirror_u ? 191 - 48 * (c & 3) : 48 * (c & 3);
    t.w = mirror_u ? -47 : 47;
    t.v = mirror_v ? 64 + 48 * (r & 3) : 255 - 48 * (r & 3);
    t.h = mirror_v ? 47 : -47;
  } else {
    // Layer 4 repeats in blocks of eight by eight cells, with one piece for the inside, two for
    // the edges and one for the corners. Mirroring lets a piece serve opposite sides: d = 0 flips
    // it across, a = 7 flips it top to bottom. At row 0, column 0, u is 96 + 47 + 512 = 655 with
    // width -47.
    const std::int32_t a = r % 8, d = c % 8;
    t.u = inner(a) ? (inner(d) ? 0 : 144) : (inner(d) ? 48 : 96);
    if (d == 0) t.u += 47;
    t.w = d == 0 ? -47 : 47;
    t.v = a == 7 ? 47 : 0;
    t.h = a == 7 ? -47 : 47;
  }
  t.u += page;
  return t;
}

// A coordinate kept within 16 bits of the player's map cell on its axis.
std::int32_t near_base(std::int32_t v, std::int32_t base) {
  // The sums are unsigned so that overflow wraps instead of being undefined. With the player's z
  // at 983040 the base is 61440; a vertex at -2048 differs by -63488, which wraps to 2048, and
  // comes out at 63488.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(base) +
                                   static_cast<std::uint32_t>(maths::wrap16(static_cast<std::int32_t>(
                                       static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(base)))));
}

// The event step's span in which the crack sounds rise, fall and rumble.
constexpr std::int32_t RUMBLE_STRENGTH = 224;
constexpr std::uint8_t RUMBLE_TAG = 3;

std::int32_t sine(const world::World& world, std::int32_t i) {
  return maths::sine_entry(world.data->tables.sine, i & 0xFFF);
}

void crack_sounds(world::World& world) {
  State& s = st(world);
  const std::int32_t step = world.steps[5], dt = world.clock.delta_time;
  std::int32_t level = s.rain_level;
  if (step >= 1 && step <= 16) {
    if (step >= 2) level = std::min(level + (dt >> 3), 4096);
    s.rain_level = static_cast<std::int16_t>(level);
    // level >> 2 covers a quarter of the sine table. With a table peak of 4096 both attenuations
    // go from 255 at level 0 to 0 at level 4096, but the rumble comes up later: at level 2048 the
    // crack is at 101 and the rumble still at 180.
    const std::int32_t crack_attenuation = 255 - std::min((level + sine(world, level >> 2)) >> 5, 255);
    const std::int32_t c = sine(world, (level >> 2) + 1024);
    const std::int32_t rumble_attenuation = c < 17 ? 0 : (c - 1) >> 4;
    sound::requests::sfx::update_playing(world, CRACK_SOUND, 0, crack_attenuation, 0);
    sound::requests::sfx::update_playing(world, RUMBLE_SOUND, 0, rumble_attenuation, 0);
  } else if (step >= 17 && step <= 19) {
    level = maths::wrap16(level - (dt >> 3));
    if (level < 0) level = 0;
    s.rain_level = static_cast<std::int16_t>(level);
    const std::int32_t attenuation = 255 - std::min(level >> 4, 255);
    sound::requests::sfx::update_playing(world, CRACK_SOUND, 0, attenuation, 0);
    sound::requests::sfx::update_playing(world, RUMBLE_SOUND, 0, attenuation, 0);
  }
  if (step >= 5 && step <= 9) rumble(world, RUMBLE_STRENGTH, RUMBLE_TAG);
}

}  // namespace

const CrackTimes CRACK_TIMES = make_times();

State& st(world::World& world) { return held<State>(world.place); }

std::vector<CrackQuad> crack_mesh(std::int32_t progress, const Light& light, std::int32_t player_x,
                                  std::int32_t player_y, std::int32_t player_z) {
  std::vector<CrackQuad> quads;
  crack_mesh_into(quads, progress, light, player_x, player_y, player_z);
  return quads;
}

void crack_mesh_into(std::vector<CrackQuad>& quads, std::int32_t progress, const Light& light, std::int32_t player_x,
                     std::int32_t player_y, std::int32_t player_z) {
  std::array<std::array<Vertex, CRACK_GRID>, CRACK_GRID> grid{};
  for (std::int32_t r = 0; r < 17; ++r) {
    for (std::int32_t c = 0; c < 17; ++c) {
      // The times are indexed by column and then row, the grid below by row and then column.
      const Stage st = stage_of(progress, CRACK_TIMES[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)]);
      // The light test reads differences as 16-bit numbers: 63488 - 256 r
      // stands for the vertex's own z.
      const std::int32_t t = chars::tendrak::dirt::shade_up(light, {256 * c - 5120, 0, 63488 - 256 * r});
      Rgb lit{};
      for (std::size_t k = 0; k < 3; ++k) lit[k] = static_cast<std::uint8_t>(std::min((light.colour[k] * t) >> 7, 255));
      grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {st.stage, scaled(lit, st.fade),
                                                                        scaled(lit, 128 - st.fade)};
    }
  }
  // Turns the player's 4096 units to a cell into the mesh's 256. The shift floors below zero as
  // well: x = -163839 gives cell -40 and a base of -10240.
  const std::array<std::int32_t, 3> base{(player_x >> 12) * 256, (player_y >> 12) * 256, (player_z >> 12) * 256};
  quads.clear();
  for (std::int32_t r = 0; r < 16; ++r) {
    for (std::int32_t c = 0; c < 16; ++c) {
      for (std::int32_t j = 0; j < 5; ++j) {
        const std::array<std::array<std::int32_t, 2>, 4> at = {{{r, c}, {r, c + 1}, {r + 1, c}, {r + 1, c + 1}}};
        CrackQuad q;
        bool lit = false;
        const Texels tx = texels_of(j, r, c);
        for (std::size_t k = 0; k < 4; ++k) {
          const Vertex& v = grid[static_cast<std::size_t>(at[k][0])][static_cast<std::size_t>(at[k][1])];
          // A vertex lights two layers, its own stage's with a and the next one's with b, and is
          // black in the others. At stage 1 and fade 53, layer 1 gets 53 parts of 128 and layer 2
          // the other 75.
          q.colours[k] = v.stage == j ? v.a : v.stage == j - 1 ? v.b : Rgb{};
          lit = lit || q.colours[k] != Rgb{};
          const std::array<std::int32_t, 3> point{256 * at[k][1] - 5120, 0, -256 * at[k][0] - 2048};
          for (std::size_t a = 0; a < 3; ++a) q.corners[k][a] = near_base(point[a], base[a]);
          q.texels[k] = {tx.u + (at[k][1] > c ? tx.w : 0), tx.v + (at[k][0] > r ? tx.h : 0)};
        }
        // A layer that is black in all four corners adds no quad, so the list's length changes
        // with the progress and the light.
        if (!lit) continue;
        // Two cells of each eight-cell block split the other way.
        if (j == 4 && ((r % 8 == 0 && c % 8 == 7) || (r % 8 == 7 && c % 8 == 0))) {
          // Left and right change places in all three lists together, so the quad covers the same
          // ground with the same texels and colours while its diagonal runs the other way.
          std::swap(q.texels[0], q.texels[1]);
          std::swap(q.texels[2], q.texels[3]);
          std::swap(q.corners[0], q.corners[1]);
          std::swap(q.corners[2], q.corners[3]);
          std::swap(q.colours[0], q.colours[1]);
          std::swap(q.colours[2], q.colours[3]);
        }
        q.layer = static_cast<std::uint8_t>(j);
        quads.push_back(q);
      }
    }
  }
}

void crack(world::World& world, std::int32_t n) {
  State& s = st(world);
  // About 0.7 of n: 4096 adds 2867. The 64-bit product keeps a large n from overflowing, and
  // flooring makes an n of -1 give -1.
  const auto add = static_cast<std::int32_t>((std::int64_t{n} * 2867) >> 12);  // floored
  s.crack_progress = maths::add(s.crack_progress, add);
}

void rain_now(world::World& world, StepIo& io) { maps::start_rain(world, io); }

void set_up_scene(world::World& world, StepIo& io) {
  weapon_aside(world);
  corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
  world.track.voice = 0;
  st(world).crack_progress = 0;
  world.track.time = 0;
  // The scripted pose: standing in control state 53, his moves stopped, held
  // by the script.
  auto& c = world.corve;
  corve::enter(c, 53);
  c.speed = 0;
  c.script_stop = 0;
  c.move_heading = 0;
  c.walk_phase = 0;
  c.script_move = 1;
  flashlight::set(world, true);
  maps::dry_weather(world, io);
  auto& w = world.effects.weather;
  // A weather change still under way is left as dry_weather set it; the fields are written just
  // when none is running.
  if (w.transition_done == 1) {
    // The drizzle goes on toward the rain the scene ends in.
    w.selector = w.selector_copy = 6;
    w.rain = 0;
    w.rain_kind = 2;
    w.heavy = 1;
    w.rain_mode = (w.rain_mode & 0xFF) | 0x100;
    w.flags = 0;
    w.second = (w.second & ~0xFu) | 9;
    w.target_code = static_cast<std::uint16_t>(((w.target_code << 3) & 0xE38) | 0x9005);
    // A transition is opened only if the new target differs from the current weather; with equal
    // codes it stays done.
    if (w.target_code != w.current_code) w.transition_done = 0;
  }
  sound::requests::tasks::request(world, CRACK_SOUND);
  sound::requests::tasks::request(world, RUMBLE_SOUND);
  st(world).rain_level = 0;
  next_step(world);
}

void scene_rest(world::World& world, StepIo&) {
  State& s = st(world);
  // The list is made once and then refilled, which uses its storage again. The mesh is rebuilt on
  // each call because the light and the player's cell can change even while the progress stands
  // still.
  if (!s.cracks) s.cracks.emplace();
  crack_mesh_into(*s.cracks, s.crack_progress, chars::tendrak::dirt::light_of(world), world.corve.x, world.corve.y,
                  world.corve.z);
  // hand_over compares this stamp: a step without scene_rest leaves an old tick behind, and the
  // cracks are then not drawn.
  s.crack_tick = static_cast<std::uint32_t>(world.clock.ticks);
  crack_sounds(world);
  const std::int32_t t = world.track.time;
  // A negative track time leaves the player and the camera alone, while the cracks and sounds
  // above go on.
  if (t < 0) return;
  shared::place_corve(world, world.track.track, t);
  shared::camera_along_track(world, world.track.track, t);
}

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo& io) {
  if (!flag(world, 402)) effects::ask_picture(world, io, "ground_cracks");
  const std::uint64_t window = map::objects::set_model_name(world, "WINDOW_H");
  const std::uint64_t open_1 = map::objects::set_model_name(world, "DROPEN1_");
  const std::uint64_t open_2 = map::objects::set_model_name(world, "DROPEN2_");
  const std::uint64_t closed = map::objects::set_model_name(world, "DRCLOSE_");
  flashlight::on_player(world);
  const std::int32_t d = world.save.difficulty;
  world.chars.limit = d == -1 ? 3 : d == 0 ? 4 : 5;
  // Flag 428 is used up by one visit: it is cleared as it is read. The light is set after
  // on_player, so this setting comes last.
  if (flag(world, 428)) {
    world.save.clear_story_flag(428);
    flashlight::set(world, true);
  }
  std::array<std::uint64_t, 6> meshes{};
  for (std::size_t i = 0; i < meshes.size(); ++i) meshes[i] = map::objects::set_model_name(world, PICKUP_MESHES[i]);
  State& s = st(world);
  s.window = window;
  s.door_open_1 = open_1;
  s.door_open_2 = open_2;
  s.door_closed = closed;
  s.pickup_meshes = meshes;
}

void update_world_objects(world::World& world, StepIo&) {
  if (!flag(world, 401) && flag(world, 403)) {
    // The flag goes up before the save so that the save holds it; otherwise a game loaded from it
    // would save again here.
    world.save.set_story_flag(401);
    maps::autosave(world);
  }
  const std::int32_t x = world.corve.x, z = world.corve.z;
  const State& s = st(world);
  // The map's optional walls and floors the collision takes this step.
  auto& groups = world.map.physics.flags;
  // The ranges are whole map cells of 163840, both ends included: z from 983040 to 1146879 is cell
  // 6, and x from -163839 to 0 is the first cell on the negative side.
  if (within(x, -163839, 0) && within(z, 983040, 1146879)) {
    groups = flag(world, 402) ? 1 : 3;  // the scene's ground, opened once it has cracked
  } else {
    groups = 1;
    if (within(z, 1, 163839) && within(x, -819199, -491520)) maps::objects::show(world, s.window, WINDOW_AT);
    if (within(x, -819199, -655360) && within(z, 327680, 655359)) {
      if (flag(world, 424)) {
        maps::objects::show(world, s.door_open_1, DOOR_OPEN_1_AT);
        maps::objects::show(world, s.door_open_2, DOOR_OPEN_2_AT);
        groups = 3;
      } else {
        maps::objects::show(world, s.door_closed, DOOR_CLOSED_AT);
      }
    }
  }
  maps::objects::show_pickups(world, s.pickup_meshes, PICKUPS);
}

void hand_over(world::World& world, engine::scene::Frame& frame) {
  const State* s = peek<State>(world.place);
  if (!s || !s->cracks || s->crack_tick != static_cast<std::uint32_t>(world.clock.ticks) || s->cracks->empty()) return;
  // Named once: a name is looked up under a lock.
  static const engine::scene::PictureName picture = effects::items::picture("ground_cracks");
  engine::scene::Item it = effects::items::base();
  it.picture = picture;
  it.colour = {1, 1, 1, -0.5f};
  const auto& quads = *s->cracks;
  // Handed over from last to first, so within a cell the higher layers go before the lower ones,
  // while the id keeps the quad's own index. Testing before the decrement lets the unsigned index
  // end at 0 without wrapping into the loop.
  for (std::size_t i = quads.size(); i-- > 0;) {
    const CrackQuad& q = quads[i];
    engine::scene::Shaded shaded;
    for (std::size_t k = 0; k < 4; ++k) {
      shaded.corners[k] = frame::units::grid_place(q.corners[k][0], q.corners[k][1], q.corners[k][2]);
      shaded.places[k] = effects::items::place(q.texels[k][0], q.texels[k][1]);
      shaded.colours[k] = q.colours[k];
    }
    it.shape = shaded;
    it.layer = q.layer;
    it.id = (CRACK_ITEMS << 48) + i;
    frame.hand_item(it);
  }
}

}  // namespace game::maps::places::map6_s00

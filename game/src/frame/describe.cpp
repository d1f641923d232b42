#include "game/src/items/inventory.hpp"
#include "game/src/frame/describe.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/chars/tendrak/dirt.hpp"
#include "game/src/data.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/flare.hpp"
#include "game/src/effects/water.hpp"
#include "game/src/frame/looks.hpp"
#include "game/src/frame/marks.hpp"
#include "game/src/frame/units.hpp"
#include "game/src/items/view.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/screens/options.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::frame::describe {

namespace {

using engine::scene::Name;

// The see-through mode of the models the game never makes wholly solid or
// wholly see-through: each material's own, as a room's.
constexpr std::uint8_t MATERIALS_OWN = 2;

// A drawn part's mesh: the model's mesh of that part, in the record's
// palette variant when that is not the first (the conversion makes each
// variant a mesh of its own, whose materials name the variant's pictures),
// the plain one where the conversion made no such variant.
Name part_mesh(const data::GameData& data, const std::string& model, std::int32_t part, std::int32_t palette) {
  std::string plain = "meshes/" + model + "." + std::to_string(part);
  if (palette > 0) {
    std::string variant = plain + ".p" + std::to_string(palette);
    if (data.converted(variant)) return Name(variant);
  }
  return Name(plain);
}

// The drawn characters, when their list was rebuilt in this step: the held
// mesh as a model, then each drawn record as a character, with its model's
// see-through mode, its shade as the blend of its see-through faces and
// whether it jumped.
void hand_over_drawn(world::World& world, engine::scene::Frame& f) {
  const auto& drawn = world.chars.drawn;
  if (!drawn.frame || *drawn.frame != static_cast<std::uint32_t>(world.clock.ticks)) return;
  if (drawn.held_mesh) {
    engine::scene::Model m;
    m.mesh = *drawn.held_mesh;
    m.transform = units::placement(drawn.held_transform.rotation, drawn.held_transform.translation);
    m.held = 1;
    m.see_through = MATERIALS_OWN;
    f.hand_model(m);
  }
  for (const auto& r : drawn.records) {
    engine::scene::Character ch;
    for (const auto& part_bone : r.parts) {
      const auto& part = part_bone.first;
      const auto& bone = part_bone.second;
      auto swapped = std::find_if(r.swaps.begin(), r.swaps.end(), [&](const auto& s) { return s.first == part; });
      ch.parts.push_back(
          {swapped != r.swaps.end() ? swapped->second : part_mesh(*world.data, r.name, part, r.palette), bone});
    }
    for (const auto& e : r.extra) ch.parts.push_back(e);
    for (const auto& b : r.bones) ch.bones.push_back(units::placement(b.rotation, b.translation));
    ch.light = units::factor(4096 - r.fade);
    ch.see_through = r.mode;
    ch.blend_override = r.shade;
    ch.jumped = r.jumped;
    ch.id = r.key;
    f.hand_character(ch);
  }
}

// The map's world objects drawn in this step, as models, placed in grid
// units by the conversion the grounding bake takes for the listed
// placements, so that both agree exactly.
void hand_over_objects(const world::World& world, engine::scene::Frame& f) {
  const auto& drawn = world.map.objects.drawn;
  if (!drawn.present || drawn.frame != static_cast<std::uint32_t>(world.clock.ticks)) return;
  for (const auto& d : drawn.objects) {
    engine::scene::Model m;
    m.mesh = d.mesh;
    m.id = d.key;
    m.transform = units::placement(d.rotation, d.position);
    m.see_through = MATERIALS_OWN;
    f.hand_model(m);
  }
}

// The rooms' tag in their ids' top 16 bits.
constexpr std::uint16_t ROOM_TAG = 0x0101;

// The chunks drawn in this step, as rooms: each slot's room mesh at its
// cell's corner, with the groups that hold the view point. The name is the
// mesh's, which the grounding's room files are named by; the id follows the
// chunk's disc file, so a room keeps it between frames whatever slot holds it.
void hand_over_rooms(const world::World& world, engine::scene::Frame& f) {
  const auto& shown = world.map.shown_list;
  if (!shown || shown->first != static_cast<std::uint32_t>(world.clock.ticks)) return;
  const auto& slots = world.map.chunks.slots;
  for (const auto& chunk : shown->second) {
    if (chunk.slot >= slots.size()) continue;
    const auto& slot = slots[chunk.slot];
    if (!slot.content || slot.content->name.empty()) continue;
    engine::scene::Room room;
    room.mesh = Name("meshes/" + slot.content->name);
    room.name = room.mesh;
    room.id = engine::scene::id_of(ROOM_TAG, static_cast<std::uint32_t>(slot.file));
    const auto at = map::chunks::chunk_world(slot.cell_x, slot.cell_z);
    std::copy_n(at.begin(), 9, room.transform.turn.begin());
    std::copy_n(at.begin() + 9, 3, room.transform.move.begin());
    room.shown_groups = chunk.groups;
    f.hand_room(room);
  }
}

constexpr std::array<std::uint16_t, 3> NUMBERS = {50, 81, 97};
constexpr std::array<std::string_view, 6> LIGHTS = {"flashlight", "lighthouse-floor", "boiler-lamps",
                                                    "resort-floor", "lock",         "nowhere-glow"};
constexpr std::array<std::string_view, 4> MESHES = {"meshes/SPU0401.29", "meshes/RSU01FF.9", "meshes/RSU01FF",
                                                    "meshes/APU0002.13"};

struct Glow {
  std::string_view map;
  std::string_view name;
};
constexpr std::array<Glow, 10> GLOWS = {Glow{"map1_s00", "boiler-lamps"}, {"map1_s01", "boiler-lamps"},
                                        {"map1_s06", "boiler-lamps"},     {"map4_s02", "tv-light"},
                                        {"map4_s03", "tv-light"},         {"map4_s05", "tv-light"},
                                        {"map6_s00", "resort-floor"},     {"map6_s02", "lighthouse-floor"},
                                        {"map6_s04", "carousel"},         {"map6_s05", "carousel"}};
constexpr std::array<std::string_view, 7> GROUNDED = {"map0_s00", "map2_s00", "map2_s02", "map4_s02",
                                                      "map4_s05", "map5_s01", "map6_s00"};

// The byte after the blend that ends the kept picture's 2D draws.
constexpr std::uint8_t ENDS_KEPT = 2;

// A grey of `level` added over the whole canvas.
engine::draw2d::Draw& added_grey(engine::draw2d::Canvas& canvas, std::uint8_t level) {
  engine::draw2d::Draw& d = canvas.draws.emplace_back();
  d.kind = engine::draw2d::Kind::Rectangle;
  d.colour = {level, level, level};
  d.rect = {0, 0, static_cast<std::int32_t>(canvas.width), static_cast<std::int32_t>(canvas.height)};
  d.blend = engine::draw2d::Blend::Add;
  return d;
}

void flash(engine::draw2d::Canvas& canvas, std::int32_t level) {
  engine::draw2d::Draw& d = added_grey(canvas, static_cast<std::uint8_t>(std::min(level, 255)));
  d.tag = 18;
  d.order = 10;
}

bool light_restamped(const world::World& world) {
  return world.map.light_changed && world.map.light_stamp == static_cast<std::uint32_t>(world.clock.ticks);
}

// Whether the drawn-characters list was rebuilt in this step and holds something.
bool drawn_this_step(const world::World& world) {
  const auto& drawn = world.chars.drawn;
  return drawn.frame && *drawn.frame == static_cast<std::uint32_t>(world.clock.ticks) &&
         (!drawn.records.empty() || drawn.held_mesh.has_value());
}

// Whether the step's light goes into the frame.
bool environment_handed(const world::World& world) { return light_restamped(world) || drawn_this_step(world); }

// The step's light and fog in the frame's units: levels and colour bytes to
// 0..1, places and depths to metres, the fog table as a ramp by depth.
void hand_over_environment(world::World& world, engine::scene::Frame& f) {
  if (!environment_handed(world)) return;
  const auto& s = world.scene_light;
  const auto& fog = world.fog;
  auto& e = f.environment;
  e.fog_ramp.resize(fog.table.size());
  for (std::size_t i = 0; i < fog.table.size(); ++i) e.fog_ramp[i] = static_cast<float>(fog.table[i]) / 255.0f;
  e.fog = s.fog_on ? 1 : 0;
  for (std::size_t i = 0; i < 3; ++i) {
    e.fog_colour[i] = static_cast<float>(s.fog_colour[i]) / 255.0f;
    e.tint[i] = units::factor(s.world_tint[i]);
  }
  // The table spans 2^shift grid units in its 128 entries.
  e.metres_per_entry = fog.shift >= 0 && fog.shift < 31 ? units::grid_size(std::int64_t{1} << fog.shift) / 128.0f : 0.0f;
  e.draw_limit = s.fog_on ? units::world_size(world.environment.final.fog_distance) : 0.0f;
  e.fog_intensity = 0;
  e.ambient = units::factor(s.world_light);
  // The player's point the character fog measures from: his place, y moved
  // up by his body's top offset, which lies within -2.0 … 0.
  const auto& corve = world.corve;
  const std::int32_t top = std::clamp<std::int32_t>(corve.shape.values[0], -8192, 0);
  e.fog_point_present = true;
  e.fog_point = units::world_place(corve.x, maths::add(corve.y, top), corve.z);
  // A flame's first step asks for the flash once: this hand-over takes it.
  const bool gunfire = (std::exchange(world.effects.gunfire_flash, std::uint8_t{0}) & 1) != 0;
  if (s.light_kind != 1 && s.light_kind != 2) return;
  engine::scene::Light light;
  const bool carries = (world.corve.item_bits & items::inventory::CARRIES_LIGHT) != 0;
  light.kind_name = Name::fixed(player_light_name(s.light_kind, gunfire, carries, false, world.map.name));
  light.kind = s.light_kind == 2 ? 1 : 0;  // daylight comes from one way, the flashlight from a place
  light.place = units::world_place(s.position);
  light.direction = units::direction(s.direction);
  light.strength = units::factor(s.faces[0][1]);
  f.lights.push_back(light);
}

// The place's Brightness Level grey with its light: its level the
// environment's dimming by the brightness option, and the lit-places switch
// for a place neither of whose two dark flags is set (the flashlight does
// not matter there).
void hand_over_grey(const world::World& world, engine::scene::Frame& f) {
  if (!environment_handed(world)) return;
  const auto& s = world.scene_light;
  f.grey = true;
  f.grey_level = static_cast<float>(s.dimming) / 255.0f;
  f.lit_places = !world.map.dark[0] && !world.map.dark[1];
}

// The frame's grey, when it lays one above 0, as the game draws it: a grey
// added over the whole canvas, on its own layer.
void draw_grey(const engine::scene::Frame& f, engine::draw2d::Canvas& canvas) {
  const auto level = static_cast<std::uint8_t>(std::clamp(std::lround(f.grey_level * 255.0f), 0l, 255l));
  if (!f.grey || level == 0) return;
  engine::draw2d::Draw& d = added_grey(canvas, level);
  d.tag = GREY_TAG;
  d.order = GREY_LAYER;
}

// What the World holds of the screen for every frame: the picture's offset
// (the screen position) and the brightness option as the frame's step.
void hand_over_screen(const world::World& world, engine::scene::Frame& f) {
  f.picture_offset = {world.offset_x, world.offset_y};
  f.brightness_step = world.options.brightness;
}

// Keeps the frame just built and its 2D draws for the options' backdrop.
void keep(world::World& world, StepIo& io) {
  auto& kept = world.show_game;
  if (!kept) kept.emplace();
  if (!kept->frame) kept->frame.emplace();
  *kept->frame = io.frame;
  kept->draws.clear();
  kept->width = io.canvas.width;
  kept->height = io.canvas.height;
  for (const auto& d : io.canvas.draws) {
    if (d.dither == ENDS_KEPT) break;
    if (d.order != GREY_LAYER) kept->draws.push_back(d);
  }
}

// Puts the kept game behind the options page: its frame, its 2D draws when
// the canvas still has their size, its grey at the options' brightness (the
// kept draws leave the game's own out) and the page's flash.
void show_behind(world::World& world, StepIo& io, const screens::options::Backdrop& backdrop) {
  const auto& kept = *world.show_game;
  const std::uint64_t step = io.frame.step;
  io.frame = *kept.frame;
  io.frame.step = step;
  if (kept.width == io.canvas.width && kept.height == io.canvas.height) {
    io.canvas.draws.insert(io.canvas.draws.end(), kept.draws.begin(), kept.draws.end());
  }
  const std::int32_t level = dimming(world.options.brightness, backdrop.fade);
  io.frame.grey_level = static_cast<float>(level) / 255.0f;
  draw_grey(io.frame, io.canvas);
  if (backdrop.flash && level > 0) flash(io.canvas, level);
}

}  // namespace

bool game_behind(std::int32_t page, std::uint8_t backdrop, bool kept, GameState previous) {
  constexpr std::array<std::uint8_t, 19> OWN = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 3, 3, 3};
  if (page < 1 || page > 19 || OWN[static_cast<std::size_t>(page - 1)] != backdrop) return false;
  const bool shows = page == 1 || page == 3 || (page >= 5 && page <= 9) || page >= 13;
  return shows && kept && (previous == GameState::InGame || previous == GameState::InventoryScreen);
}

std::optional<std::string_view> glow_light(std::string_view map) {
  for (const auto& g : GLOWS) {
    if (g.map == map) return g.name;
  }
  return std::nullopt;
}

bool grounded(std::string_view map) { return std::find(GROUNDED.begin(), GROUNDED.end(), map) != GROUNDED.end(); }

std::string_view player_light_name(std::uint8_t kind, bool gunfire, bool carries_light, bool lighter,
                                   std::string_view map) {
  if (kind == static_cast<std::uint8_t>(LightKind::Daylight)) return "daylight";
  if (gunfire) return "gunfire-flash";
  if (!carries_light) return "place";
  if (lighter) return "lighter";
  if (map == "map4_s03") return "tv-room-flashlight";
  return "flashlight";
}

std::int32_t dimming(std::int32_t brightness, std::int32_t fade_word) {
  const std::int64_t v = ((8 * static_cast<std::int64_t>(brightness) + 4) * fade_word) >> 12;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 255));
}

void fade_views(engine::draw2d::Canvas& canvas) {
  const engine::draw2d::Draw* fade = nullptr;
  for (const auto& d : canvas.draws) {
    if (d.kind == engine::draw2d::Kind::Rectangle && d.order == 3) {
      fade = &d;
      break;
    }
  }
  for (auto& v : canvas.views) {
    v.fade = fade ? fade->colour[0] : 0;
    v.white = fade && fade->blend == engine::draw2d::Blend::Add ? 1 : 0;
  }
}

void hand_over_camera(const world::World& world, engine::scene::Frame& frame) {
  if (world.game_state != GameState::InGame || !world.view.in_force) return;
  engine::scene::Camera& camera = frame.camera;
  camera.turn = units::turn(world.view.matrix);
  camera.place = units::grid_place(world.view.eye);
  camera.projection = static_cast<float>(world.projection_distance);
  camera.screen_width = static_cast<float>(world.screen_width);
  camera.screen_height = static_cast<float>(world.screen_height);
  // A picture that cuts in this step is not blended from the one before.
  frame.no_blend = world.view.cut_at == static_cast<std::uint32_t>(world.clock.ticks) ? 1 : 0;
}

void fill(world::World& world, StepIo& io) {
  auto& f = io.frame;
  // 1. the step number and the constant lists
  f.step = static_cast<std::uint64_t>(static_cast<std::uint32_t>(world.clock.ticks));
  // A full-screen picture of this pass: the frame shows its 2D layer only.
  if (world.frame_flags.has(flag_words::frame::FULL_SCREEN_2D)) f.word |= engine::scene::WORLD_HIDDEN;
  f.today_texels.assign(NUMBERS.begin(), NUMBERS.end());
  f.hdr_only_lights.clear();
  for (auto n : LIGHTS) f.hdr_only_lights.push_back(Name::fixed(n));
  f.out_of_order_meshes.clear();
  for (auto n : MESHES) f.out_of_order_meshes.push_back(Name::fixed(n));
  // The camera the frame is seen through, and the marks a place asked for.
  hand_over_camera(world, f);
  marks::hand_over(world, f);
  // 2, 3. the environment and the player's light; the place's grey, or the
  // grey of the look a place asked for
  hand_over_environment(world, f);
  hand_over_grey(world, f);
  looks::hand_over(world, f);
  draw_grey(f, io.canvas);
  // 4. the effects drawn before the characters
  effects::hand_over_before_characters(world, io);
  // 5. the drawn characters
  hand_over_drawn(world, f);
  // 6. every effect slot
  effects::slots::hand_over(world, io);
  // 7. the boss lightning: its halo, bolts and pieces; the Tendrak's broken ground
  effects::bolts::hand_over(world, f);
  chars::tendrak::dirt::hand_items(world, f);
  // 8. the map's chunks and world objects, when its light was restamped in this step
  if (light_restamped(world)) {
    hand_over_rooms(world, f);
    hand_over_objects(world, f);
  }
  // The place's scene shows when the in-game work reached its light this
  // pass and no full-screen picture covers the world.
  if (world.game_state == GameState::InGame && light_restamped(world) && !f.world_hidden()) f.scene_flag |= 1;
  // 9. the place: its name, glow light, grounded flag and the screen flash
  f.place_name = Name(world.map.name);
  if (auto glow = glow_light(world.map.name)) {
    f.light_source_kind = Name::fixed(*glow);
  } else {
    f.light_source_kind.reset();
  }
  f.grounded = grounded(world.map.name);
  if (world.effects.flash_level > 0) flash(io.canvas, world.effects.flash_level);
  // 10. the water's shine, when the effects were stepped in this step
  if (world.effects.last_stepped == static_cast<std::uint32_t>(world.clock.ticks)) {
    effects::water::hand_over_shine(world, world.effects.context, f);
  }
  // The flare's question, when asked in this step, and its glow pieces, when built in it.
  effects::flare::hand_over_question(world, f);
  effects::flare::hand_over_pieces(world, io.canvas);
  // 11: the world items come with the effects.
  // 12. the items on show
  if (world.game_state == GameState::InGame) items::view::hand_over(world, f);
  // 13. the game picture kept behind the options
  if (world.game_state == GameState::InGame && world.play_state == PlayState::Gameplay && light_restamped(world)) {
    keep(world, io);
  }
  if (world.game_state == GameState::Options) {
    const auto backdrop = screens::options::backdrop(world);
    const bool kept = world.show_game && world.show_game->frame;
    if (backdrop && game_behind(world.steps[0], backdrop->byte, kept, world.previous)) {
      show_behind(world, io, *backdrop);
    }
  }
  if (world.game_state == GameState::MainMenu) world.show_game.reset();
  hand_over_screen(world, io.frame);
  // 14. the screen fade's level to the canvas's views
  fade_views(io.canvas);
}

}  // namespace game::frame::describe

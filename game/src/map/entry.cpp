// Every road into a map: the set-up of a new game, a continue or a load,
// the entry's step machine from the first request to play, and what
// entering a map or a room puts in place.
#include <algorithm>
#include <array>

#include "engine/core/src/log.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/chars/tables.hpp"
#include "game/src/combat.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/corve/weapon.hpp"
#include "game/src/effects/snow_maps.hpp"
#include "game/src/environment.hpp"
#include "game/src/events/places.hpp"
#include "game/src/frame.hpp"
#include "game/src/items/files.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map.hpp"
#include "game/src/maps.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/sound/ambience.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::map::enter {

namespace {

using world::World;

constexpr std::int32_t FULL = 409600;  // 100.0 in Q12
constexpr std::uint32_t ITEM_FILE = 1505;  // the item picture read once per world
constexpr std::array<std::uint8_t, 24> TENDRAK_STEPS = {0x00, 0x01, 0x02, 0x01, 0x02, 0x05, 0x02, 0x05,
                                                        0x08, 0x05, 0x08, 0x07, 0x08, 0x07, 0x06, 0x07,
                                                        0x06, 0x03, 0x06, 0x03, 0x00, 0x03, 0x00, 0x01};

// The two roads that come through a door. The step machine reads the door event's flags and plays
// its arrival sound only behind this test, so whatever world.events.current still holds has no say
// there in a new game, a continue, a load or a demo.
bool door_road(const World& world) { return world.entry_mode == ROOM_CHANGE || world.entry_mode == MAP_CHANGE; }

// The player's loading and in-play light source.
void set_light_source(World& world, std::uint64_t origin_bone, std::array<std::int32_t, 3> offset,
                      std::uint16_t pitch) {
  auto& e = world.environment;
  e.origin_on_bone = 1;
  e.origin_bone = origin_bone;
  e.direction_flags = 1;
  e.direction_bone = 0;
  e.offset = offset;
  e.spot_gain = 4096;
  e.pitch = pitch;
  e.yaw = 0;
}

// The one light set-up that init_world and enter_map share; 0xFF56 is -170 when read as a signed
// 16-bit number.
void play_light(World& world) { set_light_source(world, 1, {-327, -1146, 491}, 0xFF56); }

// The effects' colour ramp from the game data's four levels; a level past
// the four reads 0.
void make_ramp(World& world) {
  const auto& levels = world.data->tables.colour_levels;
  const auto level = [&levels](std::int32_t k) {
    return k >= 0 && static_cast<std::size_t>(k) < levels.size() ? std::int32_t{levels[static_cast<std::size_t>(k)]}
                                                                  : 0;
  };
  // The ramp climbs from 0 towards level 0 over the first four entries, then blends from one level
  // to the next over eight entries each. i = 5 gives v = 288, k = 1 and w = 32, so the entry is
  // (level 1 * 32 + level 0 * 224) / 256. With four levels, entries 28 to 35 fall from level 3
  // towards 0 and the rest are 0.
  for (std::int32_t i = 0; i < 124; ++i) {
    const std::int32_t v = 128 + 32 * i;
    const std::int32_t k = v >> 8;
    std::int32_t value = 0;
    if (k == 0) {
      const std::int32_t w = ((v >> 5) & 3) * 32;
      value = level(0) * w / 128;
    } else {
      const std::int32_t w = ((v >> 5) & 7) * 32;
      value = (level(k) * w + level(k - 1) * (256 - w)) / 256;
    }
    world.effects.ramp[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
  }
}

void make_glow_points(World& world) {
  auto& points = world.map.chunks.glow_points;
  points.clear();
  const auto& sines = world.data->tables.sine;
  for (const auto& g : world.data->tables.glows) {
    const std::int64_t a = g.angle;
    // A full turn is 4096, so adding 1024 turns the sine into a cosine. Both are Q12, hence the
    // shift by 12 after a 64-bit product.
    const std::int32_t s = world.data->sine(a), c = world.data->sine(a + 1024);
    // Without a sine table each glow still gets its point, on the vertical axis, so the points
    // keep the order and number of the data's glows.
    if (sines.empty()) {
      points.push_back({0, g.height, 0});
    } else {
      points.push_back({static_cast<std::int32_t>((std::int64_t{g.length} * s) >> 12), g.height,
                        static_cast<std::int32_t>((std::int64_t{g.length} * c) >> 12)});
    }
  }
}

// Asks for a 3D picture through the file queue; answers (load, ticket).
files::Asked ask_picture(World& world, engine::loads::Loads& loads, const std::string& name) {
  const auto load = loads.request<engine::assets::Picture>(name);
  // The ticket goes back with the load, because the queue is later asked by ticket whether the
  // answer has come.
  const std::uint32_t ticket = world.files.add(load, files::Kind::Record, name);
  return files::Asked{ticket, load};
}

// The held weapon from the save's equipped weapon byte.
void held_from_save(World& world) {
  const std::uint8_t e = world.save.equipped_weapon;
  auto& h = world.held;
  // Only 0x80 to 0xBF names a weapon. As a signed byte that is -128 to -65, so 0x00 to 0x7F and
  // 0xC0 to 0xFF both end here with empty hands.
  if (static_cast<std::int8_t>(e) >= -64) {
    h.weapon = -1;
    h.count = 0;
    h.loaded = 0;
    h.slot = -1;
    return;
  }
  const auto& items = world.save.items;
  const auto slot_of = [&items](std::int32_t item) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].item == item) return i;
    }
    return std::nullopt;
  };
  // The low six bits are the weapon number, while the whole byte is the item number looked for in
  // the inventory. A weapon whose item is not there stays held, with count 0 and slot -1.
  h.weapon = static_cast<std::int8_t>(e & 0x3F);
  const auto at = slot_of(e);
  h.count = at ? items[*at].count : 0;
  h.slot = at ? static_cast<std::int8_t>(*at) : -1;
  h.loaded = 0;
  // Bit 0x20 marks a weapon whose ammunition is an item of its own, 32 above it: 0xA2 is weapon 34
  // and takes its loaded count from item 0xC2. For 0x80 to 0x9F the test fails and loaded stays 0.
  if ((e & 0xA0) != 0x80) {
    const auto ammunition = slot_of(e + 32);
    h.loaded = ammunition ? items[*ammunition].count : 0;
  }
}

// Sets the weather words from a weather byte and the map's snow map.
void weather_words(World& world, std::uint8_t weather, std::uint8_t light_kind) {
  auto& w = world.effects.weather;
  world.effects.particles.room_weather = weather;
  static constexpr std::array<std::uint8_t, 10> DRY = {0, 4, 5, 12, 13, 14, 15, 16, 19, 20};
  // On a snow map outside this list the rain amount is left as it stands, and the zero written by
  // take_over_map is what keeps the last map's rain out. The snow map must be chosen before this
  // call, as enter_map does.
  if (std::find(DRY.begin(), DRY.end(), w.snow_map) != DRY.end()) {
    w.rain = 0;
    if (weather == 5 || weather == 6) w.rain = 135000;
  }
  std::uint32_t b = 0, heavy = 0;
  switch (weather) {
    case 1: b = 1; break;
    case 2: b = 1; heavy = 1; break;
    case 5: b = 2; break;
    case 6: b = 2; heavy = 1; break;
    default: break;
  }
  w.rain_mode = b == 1 ? 1 : b == 2 ? 256 : 0;
  std::uint32_t r = 0;
  // The shifts depend on b, so each kind of rain fills its own bits. Weather 1 (b 1, heavy 0)
  // gives 0x4000 | 0x100 | 0x800 = 0x4900; weather 6 (b 2, heavy 1) gives 0x8000 | 0x1000 | 5 |
  // 0x28 = 0x902D.
  if (b != 0) {
    r = (b << 14) | (heavy << 12) | ((heavy + 4) << (12 - 6 * b)) | ((heavy + 4) << (15 - 6 * b));
  }
  const std::uint32_t t = effects::snow_maps::extra_bits(light_kind);
  w.system = r | t;
  // Only the low four bits of the second word survive; the light kind's bits from 12 up go in
  // above them.
  w.second = ((t >> 12) << 4) | (w.second & 0xF);
  w.rain_kind = static_cast<std::uint8_t>(b);
  w.heavy = static_cast<std::uint8_t>(heavy);
}

// Empties the character list and its spawn marks.
void empty_characters(World& world) {
  world.chars.slots.clear();
  world.chars.spawned.clear();
  world.sound.room_state[0] = world.sound.room_state[1] = ~std::uint64_t{0};  // the radio follows no one
}

// The player's own rows from the game data's, then the map's rows over them.
void corve_rows(World& world, const records::maps::Map* record) {
  auto& rows = world.corve.status_rows;
  // The game data's rows are laid out once; later maps only write their own over group 2. Rows 0
  // to 55 go to group 0, 56 to 75 to group 1 and the rest to group 2.
  if (!world.map.entry.corve_rows) {
    world.map.entry.corve_rows = true;
    rows = {};
    for (std::size_t i = 0; i < world.data->tables.status_rows.size(); ++i) {
      const std::size_t group = i < 56 ? 0 : i < 76 ? 1 : 2;
      rows[group].push_back(chars::tables::status_row(world.data->tables.status_rows[i]));
    }
  }
  if (record == nullptr) return;
  auto& map_rows = rows[2];
  std::int32_t duration = 0;
  for (std::size_t i = 0; i < record->corve_anims.size(); ++i) {
    anim::playback::StatusRow row = chars::tables::status_row(record->corve_anims[i]);
    // A variable row takes the duration of the last fixed row before it. Durations 10, variable,
    // variable, 6, variable become 10, 10, 10, 6, 6, and a variable row ahead of the first fixed
    // one gets 0.
    if (record->corve_anims[i].variable) {
      row.duration = duration;
      row.variable = 1;
    } else {
      duration = row.duration;
    }
    if (i < map_rows.size()) {
      map_rows[i] = row;
    } else {
      map_rows.push_back(row);
    }
  }
}

// The player's per-map state back to its start.
void corve_to_start(World& world) {
  auto& c = world.corve;
  c.shape.values[0] = -0x1999;
  c.shape.values[3] = -0x1199;
  c.shape.values[4] = 0x4CC;
  c.shape.values[5] = 0x3AE;
  c.control_state = 0;
  c.upper_state = 0;
  c.timer = 0;
  c.state_timer = 0;
  c.holders = {-1, -1, -1, -1};
  c.hold_id = -1;
  c.pending_attack = -1;
  c.attack_received = -1;
  c.hit_vector = {};
  c.aim_pitch = c.aim_yaw = 0;
  // The previous position is set to the present one, so the first step here sees no movement from
  // where the player stood before the entry. The player must therefore already be placed.
  c.previous = {c.x, c.y, c.z};
  c.move_heading = 1024;
  c.aim_input = c.side_a_presses = c.side_b_presses = c.turn_left = c.turn_right = 0;
  c.side_a = c.side_b = c.attack_history = c.attack_held = c.attack_tap = 0;
  c.forward = c.back = c.run = c.reload_input = 0;
}

// Removes the old room's effects and pools.
void clear_room_effects(World& world) { effects::enter_room(world); }

void go_on(World& world) {
  // The next step finds steps[1] to steps[3] at 0, while steps[4], which step 11 waits on, is not
  // touched.
  world.steps[3] = 0;  // frames waiting
  world.steps[1] = world.steps[2] = 0;
  // The song's and the ambience's starts count their stages with the
  // step's own counter: each entry starts both again from their first.
  world.sound.requests.place_step = 0;
  world.steps[0] = maths::add(world.steps[0], 1);
}

bool queue_idle(const World& world) { return world.files.empty(); }
bool sound_idle(const World& world) { return !world.sound.busy_now(); }

// The chunks' ready test of the entry: the global library and every asked slot usable.
bool chunks_ready(World& world, engine::loads::Loads& loads) { return chunks::chunks_loaded(world, loads); }

// Empties the chunk table for a door that renews the chunk libraries.
void renew_chunks(World& world) {
  auto& c = world.map.chunks;
  // With bit 4 and at least one of the two low bits set, an empty library takes the place of the
  // global one. It still gets a real, empty model list, because the objects' model search reads
  // through that pointer without a test and must simply find nothing.
  if ((c.flags & 4) != 0 && (c.flags & 3) != 0) {
    c.global = chunks::Library{{}, std::vector<std::string>{}, std::make_shared<records::models::Models>(), true, true};
    c.global_asked = chunks::Asked{chunks::Asked::State::Refused, {}};
    c.global_file = -1;
  }
  chunks::clear_chunks(c, c.slots.size());
  // Runs after the slots are cleared, so that only libraries still held keep their pictures: the
  // global one, the items' and those of slots that still have content. The pointers reach into the
  // chunk table, which must not change until the erasing is done.
  std::vector<const chunks::Library*> held;
  if (c.global) held.push_back(&*c.global);
  if (world.map.items) held.push_back(&*world.map.items);
  for (const auto& s : c.slots) {
    if (s.content) held.push_back(&s.content->library);
  }
  std::erase_if(c.pictures, [&held](const auto& entry) {
    for (const chunks::Library* l : held) {
      if (l->pictures && std::find(l->pictures->begin(), l->pictures->end(), entry.first) != l->pictures->end()) {
        return false;
      }
    }
    return true;
  });
}

}  // namespace

// Weapon 3, empty hands (-1) and other numbers not listed fall to the default of 1.
std::uint32_t mesh_state(std::int32_t weapon) {
  switch (weapon) {
    case 0: case 1: case 2: case 4: case 5: case 6: case 7: return 34;
    case 32: case 33: case 34: return 19;
    default: return 1;
  }
}

// Builds the save a new game starts from. init_world takes health, position, difficulty and the
// held weapon from the save, so this has to run before it.
void new_save(World& world, std::int32_t choice) {
  saves::record::Save& s = world.save;
  s = saves::record::Save{};
  s.story_flags.clear();
  // 255 lies above the highest number held_from_save can look for (0xBF + 32 = 0xDF), so an empty
  // slot is never taken for a weapon or its ammunition.
  for (auto& slot : s.items) slot = saves::record::ItemSlot{255, 0, 0, 0};
  s.enemy_states.fill(~0u);
  s.paper_map = 1;
  s.slots_used = 8;
  // Choice 0 becomes -1, choice 1 becomes 0 and choice 2 becomes 1; choices outside that range are
  // pulled to the nearer end.
  s.difficulty = choice - 1 < 0 ? -1 : choice - 1 > 0 ? 1 : 0;
  s.health = FULL;
  world.corve.health = FULL;
  world.chars.on_corve.put_away = 0;
}

// Sets up the world from world.save, which must be filled first. It does not name the map: on the
// demo road start_up calls take_over_map right after it. Pictures, the glow and the player's model
// are carried over rather than loaded again.
void init_world(World& world, StepIo& io) {
  auto& entry = world.map.entry;
  entry.start_row = Entry::idle_row();
  entry.entered = 0;
  make_ramp(world);
  // The flag may stay set although the chunk table is replaced below, because the points are moved
  // into the new table.
  if (!entry.glow_points) {
    entry.glow_points = true;
    make_glow_points(world);
  }
  auto& old = world.map.chunks;
  if (old.glow_asked.unasked()) {
    old.glow_asked.request = ask_picture(world, io.loads, "pictures3d/glow");
    old.glow_asked.state = chunks::Asked::State::Waiting;
  }
  {
    // The kept parts are taken out before clear_chunks runs on the old table, so the clearing
    // cannot reach them. What is not named here starts from its default.
    chunks::Chunks fresh;
    fresh.pictures = std::move(old.pictures);
    fresh.glow_points = std::move(old.glow_points);
    fresh.glow = std::move(old.glow);
    fresh.glow_asked = old.glow_asked;
    // The answer was taken on the first entry: examining it again would
    // find nothing, report it missing and lose the glow for good.
    fresh.glow_state = old.glow_state;
    fresh.index = std::move(old.index);
    chunks::clear_chunks(old, 0);
    old = std::move(fresh);
  }
  world.environment.refresh_request = 0;
  world.environment.refreshed = 0;
  world.environment.same_preset = 0;
  world.map.room_flags = 1;
  world.map.physics.boxes.clear();
  // The map's own walls and floors (group 1) stand; a place's step adds the
  // bits of its optional ones. Left at 0, no element would collide.
  world.map.physics.flags = 1;
  world.map.objects.shown.clear();
  play_light(world);
  auto& models = world.chars.models;
  // The player's model, kind 1, stays in memory. The others go, and step 5 of start_up asks again
  // for those the map's record lists.
  std::erase_if(models, [](const chars::models::KindModel& m) { return m.kind != 1; });
  world.held = items::held::HeldWeapon{};
  if (chars::models::model_of(models, 1) == nullptr) chars::models::ask_model(world, io.loads, 1);
  chars::models::finish_loads(world, io.loads);
  // The bones are set only when the model is already in; one still being read is passed over here.
  if (const auto* player = chars::models::model_of(world.chars.models, 1); player && player->anim) {
    anim::playback::init_bones(*player->anim, world.corve.bones);
  }
  auto& c = world.corve;
  const auto& s = world.save;
  // The light is on as the save left it, but only in a hand that carries
  // it: a new game's clear toggle lights nothing.
  items::inventory::renew_carried(world);
  // A toggle bit of 2 means switched off, so the light needs that bit clear and the carried bit
  // set. renew_carried has to come first, since item_bits is read here.
  const bool lit = (s.item_toggles & 2) == 0 && (world.corve.item_bits & items::inventory::CARRIES_LIGHT) != 0;
  maps::flashlight::light_only(world, lit);
  // Only x and z come from the save; the height follows when enter_map or enter_room puts the
  // player on the ground.
  c.x = s.corve.x;
  c.z = s.corve.z;
  c.angles[1] = static_cast<std::int16_t>(s.corve.heading);
  c.health = s.health;
  c.shape.values[4] = 0x4CC;
  c.shape.values[5] = 0x3AE;
  c.shape.kind = 3;
  c.upper_anim.unlocked = c.upper_anim.visible = 1;
  c.lower_anim.unlocked = c.lower_anim.visible = 1;
  c.left_hand = 0;
  held_from_save(world);
  c.aiming = 0;
  c.escape_meter = 0;
  c.script_move = 0;
  c.scripted = 0;
  // new_save makes only -1, 0 and 1. Another difficulty would leave the limit at its former value.
  if (s.difficulty == -1) c.timer_limit = 20480;
  if (s.difficulty == 0) c.timer_limit = 10240;
  if (s.difficulty == 1) c.timer_limit = 7372;
  c.map_keyframes.chosen = 0;
  world.save.slots_used = std::clamp<std::uint8_t>(world.save.slots_used, 8, 40);
  // Replaces the plain copy made above: a save with health 0 or less enters with 1, and one above
  // FULL with FULL. The save's own value is not changed.
  c.health = std::clamp(world.save.health, 1, FULL);
}

// Makes the numbered map the current one and wipes what belonged to the last. The name is set
// first because the record is looked up by it. A map without a record gets song 0 and ambience 0.
void take_over_map(World& world, std::int32_t map) {
  world.map.name = world.data->map_name(map);
  world.map.probe = rooms::Probe{};  // keyed by the point only: another map's floor would answer
  maps::start_state(world);
  auto& fx = world.effects;
  const auto* record = world.data->map(world.map.name);
  world.sound.requests.chosen_song = record ? record->song : 0;
  world.sound.requests.chosen_ambience = record ? record->ambience : 0;
  chars::tables::take_map_anims(world.chars, record);
  auto& ch = world.chars;
  ch.air_skrells = chars::AirSkrells{};
  ch.air_skrell_points.clear();
  // A leap or lunge cut short by the door would forbid every later one.
  ch.dimmets.group_flags = 0;
  ch.dimmets.frames = 0;  // the first prediction here must not start from the last map's place
  // A call left unanswered would silence every caller of the next map.
  ch.mirlets.unanswered = 0;
  ch.tendraks.dirt = chars::Dirt{};
  ch.tendraks.preferred = TENDRAK_STEPS;
  ch.hovrak.flap_rate = 0xD000;
  ch.hovrak.spit_pause = 13107;
  ch.holleks.run_pace = 0x18000;
  ch.spawn_steps.clear();
  ch.moved_spawns.clear();
  ch.spawn_list.reset();
  fx.bolts = effects::Bolts{};
  fx.weather.flags = 0;
  fx.weather.rain = 0;
  fx.long_lasting = 0;
  fx.wind_halving = 0;
}

void play_arrival_sound(World& world, StepIo&) {
  // Arrival takes the second sound of the door's pair; a pair number past the table asks for sound
  // 0.
  const auto& pairs = world.data->tables.sound_pairs;
  const std::uint8_t pair = world.events.current.sound_pair;
  sound::requests::tasks::request(world, pair < pairs.size() ? pairs[pair][1] : 0);
  world.sound.requests.kept_sound = 0;
}

// Puts the map in place around a player who already stands at the entry point. The order matters:
// weather and light first, then the emptied character list, the place's own hooks, the spawning,
// and last the ground and the weapon.
void enter_map(World& world, StepIo& io) {
  camera::follow::start_corve_in_map(world);
  world.camera.warp_behind(world.data->tables.sine, {world.corve.x, world.corve.y, world.corve.z}, world.play_flags);
  const auto* record = world.data->map(world.map.name);
  const std::int32_t kind = record ? record->kind : 0;
  const std::int32_t light_kind = record ? record->light_kind : 0;
  const auto& kinds = world.data->maps.kinds;
  std::size_t pair = 0;
  // With flag 4 on the map's kind, light kinds 1 and 2 have two pairs each, and the low two flag
  // bits choose between them: flags 5 with light kind 2 gives b = 1 and pair 3. Without flag 4, or
  // with a kind outside the table, light kind 2 gives pair 2. Light kind 3 gives pair 6 either
  // way, and anything else pair 0.
  if (kind >= 0 && static_cast<std::size_t>(kind) < kinds.size() && (kinds[static_cast<std::size_t>(kind)].flags & 4)) {
    const std::size_t b = (kinds[static_cast<std::size_t>(kind)].flags & 3) != 0 ? 1 : 0;
    pair = light_kind == 1 ? b : light_kind == 2 ? b + 2 : light_kind == 3 ? 6 : 0;
  } else {
    pair = light_kind == 2 ? 2 : light_kind == 3 ? 6 : 0;
  }
  const auto& pairs = world.data->tables3d.light.preset_pairs;
  const auto chosen = pair < pairs.size() ? pairs[pair] : records::tables3d::PresetPair{};
  environment::set_presets(world, chosen.off, chosen.on);

  const auto& place = maps::places::current(world);
  auto& weather = world.effects.weather;
  // A snow map set by the place wins; NONE means it is worked out from the map's name.
  weather.snow_map = place.snow_map == effects::snow_maps::SnowMap::NONE
                         ? static_cast<std::uint8_t>(effects::snow_maps::SnowMap::of(world.map.name))
                         : place.snow_map;
  const auto kept_light = static_cast<std::uint8_t>(light_kind);
  // 127 keeps the light kind from before, and 2 is stored as 3. weather_words is handed the
  // result, so this has to come first.
  if (kept_light != 127) weather.light_kind = kept_light == 2 ? 3 : kept_light;
  weather_words(world, record ? static_cast<std::uint8_t>(record->weather) : 0, weather.light_kind);

  chars::models::finish_loads(world, io.loads);
  play_light(world);
  maps::run_particles(world, io, -1);
  empty_characters(world);
  world.chars.limit = 5;
  effects::enter_map(world, record ? record->effect_slots : 0, record ? record->pool_slots : 0);
  // Emptied before init_world_objects runs, so that objects added by that hook are not thrown
  // away.
  world.map.objects.shown.clear();
  world.map.objects.last_shown.clear();
  if (place.init_world_objects) place.init_world_objects(world, io);
  corve_rows(world, record);
  if (world.map.name == "map0_s01") world.corve.left_hand = 0;
  world.corve.map_keyframes.chosen = 0;
  world.corve.special_table.reset();
  corve_to_start(world);
  combat::weapons::motor_as_at_start(world);
  {
    combat::WorldSound sound(world);
    combat::weapons::stop_weapon_sounds(world, &sound);
  }
  // The place's hook runs on the emptied character list and before the spawning, so what it sets
  // up is there when the characters appear.
  if (place.room_entry) place.room_entry(world, io);
  chars::spawn::spawn_nearby(world, false, world.save.difficulty, world.play_flags.has(flag_words::play::HOLD_SPAWNS));
  events::places::put_corve_on_ground(world, io);
  {
    corve::sounds::WorldSinks sinks(world);
    corve::weapon::equip(world, sinks, io.loads);
  }
  if ((world.map.entry.item_files & 1) == 0) {
    world.map.entry.item_files |= 1;
    items::files::read(world, io.loads, ITEM_FILE);
  }
}

// The lighter entry for a door inside the same map: light presets and animation rows stay, and
// corve_to_start is not called. The weather changes only if the door says so, and then with the
// light kind the map already has.
void enter_room(World& world, StepIo& io) {
  world.camera.warp_behind(world.data->tables.sine, {world.corve.x, world.corve.y, world.corve.z}, world.play_flags);
  clear_room_effects(world);
  if ((world.events.door_weather_flags & 1) != 0) {
    weather_words(world, world.events.door_weather, world.effects.weather.light_kind);
    maps::run_particles(world, io, 0);
  }
  empty_characters(world);
  const auto& place = maps::places::current(world);
  if (place.room_entry) place.room_entry(world, io);
  chars::spawn::spawn_nearby(world, false, world.save.difficulty, world.play_flags.has(flag_words::play::HOLD_SPAWNS));
  events::places::put_corve_on_ground(world, io);
}

// Runs one step per call; step refers to steps[0] itself, so go_on moves the same counter. A demo
// goes 0, 1, 2, 3; a room change jumps from 0 to 7; the other roads go from 0 to 3. All meet at 7
// and finish at 12, which hands over to play. A step that breaks without advancing is tried again
// on the next call.
void start_up(World& world, StepIo& io) {
  auto& step = world.steps[0];
  auto& entry = world.map.entry;
  const std::int32_t road = world.entry_mode;
  switch (step) {
    case 0:
      entry.load_screen = 1;
      // Only a map change here and a demo in step 1 take the map over. On the other roads
      // world.map.name must already be set, as steps 5 and 7 look the record up by it.
      if (road == MAP_CHANGE) take_over_map(world, world.save.map);
      if (road == DEMO) {
        entry.demo_tries = 0;
        step = 1;
        world.steps[3] = 1;
      } else if (road == ROOM_CHANGE) {
        events::places::place_corve(world, io, entry_point(world));
        step = 7;
      } else {
        step = 3;
      }
      sound::requests::tasks::request(world, 19);
      break;
    case 1:
      // Waits until the frame count passes 1200 with files and sound at rest. A failed take_save
      // moves to the next demo and leaves the count alone, so the next try needs only the two idle
      // tests. The fifth failure sets tries and count to 0, and the long wait begins again.
      if (world.steps[3] <= 1200 || !queue_idle(world) || !sound_idle(world)) break;
      if (input::demo::take_save(world, io.loads)) {
        init_world(world, io);
        take_over_map(world, world.save.map);
        start_map_read(world, io, world.save.map);
        step = 2;
        world.steps[1] = world.steps[2] = world.steps[3] = 0;
      } else {
        input::demo::next_demo(world);
        input::demo::load_state(world, io.loads);
        if (++entry.demo_tries > 4) entry.demo_tries = world.steps[3] = 0;
      }
      break;
    case 2: {
      if (!queue_idle(world) || !sound_idle(world)) break;
      const auto n = static_cast<std::int64_t>(world.data->tables.demos.size());
      auto& demo = world.demo;
      demo.selected = n > 0;
      if (n > 0) {
        // The double remainder brings negative indices into range too: with n = 3, -1 becomes 2
        // and 4 becomes 1. With no demos the index is left alone and none is selected.
        demo.index = static_cast<std::int32_t>((std::int64_t{demo.index} % n + n) % n);
        demo.entry = world.data->tables.demos[static_cast<std::size_t>(demo.index)];
      }
      go_on(world);
      break;
    }
    case 3:
      if (queue_idle(world)) go_on(world);
      break;
    case 4:
      // A map change places the player only now, after step 3 has seen the file queue empty; a
      // room change did it in step 0.
      if (road == MAP_CHANGE) events::places::place_corve(world, io, entry_point(world));
      if (road == CONTINUE || road == LOAD_SAVE) entry.show_player_while_loading = 1;
      go_on(world);
      break;
    case 5:
      if (const auto* record = world.data->map(world.map.name)) {
        for (const std::int8_t kind : record->group_kinds) {
          // Kind 0 is passed over, and a model already here is not asked for again.
          if (kind != 0 && chars::models::model_of(world.chars.models, kind) == nullptr) {
            chars::models::ask_model(world, io.loads, kind);
          }
        }
      }
      go_on(world);
      // With nothing left to wait for, this second advance skips step 6 in the same call.
      if (queue_idle(world)) go_on(world);
      break;
    case 6:
      if (queue_idle(world)) go_on(world);
      break;
    case 7: {
      if (door_road(world) && (world.events.current.flags & 1) != 0) renew_chunks(world);
      if (const auto* record = world.data->map(world.map.name); record && record->kind >= 0) {
        chunks::set_map(world, static_cast<std::uint32_t>(record->kind));
        if (record->kind == 0) chunks::set_grid_file(world, 1127, -1, 8);
      }
      // Works from the player's position, so the placing in step 0 or 4 has to come before it.
      chunks::keep_loaded(world, io.loads, world.corve.x, world.corve.z, world.corve.x, world.corve.z);
      if (road == MAP_CHANGE) sound::requests::stop_radio(world);
      go_on(world);
      // go_on has already set the counter to 8, so falling into case 8 starts the chunk choice in
      // this call instead of the next.
      [[fallthrough]];
    }
    case 8:
      chunks::choose_chunks(world, io.loads);
      if (chunks_ready(world, io.loads)) go_on(world);
      break;
    case 9:
      // 0 means the start is finished; until then the step is repeated.
      if (sound::requests::start_map_song(world) == 0) {
        world.game_state = GameState::LoadScreen;
        go_on(world);
      }
      break;
    case 10:
      if (road == DEMO && !world::demo_plays(world)) input::demo::start(world);
      // With the door's flag 4 the ambience start is not called at all.
      if ((door_road(world) && (world.events.current.flags & 4) != 0) || sound::ambience::start(world) == 0) {
        go_on(world);
      }
      break;
    case 11:
      if (world.steps[4] <= 59) break;
      // The wait for loads below can hold this step for many calls. The flag makes the entry
      // itself happen once; without it each waiting call would empty and spawn the characters
      // again.
      if (entry.entered == 0) {
        entry.entered = 1;
        if (road == ROOM_CHANGE) {
          enter_room(world, io);
        } else {
          enter_map(world, io);
        }
      }
      if (road != ROOM_CHANGE) {
        if (!frame::wait_for_loads(world, io.loads, io.textures)) break;
        items::files::read_map_item_pictures(world, io.loads, static_cast<std::uint32_t>(world.save.map));
      }
      if (door_road(world)) play_arrival_sound(world, io);
      // Unlike go_on, this leaves the other counters and place_step as they are.
      step = maths::add(step, 1);
      break;
    case 12: {
      if (!sound_idle(world)) break;
      const bool again = door_road(world) && (world.events.current.flags & 2) != 0;
      states::go_to(world, GameState::InGame);
      entry.start_row = Entry::idle_row();
      // Left at 1, this would make step 11 of the next entry skip enter_room or enter_map.
      entry.entered = 0;
      entry.show_player_while_loading = 0;
      entry.player_shown = 0;
      // Written after go_to, so that the change of state cannot overwrite it. The fade keeps its
      // bit 8 and gains 4: a status of 11 becomes 12.
      if (again) {
        world.steps[0] = 1;
        world.fade.status = (world.fade.status & 8) | 4;
      }
      break;
    }
    default:
      break;
  }
}

// Copies the door's start point and replaces x and z with the target's; the other fields stay the
// door's.
events::Point entry_point(const World& world) {
  events::Point p = world.events.current.start;
  p.x = world.events.target_x;
  p.z = world.events.target_z;
  return p;
}

}  // namespace game::map::enter

/*
 * Builds a small but whole set of game data in memory and writes it out as the records of a data
 * folder. Each record has a helper that makes it, game_data gathers the results, and DataFolder
 * holds them beside ready-made pictures and encoded records. DataFolder::write makes the folder,
 * then writes the stamp, the game data, the pictures and the further records in that order, and
 * stops at the first failure. Several helpers refer to the same rows of the file table by number,
 * so a row that moves has to move in all of them.
 */
#include "testing/src/data_folder.hpp"

#include <cmath>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "engine/core/src/files.hpp"
#include "game/src/records/demos.hpp"
#include "game/src/text.hpp"
#include "game/src/records/models.hpp"

namespace testing::data_folder {

namespace fs = std::filesystem;
using namespace game;

// The top byte of rgba is red and the lowest is alpha: 0x20408060 gives each texel the bytes 32,
// 64, 128, 96.
engine::assets::Picture picture(std::uint32_t width, std::uint32_t height, std::uint32_t rgba) {
  engine::assets::Picture p;
  p.width = width;
  p.height = height;
  p.layers = 1;
  p.texels.resize(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < p.texels.size(); i += 4) {
    p.texels[i] = static_cast<std::uint8_t>(rgba >> 24);
    p.texels[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
    p.texels[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
    p.texels[i + 3] = static_cast<std::uint8_t>(rgba);
  }
  return p;
}

namespace {

// Every row starts as a picture named after its number, F0009 for row 9, so that names stay
// distinct. The special rows are overwritten afterwards and so must come after the loop.
std::vector<data::FileEntry> file_table() {
  std::vector<data::FileEntry> files(FILE_ROWS);
  for (std::uint32_t n = 0; n < FILE_ROWS; ++n) {
    files[n] = data::FileEntry{"TIM", fmt::format("F{:04}", n), "TIM", "picture", 0};
  }
  files[0] = {"1ST", "BODYPROG", "BIN", "file", 0};
  files[GLOBAL_MODELS] = {"ITEM", "MODELS", "ILM", "file", 0};
  const char* maps[] = {"MAP0_S00", "MAP0_S01", "MAP1_S00"};
  // The names are those of MAP_NAMES in capitals, in the same order. Nine rows lie before
  // DEMO_START (1995 to 2003), so a tenth map would be overwritten by the demo row below.
  for (std::uint32_t m = 0; m < 3; ++m) files[FIRST_MAP + m] = {"VIN", maps[m], "BIN", "file", 0};
  // Not ".DMS": the conversion reads every ".DMS" file as a cutscene.
  files[DEMO_START] = {"MISC", "DEMO0000", "DAT", "file", 0};
  files[DEMO_PLAY] = {"MISC", "DEMO0001", "DAT", "file", 0};
  return files;
}

data::TablesRecord tables() {
  data::TablesRecord t;
  const double pi = 3.14159265358979323846;
  t.sine.resize(data::TURN);
  for (std::size_t k = 0; k < data::TURN; ++k) {
    // 4096 stands for 1.0: k = 1024, a quarter turn, gives 4096 and k = 3072 gives -4096, both
    // within an int16_t.
    t.sine[k] = static_cast<std::int16_t>(std::lround(std::sin(2 * pi * static_cast<double>(k) / 4096) * 4096));
  }
  // The odd count gives both ends of -1 to 1 and the exact middle an entry: index 0 gives 2048
  // (half a turn), 2048 gives 1024 and 4096 gives 0.
  t.arc_cos.resize(4097);
  for (std::size_t i = 0; i < t.arc_cos.size(); ++i) {
    double x = (static_cast<double>(i) - 2048) / 2048;
    t.arc_cos[i] = static_cast<std::uint16_t>(std::lround(std::acos(x) / (2 * pi) * 4096));
  }
  t.ease.resize(4096);
  for (std::size_t i = 0; i < t.ease.size(); ++i) {
    // Dividing by 4095, the last index, lets x reach exactly 1, so the curve runs from 0 to the
    // full 4096, flat at both ends.
    double x = static_cast<double>(i) / 4095;
    t.ease[i] = static_cast<std::int32_t>(std::lround(x * x * (3 - 2 * x) * 4096));
  }
  t.startup_sounds = {1, 2};
  t.second_sounds = {3};
  t.demos = {{DEMO_START, DEMO_PLAY}};
  // Enter cross, cancel triangle, skip start, action cross, aim R1, light
  // circle, run square, view L1, steps L2 and R2, pause start, item select,
  // map select, option start.
  t.default_controls = {{1u << 14, 1u << 12, 1u << 3, 1u << 14, 1u << 11, 1u << 13, 1u << 15, 1u << 10, 1u << 8,
                         1u << 9, 1u << 3, 1u << 0, 1u << 0, 1u << 3}};
  data::VibrationStep step;
  // The index of curve in vibration_steps below, so the two must keep their order there.
  step.next = 1;
  step.kind = 0;
  step.mask = 1;
  data::VibrationStep curve;
  curve.next = -1;
  curve.kind = 2;
  curve.curve = 0;
  // A length of 60 at 10 per point makes six gaps, hence the seven values in vibration_curves.
  curve.length = 60;
  curve.per_point = 10;
  curve.width = 1;
  curve.actuator = 1;
  t.vibration_steps = {step, curve};
  t.vibration_curves = {255, 192, 128, 64, 32, 0, 0};
  t.sound_pairs = {{1300, 1301}, {1302, 1303}};
  t.point_sound_banks = {0, 1, 2, 3};
  t.item_sort_keys.resize(64);
  // Each key equals its index, so sorting by key leaves the items in number order.
  for (std::size_t i = 0; i < t.item_sort_keys.size(); ++i) t.item_sort_keys[i] = static_cast<std::uint8_t>(i);
  t.magazines = {0, 10, 6, 8, 15};
  data::AttackKind punch;
  punch.reach = 600;
  punch.damage = 10;
  data::AttackKind shot;
  shot.reach = 20000;
  shot.damage = 40;
  shot.shots = 1;
  shot.rays_per_shot = 1;
  shot.hurt_kind = 3;
  t.attack_kinds = {punch, shot};
  t.sector_angles = {-256, 0, 256};
  t.colour_levels = {32, 64, 96, 128};
  t.glows = {{200, 100, 1024}};
  t.status_rows = {records::maps::CharacterAnim{0, 0, 0, false, 20, 0, 19}};
  t.options.main_heading = "OPTION";
  t.options.extra_heading = "EXTRA_OPTION";
  t.options.position_x = "X";
  t.options.position_y = "Y";
  t.options.main_entries = {"Exit", "Brightness", "Controller", "Screen_position", "Vibration", "Auto_load",
                            "BGM_volume", "SFX_volume"};
  t.options.extra_entries = {"Weapon_control", "Blood_color", "View_control", "Retreat_turn", "Walk/run_control",
                             "Auto_aiming", "View_mode", "Bullet_adjust"};
  t.options.main_settings = {"On", "Off"};
  t.options.extra_settings = {"Normal", "Reverse", "Press", "Switch"};
  const data::Triangle up{{{0, -8}, {-6, 0}, {6, 0}}};
  t.arrows.main = {up, up};
  t.arrows.main_frames = {up};
  t.arrows.extra = {up, up};
  t.arrows.extra_frames = {up};
  t.arrows.position = {up, up, up, up};
  t.arrows.position_frames = {up, up, up, up};
  t.title.entries = {{"LOAD", 3}, {"CONTINUE", 4}, {"START", 3}, {"OPTION", 3}, {"EXTRA", 3}};
  t.title.difficulties = {{"EASY", 2}, {"NORMAL", 3}, {"HARD", 2}};
  t.title.prefix = "_";
  t.title.highlighted_prefix = ">";
  t.title.marker = "<";
  t.title.suffix = "_";
  t.fog_palette = {{0, 0, 0}, {128, 128, 128}};
  t.wave = {0, 100, 0, -100};
  return t;
}

data::SoundTables sounds() {
  data::SoundTables s;
  s.sound_effects = {{1, 2, 3, 60, 0}, {1, 2, 4, 62, -8}, {2, 0, 0, 48, 4}};
  s.audio = {{-1, 0}, {3, 1}};
  s.reverb_depths.assign(35, 64);
  // One octave as 12 semitones of 128 steps: index 0 gives 4096, 768 gives 5793 and the last,
  // 1535, gives 8188, just short of double.
  s.pitches.resize(12 * 128);
  for (std::size_t i = 0; i < s.pitches.size(); ++i) {
    s.pitches[i] = static_cast<std::uint16_t>(std::lround(4096 * std::pow(2.0, static_cast<double>(i) / (12 * 128))));
  }
  s.random_pitches = {0, 3, -2, 5, -4};
  // 4096 times 2 to the power -n/4 for n from 0 to 3; the third, 2896, is 4096 divided by the
  // square root of 2.
  s.exp2_neg = {4096, 3444, 2896, 2435};
  s.song_loads = {1, 2};
  s.song_layer_setups = {0, 0};
  s.ambience_loads = {5};
  s.song_layer_limits.assign(9, 128);
  s.song_layers = {{std::vector<std::uint8_t>(16, 0)}};
  return s;
}

records::tables3d::Tables3d tables3d() {
  records::tables3d::Tables3d t;
  t.camera.clear_radii = {100, 200, 300, 400, 500, 600, 700, 800, 900};
  t.characters.resize(3);
  t.characters[1].animation_file = 10;  // the player
  t.characters[1].model_file = 11;
  // Row 12 is also the source game_data names for the hero pictures, so the two change together.
  t.characters[1].texture_file = 12;
  t.characters[2].model_file = 13;
  t.light.presets.resize(2);
  t.light.preset_pairs = {{0, 1}};
  t.weapon_infos.resize(2);
  t.weapon_keyframes.resize(2);
  t.kick_reach = {100, 200};
  t.stomp_reach = {50};
  // The starts index spots: the first group takes spots 0 and 1, the second begins at spot 2.
  t.blood_pools.starts = {0, 2};
  t.blood_pools.spots = {{4, 0, 4, 0}, {8, 2, 8, 2}, {2, -1, 2, -1}};
  t.blood_pools.sizes = {3, 5};
  return t;
}

records::maps::Maps maps() {
  records::maps::Maps m;
  m.kinds.resize(2);
  m.kinds[0].tag = "TOWN";
  m.kinds[0].chunk_models_file = -1;
  m.kinds[0].speed_zones = {{-10, 10, -10, 10, 2}};
  m.kinds[1].tag = "SCHL";
  m.kinds[1].flags = 4 | 1;  // a closed map, one cell held
  m.kinds[1].water_zones = {{1, -200, -4, 4, -4, 4}};
  // Three is also the length of MAP_NAMES and of the maps list in file_table; a further map needs
  // an entry in both.
  for (std::size_t i = 0; i < 3; ++i) {
    records::maps::Map map;
    map.name = std::string(MAP_NAMES[i]);
    // Maps 0 and 1 share kind 0 and map 2 has kind 1, so tests can meet both a shared kind and a
    // change of kind.
    map.kind = i < 2 ? 0 : 1;
    map.song = static_cast<std::int8_t>(i + 1);
    map.effect_slots = 32;
    map.pool_slots = 8;
    records::maps::Event event;
    event.trigger = 1;
    event.start = 2;
    event.play_state = 7;
    event.parameter = 1;
    map.events = {event};
    map.event_functions = 1;
    map.points = {{0, 0, 1, 0, 0, 0, 0}, {4096, -4096, 1, 0, 0, 0, 0}};
    map.messages = {{{'H', 'e', 'l', 'l', 'o', 0}}};
    map.music.limits.assign(8, 128);
    // Eight cells from -4 to 4 each way make 8 x 8 = 64 bytes. The limits, the row length and the
    // byte count have to change together.
    map.rooms = {-4, 4, -4, 4, 8, std::vector<std::uint8_t>(64, 1)};
    map.named_rooms = {8, std::vector<std::uint8_t>(64, 0)};
    map.spawns = {{1000, 2000, 1, 0, 0, -1}};
    map.group_kinds = {1};
    // The character names and anim_tables have one entry each, in step by position, and the kind
    // table below uses the same character name.
    map.anim_characters = {"hollek"};
    map.anim_tables = {{records::maps::CharacterAnim{0, 1, 1, false, 10, 0, 9}}};
    map.corve_anims = {records::maps::CharacterAnim{0, 1, 1, false, 10, 0, 9}};
    records::maps::KindTables kind;
    kind.character = "hollek";
    kind.shapes = {{"standing", {records::maps::ShapeKeyframe{}}}};
    kind.numbers = {{"walk_stride_from", {1, 2, 3}}};
    map.kind_tables = {kind};
    m.maps.push_back(std::move(map));
  }
  return m;
}

records::paper_maps::PaperMaps paper_maps() {
  records::paper_maps::PaperMaps p;
  p.files = {0, 1};
  p.marking_files = {0, -1};
  p.floors = {{32, 32}, {32, 32}};
  p.chunk_places = {{0, 0}, {1, 0}};
  records::paper_maps::MarkingSet set;
  set.pictures = {{0, 0, 8, 8}};
  set.marks = {{10, 20, {0, 0}}};
  set.first_flag = 100;
  set.last_flag = 101;
  p.marking_sets = {set};
  return p;
}

records::items::ItemTexts items() {
  records::items::ItemTexts t;
  // Index 0 stands for item 32, so the lists cover items 32 to 39. Name and description are added
  // in one pass, which keeps both lists equally long.
  for (int i = 0; i < 8; ++i) {
    t.names.push_back(fmt::format("Item_{}", i + 32));
    t.descriptions.push_back(fmt::format("The_item_{}.", i + 32));
  }
  t.labels = {"Use", "Equip", "Check", "Map", "Option", "Exit", "Health", "Ammo"};
  t.commands = {"Use", "Equip", "Unequip", "Reload", "On", "Off", "Look"};
  t.stock = "Stock";
  t.on = "On";
  t.off = "Off";
  t.use_ok = "Used.";
  t.use_ng = "Cannot_use_it_here.";
  t.cant_use = "Cannot_use.";
  t.too_dark_item = "Too_dark_to_see.";
  t.too_dark_map = "Too_dark_to_read_the_map.";
  t.no_map = "No_map.";
  return t;
}

records::credits::Credits credits() {
  records::credits::Credits c;
  c.rolls = {{20, 0, 3600}};
  c.lines = {{'A', 'B', 0}, {'C', 0}};
  c.bryl_line = {'B', 'R', 'Y', 'L', 0};
  c.widths.assign(256, 8);
  c.letters.assign(16, 65);
  c.marks.assign(7, 46);
  for (int i = 0; i < 34; ++i) c.results.labels.push_back(fmt::format("Label_{}", i));
  c.results.open = "Open";
  c.results.close = "Close";
  c.results.save_question = "Save?";
  c.results.yes_no = "Yes__No";
  c.results.next_game_mode = "Next";
  return c;
}

records::pictures3d::Pictures3d pictures3d() {
  records::pictures3d::Pictures3d p;
  // The second field is the name with H appended, such as blood_0H. Of these names only blood_0
  // gets texels in default_pictures.
  for (const char* name : {"blood_0", "blood_4", "blood_5", "blood_6", "blood_7", "blood_9", "blood_shape"}) {
    p.pictures.push_back({name, std::string(name) + "H", 1, 1});
  }
  return p;
}

template <typename T>
engine::Status write_one(const fs::path& folder, std::string_view name, const T& value) {
  // The parameter is const; the copy gives write_record a value it may visit as changeable, and
  // the caller's record stays as it was.
  T copy = value;
  if (auto s = engine::named::write_record(folder, name, copy); !s) {
    return engine::fail("the record {}: not written: {}", name, s.error());
  }
  return {};
}

}  // namespace

data::GameData game_data() {
  data::GameData d;
  d.files = file_table();
  d.tables = tables();
  d.sounds = sounds();
  d.tables3d = tables3d();
  d.maps = maps();
  d.paper_maps = paper_maps();
  d.pictures3d = pictures3d();
  d.items = items();
  d.credits = credits();
  // The player's pictures come from his texture file (row 12); the blood from row 20.
  d.sources = {{"pictures/TIM-F0001", 1}, {"pictures3d/blood_0", 20}, {"pictures3d/hero", 12},
               {"pictures3d/hero.p1", 12}};
  return d;
}

// Only the file table of d is filled, as the record names come from it. It is a fresh file_table,
// not the folder's own data, so a test that changes data.files has to rename its pictures itself.
std::map<std::string, engine::assets::Picture> DataFolder::default_pictures() {
  data::GameData d;
  d.files = file_table();
  return {
      {d.record_name(WARNING), picture(16, 8, 0xFFFFFFFFu)},
      {d.record_name(TORVAN_LOGO), picture(32, 16, 0x402010FFu)},
      {d.record_name(BRYL_LOGO), picture(32, 16, 0x104020FFu)},
      {d.record_name(TITLE), picture(16, 16, 0x000000FFu)},
      {d.record_name(NOTE), picture(8, 8, 0x20408060u)},
      {d.record_name(SAVE_SCREEN), picture(32, 16, 0x102030FFu)},
      {"pictures3d/blood_0", picture(4, 4, 0x800000FFu)},
  };
}

// Records of different types share one map by being encoded to bytes here, while pictures stay
// unencoded until the folder is written.
std::map<std::string, std::vector<std::uint8_t>> DataFolder::default_records() {
  data::GameData d;
  d.files = file_table();
  std::map<std::string, std::vector<std::uint8_t>> out;
  records::models::Models library;
  library.materials = {{"WALLH"}};
  library.models = {{"CRATE", "flat", 0, 0, 0, 0, {}}};
  const data::FileEntry& global = d.files[GLOBAL_MODELS];
  out[fmt::format("models/{}-{}", global.folder, global.name)] = *engine::named::encode(library);
  records::demos::DemoStart start;
  // Equals the number of frames in play below.
  start.length = 2;
  start.random_seed = 0x1234;
  start.save.map = 0;
  out[d.record_name(DEMO_START)] = *engine::named::encode(start);
  records::demos::DemoPlay play;
  // The first frame holds bit 14, which default_controls gives to enter and action; the second
  // lets it go.
  play.frames = {{true, 1u << 14, false, 0, 0, 0, 0, 11, 2, 7}, {true, 0, false, 0, 0, 0, 0, 11, 2, 8}};
  out[d.record_name(DEMO_PLAY)] = *engine::named::encode(play);
  return out;
}

// Returns at the first failure: the records after it are not tried, and those written before it
// are not taken back.
engine::Status write_game_data(const fs::path& folder, const data::GameData& d) {
  // The plain list is wrapped in a record type to be written under named fields; the sources below
  // are wrapped likewise.
  data::FileTable files{d.files};
  // The sine table is written as the conversion writes it: one whole turn.
  data::TablesRecord tables = d.tables;
  // Only a table of exactly SINE_ENTRIES is cut, and only in the copy, so the caller's data keeps
  // its length. The table from game_data already has TURN entries and passes unchanged.
  if (tables.sine.size() == data::SINE_ENTRIES) tables.sine.resize(data::TURN);
  if (auto s = write_one(folder, data::FILES, files); !s) return s;
  if (auto s = write_one(folder, data::TABLES, tables); !s) return s;
  if (auto s = write_one(folder, data::SOUNDS, d.sounds); !s) return s;
  if (auto s = write_one(folder, data::TABLES3D, d.tables3d); !s) return s;
  if (auto s = write_one(folder, records::maps::MAPS, d.maps); !s) return s;
  if (auto s = write_one(folder, records::paper_maps::PAPER_MAPS, d.paper_maps); !s) return s;
  if (auto s = write_one(folder, records::pictures3d::INDEX, d.pictures3d); !s) return s;
  if (auto s = write_one(folder, data::ITEMS, d.items); !s) return s;
  if (auto s = write_one(folder, data::SOURCES, data::Sources{d.sources}); !s) return s;
  return write_one(folder, data::CREDITS, d.credits);
}

engine::Status DataFolder::write(const fs::path& folder) const {
  std::error_code ec;
  // With an error code the call reports failure through ec instead of throwing, and a folder that
  // already exists is no error.
  fs::create_directories(folder, ec);
  if (ec) return engine::fail("{}: not made ({})", folder.string(), ec.message());
  if (auto s = engine::files::write_replacing(folder / "converted.txt", std::string_view(stamp)); !s) return s;
  if (auto s = write_game_data(folder, data); !s) return s;
  for (const auto& [name, p] : pictures) {
    if (auto s = write_one(folder, name, p); !s) return s;
  }
  // These are encoded already, so they skip write_one and go out as bytes. They come last, so an
  // entry named like a picture or a game data record is written after it.
  for (const auto& [name, bytes] : records) {
    auto path = engine::named::file_of(folder, name);
    if (!path) return std::move(path).take_error();
    if (auto s = engine::named::write_into_place(*path, bytes); !s) return s;
  }
  return {};
}

DataFolder stepping() {
  DataFolder folder;
  // The font is only encoded into records by add; no file appears until write is called.
  game::text::FontRecord font;
  font.atlas = {252, 64, std::vector<std::uint8_t>(252 * 64 * 4, 255)};
  font.widths.assign(84, 10);
  (void)folder.add("font/font", font);
  // Rows 6 and 8 are plain picture rows of the file table and not among the default pictures, so
  // these two are added and replace nothing.
  for (std::uint32_t n : {6u, 8u}) folder.pictures[folder.data.record_name(n)] = picture(320, 240, 0xFF404040u);
  return folder;
}

}  // namespace testing::data_folder

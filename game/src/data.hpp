#pragma once
// The game data: the tables of the game's main program and the converted
// indexes, read once from the data folder at start and shared read-only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/mixer.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/maths.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/records/credits.hpp"
#include "game/src/records/items.hpp"
#include "game/src/records/maps.hpp"
#include "game/src/records/paper_maps.hpp"
#include "game/src/records/pictures3d.hpp"
#include "game/src/records/tables3d.hpp"

namespace game::data {

using engine::named::field;

// The records the game data is read from.
inline constexpr std::string_view FILES = "tables/files";
inline constexpr std::string_view TABLES = "tables/tables";
inline constexpr std::string_view SOUNDS = "tables/sounds";
inline constexpr std::string_view TABLES3D = "tables/tables3d";
inline constexpr std::string_view ITEMS = "tables/items";
inline constexpr std::string_view CREDITS = "tables/credits";
inline constexpr std::string_view SOURCES = "tables/sources";

// The sine table: a whole turn of 4096 Q12 entries, kept with its first
// quarter repeated so that an index up to a turn and a quarter reads too.
inline constexpr std::size_t TURN = 4096;
inline constexpr std::size_t SINE_ENTRIES = TURN + TURN / 4;

// The first sound number of the sound effect table.
inline constexpr std::uint32_t FIRST_EFFECT = 1280;

// One row of the disc's file table.
struct FileEntry {
  static constexpr std::string_view type_name = "game::data::FileEntry";
  std::string folder;     // "1ST" ... "XA", "?" past the known folders
  std::string name;       // the stem: no folder, no extension
  std::string extension;  // empty when it has none
  std::string kind;       // "picture" for a picture, else "file"
  std::uint32_t size = 0; // the row's size field (a movie's frame count)

  void visit(engine::named::Visitor& v);
  friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

struct FileTable {
  static constexpr std::string_view type_name = "game::data::FileTable";
  std::vector<FileEntry> files;  // by disc file number (the row)

  void visit(engine::named::Visitor& v);
  friend bool operator==(const FileTable&, const FileTable&) = default;
};

// Which disc file a converted record was made from.
struct Source {
  static constexpr std::string_view type_name = "game::data::Source";
  std::string record;     // "pictures3d/hero"
  std::uint32_t file = 0; // the disc file's row

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Source&, const Source&) = default;
};

struct Sources {
  static constexpr std::string_view type_name = "game::data::Sources";
  std::vector<Source> sources;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Sources&, const Sources&) = default;
};

// One step of a vibration pattern.
struct VibrationStep {
  static constexpr std::string_view type_name = "game::data::VibrationStep";
  std::int32_t next = -1;  // the following step, negative for none
  std::uint8_t kind = 0;   // 0..4; other values end the run
  bool only_one = false;
  bool stop_others = false;
  bool sets_mask = false;
  std::uint16_t mask = 0;
  std::int32_t group = 0;
  std::int32_t key = 0;
  std::int32_t second = 0;
  std::uint8_t actuator = 0;  // 0 the small motor, 1 the large
  std::int32_t curve = 0;     // start in vibration_curves
  std::uint32_t length = 0;
  std::uint32_t per_point = 0;
  std::uint32_t width = 0;
  bool blend = false;
  std::uint8_t control = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const VibrationStep&, const VibrationStep&) = default;
};

// A demo's two disc files: its start and its play record.
struct DemoFiles {
  static constexpr std::string_view type_name = "game::data::DemoFiles";
  std::uint32_t start = 0;
  std::uint32_t play = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const DemoFiles&, const DemoFiles&) = default;
};

// A 26-byte attack record.
struct AttackKind {
  static constexpr std::string_view type_name = "game::data::AttackKind";
  std::uint16_t reach = 0;
  std::int16_t near_reach = 0;
  std::uint16_t damage = 0;
  std::array<std::uint16_t, 3> least_size{};
  std::uint16_t shot_interval = 0;
  std::uint16_t push = 0;
  std::uint8_t shots = 0, rays_per_shot = 0, spread = 0, sectors = 0;
  std::uint8_t hit_start = 0, hit_length = 0, hurt_kind = 0, hurt_sound = 0, sound_group = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const AttackKind&, const AttackKind&) = default;
};

// A glow record: a point at `length` along the 12-bit `angle`, `height` up.
struct Glow {
  static constexpr std::string_view type_name = "game::data::Glow";
  std::int16_t height = 0;
  std::int16_t length = 0;
  std::uint16_t angle = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Glow&, const Glow&) = default;
};

// The options screens' texts.
struct OptionsTexts {
  static constexpr std::string_view type_name = "game::data::OptionsTexts";
  std::string main_heading, extra_heading, position_x, position_y;
  std::vector<std::string> main_entries, extra_entries, main_settings, extra_settings;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const OptionsTexts&, const OptionsTexts&) = default;
};

// A triangle: three corners (x, y) in centred 2D coordinates.
using Triangle = std::array<std::array<std::int16_t, 2>, 3>;

struct Arrows {
  static constexpr std::string_view type_name = "game::data::Arrows";
  std::vector<Triangle> main, main_frames, extra, extra_frames, position, position_frames;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Arrows&, const Arrows&) = default;
};

// A title entry's text and its half-width byte.
struct TitleText {
  static constexpr std::string_view type_name = "game::data::TitleText";
  std::string text;
  std::uint8_t half_width = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const TitleText&, const TitleText&) = default;
};

struct TitleTexts {
  static constexpr std::string_view type_name = "game::data::TitleTexts";
  std::vector<TitleText> entries;
  std::vector<TitleText> difficulties;
  std::string prefix, highlighted_prefix, marker, suffix;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const TitleTexts&, const TitleTexts&) = default;
};

// The main program's game tables (record "tables/tables").
struct TablesRecord {
  static constexpr std::string_view type_name = "game::data::TablesRecord";
  std::vector<std::int16_t> sine;       // Q12 by 12-bit angle, 4096 (or 5120) entries
  std::vector<std::uint16_t> arc_cos;   // angles
  std::vector<std::int32_t> ease;       // the 4096-entry ease curve
  std::vector<std::uint16_t> startup_sounds;
  std::vector<std::uint16_t> second_sounds;
  std::vector<DemoFiles> demos;
  std::vector<std::array<std::uint32_t, 14>> default_controls;  // bit 0 is the create button
  std::vector<VibrationStep> vibration_steps;
  std::vector<std::uint8_t> vibration_curves;
  std::vector<std::array<std::uint16_t, 2>> sound_pairs;  // door sounds
  std::vector<std::uint16_t> point_sound_banks;           // by point byte
  std::vector<std::uint8_t> item_sort_keys;               // by item number - 32
  std::vector<std::uint8_t> magazines;                    // by weapon
  std::vector<AttackKind> attack_kinds;
  std::vector<std::int16_t> sector_angles;
  std::array<std::uint8_t, 4> colour_levels{};            // the effects' colour ramp levels
  std::vector<Glow> glows;
  std::vector<records::maps::CharacterAnim> status_rows;  // the player's animation rows
  OptionsTexts options;
  Arrows arrows;
  TitleTexts title;
  std::vector<std::array<std::uint8_t, 3>> fog_palette;
  std::vector<std::int16_t> wave;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const TablesRecord&, const TablesRecord&) = default;
};

// A 5-byte sound effect entry; bytes 1 to 3 name the voice a key-off stops.
struct SoundEffect {
  static constexpr std::string_view type_name = "game::data::SoundEffect";
  std::uint8_t tone = 0, bank = 0, program = 0, note = 0;
  std::int8_t volume_offset = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const SoundEffect&, const SoundEffect&) = default;
};

struct AudioEntry {
  static constexpr std::string_view type_name = "game::data::AudioEntry";
  std::int32_t file = -1;  // negative for none
  std::uint8_t kind = 0;   // bank slot or song slot

  void visit(engine::named::Visitor& v);
  friend bool operator==(const AudioEntry&, const AudioEntry&) = default;
};

struct SongLayers {
  static constexpr std::string_view type_name = "game::data::SongLayers";
  std::vector<std::uint8_t> channels;  // the music layer of each sequencer channel

  void visit(engine::named::Visitor& v);
  friend bool operator==(const SongLayers&, const SongLayers&) = default;
};

// A reverb program of the game's, by its kind.
struct ReverbEntry {
  static constexpr std::string_view type_name = "game::data::ReverbEntry";
  std::uint32_t kind = 0;
  engine::mixer::ReverbSettings settings;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const ReverbEntry&, const ReverbEntry&) = default;
};

// The main program's sound tables (record "tables/sounds").
struct SoundTables {
  static constexpr std::string_view type_name = "game::data::SoundTables";
  std::vector<SoundEffect> sound_effects;  // entry n is sound 1280 + n
  std::vector<AudioEntry> audio;
  std::vector<std::uint8_t> reverb_depths;  // per bank code 170 to 204
  std::vector<std::uint16_t> pitches;       // 12 x 128, 4096 = the sample's own rate
  std::vector<std::int8_t> random_pitches;
  std::vector<std::int16_t> exp2_neg;
  std::vector<std::uint16_t> song_loads;
  std::vector<std::uint16_t> song_layer_setups;
  std::vector<std::uint16_t> ambience_loads;
  std::vector<std::uint8_t> song_layer_limits;  // per music layer, 128 unchanged
  std::vector<SongLayers> song_layers;          // by song number & 0xFF
  std::vector<ReverbEntry> reverb_settings;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const SoundTables&, const SoundTables&) = default;
};

struct GameData {
  std::vector<FileEntry> files;
  TablesRecord tables;
  SoundTables sounds;
  records::tables3d::Tables3d tables3d;  // its light presets are the environment presets
  records::maps::Maps maps;
  records::paper_maps::PaperMaps paper_maps;
  records::pictures3d::Pictures3d pictures3d;
  records::items::ItemTexts items;
  records::credits::Credits credits;
  std::vector<Source> sources;  // sorted by record name

  // Made, copied and ended in data.cpp: inline, every file that holds the
  // game data would compile all of its records' again.
  GameData();
  GameData(const GameData&);
  GameData(GameData&&);
  GameData& operator=(const GameData&);
  GameData& operator=(GameData&&);
  ~GameData();

  // Reads every record of the game data from the data folder. A record that
  // is missing or damaged fails with its name and what is wrong, down to the
  // field.
  static engine::Result<GameData> read(const std::filesystem::path& data_folder);

  // The record name of disc file n: "pictures/" for a picture, else
  // "files/", then the disc folder, "-" and the stem; outside the table
  // "files/file-{n}".
  std::string record_name(std::uint32_t n) const;
  // The disc file's full name, folder "/" stem "." extension; empty outside the table.
  std::string disc_name(std::uint32_t n) const;
  // The map name of map m: disc file m + 1995's stem, lower-cased; empty
  // when past the table or negative.
  std::string map_name(std::int32_t m) const;
  // The map record of that name, or nothing.
  const records::maps::Map* map(std::string_view name) const { return maps.named(name); }

  // The sine table entry at index i; an index outside the table reads 0.
  std::int16_t sine(std::int64_t i) const;
  // sin and cos of a 12-bit angle (masked), Q12: the game's one rule, in game::maths.
  std::int16_t sin(std::int32_t angle) const {
    return static_cast<std::int16_t>(maths::sin(tables.sine, angle));
  }
  std::int16_t cos(std::int32_t angle) const {
    return static_cast<std::int16_t>(maths::cos(tables.sine, angle));
  }

  // The sound effect of a sound number (1280 up), or nothing.
  const SoundEffect* sound_effect(std::uint32_t sound) const;
  // The magazine size of a weapon; beyond the table says so and answers 0.
  std::uint8_t magazine(std::int32_t weapon) const;
  // Whether the conversion made the record of that name ("meshes/hero.3.p1").
  bool converted(std::string_view record) const;
  // The records made from disc file n whose names begin with `kind` ("pictures3d/"), in name order.
  std::vector<std::string_view> records_from(std::uint32_t n, std::string_view kind) const;
  // The number of demos.
  std::size_t demo_count() const { return tables.demos.size(); }
};

// Gives the sine table its repeated first quarter when it holds a whole
// turn, so both ways of indexing read the same entries.
void complete_sine(std::vector<std::int16_t>& sine);

}  // namespace game::data

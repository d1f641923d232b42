#pragma once
// The map records (record "maps/maps"): the map kinds with their chunk
// files and zones, and one record per place with its events, points,
// messages, music, rooms, camera roads, spawns, animation tables and the
// per-creature tables its code keeps.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"

namespace game::records::maps {

using engine::named::field;

// The record name of the map records.
inline constexpr std::string_view MAPS = "maps/maps";

struct SpeedZone {
  static constexpr std::string_view type_name = "game::records::maps::SpeedZone";
  std::int16_t min_x = 0, max_x = 0, min_z = 0, max_z = 0;  // x 256 world units
  std::int8_t kind = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const SpeedZone&, const SpeedZone&) = default;
};

struct WaterZone {
  static constexpr std::string_view type_name = "game::records::maps::WaterZone";
  std::uint8_t kind = 0;
  std::int16_t surface = 0;
  std::int16_t min_x = 0, max_x = 0, min_z = 0, max_z = 0;  // x 256 world units

  void visit(engine::named::Visitor& v);
  friend bool operator==(const WaterZone&, const WaterZone&) = default;
};

struct MapKind {
  static constexpr std::string_view type_name = "game::records::maps::MapKind";
  std::int16_t chunk_models_file = -1;  // disc file row of the chunk model library, negative for none
  std::string tag;                      // the prefix of the kind's chunk files
  // Bit 2: one chunk cell held instead of nine; bit 2 with bit 0 or 1: a
  // closed map; bits 0-1 also choose a light variant.
  std::uint8_t flags = 0;
  std::vector<SpeedZone> speed_zones;
  std::vector<WaterZone> water_zones;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const MapKind&, const MapKind&) = default;

  bool one_cell() const { return (flags & 4) != 0; }
  bool closed() const { return (flags & 4) != 0 && (flags & 3) != 0; }
};

struct Event {
  static constexpr std::string_view type_name = "game::records::maps::Event";
  std::int16_t needed_flag = 0;  // 0 none
  std::int16_t done_flag = 0;    // 0 none
  std::int8_t trigger = 0;       // 0 at once, 1 box, 2 facing a point, 3 facing a line, 4 turned box
  std::uint8_t start = 0;
  std::uint8_t point = 0;
  std::uint8_t needed_item = 0;
  std::uint8_t play_state = 0;
  std::uint8_t parameter = 0;
  std::uint8_t transition_flags = 0;
  std::uint8_t sound_pair = 0;
  std::uint8_t map = 0;
  bool camera_rail = false;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Event&, const Event&) = default;
};

struct MapPoint {
  static constexpr std::string_view type_name = "game::records::maps::MapPoint";
  std::int32_t x = 0, z = 0;
  std::uint8_t paper_map = 0, room_music = 0, loading_screen = 0, parameter_0 = 0, parameter_1 = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

// A map message: the game's byte string.
struct Message {
  static constexpr std::string_view type_name = "game::records::maps::Message";
  std::vector<std::uint8_t> text;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Message&, const Message&) = default;
};

struct LayerFlag {
  static constexpr std::string_view type_name = "game::records::maps::LayerFlag";
  std::int16_t flag = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const LayerFlag&, const LayerFlag&) = default;
};

struct Music {
  static constexpr std::string_view type_name = "game::records::maps::Music";
  std::vector<std::uint8_t> limits;  // 8 per-layer volume bytes when complete
  std::vector<LayerFlag> layer_flags;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Music&, const Music&) = default;
};

struct Rooms {
  static constexpr std::string_view type_name = "game::records::maps::Rooms";
  std::int32_t min_x = 0, max_x = 0, min_z = 0, max_z = 0;  // units of 4096 world units
  std::int32_t rows = 0;
  std::vector<std::uint8_t> cells;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Rooms&, const Rooms&) = default;
};

struct NamedRooms {
  static constexpr std::string_view type_name = "game::records::maps::NamedRooms";
  std::int32_t rows = 0;
  std::vector<std::uint8_t> cells;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const NamedRooms&, const NamedRooms&) = default;
};

struct RoadArea {
  static constexpr std::string_view type_name = "game::records::maps::RoadArea";
  std::int16_t min_x = 0, max_x = 0, min_z = 0, max_z = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const RoadArea&, const RoadArea&) = default;
};

struct CameraRoad {
  static constexpr std::string_view type_name = "game::records::maps::CameraRoad";
  RoadArea switch_area;
  RoadArea area;
  std::uint8_t flags = 0, size = 0, kind = 0, height_mode = 0;
  std::int8_t max_y = 0, min_y = 0, look_height = 0;
  std::uint8_t lens_flare = 0;
  std::int8_t mode = 0;  // sign-extended from 4 bits: 15 is -1
  std::int8_t angle_x = 0, angle_y = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const CameraRoad&, const CameraRoad&) = default;
};

// A solid box of the map (20 bytes on the console), units of 4096 world units.
struct Trigger {
  static constexpr std::string_view type_name = "game::records::maps::Trigger";
  std::int32_t x = 0, z = 0;
  std::uint32_t size_x = 0, size_z = 0, height = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Trigger&, const Trigger&) = default;
};

struct Spawn {
  static constexpr std::string_view type_name = "game::records::maps::Spawn";
  std::int32_t x = 0, z = 0;
  std::int8_t kind = 0;
  std::uint8_t heading = 0;
  std::int8_t flags = 0;           // the start step
  std::int8_t min_difficulty = 0;  // signed 4-bit on the console

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Spawn&, const Spawn&) = default;
};

// One row of a character's animation table.
struct CharacterAnim {
  static constexpr std::string_view type_name = "game::records::maps::CharacterAnim";
  std::uint8_t playback = 0, status = 0, link_status = 0;
  bool variable = false;
  std::int32_t duration = 0;  // 0 when variable
  std::int16_t start_keyframe = 0, end_keyframe = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const CharacterAnim&, const CharacterAnim&) = default;
};

struct SpecialAnim {
  static constexpr std::string_view type_name = "game::records::maps::SpecialAnim";
  std::int16_t status = 0, stands_for = 0, start_keyframe = 0, end_keyframe = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const SpecialAnim&, const SpecialAnim&) = default;
};

// One 20-byte collision shape row.
struct ShapeKeyframe {
  static constexpr std::string_view type_name = "game::records::maps::ShapeKeyframe";
  std::int16_t top = 0, bottom = 0, height = 0, offset_y = 0, radius = 0, extent = 0;
  std::int16_t box_offset_x = 0, box_offset_z = 0, cylinder_offset_x = 0, cylinder_offset_z = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const ShapeKeyframe&, const ShapeKeyframe&) = default;
};

using Shapes = std::vector<ShapeKeyframe>;

struct DimmetShapes {
  static constexpr std::string_view type_name = "game::records::maps::DimmetShapes";
  Shapes base, from_353, from_339, from_346, from_362, from_378, from_96, from_394, from_407, pose_52, pose_34,
      pose_36, from_427, from_461, from_50, from_129, from_158, from_0, from_4, from_20, from_477;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const DimmetShapes&, const DimmetShapes&) = default;
};

struct AnimSpeed {
  static constexpr std::string_view type_name = "game::records::maps::AnimSpeed";
  std::string character;  // the animation table's name
  std::uint8_t entry = 0;  // the status
  std::uint8_t speed = 0;  // the kind of speed

  void visit(engine::named::Visitor& v);
  friend bool operator==(const AnimSpeed&, const AnimSpeed&) = default;
};

struct MusicLimits {
  static constexpr std::string_view type_name = "game::records::maps::MusicLimits";
  std::vector<std::uint8_t> limits;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const MusicLimits&, const MusicLimits&) = default;
};

struct RoomLayers {
  static constexpr std::string_view type_name = "game::records::maps::RoomLayers";
  std::vector<std::uint16_t> layers;  // one per room

  void visit(engine::named::Visitor& v);
  friend bool operator==(const RoomLayers&, const RoomLayers&) = default;
};

struct SpawnSet {
  static constexpr std::string_view type_name = "game::records::maps::SpawnSet";
  std::uint8_t save_word = 0;
  std::vector<Spawn> points;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const SpawnSet&, const SpawnSet&) = default;
};

struct SkrellMove {
  static constexpr std::string_view type_name = "game::records::maps::SkrellMove";
  std::int32_t target = 0, rate = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const SkrellMove&, const SkrellMove&) = default;
};

struct SkrellSound {
  static constexpr std::string_view type_name = "game::records::maps::SkrellSound";
  std::uint16_t sound = 0;
  std::uint8_t loudness = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const SkrellSound&, const SkrellSound&) = default;
};

struct SkrellSight {
  static constexpr std::string_view type_name = "game::records::maps::SkrellSight";
  std::uint16_t range = 0, half_arc = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const SkrellSight&, const SkrellSight&) = default;
};

struct SkrellReach {
  static constexpr std::string_view type_name = "game::records::maps::SkrellReach";
  std::uint16_t radius = 0, ahead = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const SkrellReach&, const SkrellReach&) = default;
};

struct DrawingChoice {
  static constexpr std::string_view type_name = "game::records::maps::DrawingChoice";
  std::vector<std::uint8_t> entries;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const DrawingChoice&, const DrawingChoice&) = default;
};

struct BonePoint {
  static constexpr std::string_view type_name = "game::records::maps::BonePoint";
  std::int16_t x = 0, y = 0, z = 0, bone = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const BonePoint&, const BonePoint&) = default;
};

struct BonePoints {
  static constexpr std::string_view type_name = "game::records::maps::BonePoints";
  std::vector<BonePoint> points;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const BonePoints&, const BonePoints&) = default;
};

struct PostureShape {
  static constexpr std::string_view type_name = "game::records::maps::PostureShape";
  std::int16_t bottom = 0, radius = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const PostureShape&, const PostureShape&) = default;
};

struct AirSkrellTables {
  static constexpr std::string_view type_name = "game::records::maps::AirSkrellTables";
  std::vector<SkrellMove> moves;
  std::vector<std::uint32_t> keyframe_flags;
  std::vector<SkrellSound> sounds;
  std::vector<SkrellSight> sight;
  std::vector<SkrellReach> hearing_reach;
  std::vector<SkrellReach> drawing_reach;
  std::vector<DrawingChoice> drawing_choices;
  std::vector<BonePoints> bone_points;
  std::vector<PostureShape> moving_shapes;
  std::vector<PostureShape> resting_shapes;
  std::array<std::int32_t, 3> large_scale{};
  std::array<std::int32_t, 3> small_scale{};
  std::vector<std::uint8_t> forward_moves;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const AirSkrellTables&, const AirSkrellTables&) = default;
};

struct VarrowSight {
  static constexpr std::string_view type_name = "game::records::maps::VarrowSight";
  std::int32_t range = 0, range_ahead = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const VarrowSight&, const VarrowSight&) = default;
};

struct VarrowShapes {
  static constexpr std::string_view type_name = "game::records::maps::VarrowShapes";
  Shapes leap, crouch, to_leap, run, idle, walk, recoil_front, recoil_right, recoil_left, to_stun_jump,
      to_stun_right, to_stun_left, stun_jump, stun_right, stun_left, death_jump, death_right, death_left;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const VarrowShapes&, const VarrowShapes&) = default;
};

struct VarrowTables {
  static constexpr std::string_view type_name = "game::records::maps::VarrowTables";
  std::vector<VarrowSight> sight;  // by light mode
  VarrowShapes shapes;
  std::int32_t notice = 0;
  std::optional<std::array<std::int32_t, 2>> pace_cuts;  // 4096ths, chosen by story flag 134

  void visit(engine::named::Visitor& v);
  friend bool operator==(const VarrowTables&, const VarrowTables&) = default;
};

struct KindShapes {
  static constexpr std::string_view type_name = "game::records::maps::KindShapes";
  std::string name;
  Shapes keyframes;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const KindShapes&, const KindShapes&) = default;
};

struct KindNumbers {
  static constexpr std::string_view type_name = "game::records::maps::KindNumbers";
  std::string name;
  std::vector<std::int32_t> values;  // colour lists keep a colour's bytes in the low three

  void visit(engine::named::Visitor& v);
  friend bool operator==(const KindNumbers&, const KindNumbers&) = default;
};

// One creature kind's named tables in a place.
struct KindTables {
  static constexpr std::string_view type_name = "game::records::maps::KindTables";
  std::string character;
  std::vector<KindShapes> shapes;
  std::vector<KindNumbers> numbers;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const KindTables&, const KindTables&) = default;

  // The shape table `table` of kind `character` among a place's kind
  // tables, or "no {table} shape table for {character}". (The console stops
  // here; a missing table is a failure the caller reports instead.)
  static engine::Result<const Shapes*> shape_table(const std::vector<KindTables>& kinds, std::string_view character,
                                                   std::string_view table);
  // The number table `table` of kind `character`, or "no {table} table for {character}".
  static engine::Result<const std::vector<std::int32_t>*> number_table(const std::vector<KindTables>& kinds,
                                                                       std::string_view character,
                                                                       std::string_view table);
};

// One place's record.
struct Map {
  static constexpr std::string_view type_name = "game::records::maps::Map";
  std::string name;  // "map0_s00"
  std::int32_t kind = -1;  // index into the kinds, negative for none
  std::int8_t song = 0;
  std::uint8_t ambience = 0;
  std::int8_t light_kind = 0;
  std::int8_t weather = 0;
  std::vector<Event> events;
  std::int32_t event_functions = 0;
  std::vector<MapPoint> points;
  std::optional<MapPoint> start_place;  // where a new game on this map begins
  std::vector<Message> messages;
  Music music;
  Rooms rooms;
  NamedRooms named_rooms;
  std::vector<CameraRoad> camera_roads;
  std::vector<Trigger> triggers;
  std::vector<Spawn> spawns;
  std::vector<std::int8_t> group_kinds;  // spawn entries 16 g .. 16 g + 15 are of kind g
  std::vector<std::vector<CharacterAnim>> anim_tables;
  std::vector<CharacterAnim> corve_anims;
  std::vector<SpecialAnim> corve_special_anims;
  std::optional<DimmetShapes> dimmet_shapes;
  std::uint16_t effect_slots = 0;
  std::uint16_t pool_slots = 0;
  std::vector<std::string> anim_characters;  // the animation tables' names
  std::vector<AnimSpeed> anim_speeds;
  std::vector<MusicLimits> music_limit_tables;
  std::vector<RoomLayers> music_room_layers;
  bool fire = false;
  bool smoke = false;
  bool water_drops = false;
  std::vector<SpawnSet> spawn_sets;
  std::optional<AirSkrellTables> air_skrell;
  std::optional<VarrowTables> varrow;
  std::vector<KindTables> kind_tables;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Map&, const Map&) = default;

  // The index of the animation table named `character`, or nothing.
  std::optional<std::size_t> anim_table(std::string_view character) const;
};

struct Maps {
  static constexpr std::string_view type_name = "game::records::maps::Maps";
  std::vector<MapKind> kinds;
  std::vector<Map> maps;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Maps&, const Maps&) = default;

  // The map record of that name (compared by length, then bytes), or nothing.
  const Map* named(std::string_view name) const;
  // The map kind of a map record; nothing when its kind is negative or past
  // the kinds.
  const MapKind* kind_of(const Map& map) const;
};

}  // namespace game::records::maps

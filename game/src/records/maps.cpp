/*
 * Looks up map data by name or number, and lists the members a visitor walks for each map record.
 * The lookups scan their lists from the front and take the first match, so order decides between
 * duplicates. A map refers to its kind by number, which Maps::kind_of resolves, while
 * per-character tables are found in two steps, first the character and then the table's name. The
 * lookups hand out pointers into the records or an index, never copies, so the records must stay
 * in place while a result is in use.
 */
#include "game/src/records/maps.hpp"

namespace game::records::maps {

// The shared first step of shape_table and number_table. Only the first row for a character is
// ever returned, so all of a character's tables must sit in that one row; tables in a second row
// with the same character are not found.
static const KindTables* kind_named(const std::vector<KindTables>& kinds, std::string_view character) {
  for (const KindTables& k : kinds) {
    if (k.character == character) return &k;
  }
  return nullptr;
}

// Returns the address of the keyframes inside kinds, so the result is good only while that list is
// neither changed nor destroyed. The names are compared whole and case counts.
engine::Result<const Shapes*> KindTables::shape_table(const std::vector<KindTables>& kinds,
                                                      std::string_view character, std::string_view table) {
  if (const KindTables* k = kind_named(kinds, character)) {
    for (const KindShapes& s : k->shapes) {
      if (s.name == table) return &s.keyframes;
    }
  }
  // Reached both when the character has no row and when its row lacks the table, so the message
  // alone does not tell the two apart.
  return engine::fail("no {} shape table for {}", table, character);
}

// Works like shape_table but searches the row's numbers list. The two lists are separate, so a
// shape table and a number table of one character may share a name without clashing.
engine::Result<const std::vector<std::int32_t>*> KindTables::number_table(const std::vector<KindTables>& kinds,
                                                                          std::string_view character,
                                                                          std::string_view table) {
  if (const KindTables* k = kind_named(kinds, character)) {
    for (const KindNumbers& n : k->numbers) {
      if (n.name == table) return &n.values;
    }
  }
  return engine::fail("no {} table for {}", table, character);
}

// Gives the position in anim_characters rather than a pointer. The answer is optional because 0 is
// a real position: the first character gives 0, an unlisted one gives nothing. Callers must test
// for a value, not for a nonzero number.
std::optional<std::size_t> Map::anim_table(std::string_view character) const {
  for (std::size_t i = 0; i < anim_characters.size(); ++i) {
    if (anim_characters[i] == character) return i;
  }
  return std::nullopt;
}

// A null result means no map has the name, so callers must test it before use. The pointer is into
// maps and is lost if that list is moved or rebuilt.
const Map* Maps::named(std::string_view name) const {
  for (const Map& m : maps) {
    // The lengths must agree as well as the text, so a name that merely begins another does not
    // match: AB does not find ABC.
    if (m.name.size() == name.size() && m.name == name) return &m;
  }
  return nullptr;
}

// Uses nothing of the map but its kind number, which is a position in this object's kinds. The map
// should therefore come from the same Maps, or the number may pick an unrelated kind.
const MapKind* Maps::kind_of(const Map& map) const {
  // The number is signed, so it is tested for being negative before the cast to an unsigned size.
  // With 8 kinds, 0 to 7 give a kind, while -1 and 8 give null.
  if (map.kind < 0 || static_cast<std::size_t>(map.kind) >= kinds.size()) return nullptr;
  return &kinds[static_cast<std::size_t>(map.kind)];
}

}  // namespace game::records::maps

namespace game::records::maps {

// The records' fields, written and read by the same walk.
void SpeedZone::visit(engine::named::Visitor& v) {
  field(v, "min_x", min_x);
  field(v, "max_x", max_x);
  field(v, "min_z", min_z);
  field(v, "max_z", max_z);
  field(v, "kind", kind);
}

// The bounds run in the same order as in SpeedZone, but kind comes first here and last there.
void WaterZone::visit(engine::named::Visitor& v) {
  field(v, "kind", kind);
  field(v, "surface", surface);
  field(v, "min_x", min_x);
  field(v, "max_x", max_x);
  field(v, "min_z", min_z);
  field(v, "max_z", max_z);
}

void MapKind::visit(engine::named::Visitor& v) {
  field(v, "chunk_models_file", chunk_models_file);
  field(v, "tag", tag);
  field(v, "flags", flags);
  field(v, "speed_zones", speed_zones);
  field(v, "water_zones", water_zones);
}

void Event::visit(engine::named::Visitor& v) {
  field(v, "needed_flag", needed_flag);
  field(v, "done_flag", done_flag);
  field(v, "trigger", trigger);
  field(v, "start", start);
  field(v, "point", point);
  field(v, "needed_item", needed_item);
  field(v, "play_state", play_state);
  field(v, "parameter", parameter);
  field(v, "transition_flags", transition_flags);
  field(v, "sound_pair", sound_pair);
  field(v, "map", map);
  field(v, "camera_rail", camera_rail);
}

void MapPoint::visit(engine::named::Visitor& v) {
  field(v, "x", x);
  field(v, "z", z);
  field(v, "paper_map", paper_map);
  field(v, "room_music", room_music);
  field(v, "loading_screen", loading_screen);
  field(v, "parameter_0", parameter_0);
  field(v, "parameter_1", parameter_1);
}

void Message::visit(engine::named::Visitor& v) {
  field(v, "text", text);
}

void LayerFlag::visit(engine::named::Visitor& v) {
  field(v, "flag", flag);
}

// layer_flags belongs to the music record itself, apart from the map's music_limit_tables and
// music_room_layers, which Map hands on as members of their own.
void Music::visit(engine::named::Visitor& v) {
  field(v, "limits", limits);
  field(v, "layer_flags", layer_flags);
}

void Rooms::visit(engine::named::Visitor& v) {
  field(v, "min_x", min_x);
  field(v, "max_x", max_x);
  field(v, "min_z", min_z);
  field(v, "max_z", max_z);
  field(v, "rows", rows);
  field(v, "cells", cells);
}

// Unlike Rooms, this record has no bounds, only rows and cells.
void NamedRooms::visit(engine::named::Visitor& v) {
  field(v, "rows", rows);
  field(v, "cells", cells);
}

void RoadArea::visit(engine::named::Visitor& v) {
  field(v, "min_x", min_x);
  field(v, "max_x", max_x);
  field(v, "min_z", min_z);
  field(v, "max_z", max_z);
}

void CameraRoad::visit(engine::named::Visitor& v) {
  field(v, "switch_area", switch_area);
  field(v, "area", area);
  field(v, "flags", flags);
  field(v, "size", size);
  field(v, "kind", kind);
  field(v, "height_mode", height_mode);
  field(v, "max_y", max_y);
  field(v, "min_y", min_y);
  field(v, "look_height", look_height);
  field(v, "lens_flare", lens_flare);
  field(v, "mode", mode);
  field(v, "angle_x", angle_x);
  field(v, "angle_y", angle_y);
}

void Trigger::visit(engine::named::Visitor& v) {
  field(v, "x", x);
  field(v, "z", z);
  field(v, "size_x", size_x);
  field(v, "size_z", size_z);
  field(v, "height", height);
}

void Spawn::visit(engine::named::Visitor& v) {
  field(v, "x", x);
  field(v, "z", z);
  field(v, "kind", kind);
  field(v, "heading", heading);
  field(v, "flags", flags);
  field(v, "min_difficulty", min_difficulty);
}

void CharacterAnim::visit(engine::named::Visitor& v) {
  field(v, "playback", playback);
  field(v, "status", status);
  field(v, "link_status", link_status);
  field(v, "variable", variable);
  field(v, "duration", duration);
  field(v, "start_keyframe", start_keyframe);
  field(v, "end_keyframe", end_keyframe);
}

void SpecialAnim::visit(engine::named::Visitor& v) {
  field(v, "status", status);
  field(v, "stands_for", stands_for);
  field(v, "start_keyframe", start_keyframe);
  field(v, "end_keyframe", end_keyframe);
}

void ShapeKeyframe::visit(engine::named::Visitor& v) {
  field(v, "top", top);
  field(v, "bottom", bottom);
  field(v, "height", height);
  field(v, "offset_y", offset_y);
  field(v, "radius", radius);
  field(v, "extent", extent);
  field(v, "box_offset_x", box_offset_x);
  field(v, "box_offset_z", box_offset_z);
  field(v, "cylinder_offset_x", cylinder_offset_x);
  field(v, "cylinder_offset_z", cylinder_offset_z);
}

// The numbers in these names do not rise down the list: from_353 comes before from_339, and from_0
// stands near the end. Find a member by its full name, not by where its number would fall.
void DimmetShapes::visit(engine::named::Visitor& v) {
  field(v, "base", base);
  field(v, "from_353", from_353);
  field(v, "from_339", from_339);
  field(v, "from_346", from_346);
  field(v, "from_362", from_362);
  field(v, "from_378", from_378);
  field(v, "from_96", from_96);
  field(v, "from_394", from_394);
  field(v, "from_407", from_407);
  field(v, "pose_52", pose_52);
  field(v, "pose_34", pose_34);
  field(v, "pose_36", pose_36);
  field(v, "from_427", from_427);
  field(v, "from_461", from_461);
  field(v, "from_50", from_50);
  field(v, "from_129", from_129);
  field(v, "from_158", from_158);
  field(v, "from_0", from_0);
  field(v, "from_4", from_4);
  field(v, "from_20", from_20);
  field(v, "from_477", from_477);
}

void AnimSpeed::visit(engine::named::Visitor& v) {
  field(v, "character", character);
  field(v, "entry", entry);
  field(v, "speed", speed);
}

void MusicLimits::visit(engine::named::Visitor& v) {
  field(v, "limits", limits);
}

void RoomLayers::visit(engine::named::Visitor& v) {
  field(v, "layers", layers);
}

void SpawnSet::visit(engine::named::Visitor& v) {
  field(v, "save_word", save_word);
  field(v, "points", points);
}

void SkrellMove::visit(engine::named::Visitor& v) {
  field(v, "target", target);
  field(v, "rate", rate);
}

void SkrellSound::visit(engine::named::Visitor& v) {
  field(v, "sound", sound);
  field(v, "loudness", loudness);
}

void SkrellSight::visit(engine::named::Visitor& v) {
  field(v, "range", range);
  field(v, "half_arc", half_arc);
}

void SkrellReach::visit(engine::named::Visitor& v) {
  field(v, "radius", radius);
  field(v, "ahead", ahead);
}

void DrawingChoice::visit(engine::named::Visitor& v) {
  field(v, "entries", entries);
}

void BonePoint::visit(engine::named::Visitor& v) {
  field(v, "x", x);
  field(v, "y", y);
  field(v, "z", z);
  field(v, "bone", bone);
}

void BonePoints::visit(engine::named::Visitor& v) {
  field(v, "points", points);
}

void PostureShape::visit(engine::named::Visitor& v) {
  field(v, "bottom", bottom);
  field(v, "radius", radius);
}

// Two pairs here are easily swapped: moving_shapes with resting_shapes, and large_scale with
// small_scale. In each line the quoted name and the member must agree, or data would travel under
// the other one's name.
void AirSkrellTables::visit(engine::named::Visitor& v) {
  field(v, "moves", moves);
  field(v, "keyframe_flags", keyframe_flags);
  field(v, "sounds", sounds);
  field(v, "sight", sight);
  field(v, "hearing_reach", hearing_reach);
  field(v, "drawing_reach", drawing_reach);
  field(v, "drawing_choices", drawing_choices);
  field(v, "bone_points", bone_points);
  field(v, "moving_shapes", moving_shapes);
  field(v, "resting_shapes", resting_shapes);
  field(v, "large_scale", large_scale);
  field(v, "small_scale", small_scale);
  field(v, "forward_moves", forward_moves);
}

void VarrowSight::visit(engine::named::Visitor& v) {
  field(v, "range", range);
  field(v, "range_ahead", range_ahead);
}

// The recoil set starts with front where the to_stun, stun and death sets start with jump; after
// that each set goes right, then left.
void VarrowShapes::visit(engine::named::Visitor& v) {
  field(v, "leap", leap);
  field(v, "crouch", crouch);
  field(v, "to_leap", to_leap);
  field(v, "run", run);
  field(v, "idle", idle);
  field(v, "walk", walk);
  field(v, "recoil_front", recoil_front);
  field(v, "recoil_right", recoil_right);
  field(v, "recoil_left", recoil_left);
  field(v, "to_stun_jump", to_stun_jump);
  field(v, "to_stun_right", to_stun_right);
  field(v, "to_stun_left", to_stun_left);
  field(v, "stun_jump", stun_jump);
  field(v, "stun_right", stun_right);
  field(v, "stun_left", stun_left);
  field(v, "death_jump", death_jump);
  field(v, "death_right", death_right);
  field(v, "death_left", death_left);
}

void VarrowTables::visit(engine::named::Visitor& v) {
  field(v, "sight", sight);
  field(v, "shapes", shapes);
  field(v, "notice", notice);
  field(v, "pace_cuts", pace_cuts);
}

// name is the key KindTables::shape_table compares, and keyframes is the member whose address it
// returns.
void KindShapes::visit(engine::named::Visitor& v) {
  field(v, "name", name);
  field(v, "keyframes", keyframes);
}

// The counterpart for number_table: name is the key, and values is what the caller gets a pointer
// to.
void KindNumbers::visit(engine::named::Visitor& v) {
  field(v, "name", name);
  field(v, "values", values);
}

// character selects the row, then shapes or numbers is searched by table name. Renaming a
// character or a table in the data makes the lookups that ask for the old name fail.
void KindTables::visit(engine::named::Visitor& v) {
  field(v, "character", character);
  field(v, "shapes", shapes);
  field(v, "numbers", numbers);
}

// Some members are keys for the lookups above: name for Maps::named, kind for Maps::kind_of, and
// anim_characters for anim_table. Since anim_table answers with a position, reordering
// anim_characters changes the number a character gets.
void Map::visit(engine::named::Visitor& v) {
  field(v, "name", name);
  field(v, "kind", kind);
  field(v, "song", song);
  field(v, "ambience", ambience);
  field(v, "light_kind", light_kind);
  field(v, "weather", weather);
  field(v, "events", events);
  field(v, "event_functions", event_functions);
  field(v, "points", points);
  field(v, "start_place", start_place);
  field(v, "messages", messages);
  field(v, "music", music);
  field(v, "rooms", rooms);
  field(v, "named_rooms", named_rooms);
  field(v, "camera_roads", camera_roads);
  field(v, "triggers", triggers);
  field(v, "spawns", spawns);
  field(v, "group_kinds", group_kinds);
  field(v, "anim_tables", anim_tables);
  field(v, "corve_anims", corve_anims);
  field(v, "corve_special_anims", corve_special_anims);
  field(v, "dimmet_shapes", dimmet_shapes);
  field(v, "effect_slots", effect_slots);
  field(v, "pool_slots", pool_slots);
  field(v, "anim_characters", anim_characters);
  field(v, "anim_speeds", anim_speeds);
  field(v, "music_limit_tables", music_limit_tables);
  field(v, "music_room_layers", music_room_layers);
  field(v, "fire", fire);
  field(v, "smoke", smoke);
  field(v, "water_drops", water_drops);
  field(v, "spawn_sets", spawn_sets);
  field(v, "air_skrell", air_skrell);
  field(v, "varrow", varrow);
  field(v, "kind_tables", kind_tables);
}

// The order of kinds is part of the data, because each map stores its kind as a position in that
// list. Inserting a kind at the front would shift every map to the kind before its own, so new
// kinds belong at the end. Maps are found by name, so their order matters only between equal
// names.
void Maps::visit(engine::named::Visitor& v) {
  field(v, "kinds", kinds);
  field(v, "maps", maps);
}

}  // namespace game::records::maps

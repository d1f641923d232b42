/*
 * Loads the game's tables from record files into one GameData value and answers lookups on it by
 * file, map, angle, sound, weapon and record name. GameData::read runs first: it fills the value
 * record by record, stops at the first failure, then sorts the sources, checks some tables and
 * extends the sine table. The const lookups lean on that work, above all on the sorted sources and
 * on positions in a table serving as its numbers. The visit methods at the end pair the fields of
 * the record types declared with this data with their names in the records.
 */
#include "game/src/data.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"

namespace game::data {

namespace {

// Puts the record's name in front of the reader's error, so a failure says which record it came
// from. On failure `into` keeps what it held, since it is assigned only after a successful read.
template <typename T>
engine::Status read_one(const std::filesystem::path& folder, std::string_view name, T& into) {
  auto record = engine::named::read_record<T>(folder, name);
  if (!record) return engine::fail("the record {}: {}", name, record.error());
  into = std::move(*record);
  return {};
}

}  // namespace

void complete_sine(std::vector<std::int16_t>& sine) {
  // An empty table, one of odd length, or one already completed to 5120 entries is left as it is,
  // so a second call adds nothing.
  if (sine.size() != TURN) return;
  sine.insert(sine.end(), sine.begin(), sine.begin() + TURN / 4);
}

GameData::GameData() = default;
GameData::GameData(const GameData&) = default;
GameData::GameData(GameData&&) = default;
GameData& GameData::operator=(const GameData&) = default;
GameData& GameData::operator=(GameData&&) = default;
GameData::~GameData() = default;

// Builds into a local value and returns at the first failure, so a caller gets either the complete
// data or an error, never a half-filled GameData.
engine::Result<GameData> GameData::read(const std::filesystem::path& data_folder) {
  GameData data;
  // The file list is read through a wrapper record, and only its inner list is kept; the sources
  // are handled the same way further down.
  FileTable files;
  if (auto s = read_one(data_folder, FILES, files); !s) return std::move(s).take_error();
  data.files = std::move(files.files);
  if (auto s = read_one(data_folder, TABLES, data.tables); !s) return std::move(s).take_error();
  if (auto s = read_one(data_folder, SOUNDS, data.sounds); !s) return std::move(s).take_error();
  if (auto s = read_one(data_folder, TABLES3D, data.tables3d); !s) return std::move(s).take_error();
  if (auto s = read_one(data_folder, records::maps::MAPS, data.maps); !s) return std::move(s).take_error();
  if (auto s = read_one(data_folder, records::paper_maps::PAPER_MAPS, data.paper_maps); !s) {
    return std::move(s).take_error();
  }
  if (auto s = read_one(data_folder, records::pictures3d::INDEX, data.pictures3d); !s) return std::move(s).take_error();
  if (auto s = read_one(data_folder, ITEMS, data.items); !s) return std::move(s).take_error();
  if (auto s = read_one(data_folder, CREDITS, data.credits); !s) return std::move(s).take_error();
  Sources sources;
  if (auto s = read_one(data_folder, SOURCES, sources); !s) return std::move(s).take_error();
  data.sources = std::move(sources.sources);
  // converted() searches this list by halving and records_from() promises name order, so both need
  // the sort. Being stable, it keeps sources with equal record names in the order they were read.
  std::stable_sort(data.sources.begin(), data.sources.end(),
                   [](const Source& a, const Source& b) { return a.record < b.record; });

  // What later code relies on without checking again.
  const std::size_t sine_size = data.tables.sine.size();
  // No table at all reads 0 everywhere; a table of another length is damaged.
  if (sine_size != 0 && sine_size != TURN && sine_size != SINE_ENTRIES) {
    return engine::fail("the record {}: its field 'sine' holds {} entries, not {} or {}", TABLES, sine_size, TURN,
                        SINE_ENTRIES);
  }
  // Runs after the length check, so from here on the table holds either nothing or 5120 entries.
  // The error above therefore reports the length as it was read.
  complete_sine(data.tables.sine);
  if (auto s = data.tables3d.blood_pools.check(); !s) {
    return engine::fail("the record {}: {}", TABLES3D, s.error());
  }
  for (std::size_t i = 0; i < data.tables.vibration_steps.size(); ++i) {
    const VibrationStep& step = data.tables.vibration_steps[i];
    // A negative `next` ends a pattern and passes; the sign is tested before the cast, which would
    // turn -1 into a huge index. With 10 steps, a `next` of 9 passes and 10 fails. Only the range
    // is checked: a step may lead back to itself or to an earlier one.
    if (step.next >= 0 && static_cast<std::size_t>(step.next) >= data.tables.vibration_steps.size()) {
      return engine::fail("the record {}: its field 'vibration_steps' entry {} goes on to step {} of {}", TABLES, i,
                          step.next, data.tables.vibration_steps.size());
    }
  }
  return data;
}

std::string GameData::record_name(std::uint32_t n) const {
  if (n >= files.size()) return fmt::format("files/file-{}", n);
  const FileEntry& f = files[n];
  // A row with folder "1ST", stem "ABC" and kind "picture" gives "pictures/1ST-ABC"; with another
  // kind it gives "files/1ST-ABC". The extension plays no part.
  return fmt::format("{}/{}-{}", f.kind == "picture" ? "pictures" : "files", f.folder, f.name);
}

std::string GameData::disc_name(std::uint32_t n) const {
  if (n >= files.size()) return {};
  const FileEntry& f = files[n];
  // Without this case a file that has no extension would end in a bare dot.
  if (f.extension.empty()) return fmt::format("{}/{}", f.folder, f.name);
  return fmt::format("{}/{}.{}", f.folder, f.name, f.extension);
}

std::string GameData::map_name(std::int32_t m) const {
  if (m < 0) return {};
  // Widened to 64 bits before adding, so a very large map number cannot overflow and lands past
  // the table instead. Map 0 is row 1995, so a table of 1995 rows or fewer names no map.
  const std::uint64_t n = static_cast<std::uint64_t>(m) + 1995;
  if (n >= files.size()) return {};
  std::string name = files[n].name;
  // Changes a copy, so the file table keeps its own case. Only A to Z are touched, whatever the
  // locale.
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

std::int16_t GameData::sine(std::int64_t i) const {
  // In a completed table index 5119 is the last entry and equals entry 1023, while 5120 reads 0.
  // The index is not wrapped round the turn here, so -1 reads 0 too, not entry 4095.
  if (i < 0 || static_cast<std::uint64_t>(i) >= tables.sine.size()) return 0;
  return tables.sine[static_cast<std::size_t>(i)];
}

bool GameData::converted(std::string_view record) const {
  const auto found = std::lower_bound(sources.begin(), sources.end(), record,
                                      [](const Source& s, std::string_view n) { return s.record < n; });
  // The search stops at the first name not below the one asked for, which may be a different one:
  // asking for "meshes/hero" can stop at "meshes/hero.3.p1". Hence the test for equality.
  return found != sources.end() && found->record == record;
}

// The views point into the strings held in `sources`, so they must not outlive this GameData or a
// change to that list. The list is sorted by name, not by file, so finding a file's records takes
// a full pass.
std::vector<std::string_view> GameData::records_from(std::uint32_t n, std::string_view kind) const {
  std::vector<std::string_view> names;
  for (const Source& s : sources) {
    // compare() cuts the range to the record's length, so a name shorter than `kind` simply does
    // not match. An empty `kind` matches all records of the file.
    if (s.file == n && s.record.compare(0, kind.size(), kind) == 0) names.push_back(s.record);
  }
  return names;
}

const SoundEffect* GameData::sound_effect(std::uint32_t sound) const {
  // Must come before the subtraction, which is unsigned and would wrap for 1279. Sound 1280 is
  // entry 0. The pointer returned points into the table and lasts only as long as the table is
  // left unchanged.
  if (sound < FIRST_EFFECT) return nullptr;
  const std::size_t i = sound - FIRST_EFFECT;
  return i < sounds.sound_effects.size() ? &sounds.sound_effects[i] : nullptr;
}

std::uint8_t GameData::magazine(std::int32_t weapon) const {
  // A negative weapon is caught before the cast to an unsigned index. The answer 0 can also be a
  // real table entry; only the log line tells the two apart.
  if (weapon < 0 || static_cast<std::size_t>(weapon) >= tables.magazines.size()) {
    engine::log::line("items", "attack {} has no magazine; 0", weapon);
    return 0;
  }
  return tables.magazines[static_cast<std::size_t>(weapon)];
}

}  // namespace game::data

namespace game::data {

// The records' fields, written and read by the same walk.
void FileEntry::visit(engine::named::Visitor& v) {
  // The quoted name is handed over separately from the member, so renaming a member leaves the
  // record's field name as it was, while changing the string changes which field is meant.
  field(v, "folder", folder);
  field(v, "name", name);
  field(v, "extension", extension);
  field(v, "kind", kind);
  field(v, "size", size);
}

void FileTable::visit(engine::named::Visitor& v) {
  field(v, "files", files);
}

void Source::visit(engine::named::Visitor& v) {
  field(v, "record", record);
  field(v, "file", file);
}

void Sources::visit(engine::named::Visitor& v) {
  field(v, "sources", sources);
}

void VibrationStep::visit(engine::named::Visitor& v) {
  // GameData::read has checked this against the number of steps, so a value that is not negative
  // can be used as an index into vibration_steps.
  field(v, "next", next);
  field(v, "kind", kind);
  field(v, "only_one", only_one);
  field(v, "stop_others", stop_others);
  field(v, "sets_mask", sets_mask);
  field(v, "mask", mask);
  field(v, "group", group);
  field(v, "key", key);
  field(v, "second", second);
  field(v, "actuator", actuator);
  field(v, "curve", curve);
  field(v, "length", length);
  field(v, "per_point", per_point);
  field(v, "width", width);
  field(v, "blend", blend);
  field(v, "control", control);
}

void DemoFiles::visit(engine::named::Visitor& v) {
  field(v, "start", start);
  field(v, "play", play);
}

void AttackKind::visit(engine::named::Visitor& v) {
  field(v, "reach", reach);
  field(v, "near_reach", near_reach);
  field(v, "damage", damage);
  field(v, "least_size", least_size);
  field(v, "shot_interval", shot_interval);
  field(v, "push", push);
  field(v, "shots", shots);
  field(v, "rays_per_shot", rays_per_shot);
  field(v, "spread", spread);
  field(v, "sectors", sectors);
  field(v, "hit_start", hit_start);
  field(v, "hit_length", hit_length);
  field(v, "hurt_kind", hurt_kind);
  field(v, "hurt_sound", hurt_sound);
  field(v, "sound_group", sound_group);
}

void Glow::visit(engine::named::Visitor& v) {
  field(v, "height", height);
  field(v, "length", length);
  field(v, "angle", angle);
}

void OptionsTexts::visit(engine::named::Visitor& v) {
  field(v, "main_heading", main_heading);
  field(v, "extra_heading", extra_heading);
  field(v, "position_x", position_x);
  field(v, "position_y", position_y);
  field(v, "main_entries", main_entries);
  field(v, "extra_entries", extra_entries);
  field(v, "main_settings", main_settings);
  field(v, "extra_settings", extra_settings);
}

void Arrows::visit(engine::named::Visitor& v) {
  field(v, "main", main);
  field(v, "main_frames", main_frames);
  field(v, "extra", extra);
  field(v, "extra_frames", extra_frames);
  field(v, "position", position);
  field(v, "position_frames", position_frames);
}

void TitleText::visit(engine::named::Visitor& v) {
  field(v, "text", text);
  field(v, "half_width", half_width);
}

void TitleTexts::visit(engine::named::Visitor& v) {
  field(v, "entries", entries);
  field(v, "difficulties", difficulties);
  field(v, "prefix", prefix);
  field(v, "highlighted_prefix", highlighted_prefix);
  field(v, "marker", marker);
  field(v, "suffix", suffix);
}

void TablesRecord::visit(engine::named::Visitor& v) {
  // After GameData::read the member holds the extended table, so a walk that writes it out passes
  // 5120 entries. That is why reading accepts this length as well as 4096.
  field(v, "sine", sine);
  field(v, "arc_cos", arc_cos);
  field(v, "ease", ease);
  field(v, "startup_sounds", startup_sounds);
  field(v, "second_sounds", second_sounds);
  field(v, "demos", demos);
  field(v, "default_controls", default_controls);
  field(v, "vibration_steps", vibration_steps);
  field(v, "vibration_curves", vibration_curves);
  field(v, "sound_pairs", sound_pairs);
  field(v, "point_sound_banks", point_sound_banks);
  field(v, "item_sort_keys", item_sort_keys);
  // The position in the list is the weapon number that magazine() takes, so inserting or removing
  // an entry shifts the weapons after it.
  field(v, "magazines", magazines);
  field(v, "attack_kinds", attack_kinds);
  field(v, "sector_angles", sector_angles);
  field(v, "colour_levels", colour_levels);
  field(v, "glows", glows);
  field(v, "status_rows", status_rows);
  field(v, "options", options);
  field(v, "arrows", arrows);
  field(v, "title", title);
  field(v, "fog_palette", fog_palette);
  field(v, "wave", wave);
}

void SoundEffect::visit(engine::named::Visitor& v) {
  field(v, "tone", tone);
  field(v, "bank", bank);
  field(v, "program", program);
  field(v, "note", note);
  field(v, "volume_offset", volume_offset);
}

void AudioEntry::visit(engine::named::Visitor& v) {
  field(v, "file", file);
  field(v, "kind", kind);
}

void SongLayers::visit(engine::named::Visitor& v) {
  field(v, "channels", channels);
}

void ReverbEntry::visit(engine::named::Visitor& v) {
  field(v, "kind", kind);
  field(v, "settings", settings);
}

void SoundTables::visit(engine::named::Visitor& v) {
  // sound_effect() finds an entry by position, so the order is part of the data: an entry inserted
  // at the front would move sound 1280 to 1281 and shift the rest with it.
  field(v, "sound_effects", sound_effects);
  field(v, "audio", audio);
  field(v, "reverb_depths", reverb_depths);
  field(v, "pitches", pitches);
  field(v, "random_pitches", random_pitches);
  field(v, "exp2_neg", exp2_neg);
  field(v, "song_loads", song_loads);
  field(v, "song_layer_setups", song_layer_setups);
  field(v, "ambience_loads", ambience_loads);
  field(v, "song_layer_limits", song_layer_limits);
  field(v, "song_layers", song_layers);
  field(v, "reverb_settings", reverb_settings);
}

}  // namespace game::data

#include "game/src/data.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"

namespace game::data {

namespace {

template <typename T>
engine::Status read_one(const std::filesystem::path& folder, std::string_view name, T& into) {
  auto record = engine::named::read_record<T>(folder, name);
  if (!record) return engine::fail("the record {}: {}", name, record.error());
  into = std::move(*record);
  return {};
}

}  // namespace

void complete_sine(std::vector<std::int16_t>& sine) {
  if (sine.size() != TURN) return;
  sine.insert(sine.end(), sine.begin(), sine.begin() + TURN / 4);
}

GameData::GameData() = default;
GameData::GameData(const GameData&) = default;
GameData::GameData(GameData&&) = default;
GameData& GameData::operator=(const GameData&) = default;
GameData& GameData::operator=(GameData&&) = default;
GameData::~GameData() = default;

engine::Result<GameData> GameData::read(const std::filesystem::path& data_folder) {
  GameData data;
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
  std::stable_sort(data.sources.begin(), data.sources.end(),
                   [](const Source& a, const Source& b) { return a.record < b.record; });

  // What later code relies on without checking again.
  const std::size_t sine_size = data.tables.sine.size();
  // No table at all reads 0 everywhere; a table of another length is damaged.
  if (sine_size != 0 && sine_size != TURN && sine_size != SINE_ENTRIES) {
    return engine::fail("the record {}: its field 'sine' holds {} entries, not {} or {}", TABLES, sine_size, TURN,
                        SINE_ENTRIES);
  }
  complete_sine(data.tables.sine);
  if (auto s = data.tables3d.blood_pools.check(); !s) {
    return engine::fail("the record {}: {}", TABLES3D, s.error());
  }
  for (std::size_t i = 0; i < data.tables.vibration_steps.size(); ++i) {
    const VibrationStep& step = data.tables.vibration_steps[i];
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
  return fmt::format("{}/{}-{}", f.kind == "picture" ? "pictures" : "files", f.folder, f.name);
}

std::string GameData::disc_name(std::uint32_t n) const {
  if (n >= files.size()) return {};
  const FileEntry& f = files[n];
  if (f.extension.empty()) return fmt::format("{}/{}", f.folder, f.name);
  return fmt::format("{}/{}.{}", f.folder, f.name, f.extension);
}

std::string GameData::map_name(std::int32_t m) const {
  if (m < 0) return {};
  const std::uint64_t n = static_cast<std::uint64_t>(m) + 1995;
  if (n >= files.size()) return {};
  std::string name = files[n].name;
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

std::int16_t GameData::sine(std::int64_t i) const {
  if (i < 0 || static_cast<std::uint64_t>(i) >= tables.sine.size()) return 0;
  return tables.sine[static_cast<std::size_t>(i)];
}

std::vector<std::string_view> GameData::records_from(std::uint32_t n, std::string_view kind) const {
  std::vector<std::string_view> names;
  for (const Source& s : sources) {
    if (s.file == n && s.record.compare(0, kind.size(), kind) == 0) names.push_back(s.record);
  }
  return names;
}

const SoundEffect* GameData::sound_effect(std::uint32_t sound) const {
  if (sound < FIRST_EFFECT) return nullptr;
  const std::size_t i = sound - FIRST_EFFECT;
  return i < sounds.sound_effects.size() ? &sounds.sound_effects[i] : nullptr;
}

std::uint8_t GameData::magazine(std::int32_t weapon) const {
  if (weapon < 0 || static_cast<std::size_t>(weapon) >= tables.magazines.size()) {
    engine::log::line("items", "attack {} has no magazine; 0", weapon);
    return 0;
  }
  return tables.magazines[static_cast<std::size_t>(weapon)];
}

}  // namespace game::data

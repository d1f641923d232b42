#pragma once
// How a conversion step writes a record. Steps write into the driver's fresh
// part folder, which becomes the data folder only by one rename after the
// stamp; the driver syncs the folder's contents together before it writes the
// stamp (files::Contents), so no record waits for a sync of its own.

#include <filesystem>
#include <string_view>

#include "engine/core/src/files.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"
#include "convert/src/step_records.hpp"

namespace convert {

template <engine::named::Record T>
engine::Status write_record(const std::filesystem::path& folder, std::string_view name, T& value) {
  return engine::named::write_record(folder, name, value, engine::files::Sync::later);
}

}  // namespace convert

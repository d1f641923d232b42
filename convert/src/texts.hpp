#pragma once
// The game's texts of the program file that holds its tables: the
// inventory's texts ("tables/items") and the credits roll with the results
// page ("tables/credits").

#include <filesystem>

#include "convert/src/disc.hpp"
#include "convert/src/tables3d.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/records/credits.hpp"
#include "game/src/records/items.hpp"

namespace convert::texts {

engine::Result<game::records::items::ItemTexts> items(const tables3d::Bytes& bytes, const facts::Release& release);
engine::Result<game::records::credits::Credits> credits(const tables3d::Bytes& bytes, const facts::Release& release);

// The texts step: writes "tables/items" and "tables/credits".
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::texts

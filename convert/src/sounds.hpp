#pragma once
// The sound tables of the program file that holds the game's tables: the
// record "tables/sounds" (sound effects, the bank and song lists, pitches,
// reverb depths and the music layers).

#include <filesystem>

#include "convert/src/disc.hpp"
#include "convert/src/tables3d.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/data.hpp"

namespace convert::sounds {

engine::Result<game::data::SoundTables> read(const tables3d::Bytes& bytes, const facts::Release& release);

// The sound tables step: writes "tables/sounds".
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::sounds

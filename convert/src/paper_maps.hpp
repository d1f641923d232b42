#pragma once
// The paper map tables of the main program file "1ST/BODYPROG.BIN" as the
// record "paper_maps/paper_maps": per paper map its picture and markings
// files, the maps above and below, where its chunks lie, and the marks drawn
// once story flags are set. The pictures themselves are the picture step's.

#include <cstdint>
#include <filesystem>
#include <span>

#include "convert/src/disc.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/records/paper_maps.hpp"

namespace convert::paper_maps {

inline constexpr std::size_t MAPS = 24;
inline constexpr std::size_t FILES_AT = 544340;
inline constexpr std::size_t MARKING_FILES_AT = 544364;
inline constexpr std::size_t FLOORS_AT = 564192;
inline constexpr std::size_t CHUNK_PLACES_AT = 564244;
inline constexpr std::size_t CHUNK_PLACES = 150;
inline constexpr std::size_t POOL_AT = 564544;
inline constexpr std::size_t MARKING_TABLE_AT = 565852;

// Reads the tables from the main program file's bytes. The marking table
// holds the game's own memory addresses; the pool's base is the first
// non-zero pictures address in table order, and an address A lies at file
// offset A - base + POOL_AT.
engine::Result<game::records::paper_maps::PaperMaps> read(std::span<const std::uint8_t> program);

// The paper map step: checks the main program file, reads its tables and
// writes "paper_maps/paper_maps"; on a failure nothing is written.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::paper_maps

#pragma once
// The recorded demos: each demo of the tables record names two disc files,
// its start and its play record; each becomes the record of its file
// ("files/MISC-..."), read by the release's facts ("demo_start.*" and
// "demo_play.*", places inside the demo's own files).

#include <filesystem>

#include "convert/src/disc.hpp"
#include "convert/src/tables3d.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/records/demos.hpp"

namespace convert::demos {

engine::Result<game::records::demos::DemoStart> start(const tables3d::Bytes& bytes, const facts::Release& release);
engine::Result<game::records::demos::DemoPlay> play(const tables3d::Bytes& bytes, const facts::Release& release);

// The demos step: reads the demo list from the "tables/tables" record the
// tables step wrote and writes each demo's two records.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::demos

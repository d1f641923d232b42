#pragma once
// The disc's songs (KDT files) as song records under "songs": each track's
// event bytes unchanged, the header's time base, and the envelope changes the
// song's events can ask for, computed once here from the chip's rate codes.

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "convert/src/disc.hpp"
#include "engine/core/src/mixer.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/sound/requests/tasks.hpp"

namespace convert::songs {

// The song record: the converter writes what the game reads, field for field.
using Track = game::sound::requests::tasks::TrackRecord;
using EnvelopeChange = game::sound::requests::tasks::EnvelopeChangeRecord;
using Song = game::sound::requests::tasks::SongFile;

// The envelope settings a song's tracks give: the settings 4 to 11 set
// through controller 98, and every value given to controller 6.
struct Settings {
  std::set<std::uint8_t> settings;
  std::set<std::uint8_t> values;
};

// Walks one track's events and adds what it sets to `into`. A track that
// ends inside a delta or an event ends the walk.
void gather(std::span<const std::uint8_t> events, Settings& into);

// Every setting with every value, settings first, both ascending.
std::vector<EnvelopeChange> envelope_changes(const Settings& settings);

// Reads a whole song file; messages without the disc path.
engine::Result<Song> read(std::span<const std::uint8_t> file);

// Step 6: every KDT file as "songs/<name>". Every song is read before any is
// written, so a failing song leaves no song record.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::songs

#pragma once
// The disc's interleaved voice streams (XA-ADPCM sectors, several streams a
// file told apart by file number and channel) decoded into stream records
// under "streams", once per stream a voice line uses, and the voice-line
// table saying where each line lies. The decoder also serves the movies'
// sound sectors.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/src/disc.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/records/streams.hpp"

namespace convert::xa {

inline constexpr std::size_t SECTOR = 2336;  // a raw unit: subheader and data
inline constexpr std::size_t GROUP = 128;
inline constexpr std::size_t GROUPS = 18;
inline constexpr std::size_t STREAM_SLOTS = 11;
inline constexpr std::size_t LINES = 727;

// The prediction filters (k0, k1) in 1/64 units, by filter number: the
// streams use filters 0 to 3, the sound chip's bank samples 0 to 4 (and
// read 5 to 15 as filter 0).
inline constexpr std::array<std::array<int, 2>, 16> FILTERS = {{{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}}};

// One output channel's two history values: the last output and the one before.
struct History {
  int s1 = 0;
  int s2 = 0;
};

// The 28 values of unit `u` (0 to 7) of a 128-byte sound group, carrying the
// channel's history, or "a shift of {}".
engine::Result<std::array<std::int16_t, 28>> unit(std::span<const std::uint8_t, GROUP> group, unsigned u,
                                                  History& history);

// Decodes every sector of stream (file number, channel) among the whole raw
// units of `raw`, in order, into one stream record.
engine::Result<game::records::streams::StreamRecord> decode(std::span<const std::uint8_t> raw,
                                                            std::uint8_t file_number, std::uint8_t channel);
// The same into `record`, whose sound's storage is used again: streams
// decoded one after another take no new memory each.
engine::Status decode_into(std::span<const std::uint8_t> raw, std::uint8_t file_number, std::uint8_t channel,
                           game::records::streams::StreamRecord& record);

// Whether raw unit `sector` belongs to the stream: its file number and
// channel match and its submode marks sound.
bool belongs(std::span<const std::uint8_t> raw, std::size_t sector, std::uint8_t file_number, std::uint8_t channel);

// The main program's stream-file table: per slot the disc name of the XA
// file starting at its sector, none for an empty slot.
using StreamFiles = std::array<std::optional<std::string>, STREAM_SLOTS>;
engine::Result<StreamFiles> stream_files(std::span<const std::uint8_t> main_program, const Disc& disc);

// One entry of the voice-line table.
struct Line {
  std::uint8_t slot = 0;  // 0: no sound
  std::uint32_t first_sector = 0;
  std::uint8_t channel = 0;
  std::uint32_t length = 0;
  std::uint8_t file_number = 0;
  std::string stream_file;  // the slot's disc name when the line has sound
};

// The voice-line table read from BODYPROG and paired with the stream files.
engine::Result<std::vector<Line>> plan(std::span<const std::uint8_t> bodyprog, const StreamFiles& files);

// The record name of a stream: the disc name with "/" made "-", the file
// number and the channel ("XA-VOICE.XA-1-3" style).
std::string record_name(std::string_view disc_name, std::uint8_t file_number, std::uint8_t channel);

// Step 11: every stream a voice line uses, then "streams/voice_lines".
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::xa

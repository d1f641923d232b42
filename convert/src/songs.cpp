/*
 * Turns KDT song files into song records. `convert` walks the disc's file rows and hands each KDT
 * file to `read`, which checks the header, cuts the tracks out and runs `gather` over each one.
 * All tracks of a song add to one `Settings`, and only after the last track does
 * `envelope_changes` build the list from it. Parsed songs are held in memory until the whole disc
 * has been read, then written in file order.
 */
#include "convert/src/songs.hpp"

#include <cstring>
#include <map>
#include <string>

#include "convert/src/envelopes.hpp"
#include "convert/src/extract.hpp"
#include "convert/src/files.hpp"
#include "convert/src/step_records.hpp"

namespace convert::songs {

using engine::fail;

namespace {

constexpr std::uint32_t MOST_TRACKS = 32;
constexpr std::uint8_t END_OF_TRACK = 127;
constexpr std::uint8_t DELTA_NEXT = 74;  // no data byte; a delta follows
constexpr std::uint8_t EVENT_NEXT = 75;  // no data byte; an event follows at once
constexpr std::uint8_t NRPN_LOW = 98;
constexpr std::uint8_t DATA_ENTRY = 6;

std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

// The walk alternates between deltas and events, with `delta` saying which comes next. For 00 E2
// 84 86 1F 00 FF, 00 is a delta, E2 is controller 98 with data 84 (setting 4), and the data's set
// top bit means another event follows at once. 86 is then controller 6 with value 31, whose clear
// top bit brings a delta back, and FF ends the track.
void gather(std::span<const std::uint8_t> events, Settings& into) {
  std::size_t at = 0;
  const std::size_t end = events.size();
  bool delta = true;
  while (at < end) {
    // A delta is a run of bytes with the top bit set, closed by one with it clear. Its length in
    // time is not needed here, so it is only skipped.
    if (delta) {
      while (at < end && (events[at] & 0x80)) ++at;
      if (at >= end) return;
      ++at;  // the byte that ends the delta
      if (at >= end) return;
    }
    const std::uint8_t first = events[at++];
    std::uint8_t data = 0;
    if (first < 0x80) {
      // A note: two bytes in all.
      if (at >= end) return;
      data = events[at++];
    } else {
      const std::uint8_t command = first & 0x7F;
      if (command == END_OF_TRACK) return;
      // These two commands carry no data byte, so they set `delta` themselves and skip the data
      // read and the top-bit test at the loop's end.
      if (command == DELTA_NEXT) {
        delta = true;
        continue;
      }
      if (command == EVENT_NEXT) {
        delta = false;
        continue;
      }
      if (at >= end) return;
      data = events[at++];
      const std::uint8_t value = data & 0x7F;
      if (command == NRPN_LOW && value >= 4 && value <= 11) into.settings.insert(value);
      if (command == DATA_ENTRY) into.values.insert(value);
    }
    delta = (data & 0x80) == 0;
  }
}

std::vector<EnvelopeChange> envelope_changes(const Settings& settings) {
  std::vector<EnvelopeChange> changes;
  changes.reserve(settings.settings.size() * settings.values.size());
  // The walk keeps no link between a value and the setting it was sent to, so every pairing has to
  // be covered. If either set is empty, the list is empty.
  for (std::uint8_t s : settings.settings) {
    for (std::uint8_t v : settings.values) {
      changes.push_back(EnvelopeChange{.setting = s, .value = v, .segments = envelopes::song_segments(s, v)});
    }
  }
  return changes;
}

engine::Result<Song> read(std::span<const std::uint8_t> file) {
  if (file.size() < 4 || std::memcmp(file.data(), "KDT", 3) != 0 || (file[3] != '1' && file[3] != ' ')) {
    return fail("not a KDT song");
  }
  if (file.size() < 16) return fail("the song ends early");
  const std::uint32_t size = u32_at(file, 4);
  Song song;
  song.time_base = u32_at(file, 8);
  const std::uint32_t n = u32_at(file, 12);
  // The bound comes before `reserve`, so a corrupt count cannot ask for a huge allocation.
  if (n > MOST_TRACKS) return fail("{} tracks (at most 32)", n);
  // Track data starts right after the length table. With '1' the table has n entries, so 3 tracks
  // start at 22; with a space it has room for all 32, so they start at 80.
  std::uint64_t offset = file[3] == '1' ? 16 + 2 * std::uint64_t{n} : 80;
  Settings settings;
  song.tracks.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (18 + 2 * std::uint64_t{i} > file.size()) return fail("the song ends early");
    const std::uint32_t length = file[16 + 2 * i] | file[17 + 2 * i] << 8;
    // `offset` is 64 bits wide, so this sum cannot wrap.
    if (offset + length > file.size()) return fail("track {} runs past the song's end", i);
    Track track;
    track.events.assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                        file.begin() + static_cast<std::ptrdiff_t>(offset + length));
    gather(track.events, settings);
    song.tracks.push_back(std::move(track));
    offset += length;
  }
  // Tracks lie back to back, so the last end must equal the header's size. The file itself may be
  // longer.
  if (offset != size) return fail("the song says it is {} bytes, its tracks end at {}", size, offset);
  song.envelope_changes = envelope_changes(settings);
  return song;
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  struct Parsed {
    std::string name;
    std::string path;
    Song song;
    bool replaced = false;  // a later song of the same name is written instead
  };
  std::vector<Parsed> parsed;
  std::map<std::string, std::size_t> last_of;  // record name -> the latest song of it
  for (const files::Entry& entry : files::files(disc.rows())) {
    if (entry.extension != "KDT") continue;
    const std::string path = fmt::format("{}/{}.{}", entry.folder, entry.name, entry.extension);
    auto bytes = extract::file(disc, path);
    if (!bytes) return std::move(bytes).take_error();
    auto song = read(*bytes);
    if (!song) return fail("{}: {}", path, song.error());
    // Songs are named without their folder: of two of one name the later in
    // file-table order replaces the earlier, which is still read and checked
    // (as in the models step) but never written.
    auto [seen, fresh] = last_of.emplace(entry.name, parsed.size());
    // `emplace` leaves an existing entry alone, so `seen` still gives the earlier song's index. If
    // songs 2 and 5 share a name, 2 is marked replaced and the map then points to 5.
    if (!fresh) {
      parsed[seen->second].replaced = true;
      seen->second = parsed.size();
    }
    parsed.push_back(Parsed{entry.name, path, std::move(*song)});
  }
  for (Parsed& p : parsed) {
    if (p.replaced) continue;
    disc.source("songs/" + p.name, p.path);
    if (auto written = convert::write_record(folder, "songs/" + p.name, p.song); !written) {
      return fail("song {}'s record: {}", p.name, written.error());
    }
  }
  return {};
}

}  // namespace convert::songs

/*
 * Turns interleaved sound sectors into 16-bit PCM records and works out where in them each voice
 * line starts. convert takes the stream-file table from the main program, lets plan pair it with
 * the line table of BODYPROG, groups the lines by file and decodes a stream the first time one of
 * its lines needs it. decode_into walks the sectors twice, first to check and count them, then to
 * run unit over their groups while the history is carried along. The line table is written last,
 * after the streams it names.
 */
#include "convert/src/xa.hpp"

#include <algorithm>
#include <map>

#include "convert/src/extract.hpp"
#include "convert/src/step_records.hpp"

namespace convert::xa {

using engine::fail;

namespace {

constexpr std::size_t STREAM_TABLE_AT = 72368;
constexpr std::size_t LINES_AT = 548148;
constexpr std::size_t LINE_BYTES = 12;
constexpr std::string_view BODYPROG = "1ST/BODYPROG.BIN";
constexpr std::uint8_t AUDIO = 0x04;


// Low byte first: bytes 1, 2, 3 give 0x030201. There is no bounds check here, so stream_files and
// plan compare the size before they call.
std::uint32_t u24_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16;
}

// Stores the low byte first whatever the host's byte order. The caller moves `out` on by itself.
void put(std::uint8_t* out, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out[0] = static_cast<std::uint8_t>(u);
  out[1] = static_cast<std::uint8_t>(u >> 8);
}

}  // namespace

engine::Result<std::array<std::int16_t, 28>> unit(std::span<const std::uint8_t, GROUP> group, unsigned u,
                                                  History& history) {
  const std::uint8_t parameter = group[4 + u];
  const int shift = parameter & 15;
  // Refused before the history is touched, so a failed unit leaves it as it was.
  if (shift > 12) return fail("a shift of {}", shift);
  const int filter = (parameter >> 4) & 3;
  const int k0 = FILTERS[filter][0];
  const int k1 = FILTERS[filter][1];
  // Two units share a column of bytes, the even one in the low nibbles and the odd one in the
  // high. Unit 5 reads the high nibbles of column 2, from byte 18 on.
  const unsigned half = (u & 1) * 4;
  // Columns are four bytes apart, so the last value read is at 16 + 3 + 4 * 27 = 127, the group's
  // last byte.
  const std::uint8_t* values = group.data() + 16 + u / 2;
  std::array<std::int16_t, 28> out{};
  int s1 = history.s1;
  int s2 = history.s2;
  for (std::size_t j = 0; j < 28; ++j) {
    const unsigned nibble = (values[4 * j] >> half) & 15;
    // The nibble goes to the top of 16 bits so that the cast gives it its sign: 15 becomes 0xF000
    // = -4096, and a shift of 12 leaves -1.
    const int d = static_cast<std::int16_t>(static_cast<std::uint16_t>(nibble << 12)) >> shift;
    // One sum with 32 added before the division (an arithmetic shift floors).
    const int v = std::clamp(d + ((s1 * k0 + s2 * k1 + 32) >> 6), -32768, 32767);
    out[j] = static_cast<std::int16_t>(v);
    // The clamped value goes into the history, not the raw sum, so an overflow does not feed the
    // next prediction.
    s2 = s1;
    s1 = v;
  }
  history.s1 = s1;
  history.s2 = s2;
  return out;
}

bool belongs(std::span<const std::uint8_t> raw, std::size_t sector, std::uint8_t file_number, std::uint8_t channel) {
  // A cut-off unit at the end of the file belongs to no stream, and a sector past the end gives
  // false instead of a read out of range.
  if ((sector + 1) * SECTOR > raw.size()) return false;
  const std::uint8_t* s = raw.data() + sector * SECTOR;
  return s[0] == file_number && s[1] == channel && (s[2] & AUDIO) != 0;
}

engine::Result<game::records::streams::StreamRecord> decode(std::span<const std::uint8_t> raw,
                                                            std::uint8_t file_number, std::uint8_t channel) {
  game::records::streams::StreamRecord record;
  if (auto decoded = decode_into(raw, file_number, channel, record); !decoded) return std::move(decoded).take_error();
  return record;
}

engine::Status decode_into(std::span<const std::uint8_t> raw, std::uint8_t file_number, std::uint8_t channel,
                           game::records::streams::StreamRecord& record) {
  const std::size_t sectors = raw.size() / SECTOR;
  // First walk: the storage size needs the sector count, and a bad coding is refused before
  // anything in the record changes.
  std::size_t count = 0;
  std::optional<std::uint8_t> coding;
  for (std::size_t k = 0; k < sectors; ++k) {
    if (!belongs(raw, k, file_number, channel)) continue;
    const std::uint8_t c = raw[k * SECTOR + 3];
    if (!coding) {
      const unsigned rate = (c >> 2) & 3;
      if (rate > 1) return fail("stream {} channel {}: rate code {}", file_number, channel, rate);
      // unit takes its values from nibbles, so a stream with wider ones cannot go through it.
      if ((c >> 4) & 3) return fail("stream {} channel {}: eight-bit values (coding {:#04x})", file_number, channel, c);
      coding = c;
    } else if (c != *coding) {
      // Stereo and rate are stored once for the whole record, so a change of coding midway could
      // not be expressed.
      return fail("stream {} channel {}: coding {:#04x} after {:#04x}", file_number, channel, c, *coding);
    }
    ++count;
  }
  if (!coding) return fail("no sound of stream {} channel {}", file_number, channel);

  record.stereo = (*coding & 1) != 0;
  record.rate = ((*coding >> 2) & 3) == 0 ? 37800 : 18900;
  // A sector gives 18 * 8 * 28 = 4032 values, 8064 bytes, in mono and stereo alike. The second
  // walk fills exactly this much, so old sound in reused storage is overwritten.
  record.pcm.resize(count * GROUPS * 8 * 28 * 2);
  std::uint8_t* out = record.pcm.data();
  // Declared outside the loops because prediction runs on across groups and sectors; a reset at
  // each sector would change its first values. Mono uses `left` alone.
  History left;
  History right;
  for (std::size_t k = 0; k < sectors; ++k) {
    if (!belongs(raw, k, file_number, channel)) continue;
    for (std::size_t g = 0; g < GROUPS; ++g) {
      // The groups start after 8 bytes of subheader and end at 8 + 18 * 128 = 2312, inside the
      // 2336 of a sector.
      const std::span<const std::uint8_t, GROUP> group(raw.data() + k * SECTOR + 8 + g * GROUP, GROUP);
      if (record.stereo) {
        // Even units are left, odd ones right. A pair is decoded first and then woven into frames
        // of 4 bytes.
        for (unsigned u = 0; u < 8; u += 2) {
          auto l = unit(group, u, left);
          if (!l) return std::move(l).take_error();
          auto r = unit(group, u + 1, right);
          if (!r) return std::move(r).take_error();
          for (std::size_t j = 0; j < 28; ++j) {
            put(out, (*l)[j]);
            put(out + 2, (*r)[j]);
            out += 4;
          }
        }
      } else {
        for (unsigned u = 0; u < 8; ++u) {
          auto m = unit(group, u, left);
          if (!m) return std::move(m).take_error();
          for (std::int16_t v : *m) {
            put(out, v);
            out += 2;
          }
        }
      }
    }
  }
  return {};
}

engine::Result<StreamFiles> stream_files(std::span<const std::uint8_t> main_program, const Disc& disc) {
  StreamFiles files;
  for (std::size_t k = 0; k < STREAM_SLOTS; ++k) {
    const std::size_t at = STREAM_TABLE_AT + 4 * k;
    if (at + 4 > main_program.size()) return fail("the main program is too short for the stream files");
    const std::uint32_t sector = u24_at(main_program, at) | static_cast<std::uint32_t>(main_program[at + 3]) << 24;
    if (sector == 0) continue;
    const auto& rows = disc.rows();
    // The search stops at the first row that matches, so that row's name wins if two share the
    // sector.
    for (std::uint32_t r = 0; r < rows.size() && !files[k]; ++r) {
      if (rows[r].folder == XA_FOLDER && rows[r].sector == sector) files[k] = rows[r].disc_name();
    }
    if (!files[k]) return fail("no stream file starts at sector {}", sector);
  }
  return files;
}

engine::Result<std::vector<Line>> plan(std::span<const std::uint8_t> bodyprog, const StreamFiles& files) {
  // This one check covers every entry the loop reads, up to byte 11 of the last.
  if (bodyprog.size() < LINES_AT + LINES * LINE_BYTES) return fail("BODYPROG is too short for the voice lines");
  std::vector<Line> lines(LINES);
  for (std::size_t n = 0; n < LINES; ++n) {
    const std::size_t at = LINES_AT + LINE_BYTES * n;
    Line& line = lines[n];
    line.slot = bodyprog[at];
    line.first_sector = u24_at(bodyprog, at + 4);
    line.channel = bodyprog[at + 7];
    line.length = u24_at(bodyprog, at + 8);
    line.file_number = bodyprog[at + 11];
    if (line.slot == 0) continue;
    // The range test comes first, because slot 11 and up would index past the 11 stream files.
    if (line.slot > 10 || !files[line.slot]) return fail("voice line {}: no stream file {}", n, line.slot);
    line.stream_file = *files[line.slot];
  }
  return lines;
}

std::string record_name(std::string_view disc_name, std::uint8_t file_number, std::uint8_t channel) {
  std::string name(disc_name);
  std::replace(name.begin(), name.end(), '/', '-');
  return fmt::format("{}-{}-{}", name, file_number, channel);
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  // An opened disc always knows its main program's name.
  const std::string main_name = disc.release().main_program.value_or("QMUS_415.92");
  auto main_program = extract::file(disc, main_name);
  if (!main_program) return std::move(main_program).take_error();
  if (auto checked = disc::check_program(disc, main_name, *main_program); !checked) return checked;
  if (main_program->size() < STREAM_TABLE_AT + 4 * STREAM_SLOTS) {
    return fail("the main program is too short for the stream files");
  }
  auto files = stream_files(*main_program, disc);
  if (!files) return std::move(files).take_error();

  auto bodyprog = extract::file(disc, BODYPROG);
  if (!bodyprog) return std::move(bodyprog).take_error();
  if (auto checked = disc::check_program(disc, BODYPROG, *bodyprog); !checked) return checked;
  auto lines = plan(*bodyprog, *files);
  if (!lines) return std::move(lines).take_error();

  // Grouping by file means a file is extracted once, however many lines play from it.
  std::map<std::string, std::vector<std::size_t>> by_file;  // ascending byte order
  for (std::size_t n = 0; n < lines->size(); ++n) {
    if ((*lines)[n].slot != 0) by_file[(*lines)[n].stream_file].push_back(n);
  }
  game::records::streams::VoiceLines table;
  // Lines with slot 0 are in no group, so their rows keep the default values and the row number
  // stays the line number.
  table.lines.resize(lines->size());
  // One record's storage for every stream in turn.
  game::records::streams::StreamRecord decoded;
  for (const auto& [name, numbers] : by_file) {
    auto raw = extract::file(disc, name);
    if (!raw) return std::move(raw).take_error();
    // Per sector of sound, how many sectors of its own stream come before
    // it: one walk of the file, however many lines it has.
    const std::size_t sectors = raw->size() / SECTOR;
    std::vector<std::uint32_t> ordinal(sectors, 0);
    {
      std::vector<std::uint32_t> seen(1 << 16, 0);  // by file number and channel
      for (std::size_t k = 0; k < sectors; ++k) {
        const std::uint8_t* s = raw->data() + k * SECTOR;
        // The count is taken before it goes up: a stream's sectors at 0, 8 and 16 get 0, 1 and 2.
        if ((s[2] & AUDIO) != 0) ordinal[k] = seen[std::size_t{s[0]} << 8 | s[1]]++;
      }
    }
    std::map<std::string, bool> streams;  // written ones by record name: whether stereo
    for (std::size_t n : numbers) {
      const Line& line = (*lines)[n];
      // Widened to 64 bits first: a 24-bit sector number times 2336 can pass 32 bits.
      if ((std::uint64_t{line.first_sector} + 1) * SECTOR > raw->size()) {
        return fail("{}: no sector {}", name, line.first_sector);
      }
      // Without this the ordinal below could be that of another stream, or the 0 of a sector
      // without sound.
      if (!belongs(*raw, line.first_sector, line.file_number, line.channel)) {
        return fail("{}: sector {} is not sound of stream {} channel {}", name, line.first_sector, line.file_number,
                    line.channel);
      }
      const std::string record = record_name(name, line.file_number, line.channel);
      auto found = streams.find(record);
      if (found == streams.end()) {
        if (auto done = decode_into(*raw, line.file_number, line.channel, decoded); !done) {
          return fail("{}: {}", name, done.error());
        }
        disc.source("streams/" + record, name);
        if (auto written = convert::write_record(folder, "streams/" + record, decoded); !written) {
          return fail("streams/{}: {}", record, written.error());
        }
        found = streams.emplace(record, decoded.stereo).first;
      }
      // The line's first sector belongs to its stream (checked above).
      const std::uint32_t before = ordinal[line.first_sector];
      // Positions count frames, not values: a stereo sector has 4032 / 2 = 2016 of them. A stereo
      // line with 3 sectors of its stream before it starts at 6048.
      const std::uint32_t per_sector = found->second ? 2016 : 4032;
      table.lines[n] = {record, before * per_sector, line.length};
    }
  }
  if (auto written = convert::write_record(folder, game::records::streams::VOICE_LINES, table); !written) {
    return fail("streams/{}: {}", "voice_lines", written.error());
  }
  return {};
}

}  // namespace convert::xa

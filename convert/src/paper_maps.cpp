/*
 * Reads a fixed set of tables out of the main program file and stores them as one record. Each
 * read passes through a bounds-checked view, so a file that is too short ends in an error instead
 * of a read past its end. The plain tables are copied first; the marking table is then walked
 * twice, once to find the pool's base address and once to follow each map's two addresses into the
 * pool. The record is written only after the program has passed its check and each table has been
 * read.
 */
#include "convert/src/paper_maps.hpp"

#include <algorithm>

#include "convert/src/extract.hpp"
#include "convert/src/step_records.hpp"

namespace convert::paper_maps {

using engine::fail;
using game::records::paper_maps::MarkingSet;
using game::records::paper_maps::PaperMaps;

namespace {

constexpr std::string_view PROGRAM = "1ST/BODYPROG.BIN";
// Bytes of one marking table row: the pictures address at 0 and the marks address at 4, then the
// first flag at 8 and the last at 10, both signed 16-bit.
constexpr std::size_t ENTRY = 12;

// Reads past the end name the byte the read needed the file to reach.
struct Reader {
  // Only a view: the program's bytes must outlive the reader.
  std::span<const std::uint8_t> bytes;

  engine::Result<std::span<const std::uint8_t>> at(std::uint64_t offset, std::uint64_t length) const {
    // The sum is taken in 64 bits, where an offset made from a 32-bit address cannot wrap, so this
    // one comparison covers both ends of the read.
    if (offset + length > bytes.size()) return fail("BODYPROG ends before byte {}", offset + length);
    return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }
  engine::Result<std::uint32_t> u32(std::uint64_t offset) const {
    auto b = at(offset, 4);
    if (!b) return std::move(b).take_error();
    // The top byte is widened to unsigned before its shift, since 0x80 << 24 does not fit a 32-bit
    // int.
    return static_cast<std::uint32_t>((*b)[0] | (*b)[1] << 8 | (*b)[2] << 16) | std::uint32_t{(*b)[3]} << 24;
  }
  engine::Result<std::int16_t> i16(std::uint64_t offset) const {
    auto b = at(offset, 2);
    if (!b) return std::move(b).take_error();
    return static_cast<std::int16_t>((*b)[0] | (*b)[1] << 8);
  }
  // A table of 24 bytes, one a paper map.
  engine::Result<std::vector<std::int8_t>> table(std::uint64_t offset) const {
    auto b = at(offset, MAPS);
    if (!b) return std::move(b).take_error();
    // Bytes from 0x80 up turn negative: 0xff becomes -1.
    return std::vector<std::int8_t>(b->begin(), b->end());
  }
};

// The element type of Pair decides the sign: the same byte 0xff is 255 among the floors and -1
// among the chunk places.
template <typename Pair>
std::vector<Pair> pairs(std::span<const std::uint8_t> bytes) {
  using Byte = typename Pair::value_type;
  std::vector<Pair> out(bytes.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = {static_cast<Byte>(bytes[2 * i]), static_cast<Byte>(bytes[2 * i + 1])};
  }
  return out;
}

}  // namespace

engine::Result<PaperMaps> read(std::span<const std::uint8_t> program) {
  const Reader file{program};
  PaperMaps maps;
  auto files = file.table(FILES_AT);
  if (!files) return std::move(files).take_error();
  maps.files = std::move(*files);
  auto marking_files = file.table(MARKING_FILES_AT);
  if (!marking_files) return std::move(marking_files).take_error();
  maps.marking_files = std::move(*marking_files);
  auto floors = file.at(FLOORS_AT, MAPS * 2);
  if (!floors) return std::move(floors).take_error();
  maps.floors = pairs<std::array<std::uint8_t, 2>>(*floors);
  auto places = file.at(CHUNK_PLACES_AT, CHUNK_PLACES * 2);
  if (!places) return std::move(places).take_error();
  maps.chunk_places = pairs<std::array<std::int8_t, 2>>(*places);

  std::uint32_t base = 0;
  for (std::size_t k = 0; k < MAPS && base == 0; ++k) {
    auto address = file.u32(MARKING_TABLE_AT + ENTRY * k);
    if (!address) return std::move(address).take_error();
    base = *address;
  }
  if (base == 0) return fail("no paper map has markings");
  // Where an address of the pool lies in the file; none below the base.
  auto place_of = [&](std::uint32_t address) -> engine::Result<std::uint64_t> {
    // Tested before subtracting, as the unsigned difference would wrap. An address too far up is
    // caught later by the bounds check of the read.
    if (address < base) return fail("a markings' place {:#x} before the pool", address);
    return std::uint64_t{address} - base + POOL_AT;
  };

  maps.marking_sets.resize(MAPS);
  for (std::size_t k = 0; k < MAPS; ++k) {
    const std::uint64_t entry = MARKING_TABLE_AT + ENTRY * k;
    auto pictures_at = file.u32(entry);
    if (!pictures_at) return std::move(pictures_at).take_error();
    auto marks_at = file.u32(entry + 4);
    if (!marks_at) return std::move(marks_at).take_error();
    auto first = file.i16(entry + 8);
    if (!first) return std::move(first).take_error();
    auto last = file.i16(entry + 10);
    if (!last) return std::move(last).take_error();
    MarkingSet& set = maps.marking_sets[k];
    set.first_flag = *first;
    set.last_flag = *last;
    // One zero address is enough to mean no markings. The flags are kept, the mark and picture
    // lists stay empty, and the order of the flags is not checked.
    if (*pictures_at == 0 || *marks_at == 0) continue;

    // Halved by an arithmetic shift, as the game counts them.
    const int count = (int{*last} - int{*first}) >> 1;
    // Flags 10 to 15 give 2 marks and equal flags give none. A difference of -1 shifts to -1 and
    // fails here, where a division by 2 would have made it 0.
    if (count < 0) return fail("paper map {}'s markings run from flag {} back to {}", k, *first, *last);
    auto marks_place = place_of(*marks_at);
    if (!marks_place) return std::move(marks_place).take_error();
    set.marks.resize(static_cast<std::size_t>(count));
    // The highest picture number any mark of this map names. The table gives no picture count, so
    // the marks have to be read before the pictures.
    std::uint8_t most = 0;
    for (int i = 0; i < count; ++i) {
      auto mark = file.at(*marks_place + 4 * std::uint64_t(i), 4);
      if (!mark) return std::move(mark).take_error();
      set.marks[i] = {static_cast<std::int8_t>((*mark)[0]), static_cast<std::int8_t>((*mark)[1]), {(*mark)[2], (*mark)[3]}};
      most = std::max({most, (*mark)[2], (*mark)[3]});
    }
    auto pictures_place = place_of(*pictures_at);
    if (!pictures_place) return std::move(pictures_place).take_error();
    // Picture numbers start at 0, so a highest number of 5 needs 6 pictures. With no marks at all
    // one picture is still read.
    set.pictures.resize(std::size_t{most} + 1);
    for (std::size_t i = 0; i < set.pictures.size(); ++i) {
      auto picture = file.at(*pictures_place + 4 * std::uint64_t(i), 4);
      if (!picture) return std::move(picture).take_error();
      set.pictures[i] = {(*picture)[0], (*picture)[1], (*picture)[2], (*picture)[3]};
    }
  }
  return maps;
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  auto program = extract::file(disc, PROGRAM);
  if (!program) return std::move(program).take_error();
  // The table offsets are constants, so the file is checked before anything is read at them.
  if (auto checked = convert::disc::check_program(disc, PROGRAM, *program); !checked) return checked;
  auto maps = read(*program);
  if (!maps) return std::move(maps).take_error();
  if (auto written = convert::write_record(folder, game::records::paper_maps::PAPER_MAPS, *maps); !written) {
    return fail("paper_maps/{}: {}", "paper_maps", written.error());
  }
  return {};
}

}  // namespace convert::paper_maps

// Feeds arbitrary bytes to the map readers: as a main program to the map
// kinds' reader, and as a place's map file to the place reading, with facts
// made from the input itself (its size and CRC-32, so that the proof passes,
// and offsets and counts taken from its first words). Nothing may crash,
// read outside its input or allocate without bound. The first byte chooses
// the reader.
#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/src/disc.hpp"
#include "convert/src/maps.hpp"

namespace {
using convert::maps::facts::AnimTable;
using convert::maps::facts::Run;

struct Words {
  std::span<const std::uint8_t> bytes;
  // The input's i-th little-endian word, 0 past its end.
  std::size_t operator()(std::size_t i) const {
    std::uint32_t w = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      if (4 * i + k < bytes.size()) w |= std::uint32_t{bytes[4 * i + k]} << (8 * k);
    }
    return w;
  }
};

// An animation table from three words: offset, count and the bits that
// choose its playbacks and speeds (the list is kept short; a count that
// disagrees with it is one of the faults the reading reports).
AnimTable table(std::string name, std::size_t offset, std::size_t count, std::size_t bits) {
  AnimTable t{.name = std::move(name), .playbacks = std::vector<std::uint8_t>{}, .speeds = {{}}, .offset = offset, .count = count};
  for (std::size_t i = 0; i < std::min<std::size_t>(count, 32); ++i) {
    t.playbacks->push_back((bits >> i) & 1 ? 3 : 1);
    if ((bits >> (i + 1)) & 1) t.speeds->push_back({static_cast<std::uint8_t>(i), 1});
  }
  return t;
}

void place(std::span<const std::uint8_t> file) {
  const Words w{file};
  static const char* const NAMES[] = {"wyndra", "mirlet", "larval_dimmet", "hollek", "wirenan",
                                      "wirelath", "hanged_noosel", "quorvex", "tendrak", "broodel"};
  convert::maps::PlaceFacts f;
  f.name = "map0_s00";
  f.file = "VIN/MAP0_S00.BIN";
  f.size = file.size();
  f.crc = convert::disc::crc32(file);
  f.event_functions = w(0);
  f.events = w(1);
  f.points = Run{w(2), w(3)};
  std::vector<convert::maps::facts::Fact<std::size_t>> messages;
  for (std::size_t i = 0; i < (w(4) & 7); ++i) messages.push_back(w(5 + i));
  f.messages = std::move(messages);
  f.limit_tables = std::vector<std::size_t>{w(13)};
  f.room_layers = std::vector<Run>{{w(14), w(15)}};
  if (w(16) & 1) f.rooms = w(17);
  f.room_bounds = std::array<std::int32_t, 4>{static_cast<std::int32_t>(w(18)), static_cast<std::int32_t>(w(19)),
                                              static_cast<std::int32_t>(w(20)), static_cast<std::int32_t>(w(21))};
  f.room_padding = w(22) & 0xFFFF;
  if (w(16) & 2) f.named_rooms = w(23);
  f.named_size = std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(w(24)), static_cast<std::uint32_t>(w(25))};
  if (w(16) & 4) f.special_anims = Run{w(26), w(27)};
  if (w(16) & 8) f.music_limits = w(28);
  if (w(16) & 16) f.layer_flags = w(29);
  if (w(16) & 32) f.fire = w(30);
  if (w(16) & 64) f.smoke = w(31);
  if (w(16) & 128) f.water_drops = w(32);
  if (w(16) & 256) f.spawn_sets = convert::maps::facts::SpawnSets{.first = w(33), .count = w(34), .save_words = w(35)};
  f.anim_tables = std::vector<AnimTable>{table(NAMES[w(36) % 10], w(37), w(38), w(39)),
                                         table(NAMES[w(40) % 10], w(41), w(42), w(43))};
  f.corve_table = table("corve", w(44), w(45), w(46));
  if (w(16) & 512) f.dimmet_shapes = convert::maps::facts::dimmet_from(w(47));
  if (w(16) & 1024) {
    f.air_skrell = convert::maps::facts::Skrell{
        .base = w(48), .bone_points = {w(49), w(50), w(51), w(52), w(53)}, .scales = {w(54), w(55)}, .forward_moves = w(56)};
  }
  if (w(16) & 2048) {
    f.varrow = convert::maps::facts::Varrow{.base = w(57), .notice = 1, .pace_cuts = std::optional<std::array<std::int32_t, 2>>{}};
  }
  (void)convert::maps::place(f, file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    (void)convert::maps::map_kinds(convert::maps::Bytes("1ST/BODYPROG.BIN", bytes));
  } else {
    place(bytes);
  }
  return 0;
}

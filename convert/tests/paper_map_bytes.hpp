#pragma once
// A main program file holding the paper map tables.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "convert/src/paper_maps.hpp"
#include "convert/tests/disc_maker.hpp"

namespace convert::tests::paper_maps {

using ::convert::paper_maps::CHUNK_PLACES;
using ::convert::paper_maps::CHUNK_PLACES_AT;
using ::convert::paper_maps::FILES_AT;
using ::convert::paper_maps::FLOORS_AT;
using ::convert::paper_maps::MAPS;
using ::convert::paper_maps::MARKING_FILES_AT;
using ::convert::paper_maps::MARKING_TABLE_AT;
using ::convert::paper_maps::POOL_AT;

// The game address of the pool's first byte.
inline constexpr std::uint32_t BASE = 0x800a0000;

// A main program file with the paper map tables: maps 0 and 3 have markings.
// Laid over `under` (a main program of other tables), grown to the least
// size the step takes.
struct Program {
  std::vector<std::uint8_t> bytes;

  void u16(std::size_t at, std::uint32_t v) { maker::put16(bytes.data() + at, v); }
  void u32(std::size_t at, std::uint32_t v) { maker::put32(bytes.data() + at, v); }
  void entry(std::size_t k, std::uint32_t pictures, std::uint32_t marks, std::int16_t first, std::int16_t last) {
    const std::size_t at = MARKING_TABLE_AT + 12 * k;
    u32(at, pictures);
    u32(at + 4, marks);
    u16(at + 8, static_cast<std::uint16_t>(first));
    u16(at + 10, static_cast<std::uint16_t>(last));
  }
  // A byte of the pool at a game address.
  std::uint8_t& pool(std::uint32_t address) { return bytes[address - BASE + POOL_AT]; }

  explicit Program(std::vector<std::uint8_t> under = {}) : bytes(std::move(under)) {
    bytes.resize(std::max<std::size_t>(bytes.size(), MARKING_TABLE_AT + 12 * MAPS));
    for (std::size_t k = 0; k < MAPS; ++k) {
      bytes[FILES_AT + k] = static_cast<std::uint8_t>(k);
      bytes[MARKING_FILES_AT + k] = k % 2 ? 0xff : static_cast<std::uint8_t>(k / 2);
      u16(FLOORS_AT + 2 * k, (k + 1) | (40 + k) << 8);
    }
    for (std::size_t i = 0; i < CHUNK_PLACES; ++i) u16(CHUNK_PLACES_AT + 2 * i, (i & 0xff) | (0x80 + i % 100) << 8);
    // Map 0: pictures at BASE, 5 marks (flags 100 to 110) at BASE + 0x40,
    // using pictures 0, 2 and 1.
    entry(0, BASE, BASE + 0x40, 100, 110);
    const std::uint8_t marks[5][4] = {{1, 0xfe, 0, 0}, {2, 3, 2, 0}, {0x80, 0x7f, 1, 1}, {4, 4, 0, 2}, {5, 5, 0, 0}};
    for (int i = 0; i < 5; ++i) {
      for (int b = 0; b < 4; ++b) pool(BASE + 0x40 + 4 * i + b) = marks[i][b];
    }
    for (int i = 0; i < 4 * 4; ++i) pool(BASE + i) = static_cast<std::uint8_t>(10 + i);
    // Map 3: one mark, index 0, pictures after map 0's.
    entry(3, BASE + 0x10, BASE + 0x80, -4, -2);
    pool(BASE + 0x80) = 7, pool(BASE + 0x81) = 4;
    // Map 5: pictures but no marks address: an empty set keeping its flags.
    entry(5, BASE + 0x20, 0, 300, 320);
  }
};

}  // namespace convert::tests::paper_maps

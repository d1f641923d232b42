#pragma once
// The facts of the one release the conversion reads: what only that release's
// own files can tell (its main program's name, the sizes and CRC-32s of the
// files that prove it, where its file table lies and how a row is laid out,
// where the game's tables lie in the main program). They live here and
// nowhere else. A fact not known yet is empty; a real disc is then refused
// with a message that names it, and nothing is guessed. Tests hand in a
// release of their own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/src/place_facts.hpp"
#include "engine/core/src/result.hpp"

namespace convert::facts {

// A file the release is proven by: its name and its expected byte size and
// CRC-32.
struct Proof {
  std::string name;  // the main program's name, or a full disc name such as "1ST/BODYPROG.BIN"
  std::optional<std::uint64_t> size;
  std::optional<std::uint32_t> crc32;
};

// A field of a file-table row, read from the row as one little-endian string
// of bits: `width` bits from bit `bit`.
struct Field {
  std::uint32_t bit = 0;
  std::uint32_t width = 0;
};

// How one row of the file table is laid out.
struct RowLayout {
  std::uint32_t bytes = 0;  // a row's size
  Field sector;             // the start sector
  Field size;               // the size field (a movie's frame count)
  Field folder;             // the folder number
  Field extension;          // the extension number
  // The name: `name_chars` characters of `name_char_bits` bits each from bit
  // `name_bit`; a character c is the byte c + `name_char_base`, and the first
  // zero character ends the name.
  std::uint32_t name_bit = 0;
  std::uint32_t name_chars = 0;
  std::uint32_t name_char_bits = 8;
  std::uint8_t name_char_base = 0;
};

// Where the file table lies: in which file of the disc (by the path of its
// file system, such as the main program's name), at which byte, how many
// rows.
struct FileTable {
  std::optional<std::string> file;
  std::optional<std::uint64_t> offset;
  std::optional<std::uint32_t> rows;
  std::optional<RowLayout> layout;
};

// Where one of the game's tables lies in the file that holds them. `name`
// is the record's short name and the field's path ("tables.sine",
// "tables3d.camera.no_roads"). A list's entries follow one another `stride`
// bytes apart (0: each right after the previous one's end); a struct's fields
// are read one after the other at their own widths. A list without `count`
// but with a stride holds as many entries as the bytes after it.
struct Table {
  std::string name;
  std::optional<std::uint64_t> offset;
  std::optional<std::uint32_t> count = std::nullopt;
  std::uint32_t stride = 0;
};

struct Release {
  // The main program's name in the disc's root folder.
  std::optional<std::string> main_program;
  // The files that prove the release, the main program first.
  std::vector<Proof> proofs;
  FileTable file_table;
  // The disc file that holds the game's tables (the main program's name or
  // a full disc name), and where each table lies in it.
  std::optional<std::string> tables_file;
  std::vector<Table> tables;
  // The maps step's places, in the order of the maps record (PLACE_FACTS).
  std::vector<maps::facts::PlaceFacts> place_facts;

  // The offset of the named table, or a failure naming the missing fact.
  engine::Result<std::uint64_t> table(std::string_view name) const;
  // The named table's facts, or none.
  const Table* find(std::string_view name) const;
};

// The failure text of a fact the release does not hold yet.
std::string missing(std::string_view fact);

// The release this program reads (the US disc, version 1.1).
const Release& supported();

}  // namespace convert::facts

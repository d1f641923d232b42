#include "convert/src/facts.hpp"

namespace convert::facts {

std::string missing(std::string_view fact) {
  return fmt::format("the Vantorel's facts of the US version 1.1 do not hold {} yet", fact);
}

engine::Result<std::uint64_t> Release::table(std::string_view name) const {
  for (const Table& t : tables) {
    if (t.name == name && t.offset) return *t.offset;
  }
  return engine::Error{missing(fmt::format("the offset of the table {}", name))};
}

// The one table of facts. Only the main program's name is known; the other
// values come from the release's own files and are entered by whoever works
// from such a disc.
const Release& supported() {
  static const Release release{
      .main_program = "QMUS_415.92",
      .proofs = {Proof{.name = "QMUS_415.92", .size = std::nullopt, .crc32 = std::nullopt},
                 Proof{.name = "1ST/BODYPROG.BIN", .size = std::nullopt, .crc32 = std::nullopt}},
      .file_table = FileTable{.file = std::nullopt, .offset = std::nullopt, .rows = std::nullopt, .layout = std::nullopt},
      .tables = {},
  };
  return release;
}

}  // namespace convert::facts

/*
 * Finds a file's extent by name, then reads it from the disc image either as plain data or as raw
 * units.
 */
#include "convert/src/extract.hpp"

namespace convert::extract {

engine::Result<std::vector<std::uint8_t>> file(const Disc& disc, std::string_view name) {
  const Extent* extent = nullptr;
  bool units = false;
  // The main program is matched before the rows and leaves units false, so it is read by its byte
  // count.
  if (disc.release().main_program && name == *disc.release().main_program) {
    extent = &disc.main_program();
  } else if (auto row = disc.row_of(name)) {
    extent = &disc.extent(*row);
    units = disc.rows()[*row].folder == XA_FOLDER;
  }
  if (!extent) return engine::fail("the disc has no {}", name);
  auto bytes = units ? disc.image().units(extent->sector, extent->sectors) : disc.image().data(extent->sector, extent->bytes);
  if (!bytes) return engine::fail("{}: {}", name, bytes.error());
  return bytes;
}

}  // namespace convert::extract

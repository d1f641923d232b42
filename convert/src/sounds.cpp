/*
 * Reads the sound tables by the release's layout from the program file that `tables::program` has
 * extracted and checked, then hands the record to `tables::write`, passing the first failure on
 * unchanged.
 */
#include "convert/src/sounds.hpp"

#include "convert/src/layout.hpp"
#include "convert/src/tables.hpp"

namespace convert::sounds {

engine::Result<game::data::SoundTables> read(const tables3d::Bytes& bytes, const facts::Release& release) {
  return layout::read<game::data::SoundTables>(bytes, release, "sounds");
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  auto from = tables::program(disc);
  if (!from) return std::move(from).take_error();
  auto record = sounds::read(from->slice(), disc.release());
  if (!record) return std::move(record).take_error();
  return tables::write(disc, *from, folder, game::data::SOUNDS, *record);
}

}  // namespace convert::sounds

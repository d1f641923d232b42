// The 3D tables record out of the program file that holds the game's tables.
#include "convert/src/layout.hpp"
#include "convert/src/tables.hpp"
#include "convert/src/tables3d.hpp"

namespace convert::tables3d {

engine::Result<game::records::tables3d::Tables3d> read(const Bytes& bytes, const facts::Release& release) {
  static const layout::FixedReaders fixed = [] {
    layout::FixedReaders readers = layout::camera_roads({"tables3d.camera.no_roads"});
    readers.merge(layout::anim_entries({"tables3d.weapon_anims"}));
    return readers;
  }();
  auto record = layout::read<game::records::tables3d::Tables3d>(bytes, release, "tables3d", fixed);
  if (!record) return record;
  // The game relies on the pools' groups lying inside their spots.
  if (auto s = record->blood_pools.check(); !s) return engine::fail("{}: {}", bytes.name(), s.error());
  return record;
}

engine::Result<game::records::tables3d::Tables3d> tables3d(const Disc& disc) {
  auto from = tables::program(disc);
  if (!from) return std::move(from).take_error();
  return tables3d::read(from->slice(), disc.release());
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  auto from = tables::program(disc);
  if (!from) return std::move(from).take_error();
  auto record = tables3d::read(from->slice(), disc.release());
  if (!record) return std::move(record).take_error();
  return tables::write(disc, *from, folder, game::data::TABLES3D, *record);
}

}  // namespace convert::tables3d

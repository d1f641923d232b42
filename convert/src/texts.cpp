/*
 * Two typed reads over the same program bytes, each picking its part by a layout name, and a step
 * that chains them. The program is fetched once, and both reads must succeed before the first
 * write.
 */
#include "convert/src/texts.hpp"

#include "convert/src/layout.hpp"
#include "convert/src/tables.hpp"
#include "game/src/data.hpp"

namespace convert::texts {

engine::Result<game::records::items::ItemTexts> items(const tables3d::Bytes& bytes, const facts::Release& release) {
  return layout::read<game::records::items::ItemTexts>(bytes, release, "items");
}

engine::Result<game::records::credits::Credits> credits(const tables3d::Bytes& bytes, const facts::Release& release) {
  return layout::read<game::records::credits::Credits>(bytes, release, "credits");
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  auto from = tables::program(disc);
  if (!from) return std::move(from).take_error();
  auto item_texts = items(from->slice(), disc.release());
  if (!item_texts) return std::move(item_texts).take_error();
  auto roll = credits(from->slice(), disc.release());
  if (!roll) return std::move(roll).take_error();
  // A failed read has returned by now with nothing written. If this write fails, the credits are
  // not tried.
  if (auto s = tables::write(disc, *from, folder, game::data::ITEMS, *item_texts); !s) return s;
  return tables::write(disc, *from, folder, game::data::CREDITS, *roll);
}

}  // namespace convert::texts

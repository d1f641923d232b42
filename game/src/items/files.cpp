/*
 * Works out which item models and pictures a map needs and asks the file queue for them. item_set
 * turns a map number into a set number, which is then added to a base index in the game data's
 * file list. world.item_pictures remembers as bits what has been asked for, so that
 * read_map_item_pictures does not ask twice and set_pictures_drawn_as knows which set's picture
 * stands in for the others.
 */
#include "game/src/items/files.hpp"

#include <bit>

#include "engine/core/src/assets.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/items/picked_up.hpp"
#include "game/src/items/view.hpp"
#include "game/src/world.hpp"

namespace game::items::files {

std::optional<std::uint32_t> item_set(std::uint32_t map) {
  if (map == 0) return 0;
  if (map <= 2) return 1;
  if (map <= 6 || map == 8) return 2;
  if ((map >= 9 && map <= 12) || map == 14) return 1;
  if (map >= 15 && map <= 21) return 3;
  if (map >= 22 && map <= 25) return 1;
  if (map == 26) return 3;
  if (map == 27) return 1;
  if (map >= 29 && map <= 37) return 4;
  if (map == 39 || map == 40) return 5;
  if (map == 41 || map == 42) return 6;
  return std::nullopt;  // 7, 13, 28, 38, 43 and above
}

std::optional<std::string> picture_of_file(const data::GameData& data, std::uint32_t file) {
  if (file >= data.files.size()) return std::nullopt;
  return "pictures3d/" + data.files[file].name;
}

namespace {

void read_mesh(world::World& world, engine::loads::Loads& loads, std::uint32_t file) {
  // An index past the file list asks for nothing, as with the pictures in read.
  if (file >= world.data->files.size()) return;
  const auto name = view::model_of_file(world.data->files, file);
  game::files::queue::request_let_go<engine::assets::Mesh>(world.files, loads, name.text());
}

}  // namespace

void read_map_item_models(world::World& world, engine::loads::Loads& loads, std::uint32_t map) {
  // Tests whether there is a set at all, not its value: map 0 has set 0 and still gets a model,
  // though read_map_item_pictures asks for no set picture there.
  if (auto s = item_set(map)) read_mesh(world, loads, SET_MODELS + *s);
}

void read(world::World& world, engine::loads::Loads& loads, std::uint32_t file) {
  if (auto name = picture_of_file(*world.data, file)) {
    game::files::queue::request_let_go<engine::assets::Picture>(world.files, loads, *name);
  }
}

void read_picked_up_model(world::World& world, engine::loads::Loads& loads, std::uint8_t item) {
  read_mesh(world, loads, picked_up::model_file(item));
}

void read_map_item_pictures(world::World& world, engine::loads::Loads& loads, std::uint32_t map) {
  auto& f = world.item_pictures;
  if ((f & SHARED_ASKED) == 0) {
    read(world, loads, SHARED_PICTURE);
    f |= SHARED_ASKED;
  }
  const auto s = item_set(map);
  if (!s || *s == 0) return;
  const std::uint32_t p = picture_of_set(*s);
  if ((f >> p) & 1) return;
  read(world, loads, SET_PICTURES + p);
  // Replaces the bit of the set before and keeps the two flags, so going back to an earlier set
  // asks for its picture again.
  f = static_cast<std::uint8_t>((f & (SHARED_ASKED | ENTRY_PICTURE_ASKED)) | (1u << p));
}

void set_pictures_drawn_as(std::vector<std::pair<engine::scene::PictureName, engine::scene::PictureName>>& out,
                           const world::World& world) {
  out.clear();
  // Bits 1 to 6 stand for the set pictures. The zero case must return first, since countr_zero of
  // 0 is 32 and no set has that number.
  const std::uint32_t sets = world.item_pictures & 0x7E;
  if (sets == 0) return;
  const auto k = static_cast<std::uint32_t>(std::countr_zero(sets));
  const auto drawn_as = picture_of_file(*world.data, SET_PICTURES + k);
  if (!drawn_as) return;
  const engine::scene::PictureName d(*drawn_as);
  // With bit 3 set, `sets` is 8 and k is 3: names 1, 2, 4, 5 and 6 are each paired with picture 3.
  // In a pair the first name is the one replaced and the second the one drawn.
  for (std::uint32_t i = 1; i <= 6; ++i) {
    if (i == k) continue;
    if (auto name = picture_of_file(*world.data, SET_PICTURES + i)) out.emplace_back(engine::scene::PictureName(*name), d);
  }
}

}  // namespace game::items::files

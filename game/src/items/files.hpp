#pragma once
// The items' models and pictures by disc file: the models of the items lying
// in a map (one model file per item set), a picked-up item's model, the item
// pictures of the map's set, and which pictures are drawn as the loaded one.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/src/scene.hpp"

namespace engine::loads { class Loads; }
namespace game::world { struct World; }
namespace game::data { struct GameData; }

namespace game::items::files {

// Disc files of the sets' models and pictures.
inline constexpr std::uint32_t SET_MODELS = 1489;  // + set
inline constexpr std::uint32_t SET_PICTURES = 1507;  // + the set with 1 and 2 exchanged
inline constexpr std::uint32_t SHARED_PICTURE = 1514;
// Bits of the World's item picture flags.
inline constexpr std::uint8_t SHARED_ASKED = 0x80;
inline constexpr std::uint8_t ENTRY_PICTURE_ASKED = 0x01;

// The item set of map `map`, or none.
std::optional<std::uint32_t> item_set(std::uint32_t map);
// The picture number of set s: s with 1 and 2 exchanged.
constexpr std::uint32_t picture_of_set(std::uint32_t s) { return s == 1 ? 2 : s == 2 ? 1 : s; }

// "pictures3d/{name}" of disc file n, or none beyond the file table.
std::optional<std::string> picture_of_file(const data::GameData& data, std::uint32_t file);

// Asks for the model of the map's item set.
void read_map_item_models(world::World& world, engine::loads::Loads& loads, std::uint32_t map);
// Asks for the shared item picture once and the map's set picture when it is
// not the one last asked for.
void read_map_item_pictures(world::World& world, engine::loads::Loads& loads, std::uint32_t map);
// Asks for the picture of disc file n.
void read(world::World& world, engine::loads::Loads& loads, std::uint32_t file);
// Asks for the model of a picked-up item.
void read_picked_up_model(world::World& world, engine::loads::Loads& loads, std::uint8_t item);

// Every set picture other than the loaded one, drawn as the loaded one.
void set_pictures_drawn_as(std::vector<std::pair<engine::scene::PictureName, engine::scene::PictureName>>& out,
                           const world::World& world);

}  // namespace game::items::files

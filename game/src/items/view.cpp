#include "game/src/items/view.hpp"

#include <cmath>
#include <string>
#include <variant>

#include "game/src/data.hpp"
#include "game/src/items/files.hpp"
#include "game/src/items/picked_up.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"

namespace game::items::view {

namespace {

// The flashlight, whose view may be the made one with its case.
constexpr std::uint8_t FLASHLIGHT = 224;

}  // namespace

engine::scene::MeshName model_of_file(std::span<const data::FileEntry> files, std::uint32_t file) {
  if (file >= files.size()) return engine::scene::MeshName("meshes/file-" + std::to_string(file) + ".0");
  const data::FileEntry& row = files[file];
  return engine::scene::MeshName("meshes/" + row.folder + "-" + row.name.substr(0, row.name.find('.')) + ".0");
}

engine::scene::MeshName shown_item(engine::scene::Shown& out, const world::World& world, std::uint64_t key,
                                   std::uint8_t item, const std::array<std::int32_t, 3>& position,
                                   const std::array<std::int16_t, 3>& angles, std::int32_t scale, std::int32_t light,
                                   std::uint8_t flag) {
  const float l = static_cast<float>(light) / 4096.0f;
  const double dx = position[0], dy = position[1], dz = static_cast<double>(position[2]) + 20000.0;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  engine::scene::Vec3 way{0, 0, 0};
  if (length > 0) {
    way = {static_cast<float>(dx / length), static_cast<float>(dy / length), static_cast<float>(dz / length)};
  }
  out.lights.clear();
  out.lights.push_back({way, {l, l, l}});
  out.lights.push_back({{1, 0, 0}, {l, l, l}});

  maths::Matrix m{};
  maths::rotation(m, world.data->tables.sine, {angles[0], angles[1], angles[2]},
                  static_cast<std::uint8_t>(maths::RotationOrder::YXZ));
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      const std::int64_t sized = (std::int64_t{m[r][c]} * scale) >> 12;
      out.transform.turn[r * 3 + c] = static_cast<float>(sized) / 4096.0f;
    }
  }
  for (std::size_t a = 0; a < 3; ++a) out.transform.move[a] = static_cast<float>(position[a]) / 256.0f;

  const auto* made = std::get_if<engine::scene::MeshName>(&world.chars.on_corve.item_view);
  out.mesh = item == FLASHLIGHT && made ? *made : model_of_file(world.data->files, picked_up::model_file(item));
  out.key = key;
  out.flags = flag;
  return out.mesh;
}

void hand_over(world::World& world, engine::scene::Frame& frame) {
  std::vector<std::pair<engine::scene::PictureName, engine::scene::PictureName>> swaps;
  files::set_pictures_drawn_as(swaps, world);
  for (auto& [picture, drawn_as] : swaps) frame.picture_swaps.push_back({std::move(picture), std::move(drawn_as)});
  const auto& shown = world.events.item_view;
  if (!shown.shown) return;
  // The held-up item turns where the player stands, at the scene's size.
  const auto& c = world.corve;
  engine::scene::Shown s;
  shown_item(s, world, static_cast<std::uint64_t>(static_cast<std::uint32_t>(shown.item)),
             static_cast<std::uint8_t>(shown.item), {c.x, c.y, c.z},
             {0, static_cast<std::int16_t>(shown.spin), 0}, shown.scale, 4096, static_cast<std::uint8_t>(shown.flag));
  frame.shown.push_back(std::move(s));
}

}  // namespace game::items::view

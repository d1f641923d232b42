/*
 * Draws an item held up in a scene through a separate view with its own camera, and names the
 * meshes of item models. hand_over opens the frame's view, fills one thing with shown_item and
 * then adds the picture swaps. The view must be opened first, since open_view clears what was in
 * it. The eye sits EYE_BACK behind the origin both in the view's camera and in the light
 * direction, so the two must change together.
 */
#include "game/src/items/view.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "game/src/data.hpp"
#include "game/src/items/files.hpp"
#include "game/src/items/picked_up.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::items::view {

namespace {

// The flashlight, whose view may be the made one with its case.
constexpr std::uint8_t FLASHLIGHT = 224;

// The held-up item lies under the screen's fade and the scene's message,
// over the 2D drawn before them.
constexpr std::uint16_t HELD_ORDER = 0x0A;

}  // namespace

engine::scene::MeshName model_of_file(std::span<const data::FileEntry> files, std::uint32_t file) {
  if (file >= files.size()) return engine::scene::MeshName("meshes/file-" + std::to_string(file) + ".0");
  const data::FileEntry& row = files[file];
  // A name without a dot is kept whole, because find then gives npos and substr takes everything;
  // "a.b.c" in folder "d" becomes "meshes/d-a.0".
  return engine::scene::MeshName("meshes/" + row.folder + "-" + row.name.substr(0, row.name.find('.')) + ".0");
}

engine::scene::Vec3 from_the_eye(const std::array<std::int32_t, 3>& place) {
  // Doubles keep the squares from overflowing 32-bit integers. A place at the origin is 20000 from
  // the eye and gives {0, 0, 1}.
  const double dx = place[0], dy = place[1], dz = static_cast<double>(place[2]) + EYE_BACK;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(length > 0)) return {0, 0, 0};
  return {static_cast<float>(dx / length), static_cast<float>(dy / length), static_cast<float>(dz / length)};
}

void swap_pictures(const world::World& world, engine::scene::ItemView& view) {
  std::vector<std::pair<engine::scene::PictureName, engine::scene::PictureName>> swaps;
  files::set_pictures_drawn_as(swaps, world);
  for (auto& [picture, drawn_as] : swaps) view.swaps.push_back({std::move(picture), std::move(drawn_as)});
}

engine::scene::MeshName shown_item(engine::scene::Thing& out, const world::World& world, std::uint64_t key,
                                   std::uint8_t item, const std::array<std::int32_t, 3>& position,
                                   const std::array<std::int16_t, 3>& angles, std::int32_t scale, std::int32_t light,
                                   std::uint8_t flag) {
  const float l = frame::units::factor(light);
  out.lights.clear();
  // Both lights have the same strength; one travels from the eye towards the item, the other along
  // the x axis.
  out.lights.push_back({from_the_eye(position), {l, l, l}});
  out.lights.push_back({{1, 0, 0}, {l, l, l}});

  maths::Matrix m{};
  maths::rotation(m, world.data->tables.sine, {angles[0], angles[1], angles[2]},
                  static_cast<std::uint8_t>(maths::RotationOrder::YXZ));
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      // 4096 stands for 1 in both factors, so an entry of 4096 at scale 2048 gives 2048, half
      // size; the 64-bit product can't overflow before the shift.
      const std::int64_t sized = (std::int64_t{m[r][c]} * scale) >> 12;
      out.placement.turn[r * 3 + c] = frame::units::factor(sized);
    }
  }
  out.placement.move = frame::units::item_view_place(position);

  const auto* made = std::get_if<engine::scene::MeshName>(&world.chars.on_corve.item_view);
  // The made mesh serves only item 224, and only while the variant holds a mesh name; otherwise
  // the disc file's model is used.
  out.mesh = item == FLASHLIGHT && made ? *made : model_of_file(world.data->files, picked_up::model_file(item));
  out.id = key;
  out.see_through = flag;
  return out.mesh;
}

engine::scene::ItemView& open_view(const world::World& world, engine::scene::Frame& frame, std::uint16_t order) {
  auto& view = frame.item_view;
  view.clear();
  view.turn = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  view.place = {0, 0, -frame::units::item_view_size(EYE_BACK)};
  view.projection = static_cast<float>(world.projection_distance);
  view.screen_width = static_cast<float>(world.screen_width);
  view.screen_height = static_cast<float>(world.screen_height);
  view.ambient = frame::units::factor(world.scene_light.world_light);
  view.order = order;
  frame.has_item_view = true;
  return view;
}

void hand_over(world::World& world, engine::scene::Frame& frame) {
  const auto& shown = world.events.item_view;
  // The scene marks the view shown with the tick of each step that holds
  // the item up; a view left marked from an earlier scene shows nothing.
  if (!shown.shown || shown.tick != world.clock.ticks) return;
  auto& view = open_view(world, frame, HELD_ORDER);
  // The held-up item turns at the view's middle, at the scene's size.
  shown_item(view.things.add(), world, static_cast<std::uint64_t>(static_cast<std::uint32_t>(shown.item)),
             static_cast<std::uint8_t>(shown.item), {0, 0, 0}, {0, static_cast<std::int16_t>(shown.spin), 0},
             shown.scale, 4096, shown.flag);
  swap_pictures(world, view);
}

}  // namespace game::items::view

#include "engine/gpu/src/renderer/records.hpp"

#include <cstring>

namespace gpu::renderer {

namespace {

template <typename T, std::size_t N>
void put(std::vector<std::byte>& out, const std::array<T, N>& values) {
  const std::size_t at = out.size();
  out.resize(at + sizeof(T) * N);
  std::memcpy(out.data() + at, values.data(), sizeof(T) * N);
}

}  // namespace

void Scratch::clear() {
  records.clear();
  bones.clear();
  corners.clear();
  laid_corners.clear();
  ramp.clear();
  sheets.clear();
  orders.clear();
  opaque.clear();
  blended.clear();
  spare.clear();
  any_blended = false;
  light = {0, 0, 0, 0};
  order = {0, 0, 0, 0};
  thing = {};
  things.clear();
  check_words.clear();
  light_layers = 0;
  any_light_layer = false;
}

std::uint32_t Scratch::record(const std::array<Vec4, 3>& world, const Vec4& colour, const UVec4& bone_words,
                              const UVec4& texels, const Vec4& extra) {
  const std::uint32_t index = record_count();
  for (const Vec4& row : world) put(records, row);
  put(records, colour);
  put(records, bone_words);
  put(records, texels);
  put(records, extra);
  put(records, light);
  if (orders_wanted) put(orders, order);
  if (keeps_things) things.push_back(thing);
  if (checks) check_words.push_back({check_number, check_flags, 0, 0});
  if (light[1] > 0.5f || light[3] > 0.5f) {
    any_light_layer = true;
    ++light_layers;
  }
  return index;
}

void Scratch::add_draw(const Cmd& part, float c, const UVec4& bone_words, std::uint32_t layer, std::uint32_t lit,
                       const Vec4& extra, bool quad_layer, bool fog_on) {
  if (!part.cuts) return;
  const bool quad = quad_layer;
  const bool lit_item = lit == 2 && fog_on;
  if (!quad && !lit_item) return;
  Cmd again = part;
  again.record = record({Vec4{}, Vec4{}, Vec4{}}, {c, c, c, 0.5f}, bone_words, {layer, 6, 1, lit}, extra);
  again.blend = static_cast<std::uint8_t>(engine::scene::Blend::Add);
  again.marks = 2;
  again.cuts = 1;
  blended.push_back(again);
  any_blended = true;
}

bool same_run(const Cmd& a, const Cmd& b) {
  if (a.run != 1 || b.run != 1) return false;
  if (a.mesh + a.first != b.mesh) return false;
  if (a.source != b.source) return false;
  if (a.source <= 1 && a.picture != b.picture) return false;
  return a.blend == b.blend && a.marks == b.marks && a.cuts == b.cuts && a.program == b.program &&
         a.in_front == b.in_front && a.area_layer == b.area_layer && a.adds_nothing == b.adds_nothing &&
         a.light_layer == b.light_layer && a.in_order == b.in_order;
}

void Scratch::lay_out_items() {
  laid_corners.clear();
  for (std::vector<Cmd>* list : {&opaque, &blended}) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list->size(); ++i) {
      Cmd cmd = (*list)[i];
      if (cmd.run == 1) {
        const std::size_t from = static_cast<std::size_t>(cmd.mesh) * CORNER;
        const std::size_t bytes = static_cast<std::size_t>(cmd.first) * CORNER;
        const std::uint32_t laid_first = static_cast<std::uint32_t>(laid_corners.size() / CORNER);
        if (from + bytes <= corners.size()) {
          const std::size_t at = laid_corners.size();
          laid_corners.insert(laid_corners.end(), corners.begin() + static_cast<std::ptrdiff_t>(from),
                              corners.begin() + static_cast<std::ptrdiff_t>(from + bytes));
          const std::uint32_t bone = cmd.record | EFFECT;
          for (std::uint32_t k = 0; k < cmd.first; ++k)
            std::memcpy(laid_corners.data() + at + k * CORNER + CORNER_BONE, &bone, 4);
        }
        cmd.mesh = laid_first;
        if (kept > 0 && same_run((*list)[kept - 1], cmd)) {
          (*list)[kept - 1].first += cmd.first;
          continue;
        }
      }
      (*list)[kept++] = cmd;
    }
    list->resize(kept);
  }
}

}  // namespace gpu::renderer

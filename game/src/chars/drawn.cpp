/*
 * Builds the records that a step's characters are drawn from, each holding its own copy of the
 * bone transforms it needs. draw_corve opens the step on the shared Drawn store, sets the held
 * item's mesh and place, has draw_model make the player's record, then adds what is worn and
 * stores it. draw_model reads bones through bone_world, which refreshes a bone before copying it.
 */
#include "game/src/chars/drawn.hpp"

#include <algorithm>
#include <array>

#include "game/src/chars.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::chars::models {

void Drawn::begin(std::uint32_t step) {
  // Several callers may open the same step, so a repeated number keeps what is there: begin(7),
  // add, begin(7) leaves the record in place, and begin(8) drops it.
  if (frame && *frame == step) return;
  frame = step;
  records.clear();
  held_mesh.reset();
}

void Drawn::add(std::uint32_t step, DrawnCharacter record) {
  begin(step);
  for (auto& r : records) {
    if (r.key == record.key) {
      r = std::move(record);
      return;
    }
  }
  records.push_back(std::move(record));
}

BoneWorld bone_world(anim::bones::Bones& bones, std::int32_t i) {
  const auto n = static_cast<std::size_t>(std::max(i, 0));
  // Growing must come before indexing: bone 12 in a list of 5 makes the list 13 long. A negative i
  // has already become 0 and reads the first bone.
  if (bones.list.size() <= n) bones.grow(n + 1);
  bones.refresh(n);
  const auto& b = bones.list[n];
  return BoneWorld{b.world_rotation, b.world_translation};
}

std::optional<DrawnCharacter> draw_model(const std::vector<records::tables3d::Character>& characters, bool ready,
                                         const std::string& name, const anim::skeleton::Skeleton& skeleton,
                                         anim::bones::Bones& bones, std::int32_t kind, std::uint16_t fade,
                                         std::int32_t palette, std::uint64_t key) {
  if (!ready || kind == 0 || skeleton.slots.empty()) return std::nullopt;
  if (kind > 0 && static_cast<std::size_t>(kind) < characters.size()) {
    // Called only for its refresh, the result being dropped: the bones of the kind's bound points
    // are brought up to date even when no visible part uses them.
    for (const auto& point : characters[static_cast<std::size_t>(kind)].bound_points) bone_world(bones, point.bone);
  }
  DrawnCharacter out;
  std::int32_t highest = -1;
  for (const std::uint32_t i : skeleton.order) {
    if (i >= skeleton.slots.size()) continue;
    const auto& slot = skeleton.slots[i];
    if (slot.hidden) continue;
    bone_world(bones, slot.bone);
    out.parts.emplace_back(slot.part, slot.bone);
    highest = std::max<std::int32_t>(highest, slot.bone);
  }
  // Copying from bone 0 without gaps lets a part's bone number index this list directly. Visible
  // parts on bones 2 and 5 give six transforms; with every slot hidden, highest stays -1 and none
  // are copied.
  for (std::int32_t b = 0; b <= highest; ++b) out.bones.push_back(bone_world(bones, b));
  out.name = name;
  out.key = key;
  out.palette = palette;
  out.fade = fade;
  return out;
}

std::uint8_t shade_of(const std::vector<records::tables3d::Character>& characters, std::int32_t kind,
                      std::optional<std::uint8_t> shade, std::uint8_t mode) {
  using engine::scene::Blend;
  if (mode == 0) return 0;
  if (shade) return *shade;
  constexpr std::array<Blend, 4> BY_BLEND = {Blend::Average, Blend::Add, Blend::Subtract, Blend::AddQuarter};
  const Blend blend = kind >= 0 && static_cast<std::size_t>(kind) < characters.size()
                          ? BY_BLEND[characters[static_cast<std::size_t>(kind)].blend & 3]
                          : Blend::Average;
  return static_cast<std::uint8_t>(blend);
}

void draw_corve(world::World& world, StepIo& io) {
  // Pending model loads are completed by the model loading's own step.
  auto& drawn = world.chars.drawn;
  const auto step = static_cast<std::uint32_t>(world.clock.ticks);
  drawn.begin(step);
  // begin returns early when the step is already open, so without this a mesh set earlier in the
  // same step would outlive an item since put away.
  drawn.held_mesh.reset();
  auto& c = world.corve;
  const auto& held = world.held;
  const auto& files = world.data->files;
  if (held.held != -1 && held.held_file >= 0 && !held.hidden &&
      static_cast<std::size_t>(held.held_file) < files.size()) {
    const std::int32_t hand = held.held == 164 ? 6 : 10;
    if (static_cast<std::size_t>(hand) < c.bones.list.size()) {
      const auto& file = files[static_cast<std::size_t>(held.held_file)];
      drawn.held_mesh = engine::scene::MeshName("meshes/" + file.folder + "-" + file.name + ".0");
      drawn.held_transform = bone_world(c.bones, hand);
    }
  }
  const on_corve::Wearing wearing = on_corve::wearing(world, io.loads, io.settings);
  const KindModel* model = model_of(world.chars.models, 1);
  // The held mesh set above stays even when there is no model and so no record.
  if (!model) return;
  auto record = draw_model(world.data->tables3d.characters, model->ready, model->name, model->skeleton, c.bones, 1, 0,
                           0, key_of(CORVE_TAG, 0));
  if (!record) return;
  for (const auto& [mesh, bone] : wearing.extra) record->extra.push_back({mesh, bone});
  for (const auto& [part, mesh] : wearing.swaps) record->swaps.emplace_back(static_cast<std::int32_t>(part), mesh);
  drawn.add(step, std::move(*record));
}

}  // namespace game::chars::models

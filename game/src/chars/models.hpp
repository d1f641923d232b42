#pragma once
// The per-kind character models: each asked kind's model, animation and
// pose, and the showing and hiding of its mesh slots by a state number.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/src/anim/bones.hpp"
#include "game/src/anim/skeleton.hpp"
#include "game/src/files.hpp"
#include "game/src/records/anims.hpp"
#include "game/src/records/models.hpp"

namespace game::chars::models {

struct KindModel {
  std::string name;  // the model record's name without "models/"
  anim::skeleton::Skeleton skeleton;
  anim::bones::Bones bones;  // the pose, shared by every character of the kind
  std::optional<std::vector<std::string>> picture_names;
  std::optional<files::Asked> model_ask;  // absent: settled
  std::optional<files::Asked> anim_ask;
  std::shared_ptr<const records::models::Models> model;
  std::shared_ptr<const records::anims::Anim> anim;
  std::int32_t kind = 0;  // 1: the player
  std::optional<std::uint8_t> shade;
  bool ready = false;
  std::uint8_t mode = 2;  // 0 for kind 6
};

// A picture the models share, by its name without "pictures3d/".
struct Picture {
  static constexpr std::uint8_t ASKED = 1, TAKING = 2, LOADED = 3, MISSING = 4;
  std::uint8_t state = ASKED;
  std::uint32_t ticket = 0;
  engine::loads::LoadId load = 0;
  friend bool operator==(const Picture&, const Picture&) = default;
};

// The first model entry of a kind, if any.
KindModel* model_of(std::vector<KindModel>& models, std::int32_t kind);
const KindModel* model_of(const std::vector<KindModel>& models, std::int32_t kind);

// Hides and shows slots of a skeleton by a state byte over two pairs of
// run-coded slot lists (below 253 a slot, 253 n every slot up to n, 254 the
// end): low four bits 1 hide B then show A, 2 hide A then show B; the high
// four bits do the same with C and D. Slots past the count are left alone.
void swap_pairs(anim::skeleton::Skeleton& skeleton, std::uint8_t state, std::span<const std::uint8_t> a,
                std::span<const std::uint8_t> b, std::span<const std::uint8_t> c, std::span<const std::uint8_t> d);

// Shows or hides the mesh slots of the kind's first model by its state: the
// cast's clothing and held-object variants. Other kinds are left unchanged.
void swap_meshes(std::vector<KindModel>& models, std::int32_t kind, std::uint8_t state);

}  // namespace game::chars::models

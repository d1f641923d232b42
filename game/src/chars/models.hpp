#pragma once
// The per-kind character models: each asked kind's model, animation and
// pose, and the showing and hiding of its mesh slots by a state number.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/src/anim/bones.hpp"
#include "game/src/anim/skeleton.hpp"
#include "game/src/files.hpp"
#include "game/src/records/anims.hpp"
#include "game/src/records/models.hpp"
#include "game/src/records/pictures3d.hpp"

namespace engine::loads { class Loads; }
namespace game::data { struct GameData; }
namespace game::world { struct World; }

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
// Where a point given in bone `bone`'s own frame lies in the world, in model
// units (a sixteenth of the world's): the bone list grown to hold the bone
// and its world frame refreshed first.
std::array<std::int32_t, 3> bone_point(KindModel& model, std::size_t bone, const std::array<std::int32_t, 3>& local);
// The same point in world units (wrapping).
std::array<std::int32_t, 3> bone_world_point(KindModel& model, std::size_t bone, const std::array<std::int32_t, 3>& local);

// Hides and shows slots of a skeleton by a state byte over two pairs of
// run-coded slot lists (below 253 a slot, 253 n every slot up to n, 254 the
// end): low four bits 1 hide B then show A, 2 hide A then show B; the high
// four bits do the same with C and D. Slots past the count are left alone.
void swap_pairs(anim::skeleton::Skeleton& skeleton, std::uint8_t state, std::span<const std::uint8_t> a,
                std::span<const std::uint8_t> b, std::span<const std::uint8_t> c, std::span<const std::uint8_t> d);

// Shows or hides the mesh slots of the kind's first model by its state: the
// cast's clothing and held-object variants. Other kinds are left unchanged.
void swap_meshes(std::vector<KindModel>& models, std::int32_t kind, std::uint8_t state);

// The shared pictures index of the models and its request.
struct PicturesIndex {
  bool asked = false;
  std::optional<files::Asked> pending;  // absent once settled
  std::shared_ptr<const records::pictures3d::Pictures3d> index;  // absent until taken
};

// Adds a new entry for `kind` and asks for its animation (the caller's file
// when given, else the kind's own), its model and the pictures of its
// texture file. Answers the request of the last record asked; nothing when
// that one is settled or nothing was asked.
std::optional<files::Asked> ask_model(world::World& world, engine::loads::Loads& loads, std::int32_t kind,
                                      std::optional<std::int32_t> animation_file = std::nullopt);
// Asks for the kind's model only when no entry for it exists.
std::optional<files::Asked> load_model(world::World& world, engine::loads::Loads& loads, std::int32_t kind);
// With an animation file: drops the kind's entries and asks again with it;
// without: `load_model`.
std::optional<files::Asked> load_model_with_animation(world::World& world, engine::loads::Loads& loads,
                                                      std::int32_t kind, std::optional<std::int32_t> animation_file);
// Drops every entry but the player's (kind 1).
void free_models(world::World& world);
// Takes what the queue has answered, strictly in ticket order: animations
// (bones made), models (slots made), the pictures index, each model's picture
// list and its pictures; an entry whose pictures have all settled is ready.
void finish_loads(world::World& world, engine::loads::Loads& loads);

// The pictures a kind model draws with, group by group: each texture of a
// group that the index knows by its material, in every palette of the group
// (one unless the group is drawn in palette variants, then the palette count
// of its last texture found). Each name once, in the order found.
std::vector<std::string> picture_list(const records::models::Models& model,
                                      const records::pictures3d::Pictures3d& index,
                                      const std::function<bool(std::size_t group)>& palette_animated);

// True when the conversion made group `group` of model record `name` (without
// "models/") in palette variants: its first variant's mesh is among the
// converted records.
bool palette_animated(const data::GameData& data, std::string_view name, std::size_t group);

// The bone a model group hangs on: the two digits its name begins with, else 0.
std::uint8_t bone_of(std::string_view group_name);

}  // namespace game::chars::models

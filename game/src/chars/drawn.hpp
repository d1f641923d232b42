#pragma once
// The drawn records of a step: which mesh parts of each character's and the
// player's model to draw, on which bones, with the bones' world transforms.
// The game loop hands the list to the frame description.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/src/scene.hpp"
#include "game/src/anim/bones.hpp"
#include "game/src/anim/skeleton.hpp"
#include "game/src/maths.hpp"
#include "game/src/records/tables3d.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::chars::models {

// A bone's world transform: Q12 rotation rows and position.
struct BoneWorld {
  maths::Matrix rotation{};
  std::array<std::int32_t, 3> translation{};
  friend bool operator==(const BoneWorld&, const BoneWorld&) = default;
};

// Key tags in the top 16 bits.
inline constexpr std::uint64_t CHARACTER_TAG = 0x0111;
inline constexpr std::uint64_t CORVE_TAG = 0x0110;
inline constexpr std::uint64_t PARASITE_TAG = 0x0113;

constexpr std::uint64_t key_of(std::uint64_t tag, std::int32_t id) {
  return (tag << 48) | static_cast<std::uint32_t>(id);
}

struct DrawnCharacter {
  std::string name;
  std::vector<std::pair<std::int32_t, std::uint16_t>> parts;  // mesh part, the bone carrying it
  std::vector<BoneWorld> bones;  // bones 0 up to the highest a part uses
  std::vector<std::pair<std::int32_t, engine::scene::MeshName>> swaps;
  std::vector<engine::scene::Part> extra;
  std::uint64_t key = 0;
  std::int32_t palette = 0;
  std::uint16_t fade = 0;
  std::uint8_t jumped = 0;
  std::uint8_t mode = 2;
  std::uint8_t shade = 0;
};

struct Drawn {
  std::vector<DrawnCharacter> records;  // at most one per key
  std::optional<std::uint32_t> frame;
  std::optional<engine::scene::MeshName> held_mesh;
  BoneWorld held_transform;

  // Takes the step number; a new one drops every record and the held mesh.
  void begin(std::uint32_t step);
  // Begins the step, then replaces the record with the same key or appends it.
  void add(std::uint32_t step, DrawnCharacter record);
};

// Bone i's world transform, the list grown with cleared bones and refreshed up to it.
BoneWorld bone_world(anim::bones::Bones& bones, std::int32_t i);

// The drawn record of a model, or nothing when it is not ready, the kind is
// 0 or the skeleton has no slots.
std::optional<DrawnCharacter> draw_model(const std::vector<records::tables3d::Character>& characters, bool ready,
                                         const std::string& name, const anim::skeleton::Skeleton& skeleton,
                                         anim::bones::Bones& bones, std::int32_t kind, std::uint16_t fade,
                                         std::int32_t palette, std::uint64_t key);

// The shade a drawn record of a kind's model hands on: the blend its
// see-through faces are drawn with, an `engine::scene::Blend` number (0
// none). The model's override when it has one, else the kind's `blend`
// byte of the characters table by its two low bits: 0 averaged, 1 added, 2
// subtracted, 3 a quarter added (a kind outside the table: averaged); a
// model drawn wholly solid (mode 0) has none.
std::uint8_t shade_of(const std::vector<records::tables3d::Character>& characters, std::int32_t kind,
                      std::optional<std::uint8_t> shade, std::uint8_t mode);

}  // namespace game::chars::models

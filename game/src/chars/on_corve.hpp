#pragma once
// The player's carried items made from the user's designs: the flashlight
// and the pocket radio the settings pick from the companion tool's design
// folders, fitted to his body, built once per design generation into made
// meshes and pictures handed to the loader, and drawn on his bones while
// they are shown.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/chars/on_back.hpp"
#include "game/src/chars/on_corve/design.hpp"
#include "game/src/records/anims.hpp"

namespace engine::settings { class Settings; }
namespace engine::loads { class Loads; }
namespace game::world { struct World; }

namespace game::chars::on_corve {

inline constexpr std::uint8_t FLASHLIGHT = 224;
inline constexpr std::uint8_t RADIO = 225;

// What a worn design was built into.
struct Made {
  engine::scene::MeshName item;
  std::uint16_t bone = 0;
  // Body-part meshes drawn with a seat instead while the item shows.
  std::vector<std::pair<std::size_t, engine::scene::MeshName>> seats;
  friend bool operator==(const Made&, const Made&) = default;
};

// One picked design.
struct Worn {
  design::Design design;
  design::Pick pick;
  std::optional<Made> made;  // none until built
  std::size_t placement = 0;  // index into the design's placements
  std::uint32_t generation = 0;  // of the design list when picked
  std::uint8_t item = FLASHLIGHT;
  friend bool operator==(const Worn&, const Worn&) = default;
};

// A decision still to make, made as none, or made with a mesh.
struct Undecided {
  friend bool operator==(const Undecided&, const Undecided&) = default;
};
struct DecidedNone {
  friend bool operator==(const DecidedNone&, const DecidedNone&) = default;
};
using Decision = std::variant<Undecided, DecidedNone, engine::scene::MeshName>;

// A flashlight lying in the world, with its made replacement.
struct Lying {
  engine::scene::MeshName mesh;  // the world object's own mesh
  on_back::Read<engine::assets::Mesh> read;
  Decision replacement;
};

// The item-view mesh lying flashlights are made from, with its bounds.
struct LyingBase {
  std::shared_ptr<const engine::assets::Mesh> mesh;
  std::array<float, 6> bounds{};
};

// The player's carried-item state, one per game world.
struct OnCorve {
  std::vector<design::DesignFiles> designs;  // set by the application
  std::uint32_t generation = 0;  // raised at each replacement of the designs
  std::optional<std::vector<Worn>> worn;  // none: picked at the next draw
  std::vector<std::pair<std::size_t, on_back::Read<engine::assets::Mesh>>> body_part_reads;
  on_back::Read<engine::assets::Picture> body_picture_read;
  std::optional<std::pair<std::string, std::shared_ptr<const engine::assets::Picture>>> body_picture;
  Decision item_view;
  on_back::Read<engine::assets::Mesh> item_model_read;
  std::vector<Lying> lying;
  std::optional<LyingBase> lying_base;
  std::uint8_t put_away = 0;  // the flashlight switched off from the inventory this play
};

// What to draw with the player at one draw.
struct Wearing {
  std::vector<std::pair<engine::scene::MeshName, std::uint16_t>> extra;  // made meshes on bones
  std::vector<std::pair<std::size_t, engine::scene::MeshName>> swaps;  // body parts drawn as seats
  friend bool operator==(const Wearing&, const Wearing&) = default;
};

// A mesh under construction: the lists of a mesh record. Corners are never
// shared between triangles.
struct Making {
  struct Corner {
    float u = 0, v = 0;
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<std::uint8_t, 4> colour{128, 128, 128, 128};
    std::uint16_t bone = 0;
  };
  engine::assets::Mesh mesh;

  // Appends one triangle of that material; consecutive triangles of one
  // material share a part.
  void triangle(std::int32_t material, const Corner& a, const Corner& b, const Corner& c);
  // The mesh with its bounds (all 0 without positions).
  engine::assets::Mesh finish() &&;
};

// A bone's rest transform: its rotation row by row, then its translation.
using Rest = std::array<float, 12>;

// The player model's rest pose: keyframe 0 of its animation record, per bone
// the rotation over 4096 and the translation over 256.
std::vector<Rest> rest(const records::anims::Anim& anim);

// The placement matrix of a worn design: a design point p goes to
// L·(F·p/100) + t, F negating x and y.
struct Fit {
  std::array<std::array<float, 3>, 3> l{};
  std::array<float, 3> t{};
  std::array<float, 3> point(float x, float y, float z) const;
  std::array<float, 3> normal(float x, float y, float z) const;
};
Fit fit_of(const design::Placement& placement, std::uint16_t size);

// What to draw with the player at this draw: picks the designs when needed,
// builds what can be built, keeps the flashlight's item view and the lying
// flashlights in step, and answers the shown items' made meshes.
Wearing wearing(world::World& world, engine::loads::Loads& loads, const engine::settings::Settings& settings);

// The designs the settings' "on_corve." keys pick, in key order; each
// fault is one "[on corve] " line and leaves only its own pick out.
std::vector<Worn> picked(const engine::settings::Settings& settings, const std::vector<design::DesignFiles>& designs,
                         std::uint32_t generation);

// The text naming a worn design's made records: design, placement, size,
// in or out, colour and case, then "-r{generation}" past generation 0.
std::string tag(const Worn& worn);
// "-r{generation}", or nothing at generation 0.
std::string generation_part(std::uint32_t generation);
// Six lowercase hexadecimal digits, or "own" for no colour.
std::string colour_text(design::Rgb colour);
// A design's folder name as made record names carry it: ASCII letters,
// digits and "_" as they are, every other byte (and the first of a design
// named "case") as "%" and two hexadecimal digits.
std::string name_part(std::string_view design);

// The application's reload of the designs: the new list, the next
// generation, everything made picked and built again.
void reload(OnCorve& on_corve, std::vector<design::DesignFiles> designs);

}  // namespace game::chars::on_corve

#pragma once
// Meshes from model libraries and room chunks: who owns each corner a
// primitive names, which picture each material shows, the stack levels that
// keep faces of one plane in the console's order, the builders of model and
// room meshes, skeletons from animations, and the checks that work every
// triangle's corners out again before a mesh is written.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "convert/src/disc.hpp"
#include "convert/src/pictures3d.hpp"
#include "engine/core/src/assets.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/records/anims.hpp"
#include "game/src/records/chunks.hpp"
#include "game/src/records/models.hpp"
#include "game/src/records/pictures3d.hpp"
#include "game/src/records/tables3d.hpp"

namespace convert::meshes {

// Where a corner or a shade lives in a library.
struct Slot {
  std::size_t model = 0;
  std::size_t mesh = 0;
  std::size_t index = 0;  // corner index, or normal / shaded-corner index
  friend bool operator==(const Slot&, const Slot&) = default;
};

// Four optional slots for each primitive of each mesh of each model (the
// fourth stays empty for a triangle).
using Slots = std::array<std::optional<Slot>, 4>;
struct Owners {
  std::vector<std::vector<std::vector<Slots>>> corners;
  std::vector<std::vector<std::vector<Slots>>> shades;
};

// Resolves every corner and shade index of every primitive of a library:
// models are walked in drawing order and a number given again by a later
// mesh shadows the earlier owner from then on.
Owners owners(const game::records::models::Models& library);

// The picture a material shows: its record name and colour-set count.
struct LookEntry {
  std::string picture;
  std::uint32_t layers = 0;
  friend bool operator==(const LookEntry&, const LookEntry&) = default;
};

struct Look {
  std::vector<std::optional<LookEntry>> pictures;  // one per material
  std::uint32_t passes = 1;                        // palette variants of every model
  std::uint8_t semi_blend = 1;                     // blend of semi-transparent primitives
  bool numbered = false;                           // bones from model names

  static Look of(const std::vector<game::records::models::Material>& materials,
                 const std::vector<game::records::pictures3d::Entry>& pictures, std::uint8_t semi_blend, bool numbered);
};

// One corner of a primitive as its owner gives it.
struct Corner {
  std::optional<std::array<double, 3>> normal;
  std::array<std::int16_t, 3> place{};
  std::uint16_t bone = 0;
  bool borrowed = false;  // owned by another model than the primitive's
};

// The three or four corners of a primitive, or none when a corner has no
// owner.
std::optional<std::vector<Corner>> primitive_corners(const game::records::models::Models& library, const Owners& owners,
                                                     const Look& look, std::size_t model, std::size_t mesh,
                                                     std::size_t primitive);

// A face for stacking: 3 or 4 points in 4096ths of a corner unit, and the
// layer of its model.
struct Face {
  std::vector<std::array<std::int64_t, 3>> points;
  std::uint8_t layer = 0;
};

// Each face's stack level: how many coplanar overlapping faces lie under it
// in the console's order (at most 255).
std::vector<std::uint8_t> stacks(const std::vector<Face>& faces);

// The draw key of a model layer: 2, 0, 4, 33, 66, 99 for layers 0 to 5, 2
// for any other.
std::uint8_t draw_key(std::uint32_t layer);

// Where a triangle of a model mesh came from.
struct ModelSource {
  std::size_t mesh = 0;
  std::size_t primitive = 0;
  std::uint8_t quad = 0;  // 0 a primitive's first triangle, 1 a quad's second
  friend bool operator==(const ModelSource&, const ModelSource&) = default;
  friend auto operator<=>(const ModelSource&, const ModelSource&) = default;
};

// Where a triangle of a room mesh came from.
struct RoomSource {
  std::size_t group = 0;
  std::size_t instance = 0;
  std::size_t mesh = 0;
  std::size_t primitive = 0;
  std::uint8_t quad = 0;
  friend bool operator==(const RoomSource&, const RoomSource&) = default;
  friend auto operator<=>(const RoomSource&, const RoomSource&) = default;
};

// Debug forms, as messages show them.
std::string debug_of(const ModelSource& source);
std::string debug_of(const RoomSource& source);
std::string debug_of(const engine::assets::MeshPart& part);

// A library with its owners and look, as the room builder and checks see it.
struct LibraryRef {
  const game::records::models::Models* models = nullptr;
  const Owners* owners = nullptr;
  const Look* look = nullptr;
};

struct ModelBuilt {
  engine::assets::Mesh mesh;
  std::vector<ModelSource> sources;  // one a triangle, in index order
};

struct RoomBuilt {
  engine::assets::Mesh mesh;
  std::vector<RoomSource> sources;
  std::vector<std::string> left_out;  // "model use {}" or the use's name
};

// One model of a library as one mesh, in palette pass `pass`.
ModelBuilt model_mesh(const game::records::models::Models& library, const Owners& owners, const Look& look,
                      std::size_t model, std::uint32_t pass);

// One room chunk as one mesh: every instance of every group placed, with
// models from the chunk's own library or, for global uses, the map's.
RoomBuilt room_mesh(const game::records::chunks::Chunk& chunk, const LibraryRef& own, const LibraryRef* map);

// The skeleton at rest of an animation. Mended: an index into a first
// keyframe too short for it, a bone list unlike its count, or a translation
// that its shift would carry out of 32 bits, is refused.
engine::Result<engine::assets::Skeleton> skeleton(const game::records::anims::Anim& anim);

// The mesh is well formed: one entry a corner in every list, parts that are
// the next runs of whole triangles with a material, indices covered.
engine::Status check_shape(const engine::assets::Mesh& mesh);

// Works out again what each triangle of a model mesh must hold and compares.
engine::Status check_model(const game::records::models::Models& library, const Owners& owners, bool numbered,
                           std::size_t model, const engine::assets::Mesh& mesh, const std::vector<ModelSource>& sources);

// The same for a room mesh.
engine::Status check_room(const game::records::chunks::Chunk& chunk, const LibraryRef& own, const LibraryRef* map,
                          const engine::assets::Mesh& mesh, const std::vector<RoomSource>& sources);

// ---- the meshes step ------------------------------------------------------------

// A character library's animation file (its disc name) and the blend of its
// semi-transparent primitives.
struct CharacterLibrary {
  std::optional<std::string> animation_file;
  std::uint8_t blend = 1;
  friend bool operator==(const CharacterLibrary&, const CharacterLibrary&) = default;
};

// By library record name: the character table's entries whose model file is
// a row of the disc (the first entry of a library holds), then every other
// "CHARA/" library with no animation and blend 1.
std::map<std::string, CharacterLibrary> character_libraries(const Disc& disc,
                                                            const game::records::tables3d::Tables3d& tables);

// What the meshes step reads through others: the 3D tables and the 3D
// pictures conversion. The step table hands in the real ones; tests their own.
struct Seams {
  std::function<engine::Result<game::records::tables3d::Tables3d>(const Disc&)> tables;
  std::function<engine::Result<pictures3d::Converted>(const Disc&, const std::filesystem::path&,
                                                      const pictures3d::Readers&)>
      pictures = pictures3d::convert_all;
  unsigned threads = 1;  // libraries and chunks are built on up to this many
};

// The 3D pictures conversion's readers over the disc, the 3D tables taken
// from `tables`.
pictures3d::Readers readers(std::function<engine::Result<game::records::tables3d::Tables3d>(const Disc&)> tables);

// Conversion step 15: the 3D pictures, a mesh per model and palette pass of
// every library, a skeleton per animated character library, a mesh per model
// of each room chunk and one per room, each checked before it is written.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder, const Seams& seams);

}  // namespace convert::meshes

#pragma once
// Room chunks (record folder "chunks"): one cell of a map's grid with its
// models, drawing groups, culling cells and collision; and the chunk list
// (record "chunks/chunks").

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"
#include "game/src/records/models.hpp"

namespace game::records::chunks {

using engine::named::field;

// The record name of the chunk list.
inline constexpr std::string_view CHUNKS = "chunks/chunks";

struct ModelUse {
  static constexpr std::string_view type_name = "game::records::chunks::ModelUse";
  std::string name;
  bool global = false;  // in the map kind's chunk model library, else in the chunk's own

  void visit(engine::named::Visitor& v);
  friend bool operator==(const ModelUse&, const ModelUse&) = default;
};

struct Instance {
  static constexpr std::string_view type_name = "game::records::chunks::Instance";
  std::uint32_t model = 0;  // index in the chunk's model uses
  std::array<std::int16_t, 9> rotation{};
  std::array<std::int32_t, 3> position{};

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Instance&, const Instance&) = default;
};

struct Glow {
  static constexpr std::string_view type_name = "game::records::chunks::Glow";
  std::int16_t x = 0, y = 0, z = 0;
  std::int8_t kind = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Glow&, const Glow&) = default;
};

struct Area {
  static constexpr std::string_view type_name = "game::records::chunks::Area";
  std::int16_t min_x = 0, max_x = 0, min_z = 0, max_z = 0;  // chunk-local grid units

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Area&, const Area&) = default;
};

struct Group {
  static constexpr std::string_view type_name = "game::records::chunks::Group";
  std::vector<Instance> instances;
  std::vector<Glow> glows;
  std::vector<Area> areas;
  std::int16_t min_x = 0, max_x = 0, min_z = 0, max_z = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Group&, const Group&) = default;
};

// One of the 5 x 5 divisions of a chunk, row-major by z: the groups drawn there.
struct Cell {
  static constexpr std::string_view type_name = "game::records::chunks::Cell";
  std::vector<std::uint32_t> groups;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Corner {
  static constexpr std::string_view type_name = "game::records::chunks::Corner";
  std::int16_t x = 0, y = 0, z = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Corner&, const Corner&) = default;
};

struct Surface {
  static constexpr std::string_view type_name = "game::records::chunks::Surface";
  std::int16_t x = 0, height = 0, z = 0, tilt_x = 0, tilt_z = 0;
  std::uint8_t ground = 0, no_height = 0, slot = 0, flag_bit = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Surface&, const Surface&) = default;
};

// A wall edge. A body on the negative side of (-dir_z, dir_x) stands on
// surface1, one on the positive side on surface0; the edge stops a body on
// the side whose surface is absent.
struct Edge {
  static constexpr std::string_view type_name = "game::records::chunks::Edge";
  std::int16_t dir_x = 0, dir_z = 0;  // Q12
  std::int16_t length = 0;
  std::uint8_t flag_bit = 0;
  std::uint32_t corner0 = 0, corner1 = 0;
  std::optional<std::uint32_t> surface0, surface1;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Edge&, const Edge&) = default;
};

struct Post {
  static constexpr std::string_view type_name = "game::records::chunks::Post";
  std::uint8_t ground = 0, no_height = 0, flag_bit = 0;
  std::int16_t x = 0, y = 0, z = 0, radius = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Post&, const Post&) = default;
};

// The collision elements of one collision cell: an element below the edge
// count is an edge, the others the post at (element - edge count).
struct CollisionCell {
  static constexpr std::string_view type_name = "game::records::chunks::CollisionCell";
  std::vector<std::uint32_t> elements;
  std::vector<std::uint32_t> surfaces;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const CollisionCell&, const CollisionCell&) = default;
};

struct Collision {
  static constexpr std::string_view type_name = "game::records::chunks::Collision";
  std::int32_t x = 0, z = 0;  // origin, grid units
  std::vector<Corner> corners;
  std::vector<Surface> surfaces;
  std::vector<Edge> edges;
  std::vector<Post> posts;
  std::int16_t cell_size = 1;  // above 0
  std::uint32_t cells_x = 0, cells_z = 0;
  std::vector<CollisionCell> cells;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Collision&, const Collision&) = default;

  // Nothing when every index the collision holds lies inside its lists, the
  // cell grid has its cells and, when it has any, a cell size above 0; else
  // what is wrong.
  engine::Status check() const;
};

struct Chunk {
  static constexpr std::string_view type_name = "game::records::chunks::Chunk";
  std::int8_t file_x = 0, file_z = 0;  // the chunk's own cell
  std::vector<ModelUse> models;
  models::Models library;  // the chunk's own models
  std::vector<Group> groups;
  std::vector<Cell> cells;
  Collision collision;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Chunk&, const Chunk&) = default;
};

struct ChunkFile {
  static constexpr std::string_view type_name = "game::records::chunks::ChunkFile";
  std::string name;  // a map kind's tag and four upper-case hex digits: x byte, z byte
  std::uint32_t file = 0;  // the disc file's row

  void visit(engine::named::Visitor& v);
  friend bool operator==(const ChunkFile&, const ChunkFile&) = default;
};

struct Chunks {
  static constexpr std::string_view type_name = "game::records::chunks::Chunks";
  std::vector<ChunkFile> chunks;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Chunks&, const Chunks&) = default;
};

// The cell a chunk name gives: the signed bytes x and z of its last four
// hexadecimal digits; nothing when the name does not end so.
std::optional<std::pair<std::int8_t, std::int8_t>> cell_of(std::string_view name);

}  // namespace game::records::chunks

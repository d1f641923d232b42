#pragma once
// The running map's ground as a grid of chunk cells: which disc file holds
// the chunk of each cell, the few chunk slots that hold chunks with their
// model libraries, and each step's choice of what to ask, take, show and let
// go around a look point ahead of the player and a view point where the
// camera looks. Everything runs on the game step's thread; the loader reads
// the records on its own threads and answers through the file queue.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/src/loads.hpp"
#include "game/src/files.hpp"
#include "game/src/records/chunks.hpp"
#include "game/src/records/models.hpp"
#include "game/src/records/pictures3d.hpp"

namespace game::world { struct World; }
namespace game::data { struct FileEntry; }
namespace game { struct StepIo; }

namespace game::map::chunks {

// A cell is 10240 grid units (world >> 4) square.
inline constexpr std::int32_t CELL = 10240;
inline constexpr std::int32_t FAR = std::numeric_limits<std::int32_t>::max();

// The cell of a world coordinate: floor((v >> 4) / 10240).
std::int32_t cell_of(std::int32_t v);

// The request state of one asked record or picture.
struct Asked {
  enum class State : std::uint8_t { Unasked = 0, Waiting = 1, Refused = 2 };
  State state = State::Unasked;
  files::Asked request;  // ticket and load while waiting

  bool unasked() const { return state == State::Unasked; }
  bool waiting() const { return state == State::Waiting; }
  bool refused() const { return state == State::Refused; }
  // Refused, or waiting with its ticket answered.
  bool finished(const files::Queue& queue) const {
    return state == State::Refused || (state == State::Waiting && queue.is_answered(request.ticket));
  }
  friend bool operator==(const Asked&, const Asked&) = default;
};

// A model library with the pictures it needs.
struct Library {
  std::string name;
  std::optional<std::vector<std::string>> pictures;  // absent until listed
  std::shared_ptr<const records::models::Models> models = std::make_shared<records::models::Models>();
  bool pictures_ready = false;  // every listed picture taken or given up
  bool shown = true;
};

// A model picture asked for the loaded libraries.
struct Picture {
  static constexpr std::uint32_t WAITING = 1, REFUSED = 2, READY = 3, FAILED = 4;
  std::uint32_t state = WAITING;
  std::uint32_t ticket = 0;
  engine::loads::LoadId load = 0;
};

// Where a chunk's model entry lies: 0 the global library, 1 the chunk's own,
// 2 not found; and its index there.
struct ModelRef {
  std::uint64_t where = 2;
  std::uint64_t index = 0;
  friend bool operator==(const ModelRef&, const ModelRef&) = default;
};

// What a slot holds once its chunk is taken.
struct Content {
  std::string name;  // the chunk file's stem; its mesh is "meshes/" + name
  records::chunks::Chunk chunk;  // its own library moved out into `library`
  Library library;
  std::vector<ModelRef> models;
};

// One chunk slot.
struct Active {
  std::optional<Content> content;
  Asked asked;
  std::uint64_t marked = 0;  // material names of its library ending in "H"
  std::int32_t cell_x = 0, cell_z = 0;
  std::int32_t near_look = 0;  // distance from the look point to the cell
  std::int32_t near_view = FAR;  // the same from the view point
  std::uint32_t age = 0;  // steps in a row near neither point
  std::int32_t file = 0;  // disc file index of its chunk
};

// A held chunk as collision and sight see it: its collision moved to the
// slot's cell. It refers into the slot and owns nothing.
struct PlacedChunk {
  std::string_view name;
  const records::chunks::Collision* collision = nullptr;
  std::int32_t origin_x = 0, origin_z = 0;  // grid units
};

struct CellHash {
  std::size_t operator()(const std::pair<std::int32_t, std::int32_t>& c) const {
    return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.first)) << 32) |
                                      static_cast<std::uint32_t>(c.second));
  }
};
using Grid = std::unordered_map<std::pair<std::int32_t, std::int32_t>, std::int32_t, CellHash>;

// What `under` answers of a point.
struct Under {
  std::uint8_t answer = 2;  // 0 a held chunk lies there, 1 a chunk not held, 2 no chunk
  std::size_t placed = 0;  // with 0: its index in the placed list
};

struct Chunks {
  std::optional<std::uint32_t> map;  // the map kind
  std::string prefix;  // the kind's tag
  std::vector<Active> slots;
  std::optional<Library> global = Library{{}, std::vector<std::string>{}, std::make_shared<records::models::Models>(),
                                          true, true};
  Asked global_asked;
  std::int32_t global_file = -1;
  std::optional<engine::assets::Picture> glow;  // kept for the frame's glows
  Asked glow_asked;
  std::uint8_t glow_state = 2;  // 2 not yet examined, 1 usable, 0 not
  std::vector<std::array<std::int32_t, 3>> glow_points;  // made once from the game data's glow records
  Asked index_asked;
  Grid grid;  // cell to disc file index; -1 no chunk
  std::unordered_map<std::string, Picture> pictures;
  std::shared_ptr<const records::pictures3d::Pictures3d> index;
  std::int32_t view_x = 0, view_z = 0;
  std::int32_t view_cell_x = 0, view_cell_z = 0;
  bool nine_cells = true;  // false: only the look point's own cell is held
  std::uint8_t flags = 0;

  // Every slot with content, in slot order.
  std::vector<PlacedChunk> placed() const;
  // Whether a held chunk, a chunk not held or no chunk lies under (x, z).
  Under under(std::int32_t x, std::int32_t z) const;
};

// Sets the map kind: its flags, slot count and grid. A kind outside the
// maps' record or without a slot count is reported and changes nothing.
void set_map(world::World& world, std::uint32_t kind);
// Rebuilds the grid from the file table's chunk files of the prefix.
void make_grid(Chunks& chunks, std::span<const data::FileEntry> files);
// Puts a file at a cell (-1: no chunk) and empties the slots serving it.
void set_grid_file(world::World& world, std::int32_t file, std::int32_t x, std::int32_t z);
// Empties every slot and makes the list n long.
void clear_chunks(Chunks& chunks, std::size_t n);
// Whether the cell of (x, z) is near the view point.
bool near_camera(const world::World& world, std::int32_t x, std::int32_t z);
// The scene placement of a cell's chunk: three unit axes, then the translation.
std::array<float, 12> chunk_world(std::int32_t x, std::int32_t z);

// A chunk library of a cell, read straight from the data folder.
struct CellLibrary {
  std::int32_t x = 0, z = 0;
  Library library;
};
// The chunk libraries of those grid cells; files that cannot be read or
// decoded are skipped without a word.
std::vector<CellLibrary> kind_libraries(const std::filesystem::path& data_folder,
                                        std::span<const data::FileEntry> files,
                                        std::span<const std::pair<std::pair<std::int32_t, std::int32_t>, std::int32_t>> cells);

// Distance in grid units from (x, z) (world units) to a cell's box; less
// 4096 (not below 0) when padded.
std::int32_t padded_distance(std::int32_t x, std::int32_t z, std::int32_t cell_x, std::int32_t cell_z, bool padded);

// Works out the look and view points from the player and the view, then keeps the chunks around them.
void choose_chunks(world::World& world, StepIo& io);
void choose_chunks(world::World& world, engine::loads::Loads& loads);
// One pass of asking and taking around the look and view points (world units).
void keep_loaded(world::World& world, engine::loads::Loads& loads, std::int32_t look_x, std::int32_t look_z,
                 std::int32_t view_x, std::int32_t view_z);
// True when everything near the two points is ready: nothing open in the
// file queue, the global library shown and pictured, every near slot usable.
bool chunks_loaded(world::World& world, engine::loads::Loads& loads);

// A chunk to draw: the groups whose areas hold the view point, and its slot.
struct ShownChunk {
  std::vector<std::uint16_t> groups;
  std::size_t slot = 0;
  friend bool operator==(const ShownChunk&, const ShownChunk&) = default;
};
// The shown chunks in slot order.
std::vector<ShownChunk> shown_chunks(const Chunks& chunks, const files::Queue& queue);

// Whether the chunk wait must go on for this slot: it serves a cell near
// the view point and its chunk is not yet usable.
bool needs_chunk(const Chunks& chunks, const files::Queue& queue, const Active& slot);

}  // namespace game::map::chunks

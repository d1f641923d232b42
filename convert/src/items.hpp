#pragma once
// The items the player carries: their model files in "ITEM" read as lists of
// lit one-sided shapes, each textured shape matched to the item picture the
// game places on its page and colour row, one mesh per model, checked
// against its file before it is written.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/src/disc.hpp"
#include "engine/core/src/assets.hpp"
#include "engine/core/src/result.hpp"

namespace convert::items {

using Triple = std::array<std::int16_t, 3>;

// One primitive of an item model.
struct Shape {
  bool textured = false;
  std::uint16_t page = 0;        // texture page word (textured only)
  std::uint16_t colour_row = 0;  // bits 0-5 colour table x / 16, bits 6-15 its row (textured only)
  std::array<std::uint16_t, 4> corners{};  // vertex indices, the fourth 0 for a triangle
  std::array<std::uint16_t, 4> normals{};
  std::array<std::array<std::uint8_t, 2>, 4> places{};  // texel u, v
  bool quad = false;
  bool semi = false;
  std::array<std::uint8_t, 3> colour{};  // plain shapes only
  friend bool operator==(const Shape&, const Shape&) = default;
};

// One object of an item model file.
struct ItemModel {
  std::vector<Triple> corners;
  std::vector<Triple> normals;  // 4096 is 1.0
  std::vector<Shape> shapes;
  friend bool operator==(const ItemModel&, const ItemModel&) = default;
};

// The item model files of the disc ("ITEM/" ... ".TMD"), in file-table order.
std::vector<std::string> model_files(std::span<const std::pair<std::string, std::uint32_t>> files);
std::vector<std::string> model_files(const Disc& disc);

// Reads an item model file: one model per object, or the first fault.
engine::Result<std::vector<ItemModel>> models(std::span<const std::uint8_t> bytes);

// `count` triples of i16 from `offset` + 8n (6 bytes of each 8 read); `word`
// ("corner" or "normal") names them in the fault.
engine::Result<std::vector<Triple>> triples(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                                            std::uint64_t count, std::string_view word);

// The numbers (1 to 6) of the listed files holding one of `own`'s models:
// whole models first, else corners and normals only. Listed file 0 is never
// chosen.
std::vector<std::size_t> sets_of(const std::vector<ItemModel>& own, std::span<const std::vector<ItemModel>> listed);

// One item picture where the game places it.
struct Placed {
  std::string name;  // its 3D picture record name
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;  // texels
  std::uint32_t height = 0;
  std::uint16_t colour_x = 0;  // colour table x / 16
  std::uint16_t first_row = 0;
  std::uint32_t rows = 0;  // colour rows: the pictures it decodes to
  std::uint16_t page = 0;
  friend bool operator==(const Placed&, const Placed&) = default;
};

// Reads the picture `disc_name` and places it by the 8-byte place `entry`.
engine::Result<Placed> placed(const Disc& disc, std::string_view disc_name, std::span<const std::uint8_t, 8> entry);

// Where the main data file says the listed item files' own pictures are
// placed (all share one entry).
inline constexpr std::size_t SHARED_PLACE = 541956;
// The base pictures' place entries.
inline constexpr std::size_t TIM00_PLACE = 541964;
inline constexpr std::size_t TIM07_PLACE = 541972;
inline constexpr std::size_t FOOK_PLACE = 541980;
inline constexpr std::string_view MAIN_DATA = "1ST/BODYPROG.BIN";

// The shared place entry from the main data file's bytes.
engine::Result<std::array<std::uint8_t, 8>> place(std::span<const std::uint8_t> program);

// The seven listed item files: model file and own picture ("" for none).
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> LISTED = {{
    {"ITEM/IT_000.TMD", ""},
    {"ITEM/IT_001.TMD", "ITEM/TIM02.TIM"},
    {"ITEM/IT_002.TMD", "ITEM/TIM01.TIM"},
    {"ITEM/IT_003.TMD", "ITEM/TIM03.TIM"},
    {"ITEM/IT_004.TMD", "ITEM/TIM04.TIM"},
    {"ITEM/IT_005.TMD", "ITEM/TIM05.TIM"},
    {"ITEM/IT_006.TMD", "ITEM/TIM06.TIM"},
}};

// The nine item picture files, in their fixed order.
std::vector<std::string> picture_files();

// "ITEM/TIM00.TIM" gives "TIM00": the last path part up to its first ".".
std::string picture_name(std::string_view disc_name);

// The first placing of the list that covers a textured shape, or none.
const Placed* placing_of(const Shape& shape, std::span<const Placed> placings);

// The material a shape draws with among these placings.
engine::assets::Material material_of(const Shape& shape, std::span<const Placed> placings);

// Where a mesh triangle comes from: its shape, and 1 for a quad's second half.
struct ItemSource {
  std::uint32_t shape = 0;
  std::uint8_t half = 0;
  friend bool operator==(const ItemSource&, const ItemSource&) = default;
  friend auto operator<=>(const ItemSource&, const ItemSource&) = default;
};

// What a model's shapes turned into.
struct Counted {
  std::uint32_t pictured = 0;       // textured shapes with a placing
  std::uint32_t plain = 0;          // plain shapes
  std::uint32_t unplaced = 0;       // textured shapes without one
  std::uint32_t built_normals = 0;  // corners whose own normal is zero
  friend bool operator==(const Counted&, const Counted&) = default;
};

// The structure forms messages show.
std::string debug_of(const Counted& counted);
std::string debug_of(const ItemSource& source);
std::string debug_of(const engine::assets::Material& material);

struct ItemMesh {
  engine::assets::Mesh mesh;
  std::vector<ItemSource> sources;  // one a triangle, in index order
  Counted counted;
};

// One item model as one mesh on these placings.
engine::Result<ItemMesh> item_mesh(const ItemModel& model, std::span<const Placed> placings);

// Works every triangle of the mesh out again from the model and compares.
engine::Status check_item(const ItemModel& model, std::span<const Placed> placings, const engine::assets::Mesh& mesh,
                          std::span<const ItemSource> sources);

// Conversion step 16: every item model file's models as "meshes/" + its
// record name, ".", the model number.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::items

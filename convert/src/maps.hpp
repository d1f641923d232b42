#pragma once
// Map data: the sixteen map kinds of the main program and each place's map
// file (the console's overlay for the place, code and data together) read
// into the game's maps record, and the conversion step that writes it as
// "maps/maps". Nothing in an overlay says where a table lies: the facts of
// the release name every offset, after the file is proven by its size and
// CRC-32, and every table is checked against what the facts promise.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/src/disc.hpp"
#include "convert/src/place_facts.hpp"
#include "convert/src/tables3d.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/records/maps.hpp"

namespace convert::maps {

using facts::PlaceFacts;
using tables3d::Bytes;

// ---- map kinds ------------------------------------------------------------------

// The main program holding the map kinds.
inline constexpr std::string_view BODY_PROGRAM = "1ST/BODYPROG.BIN";
// The map-kind table: 16 entries of 16 bytes.
inline constexpr std::size_t KINDS_AT = 1196;
inline constexpr std::size_t KIND_COUNT = 16;

// Where a kind's zone lists lie in the main program (its console addresses
// are not translated).
struct KindZones {
  std::optional<std::size_t> speed;
  std::size_t water = 0;
};

inline constexpr std::array<KindZones, KIND_COUNT> KIND_ZONES = {{
    {std::nullopt, 580},
    {std::nullopt, 788},
    {std::nullopt, 880},
    {std::nullopt, 620},
    {std::nullopt, 620},
    {std::nullopt, 672},
    {std::nullopt, 704},
    {std::nullopt, 736},
    {std::nullopt, 736},
    {std::nullopt, 1116},
    {std::nullopt, 1116},
    {508, 768},
    {544, 768},
    {std::nullopt, 972},
    {std::nullopt, 1004},
    {std::nullopt, 1176},
}};

// The 16 map kinds from the main program's bytes (already proven).
engine::Result<std::vector<game::records::maps::MapKind>> map_kinds(const Bytes& program);
// The main program extracted from the disc, proven, and its 16 map kinds.
engine::Result<std::vector<game::records::maps::MapKind>> map_kinds(const Disc& disc);

// ---- one place ------------------------------------------------------------------

// A fact the table does not hold yet: the facts table's message naming the
// place and the fact.
engine::Error missing(std::string_view place, std::string_view fact);

// The u16 at `offset` after checking that the two bytes after it are zero
// (`padding` names them).
engine::Result<std::uint16_t> header_count(const Bytes& bytes, std::size_t offset, std::string_view padding);

// Whether the place has the effect system `system` ("fire", "smoke" or
// "water drops"): its header word at `word` is non-zero exactly when the
// facts give its console state, whose `state_size` bytes must then be zero.
engine::Result<bool> has_system(const Bytes& bytes, std::string_view place, std::string_view system, std::size_t word,
                                const facts::Part<facts::Fact<std::size_t>>& state, std::size_t state_size);

// One animation table's entries, checked against its playbacks and speeds.
engine::Result<std::vector<game::records::maps::CharacterAnim>> anim_table(const Bytes& bytes, std::string_view place,
                                                                          const facts::AnimTable& table);

// The message table: the offsets of all the place's messages, found from
// the first ones' offsets (`known`) and the table's console address at byte
// 52. When the table is not found, `known` as it is.
std::vector<std::size_t> message_offsets(const Bytes& bytes, std::span<const std::size_t> known);
// The text at `offset`: its bytes up to the first zero byte.
engine::Result<std::vector<std::uint8_t>> text(const Bytes& bytes, std::size_t offset);
// The place's messages: the table found, then each text.
engine::Result<std::vector<game::records::maps::Message>> place_messages(const Bytes& bytes,
                                                                        std::span<const std::size_t> known);

// The music limits and layer flags the facts point at.
engine::Result<game::records::maps::Music> music(const Bytes& bytes, const PlaceFacts& place);
// The camera roads from byte 976.
engine::Result<std::vector<game::records::maps::CameraRoad>> camera_roads(const Bytes& bytes);
// The collision triggers from byte 3376, at most 200 words.
engine::Result<std::vector<game::records::maps::Trigger>> triggers(const Bytes& bytes);
// The 32 spawn points of the list at `offset`.
engine::Result<std::vector<game::records::maps::Spawn>> spawns(const Bytes& bytes, std::size_t offset);

// Where the fixed tables of every map file lie.
inline constexpr std::size_t SPAWNS_AT = 592;
inline constexpr std::size_t ROADS_AT = 976;
inline constexpr std::size_t TRIGGERS_AT = 3376;
inline constexpr std::size_t MOST_TRIGGERS = 200;
inline constexpr std::size_t MOST_SPECIAL_ANIMS = 40;
inline constexpr std::size_t MOST_BONE_POINTS = 64;

// `count` shape keyframes from `offset`, 20 bytes each.
engine::Result<game::records::maps::Shapes> shape_table(const Bytes& bytes, std::size_t offset, std::size_t count);
// The Dimmet's 21 shape tables.
engine::Result<game::records::maps::DimmetShapes> dimmet_shapes(const Bytes& bytes, const facts::Dimmet& dimmet);
// The Skrell's tables.
engine::Result<game::records::maps::AirSkrellTables> skrell_tables(const Bytes& bytes, const facts::Skrell& skrell);
// The Varrow's tables (its two constants come from the facts).
engine::Result<game::records::maps::VarrowTables> varrow_tables(const Bytes& bytes, std::string_view place,
                                                                const facts::Varrow& varrow);

// Reads one place from its map file's bytes: the proof first, then every
// table. The first fault ends it with one message.
engine::Result<game::records::maps::Map> place(const PlaceFacts& facts, std::span<const std::uint8_t> file);
// The same with the file extracted from the disc.
engine::Result<game::records::maps::Map> place(const Disc& disc, const PlaceFacts& facts);

// ---- creature kinds -------------------------------------------------------------

namespace kinds {

enum class Width : std::uint8_t { U8, I16, U16, U32 };

// A shape table at an offset from the creature's animation table.
struct Shapes {
  std::string_view name;
  std::int32_t offset = 0;
  std::size_t count = 0;
};

// A number table: `count` values of `width`, the i-th at offset + i·stride
// from the creature's animation table.
struct Numbers {
  std::string_view name;
  std::int32_t offset = 0;
  std::size_t count = 0;
  std::size_t stride = 0;
  Width width = Width::U32;
};

struct Kind {
  std::string_view name;
  std::span<const Shapes> shapes;
  std::span<const Numbers> numbers;
};

// The nine creature kinds whose tables a place keeps beside their
// animation tables.
extern const std::array<Kind, 9> KINDS;

// One table, `at` being the creature's animation table's offset (offsets
// added with wrap-around, so that negative ones reach before it).
engine::Result<game::records::maps::KindShapes> read(const Bytes& bytes, std::size_t at, const Shapes& table);
engine::Result<game::records::maps::KindNumbers> read(const Bytes& bytes, std::size_t at, const Numbers& table);

// One kind table for each of the place's animation tables named as a kind.
engine::Result<std::vector<game::records::maps::KindTables>> tables(const Bytes& bytes, std::string_view place,
                                                                    const std::vector<facts::AnimTable>& anims);

}  // namespace kinds

// ---- the step -------------------------------------------------------------------

// The maps record: the 16 map kinds and every place of the release's list,
// in its order. Places are read on up to `threads` threads.
engine::Result<game::records::maps::Maps> maps(const Disc& disc);
engine::Result<game::records::maps::Maps> maps(const Disc& disc, unsigned threads);

// Conversion step 13: writes "maps/maps", only when every place was read.
// Records no sources.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::maps

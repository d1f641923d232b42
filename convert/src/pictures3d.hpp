#pragma once
// The pictures 3D drawing needs, as texture-array records under
// "pictures3d" (a picture's palettes are its layers), and the index that
// says which picture serves which material name: the character, world and
// item pictures, then the named effect pictures, some of them computed from
// a disc picture's raw texels.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/src/disc.hpp"
#include "convert/src/files.hpp"
#include "convert/src/pictures.hpp"
#include "game/src/records/pictures3d.hpp"
#include "engine/core/src/result.hpp"

namespace convert::pictures3d {

using pictures::Picture;

// ---- pictures made from raw texels ----------------------------------------

// 4-bit texel words through a palette of 16 colour words by the colour rule:
// 4 x `width` texels wide, words / `width` rows high.
Picture through_colours(std::uint32_t width, std::span<const std::uint16_t> words,
                        const std::array<std::uint16_t, 16>& palette);

// The same with the palette taken from the picture itself: the 16 words that
// start pixel row `row` (words width x row to width x row + 15). Only
// "TIM/BG_ETC.TIM" is read this way, and its name is in the message.
engine::Result<Picture> through_row(std::uint32_t width, std::span<const std::uint16_t> words, std::uint32_t row);

// The dirt decals' two palettes from a colour row c0..c15 around c7: entries
// 7 and up of the add palette lighten by (ci - c7), entries below 7 of the
// subtract palette darken by (c7 - ci), each channel clamped to 0..31, bit 15
// set; every other entry, and every entry whose ci is 0, is 0.
struct Dirt {
  std::array<std::uint16_t, 16> add{};
  std::array<std::uint16_t, 16> subtract{};
};
Dirt dirt_colours(const std::array<std::uint16_t, 16>& row);

// One blur of 4-bit texels: each becomes (s + 7) / 8, s the sum of its eight
// neighbours, those outside the grid counting 0 (the divisor stays 8).
std::vector<std::uint16_t> blurred(std::uint32_t width, std::span<const std::uint16_t> words);

// The water wave's 128 layers of 32 x 256 texels, accumulated over 256 steps
// from two scrolling windows over the wave picture. A picture too small for
// the texels the windows read is refused.
engine::Result<std::vector<Picture>> wave_layers(const Picture& picture);


// ---- records and the index ------------------------------------------------

using Entry = game::records::pictures3d::Entry;

// Notes the source ("pictures3d/" + record, source disc name), then writes
// the pictures as the layers of one record "pictures3d/" + record. All
// layers must have one size.
engine::Status write(const Disc& disc, const std::filesystem::path& folder, std::string_view source,
                     std::string_view record, std::span<const Picture> pictures);

// `write`, then the index entry (record, material, rows = the pictures,
// palettes 1).
engine::Status write_rows(const Disc& disc, const std::filesystem::path& folder, std::string_view source,
                          std::vector<Entry>& entries, std::string_view record, std::string_view material,
                          std::span<const Picture> pictures);

// The disc name of the first picture file of the list named exactly `name`
// ("{folder}/{name}.TIM"), or none.
std::optional<std::string> tim_named(std::span<const files::Entry> list, std::string_view name);

// ---- the whole set ----------------------------------------------------------

// What the 3D picture conversion asks of the 3D conversion's readers: the
// character table, the model libraries, the map chunks and the item picture
// files. The meshes step hands in its own; tests hand in theirs.
struct Readers {
  // Each character's texture file number (bit 15 set: none).
  std::function<engine::Result<std::vector<std::uint16_t>>(const Disc&)> character_textures;
  // The disc names of the model library files, in file-table order.
  std::function<std::vector<std::string>(const Disc&)> model_files;
  // The picture names a library's materials use, from its bytes.
  std::function<engine::Result<std::vector<std::string>>(std::span<const std::uint8_t>)> library_pictures;
  // Each map chunk's picture names.
  std::function<engine::Result<std::vector<std::vector<std::string>>>(const Disc&)> chunk_pictures;
  // The disc names of the item picture files, in their fixed order.
  std::function<std::vector<std::string>()> item_picture_files;
};

// What the conversion answers the meshes step: the index entries written
// and the picture names a library or chunk uses that no disc file has,
// sorted.
struct Converted {
  std::vector<Entry> entries;
  std::vector<std::string> missing;
};

// Converts the character, world, item and named effect pictures and writes
// "pictures3d/index". Stops at the first failure.
engine::Result<Converted> convert_all(const Disc& disc, const std::filesystem::path& folder, const Readers& readers);

// The named effect pictures, in their fixed order, each with its index
// entry.
engine::Status named_effects(const Disc& disc, const std::filesystem::path& folder, std::vector<Entry>& entries);

// The rubble decal's palette: a dark grey ramp, all but the first entry
// half see-through.
inline constexpr std::array<std::uint16_t, 16> RUBBLE = {0x0000, 0x8000, 0x8421, 0x8842, 0x8843, 0x8C63,
                                                         0x9084, 0x9085, 0x94A6, 0x98C7, 0x98C7, 0x9CE8,
                                                         0xA109, 0xA52A, 0xA52B, 0xA94B};

// Three character pictures go by a name of their own.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> OWN_NAMES = {{
    {"CHARA/HERO.TIM", "corve"}, {"CHARA/WYN.TIM", "wyndra"}, {"CHARA/CLD3.TIM", "ashling"}}};

}  // namespace convert::pictures3d

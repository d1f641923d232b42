#pragma once
// The disc's pictures: decoding the console's TIM files into RGBA pictures,
// the picture record the conversion writes and the engine reads, record
// names made from disc names, and the picture conversion step. Decoding is a
// pure function of the bytes given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/src/disc.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"

namespace convert::pictures {

// One RGBA picture: 4 bytes a texel (R, G, B, A), rows top to bottom.
struct Picture {
  static constexpr std::string_view type_name = "convert::pictures::Picture";
  std::vector<std::uint8_t> texels;  // width x height x 4
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // Stored as "width", "height", "texels".
  void visit(engine::named::Visitor& v);
  friend bool operator==(const Picture&, const Picture&) = default;
};

// The colour rule: a 16-bit console colour word as an RGBA texel. 0x0000 is
// fully transparent; any other word widens its 5-bit channels (R bits 0-4,
// G 5-9, B 10-14) as (v << 3) | (v >> 2), alpha 255, or 128 with bit 15 set
// (so 0x8000 is black at alpha 128, not transparent).
std::array<std::uint8_t, 4> rgba(std::uint16_t word);

// A block of a TIM file (a colour table or the texels): its words, its width
// in words, its height in rows and the offset just past it.
struct Block {
  std::vector<std::uint16_t> words;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t next = 0;
};

// Reads the block at byte `offset`: its length must be width x height x 2 + 12
// and it must lie inside the file.
engine::Result<Block> block(std::span<const std::uint8_t> file, std::size_t offset);

// Decodes a TIM file: one picture per palette of an indexed file, exactly one
// for a direct-colour file.
engine::Result<std::vector<Picture>> from_tim(std::span<const std::uint8_t> file);

// The texel block undecoded: its width in words and its words (a colour table
// block, when flagged, is read and skipped). Checks only that the file has 8
// bytes, not its magic or depth.
struct Words {
  std::uint32_t width = 0;
  std::vector<std::uint16_t> words;
};
engine::Result<Words> tim_words(std::span<const std::uint8_t> file);

// The colour table block: its words, width and height. Like `tim_words` it
// does not check the magic.
struct Colours {
  std::vector<std::uint16_t> words;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
engine::Result<Colours> tim_colours(std::span<const std::uint8_t> file);

// Decodes 4-bit texel words (the lowest nibble leftmost) through a 16-word
// palette: a picture 4 x `width` texels wide and words / `width` rows high.
// A width of 0 gives an empty picture.
Picture through_palette(std::uint32_t width, std::span<const std::uint16_t> words,
                        const std::array<std::uint16_t, 16>& palette);

// The record name of a disc file: the name up to its first '.', every '/'
// made '-', and for `number` above 0 "." and the number ("TIM/LAST_A.TIM", 2
// gives "TIM-LAST_A.2").
std::string record_name(std::string_view disc_name, std::uint32_t number);

// The disc pictures the picture step converts, set by set (one set is empty).
extern const std::array<std::vector<std::string_view>, 8> SETS;
// Converted after the sets, first palette only.
inline constexpr std::array<std::string_view, 2> FIRST_PALETTE_ONLY = {"TIM/BLD.TIM", "TIM/BG_ETC.TIM"};

// The picture step: every picture of the sets under "pictures", one record a
// palette, then the first palettes of the two last files. Answers the first
// failure in file order; the files after one that does not decode are not
// written. On the machine's processors, or on `threads`.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);
engine::Status convert(const Disc& disc, const std::filesystem::path& folder, unsigned threads);

}  // namespace convert::pictures

#pragma once
// The console's own saves: the name a save of the game carries on a memory
// card, the game's saves inside a card save's blocks, a Version 1 save's
// console block and the console's options block. How those blocks are laid
// out is a fact of the release that no file of ours holds yet: the layout
// below comes with the release's facts, each missing part makes a save that
// needs it a problem naming it, and tests hand in layouts of their own.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/src/result.hpp"
#include "game/src/saves/record.hpp"

namespace convert::card_saves {

using game::saves::record::Save;

// A save of the game found in a card save, with the number the game gave it.
struct Kept {
  std::int32_t number = 0;
  Save save;
};

// The console's options block (the first 48 bytes are the options record).
using OptionsBlock = std::array<std::uint8_t, 48>;

// What a card save held.
struct Collector {
  std::vector<Kept> saves;
  std::vector<std::string> problems;
  std::optional<OptionsBlock> options;
};

// The console's save layouts. Empty parts are facts not known yet.
struct Layout {
  // The name every save of the game carries on a card, before two digits.
  std::optional<std::string> prefix;
  // Reads the game's saves (and its options block, when there is one) out of
  // a card save's whole blocks into the collector.
  std::function<void(std::span<const std::uint8_t> blocks, Collector& into)> blocks;
  // Reads a Version 1 save: its 12 kept bytes and its 640-byte console block.
  std::function<engine::Result<std::pair<std::int32_t, Save>>(std::span<const std::uint8_t> kept,
                                                               std::span<const std::uint8_t> block)>
      v1_block;
  // Where the unlocked-extras byte lies in the options record.
  std::optional<std::uint32_t> extras_at;
};

// The layouts of the supported release (none known yet).
const Layout& supported();

// The save's name in a card directory frame's name field (up to 20 bytes,
// ended by a zero byte): printable ASCII, not empty; none otherwise.
std::optional<std::string> name_in(std::span<const std::uint8_t> field);

// Whether `name` is the game's save name (the prefix and two digits); if so,
// keeps the game's saves of `data` in the collector and answers true. While
// the prefix is not known every save is taken to be the game's, with a
// problem naming the missing fact.
bool take_file(std::string_view name, std::span<const std::uint8_t> data, Collector& into,
               const Layout& layout = supported());

// The unlocked-extras byte of an options record.
engine::Result<std::uint8_t> extras_of(const OptionsBlock& options, const Layout& layout = supported());

}  // namespace convert::card_saves

namespace convert::v1_saves {

// A Version 1 save's number and record from its 12 kept bytes and its
// 640-byte console block.
engine::Result<std::pair<std::int32_t, game::saves::record::Save>> read_kept(
    std::span<const std::uint8_t> kept, std::span<const std::uint8_t> block,
    const card_saves::Layout& layout = card_saves::supported());

}  // namespace convert::v1_saves

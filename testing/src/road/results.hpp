#pragma once
// The results page after an ending and the save it prepares for the next
// game, as the road reads the page's rules: the rows the page writes from
// the figures of the save it scores (each row's labels and numbers, its
// text packed without spaces, as the road's reader reads it off the
// picture), and the story flags the next game's save begins with.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testing/src/road/saves.hpp"

namespace testing::road::results {

// The page's rows for `save`, top to bottom, but the play time's and the
// distances' (which play moves on until the page): the title, the
// difficulty, the games cleared, the ending's name, the saves made, the
// continues, the items, the kills by hand and by gun, and, when a shot was
// fired, the shooting shares. `labels` are the page's labels by number,
// `open` and `close` its two bracket texts.
std::vector<std::string> rows(const saves::Save& save, std::span<const std::string> labels, std::string_view open,
                              std::string_view close);

// The play time's row for a time of `seconds` whole seconds, `laps` laps of
// the clock on: hours (24 a lap), minutes and seconds with their labels.
std::string time_row(std::span<const std::string> labels, std::uint64_t seconds, std::uint8_t laps);

// A distance's row: label `label` (walked or ran), the whole kilometres,
// the kilometres' label, the metres in three digits, the metres' label;
// `distance` in 4096ths of a metre.
std::string distance_row(std::span<const std::string> labels, std::size_t label, std::uint64_t distance);

// The story flags the next game's save begins with, in order, after an
// ending that leaves `extras` (the options' endings seen, this one's
// among them) and was scored from `save`: 62 always; 61 and 183 where the
// save had them; 57 where the endings seen hold one of the first two and
// one of the next two; 58 where they hold the first.
std::vector<std::size_t> next_game_flags(const saves::Save& save, std::uint8_t extras);

// The next game's difficulty: one step harder, hard staying hard.
std::int32_t next_difficulty(std::int32_t difficulty);

}  // namespace testing::road::results

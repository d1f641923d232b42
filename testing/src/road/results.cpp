/*
 * Builds the text that a results page should show for a save, and what the game after it starts
 * from. Rows are made by joining numbered labels to figures from the save in whole-number
 * arithmetic, so the strings can be compared exactly. The functions share no state. The play time
 * and the distances come from figures handed in, apart from the other rows.
 */
#include "testing/src/road/results.hpp"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

namespace testing::road::results {
namespace {

// A number past the end of the list gives an empty label, so a short list shortens the row and
// nothing is read out of bounds.
std::string label(std::span<const std::string> labels, std::size_t i) { return i < labels.size() ? labels[i] : std::string(); }

// The first glyph of a text, or nothing.
std::string first(std::string_view text) { return text.empty() ? std::string() : std::string(1, text[0]); }

// A share of the shots in hundredths: its hundreds digit, a point, its
// tens and its units ("0.45", "1.00").
std::string share_text(std::int64_t share) {
  // The clamp keeps the hundreds to one digit and the value from going negative: 45 gives 0, 4 and
  // 5, "0.45".
  const std::int64_t s = std::clamp<std::int64_t>(share, 0, 999);
  return fmt::format("{}.{}{}", s / 100, s / 10 % 10, s % 10);
}

}  // namespace

std::vector<std::string> rows(const saves::Save& save, std::span<const std::string> labels, std::string_view open,
                              std::string_view close) {
  const auto& t = save.stats;
  const auto l = [&](std::size_t i) { return label(labels, i); };
  std::vector<std::string> out;
  out.push_back(l(0));
  // The difficulty's name: easy, normal or hard; none for any other.
  std::string level = l(1);
  // Difficulties -1, 0 and 1 pick labels 2, 3 and 4; the sum is made signed, before the cast, so
  // -1 does not wrap.
  if (save.difficulty >= -1 && save.difficulty <= 1) level += l(static_cast<std::size_t>(3 + save.difficulty));
  out.push_back(level);
  out.push_back(l(18) + std::to_string(std::max<int>(t.games_cleared, 1)));
  // The ending's name where one ending's bit alone is among the low five.
  const unsigned reached = t.ending_reached & 31u;
  // A value of 4 has one bit, at position 2, and so names label 22; 0 or 5 leaves label 19 alone.
  out.push_back(l(19) + (std::popcount(reached) == 1 ? l(20 + static_cast<std::size_t>(std::countr_zero(reached))) : ""));
  out.push_back(l(5) + std::to_string(std::clamp<int>(t.saves_made, 0, 999)));
  out.push_back(l(6) + std::to_string(t.continues));
  const unsigned special = save.special_items & 7u;
  out.push_back(l(15) + std::to_string(t.items_picked_up) + l(16) + "204" + first(open) +
                (special != 0 ? l(17) + std::to_string(special) : "") + first(close));
  out.push_back(l(28) + std::to_string(t.fight_kills));
  out.push_back(l(27) + std::to_string(t.shot_kills));
  if (t.shots != 0) {
    const std::int64_t n = t.shots;
    // Each division rounds down, and the last share is what remains of 100. Three shots, one
    // close, one middle and one far, give 33, 33 and 33, leaving "0.01" for the last.
    const std::int64_t near = t.close_shots * 100 / n, middle = (t.middle_shots + t.dark_shots) * 100 / n,
                       far = t.far_shots * 100 / n;
    out.push_back(l(29));
    out.push_back(l(30) + share_text(near));
    out.push_back(l(31) + share_text(middle));
    out.push_back(l(32) + share_text(far));
    out.push_back(l(33) + share_text(100 - near - middle - far));
  }
  return out;
}

std::string time_row(std::span<const std::string> labels, std::uint64_t seconds, std::uint8_t laps) {
  // One lap and 3725 seconds give 25 hours, 2 minutes and 5 seconds; none of them is padded.
  const std::uint64_t hours = std::uint64_t{laps} * 24 + seconds / 3600;
  return fmt::format("{}{}{}{}{}{}{}", label(labels, 7), hours, label(labels, 8), seconds / 60 % 60, label(labels, 9),
                     seconds % 60, label(labels, 10));
}

std::string distance_row(std::span<const std::string> labels, std::size_t which, std::uint64_t distance) {
  // Part metres are dropped: 5054464 is 1234 metres, written as 1 and "234", while 5 metres are 0
  // and "005".
  const std::uint64_t metres = distance / 4096;
  return fmt::format("{}{}{}{:03}{}", label(labels, which), metres / 1000, label(labels, 11), metres % 1000,
                     label(labels, 12));
}

std::vector<std::size_t> next_game_flags(const saves::Save& save, std::uint8_t extras) {
  std::vector<std::size_t> out;
  // Extras of 5 hold bits 0 and 2 and give both 57 and 58; extras of 2 give neither.
  if ((extras & 3u) != 0 && (extras & 12u) != 0) out.push_back(57);
  if ((extras & 1u) != 0) out.push_back(58);
  if (save.flag(61)) out.push_back(61);
  out.push_back(62);
  if (save.flag(183)) out.push_back(183);
  return out;
}

std::int32_t next_difficulty(std::int32_t difficulty) { return std::min(difficulty + 1, 1); }

}  // namespace testing::road::results

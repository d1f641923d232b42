#pragma once
// The credits roll and the results page's texts (game data record
// "tables/credits").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"

namespace game::records::credits {

using engine::named::field;

struct Roll {
  static constexpr std::string_view type_name = "game::records::credits::Roll";
  std::uint16_t song = 0;
  std::int16_t start_time = 0;
  std::int16_t length = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Roll&, const Roll&) = default;
};

struct Results {
  static constexpr std::string_view type_name = "game::records::credits::Results";
  std::vector<std::string> labels;  // at least 34
  std::string open, close, save_question, yes_no, next_game_mode;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Results&, const Results&) = default;
};

struct Credits {
  static constexpr std::string_view type_name = "game::records::credits::Credits";
  std::vector<Roll> rolls;
  std::vector<std::vector<std::uint8_t>> lines;  // credit glyph codes
  std::vector<std::uint8_t> bryl_line;
  std::vector<std::uint16_t> widths;             // per glyph code
  std::vector<std::uint8_t> letters;             // per code 160 to 175, the plane glyph code
  std::vector<std::uint8_t> marks;               // per code 184 to 190, the plane glyph code
  Results results;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Credits&, const Credits&) = default;
};

}  // namespace game::records::credits

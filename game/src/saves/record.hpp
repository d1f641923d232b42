#pragma once
// Not built yet here: the save record belongs to the game records work; this
// is the least the game loop needs of it until that lands.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"

namespace game::saves::record {

struct Save {
  static constexpr std::string_view type_name = "game::saves::record::Save";

  std::int32_t map = 0;  // place number; 42 has no particles
  std::int8_t location = 0;
  std::vector<std::uint8_t> story_flags;
  std::uint32_t play_time = 0;
  std::int32_t difficulty = 0;
  std::uint32_t spawn_word = 0;  // handed to creature spawning

  void visit(engine::named::Visitor& v);
  bool operator==(const Save&) const = default;
};

}  // namespace game::saves::record

#pragma once
// Not built yet here: the demo records belong to the game records work; the
// least the demo playback reads, in the records' field order.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"
#include "game/src/options.hpp"
#include "game/src/saves/record.hpp"

namespace game::records::demos {

struct DemoStart {
  static constexpr std::string_view type_name = "game::records::demos::DemoStart";
  Options options;
  saves::record::Save save;
  std::uint32_t length = 0;
  std::uint16_t random_seed = 0;
  void visit(engine::named::Visitor& v);
};

struct DemoFrame {
  bool connected = false;
  std::uint32_t buttons = 0;
  bool analog = false;
  std::int8_t left_x = 0, left_y = 0, right_x = 0, right_y = 0;
  std::int32_t game_state = 0;
  std::uint8_t frames = 0;
  std::uint32_t random_seed = 0;
  void visit(engine::named::Visitor& v);
};

struct DemoPlay {
  static constexpr std::string_view type_name = "game::records::demos::DemoPlay";
  std::vector<DemoFrame> frames;
  void visit(engine::named::Visitor& v);
};

}  // namespace game::records::demos

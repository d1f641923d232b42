#pragma once
// Recorded demos: the start (options, save and random seed) and the pad
// frames played in place of pad 0, read under the demo's disc file records.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"
#include "game/src/options.hpp"
#include "game/src/saves/record.hpp"

namespace game::records::demos {

using engine::named::field;

struct DemoStart {
  static constexpr std::string_view type_name = "game::records::demos::DemoStart";
  Options options;
  saves::record::Save save;
  std::uint32_t length = 0;
  std::uint16_t random_seed = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const DemoStart&, const DemoStart&) = default;
};

struct DemoFrame {
  static constexpr std::string_view type_name = "game::records::demos::DemoFrame";
  bool connected = false;
  std::uint32_t buttons = 0;  // console pad bits
  std::uint8_t analog = 0;   // the use state: 0 digital, 1 analog, 2 no frame this step
  std::int8_t left_x = 0, left_y = 0, right_x = 0, right_y = 0;
  std::int32_t game_state = 0;  // the GameState it was recorded in
  std::uint8_t frames = 0;      // frames the recorded pass counted
  std::uint32_t random_seed = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const DemoFrame&, const DemoFrame&) = default;
};

struct DemoPlay {
  static constexpr std::string_view type_name = "game::records::demos::DemoPlay";
  std::vector<DemoFrame> frames;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const DemoPlay&, const DemoPlay&) = default;
};

}  // namespace game::records::demos

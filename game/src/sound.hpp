#pragma once
// Not built yet: the game's sound state (sound subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::sound {

// The World's sound state.
struct Sound {
  std::uint16_t busy_word = 0;  // the requests' busy words: one 16-bit, four bytes
  std::uint8_t busy[4] = {0, 0, 0, 0};
  std::uint8_t master = 0;
  std::uint8_t music = 0;
  std::uint8_t effects = 0;
  bool reset_done = false;
  std::uint32_t music_handled = 0;
  std::uint64_t room_state[2] = {0, 0};
  std::vector<std::uint16_t> started;  // sound numbers started in this step

  // Whether any of the requests' busy words is set.
  bool busy_now() const { return busy_word != 0 || busy[0] || busy[1] || busy[2] || busy[3]; }
};

}  // namespace game::sound

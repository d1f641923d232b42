#pragma once
// The possessed companion's made back, as the window's game object touches
// it: a save that changes the back's "vessa." numbers. The game's characters
// do not keep it yet, so the host holds it until they do; then this call
// acts on the World's own.

#include <cstdint>
#include <string>
#include <vector>

namespace quellmoor_vantorel::carried {

// The possessed companion's made back.
struct OnBack {
  std::uint32_t generation = 0;
  std::uint32_t progress = 0;
  bool made = false;
  std::vector<std::vector<std::string>> piece_names;  // each piece's cached names
};

// Makes the back anew at its next use (which reads the "vessa." numbers again).
void make_anew(OnBack& back);

}  // namespace quellmoor_vantorel::carried

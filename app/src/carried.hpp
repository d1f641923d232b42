#pragma once
// The player character's carried items and the possessed companion's made
// back, as the window's game object touches them: new designs from the
// companion tool, and a save that changes the back's "vessa." numbers. The
// game's characters do not keep these yet, so the host holds them until they
// do; then these two calls act on the World's own.

#include <cstdint>
#include <string>
#include <vector>

#include "app/src/on_corve.hpp"

namespace quellmoor_vantorel::carried {

// The player character's carried-item state.
struct OnCorve {
  std::vector<on_corve::DesignFiles> designs;
  std::uint32_t generation = 0;  // raised when the designs change
  // What his drawing made from the designs; let go when they change, so
  // that the next draw fits the new ones.
  std::vector<std::string> worn;
  bool mesh_made = false;
  std::vector<std::string> names;
};

// New designs saved while the game runs: they replace the old, the
// generation moves on and what was made from the old is let go.
void take_designs(OnCorve& state, std::vector<on_corve::DesignFiles> designs);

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

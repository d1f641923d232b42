#pragma once
// Not built yet: the sequencer's songs (sound subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::sound::song::songs {

// The sequencer's songs.
struct Songs {
  bool playing = false;
  std::int32_t song = 0;  // the current song number
  std::uint8_t layer_volumes[9] = {};
  std::uint8_t level = 0;
  std::uint8_t left = 0;
  std::uint8_t right = 0;

  // Sets the playing song's two 7-bit levels.
  void set_volume(std::uint8_t l, std::uint8_t r) {
    left = l;
    right = r;
  }
};

}  // namespace game::sound::song::songs

#pragma once
// Not built yet: the movie player (screens subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::movie {

// The movie player.
struct Movie {
  bool loaded = false;
  std::uint32_t state = 2;  // as finishing a movie leaves it
  bool over_play = false;  // a movie plays over the game
  bool own_frame_mode = false;  // it draws the frame itself
  std::string file;  // the playing movie's file
  std::uint8_t flags = 0;  // bit 0: the movie starts no vibration
  std::int32_t frame = 0;  // the frame shown
};

// Plays a movie for one step; true once it has finished.
bool play_movie(world::World& world, StepIo& io, std::string_view name);
// True when the movie drew the frame itself.
bool own_frame(world::World& world, StepIo& io);
// Leaves the player with no movie loaded and its state word 2.
void finish(Movie& movie);

}  // namespace game::screens::movie

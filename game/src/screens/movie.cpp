// Not built yet: the movie player (screens subsystem); these do nothing until it lands.
#include "game/src/screens/movie.hpp"

namespace game::screens::movie {

// With no movie player there is nothing to play: the movie has ended.
bool play_movie(world::World&, StepIo&, std::string_view) { return true; }
bool own_frame(world::World&, StepIo&) { return false; }
void finish(Movie& movie) {
  movie.loaded = false;
  movie.state = 2;
  movie.over_play = false;
  movie.own_frame_mode = false;
  movie.file.clear();
}

}  // namespace game::screens::movie

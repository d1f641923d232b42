#pragma once
// Not built yet: the kept game picture (frame hand-over). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/scene.hpp"

namespace game::screens::options::show_game {
// The game kept behind the options: a frame and its 2D draws.
struct ShowGame {
  std::optional<engine::scene::Frame> frame;
  std::vector<engine::draw2d::Draw> draws;
};
}  // namespace game::screens::options::show_game

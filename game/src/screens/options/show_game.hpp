#pragma once
// The game picture kept behind the options: the last frame description
// built in plain play and its 2D draws, with the canvas size they were
// drawn on.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/scene.hpp"

namespace game::screens::options::show_game {
struct ShowGame {
  std::optional<engine::scene::Frame> frame;
  std::vector<engine::draw2d::Draw> draws;
  std::uint32_t width = 0;  // the canvas the draws were kept from
  std::uint32_t height = 0;
};
}  // namespace game::screens::options::show_game

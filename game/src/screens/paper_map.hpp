#pragma once
// Not built yet: the paper map screen (screens subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::paper_map {
// The paper map screen's state.
struct PaperMap {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> second;
  std::int32_t floor = 0;
  std::int32_t next_floor = 0;
  std::int32_t markings = 0;
  std::int32_t zoom = 0;
  std::int32_t zoomed_in = 0;
  std::int32_t scroll[2] = {0, 0};
  std::int32_t arrow[2] = {0, 0};
  bool corve_on_map = false;  // the player is on the map shown
};
// Asks for a map's markings.
void read_markings(world::World& world, StepIo& io, std::int32_t map);
// The paper map screen's work for one step.
void update(world::World& world, StepIo& io);
}  // namespace game::screens::paper_map

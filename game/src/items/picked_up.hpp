#pragma once
// Not built yet: the picked-up items' models (map subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::items::picked_up {
// The disc file of an item's model, or nothing.
std::optional<std::uint32_t> model_file(const world::World& world, std::int32_t item);
// Lets go of the view mesh of an item's model file, when one is held.
void let_go_view(world::World& world, StepIo& io, std::uint32_t file);
// Requests the view mesh of an item's model file.
void request_view(world::World& world, StepIo& io, std::uint32_t file);
}  // namespace game::items::picked_up

#pragma once
// The save screen's message pair: the task under way and its outcome. Their
// names are the readout's value names.

#include <cstdint>
#include <string_view>

namespace game::saves::screen {

enum class Task : std::uint8_t { None, Saving, Loading };
enum class Outcome : std::uint8_t { Working, Done, Failed, NothingSaved, Damaged };

std::string_view name(Task task);
std::string_view name(Outcome outcome);

}  // namespace game::saves::screen

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::saves::screen {

// Asks for the save screen's background picture (disc file 1939) and keeps
// its ticket in the World.
void load_picture(world::World& world, StepIo& io);

}  // namespace game::saves::screen

#pragma once
// Looking closely: the player bends down to a note or picture, the screen
// fades to it, its message is read, and he stands up again.

#include <cstdint>

namespace engine::loads { class Loads; }
namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::inspect {

// What a place gives `look_at_picture`.
struct PictureLook {
  std::uint32_t picture = 0;  // disc file of the still picture
  std::uint32_t message = 0;
  std::uint32_t flag = 0;  // set while the picture is shown; 0 none
  std::uint8_t item = 0;  // put into the inventory at the end; 0 none
  std::uint8_t options = 0;  // bit 0: fade to black before standing up
};

// Steps 0 to 4 of a look: the picture asked for, the player stopped and bent
// down, the screen black and the picture in. True while it works.
bool bend_and_read(world::World& world, engine::loads::Loads& loads, std::uint32_t picture);

// One step of a picture shown full screen with a message over it, on the
// sub-step: the screen fades to black at `speed_in`, the picture comes in at
// `speed_out`, the message is answered, the picture fades out at `speed_out`
// and play fades back at `speed_in`.
void show_message_over_picture(world::World& world, StepIo& io, std::uint32_t picture, std::int32_t speed_in,
                               std::int32_t speed_out, std::int32_t message);
// The same with a second message over the picture dimmed.
void show_messages_over_dimmed_picture(world::World& world, StepIo& io, std::uint32_t picture,
                                       std::int32_t speed_in, std::int32_t speed_out, std::int32_t first,
                                       std::int32_t second);

// One step of looking at a picture.
void look_at_picture(world::World& world, StepIo& io, const PictureLook& look);

}  // namespace game::maps::inspect

#pragma once
// What events show on the whole screen: the shaded borders that scripted
// scenes fade in above and below the picture (narrowing the camera while
// they are in), and full-screen event pictures with their cross-fade.

#include <cstdint>

namespace engine::draw2d { struct Canvas; }
namespace engine::scene { struct Frame; }
namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::events::screen {

// Border statuses place scripts write: 18 fades them in, 22 holds then
// takes them out; 0 resets to the idle 1.
inline constexpr std::int32_t BORDERS_IN = 18;
inline constexpr std::int32_t BORDERS_OUT = 22;

// One step of the borders.
void update_borders(world::World& world, StepIo& io);

// One step of showing the picture of a disc file: mode 0 requests it and
// answers the ticket; 1 waits; 2 draws; 3 and above request once and wait.
// Waiting answers the chunks-loaded answer until it is true, then advances
// the caller's step (the services step when `by_services_step`) and
// answers 1.
std::int64_t picture(world::World& world, StepIo& io, std::int32_t mode, std::uint32_t disc_file,
                     bool by_services_step);
// Pushes the requested picture full screen once it is in (word 0x100); the
// dim flag is used up; the world is hidden for the frame in every case.
void draw_picture(world::World& world, StepIo& io);
// The same on the sprite layer (word 0).
void draw_picture_sprites(world::World& world, StepIo& io);
// Requests disc file 1864 as the event picture.
void read_picture(world::World& world, StepIo& io);
// The second event picture: disc file `disc_file` asked into its slot, and
// drawn full screen at full brightness as the first is.
void ask_second_picture(world::World& world, StepIo& io, std::uint32_t disc_file);
void draw_second_picture(world::World& world, StepIo& io);
// Cross-fades the first picture into the second by bits 5 … 12 of `blend`.
void cross_fade_pictures(world::World& world, StepIo& io, bool first_requested, std::uint32_t first_ticket,
                         bool second_requested, std::uint32_t second_ticket, std::int32_t blend);

}  // namespace game::events::screen

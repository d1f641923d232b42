#pragma once
// The frame looks the places ask for. A place writes the World's look
// request for the step it means (its tick in the low 32 bits, a level in
// bits 32 to 39, the look kind in bits 40 to 47, a cut mark in bit 48), and
// asks again in every step it wants the look; the hand-over turns a request
// of its own step into the frame's look. The level is the Brightness Level
// grey of that step, in place of the place's own: the places ask the blur
// with none, as the picture it draws again holds the last grey already.

#include <cstdint>

namespace engine::scene { struct Frame; }
namespace game::world { struct World; }

namespace game::frame::looks {

// The picture of the step before laid at half over this one's, where
// anything was drawn: the lamp room's haze lit over itself.
inline constexpr std::uint8_t LIT_OVER = 0x70;
// The motion blur: the picture last shown drawn again behind this step's.
inline constexpr std::uint8_t MOTION_BLUR = 0x80;

// The request word of step `tick`.
std::uint64_t request(std::uint32_t tick, std::uint8_t level, std::uint8_t kind, bool cut);

// This step's request: the look `kind` with the grey `level`, and whether
// the picture cuts to a new view in it.
void ask(world::World& world, std::uint8_t level, std::uint8_t kind, bool cut);

// A request of this step into the frame: its look, and its level as the
// frame's grey (laid only when above 0). A cut is the frame's no-blend mark
// and lays no look that step, so that nothing of the old view lies over the
// new one. A request of another step, or of a kind the frame has no look
// for, leaves the frame as it is.
void hand_over(const world::World& world, engine::scene::Frame& frame);

}  // namespace game::frame::looks

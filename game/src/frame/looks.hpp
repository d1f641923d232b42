#pragma once
// The frame looks the places ask for. A place writes the World's look
// request for the step it means (its tick in the low 32 bits, a level in
// bits 32 to 39, the look kind in bits 40 to 47, a cut mark in bit 48), and
// asks again in every step it wants the look; the hand-over turns a request
// of its own step into the frame's look. The level is the Brightness Level
// grey of that step, in place of the place's own: the places ask the blur
// with none, as the picture it draws again holds the last grey already.
//
// Beside it the kept picture's request (its tick in the low 32 bits, its
// kind in bits 32 to 39, its share in bits 40 to 47): a 3D picture kept in
// one step and laid over later ones at a share.

#include <cstdint>

namespace engine::scene { struct Frame; }
namespace game::world { struct World; }

namespace game::frame::looks {

// The picture of the step before laid at half over this one's, where
// anything was drawn: the lamp room's haze lit over itself.
inline constexpr std::uint8_t LIT_OVER = 0x70;
// The motion blur: the picture last shown drawn again behind this step's.
inline constexpr std::uint8_t MOTION_BLUR = 0x80;

// The kept picture's kinds: keep this step's 3D picture; lay the kept one.
inline constexpr std::uint8_t KEEP = 0;
inline constexpr std::uint8_t LAY = 1;

// The request word of step `tick`.
std::uint64_t request(std::uint32_t tick, std::uint8_t level, std::uint8_t kind, bool cut);

// This step's request: the look `kind` with the grey `level`, and whether
// the picture cuts to a new view in it.
void ask(world::World& world, std::uint8_t level, std::uint8_t kind, bool cut);

// The grey of the brightness option as far as the screen's fade shows the
// picture: the dimming (describe::dimming) of 4096 - the fade's shown
// level, the level the places give their looks' steps.
std::uint8_t faded_grey(const world::World& world);

// The kept picture's request word of step `tick`.
std::uint64_t kept_request(std::uint32_t tick, std::uint8_t kind, std::uint8_t share);

// This step's kept picture: KEEP takes the step's 3D picture, LAY lays the
// kept one over it at `share` of 128.
void ask_kept(world::World& world, std::uint8_t kind, std::uint8_t share);

// The requests of this step into the frame. The look request gives its
// look, and its level as the frame's grey (laid only when above 0). A cut
// is the frame's no-blend mark and lays no look that step, so that nothing
// of the old view lies over the new one. The blur lays the picture last
// shown with the grey it was shown with: asked with a grey of its own, the
// step lays that grey alone, as laying it over the blur would add it again
// in every step wherever the step draws nothing. The kept picture's request
// gives the frame's kept look. A request of another step, or of a kind the
// frame has no look for, leaves the frame as it is.
void hand_over(const world::World& world, engine::scene::Frame& frame);

}  // namespace game::frame::looks

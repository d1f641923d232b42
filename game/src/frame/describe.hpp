#pragma once
// The hand-over of a completed pass: the World turned into the frame
// description the renderer draws, in the console game's drawing order, and
// the game picture kept behind the options.

#include <cstdint>
#include <optional>
#include <string_view>

#include "game/src/states.hpp"

namespace engine::draw2d { struct Canvas; }
namespace engine::scene { struct Frame; }
namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::frame::describe {

// The canvas's tag of the Brightness Level grey, the game's own brightness
// rectangle, and the 2D layer it lies on (which the game kept behind the
// options leaves out).
inline constexpr std::int16_t GREY_TAG = 160;
inline constexpr std::uint16_t GREY_LAYER = 160;

// The light kinds of the player's light.
enum class LightKind : std::uint8_t { None = 0, Place = 1, Daylight = 2 };

// The glow-light name of a place: "boiler-lamps", "tv-light",
// "resort-floor", "lighthouse-floor", "carousel"; none elsewhere.
std::optional<std::string_view> glow_light(std::string_view map);

// Whether the place is one the frame marks as grounded.
bool grounded(std::string_view map);

// The name of the player's light for a light kind of 1 or 2: "daylight"
// for 2; else "gunfire-flash" while the flash shows, "place" without a
// carried light, "lighter" for the lighter, "tv-room-flashlight" in
// "map4_s03", else "flashlight".
std::string_view player_light_name(std::uint8_t kind, bool gunfire, bool carries_light, bool lighter,
                                   std::string_view map);

// The dimming of the options' backdrop: min(max(((8b + 4)·t) >> 12, 0), 255).
std::int32_t dimming(std::int32_t brightness, std::int32_t fade_word);

// Whether options page `page` shows the kept game behind it: its backdrop
// byte is the page's own (0, 0, 2, 0 … 0, 1, 1, 0, 3, 3, 3 for pages 1 to
// 19), the page is one of 1, 3, 5 … 9, 13 … 19, a kept frame exists and the
// options were entered from play or the inventory.
bool game_behind(std::int32_t page, std::uint8_t backdrop, bool kept, GameState previous);

// Fills the frame from the World at the end of a completed pass.
void fill(world::World& world, StepIo& io);

// The frame's camera: in play, while the camera's view is in force, its
// own turn (the camera's axes in the world, the columns), its eye in frame
// units, the projection distance and the picture's size, and the frame
// marked not to blend its view when the camera cut in this step; otherwise
// none (a frame without a 3D view).
void hand_over_camera(const world::World& world, engine::scene::Frame& frame);

// The screen fade's grey level and colour to every 2D view of the canvas.
void fade_views(engine::draw2d::Canvas& canvas);

}  // namespace game::frame::describe

#pragma once
// The output chain's numbers and its passes: the Black Level and Look
// records the grade and final programs read, HDR's numbers and the lit area,
// the output paths a frame takes, and the passes that grade the scene, paint
// the 2D over it and lay the picture on the caller's target (or do both at
// once, "shown"), then the readout and the window's note.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/src/black_level.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/hdr.hpp"
#include "engine/core/src/picture.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/canvas.hpp"
#include "engine/gpu/src/picture.hpp"

namespace gpu::renderer {

// The Black Level record (32 bytes): how = (on, grey taken, COLOR, fog left),
// fog = (the fog's bytes, 0).
struct BlackLevelNumbers {
  std::array<float, 4> how{};
  std::array<float, 4> fog{};
  bool operator==(const BlackLevelNumbers&) const = default;
};

// What the Black Level keeps for frames that hold the last picture.
struct BlackLevelKept {
  float grey_taken = 0;
  float fog_left = 0;
  std::array<float, 3> fog{};
};

// The screen's byte for a whole value (the console's line).
float on_line(float whole);
// The whole value a byte shows as (the inverse of the line on its bytes).
float off_line(float byte);
// The console's own write of a whole value; dithered, the value less 4.
float laid(float value, bool dithered);
// The byte the screen shows for a whole value, as the grey's taking works it.
float shown_byte(float whole);
// COLOR by brightness step when the settings give none.
std::int32_t colour_default(std::uint8_t step, bool hdr_profile);

// The Black Level numbers of a frame. `kept` is read when the frame holds the
// last picture and written when it lays the grey.
BlackLevelNumbers black_level_numbers(const engine::black_level::BlackLevel& settings, const engine::scene::Frame& frame,
                                      bool hdr_profile, bool holds_last, BlackLevelKept& kept);

// The Look record (144 bytes, nine 4-vectors).
struct LookNumbers {
  std::array<float, 4> laid{}, drawn{}, how{}, dots_from{}, dots{}, two_d{}, grey_area{}, grey{}, area{};
};
static_assert(sizeof(LookNumbers) == 144);

// The frame's geometry: the game's area on the target and where the picture lies.
struct Geometry {
  std::uint32_t canvas_width = 320, canvas_height = 224;
  std::uint32_t picture_width = 1;         // the width the picture may cover
  engine::picture::Area area;              // the 4:3 area inside it
  engine::picture::Placing placing;        // from the picture settings
  std::uint32_t scene_width = 1, scene_height = 1;
  std::uint32_t largest_factor = 1;
  bool own_pixels = true;  // the scene is drawn at the target's own pixels
  std::array<float, 2> shift{0, 0};  // the game's screen position, in whole target pixels
};

// The frame's picture offset in whole target pixels: a step is one pixel of
// the 320 × 224 game screen on the picture as laid on the target, rounded so
// that the moved picture stays texel for texel.
std::array<float, 2> shift_of(const Geometry& geometry, const std::array<std::int32_t, 2>& offset);

LookNumbers look_numbers(const engine::picture::Picture& picture, const Geometry& geometry, std::uint32_t target_width,
                         std::uint32_t target_height, const std::optional<gpu::canvas::Grey>& grey);

// The lit area of the frame's light, by its kind name: (strength, edge, fade, 0).
std::array<float, 4> lit_area(const engine::hdr::Look& look, const engine::scene::Frame& frame);

// A 2D light's instance: its glow times 1000, rounded half away from zero;
// a negative glow 0.
std::uint32_t glow_instance(float glow);

// The paths the output passes take for this frame's numbers.
gpu::picture::OutputPaths output_paths_of(const BlackLevelNumbers& black, const LookNumbers& look);

// The CPU reference of the final program without HDR (the whole value and
// the fog's share at a pixel): the shown value, 0 to 1.
std::array<float, 3> final_pixel(std::array<float, 3> whole, float fog_share, const BlackLevelNumbers& black,
                                 bool in_light);

}  // namespace gpu::renderer

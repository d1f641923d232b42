#pragma once
// Gathering the frame's draw lists: the effect quads placed from the items,
// a character's fog, and the finishing of the lists (the blended list
// sorted back to front, the marks, the holds after runs of adds and
// subtracts, the area layers that change no pixel).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/camera.hpp"
#include "engine/gpu/src/renderer/records.hpp"
#include "engine/gpu/src/resources.hpp"

namespace gpu::renderer {

// What a frame's gathering found beside its lists.
struct Gathered {
  bool fog_on = false;
  bool fog_layer = false;       // the fog laid as a layer of its own
  bool has_source = false;      // the frame names its light source's kind
  float source_glow = 0;
  std::uint32_t missing = 0;    // things or parts whose mesh or picture is not on the card
  std::uint32_t beyond = 0;     // things past the draw limit
  std::uint32_t in_order = 0;   // draws in the console's order
};

// A glow by light kind (0 for every kind without HDR).
using GlowOf = float (*)(const void* look, std::string_view kind);

// An asked view's narrow lens: the one pixel's clip space is its whole view.
struct AskedView {
  camera::Lens lens;
  std::array<float, 2> pick{0, 0};
};

// Whether view places lie wholly outside one side of the asked view: all
// beyond the same one of its four side planes, or all nearer than its near.
bool outside(const AskedView& asked, std::span<const std::array<float, 3>> view_places);

// Turns the frame into the scratch's opaque and blended lists with their
// records, bone rows and effect corners, then finishes the lists. The
// scratch is emptied first. `glow` (with its `look`) gives a light kind's
// glow when HDR is on; `fire_size` the burning's size factor. With an
// asked view, every room or model part and every item wholly outside it is
// left out.
Gathered gather(Scratch& scratch, resources::Resources& resources, const engine::scene::Frame& frame,
                const camera::ViewRows& rows, float fire_size = 1.0f, GlowOf glow = nullptr,
                const void* look = nullptr, const AskedView* asked = nullptr);

// The record's lighting ways (`texels.w`).
inline constexpr std::uint32_t LIT_SURFACE = 0, LIT_CHARACTER = 1, LIT_ITEM = 2, LIT_AS_HANDED = 3, LIT_FLAT = 4;
// The texel rules (`texels.y`) the lists test.
inline constexpr std::uint32_t TEXELS_FOG_WRITE = 6;
// Programs of the holds.
inline constexpr std::uint32_t PROGRAM_HOLD_BLACK = 5, PROGRAM_HOLD_WHITE = 6;

// The look an item uses at the view depth of its middle: the first whose
// distance lies beyond it, else the last; none without looks.
const engine::scene::Look* look_at(const engine::scene::Item& item, float depth);

// The quad of an item's shape under the camera. `size` is a look's size in
// metres (width and height; a streak's width), when a look gives one.
Quad quad_of(const engine::scene::Item& item, const engine::scene::Camera& camera,
             const std::optional<float>& size = std::nullopt);

// A character's fog (the record's `extra.x`) from its bones' view depths.
float character_fog(const engine::scene::Environment& environment, const camera::ViewRows& rows,
                    std::span<const engine::scene::Transform> bones);

// The blended list's sort key: the fixed place when above 0, else the depth.
float sort_key(const Cmd& cmd);

// Step of the lists' finishing, in order: the blended list sorted (stable,
// greatest key first by the IEEE total order), marks 1 for the draws a
// later one reads, the holds after each run, and `adds_nothing` on area
// layers that change no pixel (read from their records). Uses the
// scratch's spare list; allocates nothing once warm.
void finish_lists(Scratch& scratch);

// The opaque list's last sort: draws in the console's order last, only when
// some command of either list is drawn in order and the list holds two or more.
void sort_opaque_in_order(Scratch& scratch);

}  // namespace gpu::renderer

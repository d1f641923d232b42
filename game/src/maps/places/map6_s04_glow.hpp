#pragma once
// The artefact's screen-space glow: sources stamped into a coarse byte grid
// over the screen, its shimmer, its colour ramp and its quads.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/src/maps/places/map6_s04.hpp"

namespace engine::scene { struct Frame; }

namespace game::maps::places::map6_s04::glow {

void start_flash(world::World& world);
void stop_flash(world::World& world);
void start_quorvex_glow(world::World& world);
void stop_quorvex_glow(world::World& world);
void start_bone_glows(world::World& world);
void stop_bone_glows(world::World& world);
void start_beam(world::World& world);
void stop_beam(world::World& world);

// The colour ramp `name` of the "quorvex" kind of the park's map record;
// none without the record or the kind (a kind without the table stops the
// game).
const std::vector<std::int32_t>* colours(world::World& world, std::string_view name);

// One flat four-cornered glow item handed to the frame: kind 1 as the
// "quorvex" light, any other among the items.
void quad(engine::scene::Frame& frame, std::uint64_t key, const std::array<std::array<float, 3>, 4>& corners,
          const std::array<std::array<std::uint8_t, 3>, 4>& colours, std::int32_t kind, bool near);

}  // namespace game::maps::places::map6_s04::glow

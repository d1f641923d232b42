#pragma once
// The fight with the possessed Vessa round the merry-go-round: the camera
// circling its centre that keeps the player in view, the player's fight
// animations for the park, and the two of them placed on the park's track.

#include <array>
#include <cstdint>

#include "game/src/maps/places/map6_s04.hpp"

namespace game::maps::places::map6_s04::fight {

// The camera's circle round the merry-go-round's centre and its height.
inline constexpr std::int32_t CAMERA_RADIUS = 0x5800, CAMERA_Y = -9830;
// The camera's turn limits, per second.
inline constexpr std::int32_t MOST_TURN = 2867, MOST_HEADING_TURN = 8192;

// The special animations the park adds at places 8 to 11 of the player's
// list, as their eight bytes.
inline constexpr std::array<std::array<std::uint8_t, 8>, 4> FIGHT_SPECIALS{{
    {0x5C, 0x5D, 0xD6, 0x00, 0x25, 0x03, 0x33, 0x03},
    {0x5E, 0x5F, 0xD7, 0x00, 0x34, 0x03, 0x42, 0x03},
    {0x60, 0x61, 0xF0, 0x00, 0x43, 0x03, 0x64, 0x03},
    {0x62, 0x63, 0xF4, 0x00, 0x65, 0x03, 0x86, 0x03},
}};
// Where the park's "corve_fight" rows go among the player's map rows.
inline constexpr std::size_t FIGHT_ROWS_FROM = 16, FIGHT_SPECIALS_FROM = 8;

// The fight's camera: `cut` 1 places it at once, 0 eases it toward its aim.
void fight_camera(world::World& world, std::int32_t cut);
// The park's fight animations into the player's rows and special list.
void add_fight_animations(world::World& world);
// The player and the first character at the track's time.
void corve_and_vessa_on_track(world::World& world);

// The heading the camera aims at from its own bearing `own` about the
// centre: the target `k` inside the window on the camera's side, else the
// window's far limit.
std::int32_t heading_in_window(std::int32_t k, std::int32_t own, bool leading);

}  // namespace game::maps::places::map6_s04::fight

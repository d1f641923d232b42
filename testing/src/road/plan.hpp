#pragma once
// The road's places laid out: each place's room of its own, in the chunk of
// its map kind's cell at the origin (the places of one kind are rooms of
// one stretch of the kind's world, far enough apart that one is never seen
// from another), where it is entered, and the colour code that tells its
// picture from every other place's. Everything here follows from the place
// number and the place's kind, so that a mix-up of two places shows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace testing::road::plan {

// The places of the release.
inline constexpr std::size_t PLACES = 43;

// The hues of the colour code, 36 degrees apart.
inline constexpr std::size_t HUES = 10;

// A place's room, grid units (a sixteenth of the world's) in its kind's
// chunk at cell (0, 0): the inner faces of its four walls.
struct Room {
  std::int32_t x0 = 0, x1 = 0, z0 = 0, z1 = 0;
  // Its group's drawing area in the chunk, around the room.
  std::array<std::int16_t, 4> area{};
};

// A place's colour code: the hue of its floor and the hue of its walls,
// never the same; no two places share the pair.
struct Code {
  std::uint8_t floor = 0, wall = 0;
  friend bool operator==(const Code&, const Code&) = default;
};

// The kinds of the places in the release's order, as the generator gives them.
struct Layout {
  std::vector<std::uint32_t> kinds;

  // The room of place `m`.
  Room room(std::size_t m) const;
  // Where place `m` is entered, world units: a third of its room's width
  // in from its west wall (the last place's 3 m in from its east wall),
  // half a metre in from its south wall, facing north (+z).
  std::array<std::int32_t, 2> entry(std::size_t m) const;
  // The places of the same kind before `m`.
  std::size_t slot(std::size_t m) const;
};

// The code of place `m`.
Code code_of(std::size_t m);
// A hue's colour at full strength, 8 bits a channel.
std::array<std::uint8_t, 3> colour_of(std::uint8_t hue);
// The same as a console texel (5 bits a channel, red lowest).
std::uint16_t texel_of(std::uint8_t hue);
// The hue a pixel shows, when it is coloured enough to tell: the nearest of
// the code's hues within half a step.
std::optional<std::uint8_t> hue_of(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Whether a pixel is grey (its channels within 40% of its brightest one):
// the characters' pictures are greys, the places' codes are hues.
bool grey(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// A pixel count for each hue of the code in an RGB picture (`channels`
// bytes a pixel).
std::array<std::size_t, HUES> hue_counts(std::span<const std::uint8_t> pixels, std::size_t channels);

// A place's music: the song its record names, the room its entry lies in
// (the room grid's cell at the origin) and its record's room layers. Each
// place names a song by its number and is entered in room 4; where its music
// routine would hold every layer of that song down at the start of a game
// with no story flag set, the room or the song is one the routine sounds
// in. Where no room or song would sound there (no music routine, or one
// that waits for the story), the place is silent at its start.
struct Music {
  std::int8_t song = 0;
  // The song that plays: the record's, or the routine's choice where the
  // record names none (1).
  std::int8_t plays = 0;
  std::uint8_t room = 4;
  std::vector<std::uint16_t> room_layers{0};
  bool silent = false;
};
Music music_of(std::size_t m, std::string_view name);

// A place's room grid as its file holds it: bounds in units of 4096, cells
// 40 of them a side, a room number a cell, column by column from the west,
// each column's cells from the south.
struct Rooms {
  std::array<std::int32_t, 4> bounds{};  // west, east, south, north
  std::vector<std::uint8_t> cells;
};
// Every place's grid: the four cells about the origin, rooms 1, 2 and 3
// and, north-east of the origin, the room its music sounds in. Every
// place's room but the opening place's lies whole in that cell; the
// opening place's reaches just past the origin to the south and west. The
// layered place's grid is its own (plan_layers.hpp).
Rooms rooms_of(std::size_t m, std::string_view name);
// The room a point (world units) lies in by the grid; 0 off the grid.
std::uint8_t room_at(const Rooms& rooms, std::int32_t x, std::int32_t z);

// Song number n is played on key SONG_KEY + n, every note of it, below every
// sound effect's key (48 and up).
inline constexpr std::uint8_t SONG_KEY = 8;

// The walls' height drawn (grid units): low, so the camera above sees the
// floor over them; to the player's collision they stand tall.
inline constexpr std::int32_t WALL_HEIGHT = 96;

}  // namespace testing::road::plan

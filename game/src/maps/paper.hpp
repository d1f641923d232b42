#pragma once
// The paper map as the place scenes show it: the map picture, its markings,
// the player's arrow and the closing frames, laid on one list a frame and
// handed on at its end: the map screen's drawing lays it on the canvas, and
// the list handed on is kept in the World's scene track (the last frame's),
// where the scenes' order of calls can be read.

#include <array>
#include <cstdint>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::paper {

enum class Kind : std::uint8_t { Map, Markings, Corve, ClosingFrames, Still };

// One drawing call and its arguments in the order the calls take them.
struct Draw {
  Kind kind = Kind::Map;
  std::array<std::int32_t, 7> args{};
  friend bool operator==(const Draw&, const Draw&) = default;
};

// The draws of one frame.
struct Links {
  std::vector<Draw> draws;
};

// What the scenes keep of the map shown: the still's two display words and
// its marker byte. The pictures asked are the paper map screen's.
struct Shown {
  std::array<std::int32_t, 2> display{};
  std::uint8_t marker = 0;
  std::vector<Draw> handed;  // the last list handed on
};

void draw_map(world::World& world, Links& links, std::int32_t x, std::int32_t y, std::int32_t scale);
void draw_markings(world::World& world, Links& links, std::int32_t mode, std::int32_t map, std::int32_t flag,
                   std::int32_t level, std::int32_t x, std::int32_t y, std::int32_t scale);
void draw_corve(world::World& world, Links& links, std::int32_t map, std::int32_t x, std::int32_t y,
                std::int32_t scale);
void draw_closing_frames(Links& links, std::int32_t progress, std::int32_t x, std::int32_t y, std::int32_t w,
                         std::int32_t h);
// Hands the frame's list on; the list is left empty.
void flush(world::World& world, Links& links, StepIo& io);

// Asks for paper map n's picture through the paper map screen, which lets
// the one asked before go; nothing for a number outside the table.
void read_map_picture(world::World& world, StepIo& io, std::int32_t map);
// The map asked last as a still over the whole screen.
void draw_still(world::World& world, StepIo& io);

// The town map of the old-town scenes: map 1's picture and, when the table
// has a markings byte for it, its markings picture (disc file 1910 + byte).
void read_town_map(world::World& world, StepIo& io);

// The map screen's canvas (320 x 448) or play's (320 x 224), with the
// screen offsets clamped and applied.
void map_screen(world::World& world, StepIo& io, bool on);

}  // namespace game::maps::paper

#pragma once
// The credits roll after an ending: lines of glyphs scroll up over black,
// timed to end with the ending's song, then a closing line comes to rest,
// the screen fades out and play resumes. The same text can be laid as a
// plane in a 3D scene.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace game::world { struct World; }
namespace game::data { struct GameData; }
namespace game { struct StepIo; }

namespace game::screens::credits {

// One glyph of a laid line, in centred coordinates.
struct Glyph {
  std::int32_t x = 0, y = 0;
  std::int32_t u = 0, v = 0, width = 0, height = 0;
  std::uint8_t level = 0;   // 128 is the picture's own brightness
  std::uint8_t shadow = 0;  // 1 for the shadow copies
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

// One glyph of a line laid on a plane.
struct PlaneGlyph {
  std::int32_t u = 0, v = 0, width = 0, height = 24;
  std::int32_t x = 0, y = 0;
  std::int32_t advance = 0;
  std::int32_t size = 24;  // 16 for the letters and marks
  friend bool operator==(const PlaneGlyph&, const PlaneGlyph&) = default;
};

// The roll's state in the World.
struct Roll {
  std::int32_t index = 0;
  std::int32_t song_step = 0;  // 1 to request, 2 waiting for it, 3 playing
  std::int32_t time = 0;       // ticks
  std::int32_t line_time = 0;  // d
  std::int32_t speed = 0;      // 65536 / d
  std::int32_t total = 0;      // lines × d + 480
  bool ready = false;          // a roll was prepared from sound data
  std::vector<std::uint16_t> widths;  // the roll's own copy; alignment codes write into it
  bool picture_asked = false;
  std::uint32_t picture_ticket = 0;
  std::int32_t counter = 0;
};

// Asks for the roll picture and takes a fresh copy of the glyph widths.
void load_roll(world::World& world, StepIo& io);
// Roll n: its song prepared, its timing worked out. False (with a log line)
// for a roll outside the record, a record without lines or a line time of 0.
bool prepare_roll(world::World& world, std::int32_t n);
// Requests the roll's song, then answers true once its voice line has begun
// (at once when it cannot play); the roll time then starts at the roll's
// start time.
bool start_song(world::World& world, StepIo& io);
// The credits screen's work for one step.
void update(world::World& world, StepIo& io);

// Lays one line of glyph codes from x 0 at y; false (with a log line, the
// glyphs laid so far kept) at a code without a width.
bool lay_flat(std::vector<std::uint16_t>& widths, std::span<const std::uint8_t> text, std::int32_t y,
              std::uint8_t shadow, std::vector<Glyph>& glyphs, std::uint8_t level);
// The same for a plane in a 3D scene, letters and marks standing in for
// their ordinary codes at two thirds of their width.
bool lay_plane(const data::GameData& data, std::vector<std::uint16_t>& widths, std::span<const std::uint8_t> text,
               std::int32_t y, std::vector<PlaneGlyph>& glyphs);

}  // namespace game::screens::credits

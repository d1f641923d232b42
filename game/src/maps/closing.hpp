#pragma once
// The closing's still pictures in the World: the five picture slots its
// sequence asks the disc pictures into, the clock the pictures blink and
// slide by, the shake of the last picture's part, and the sequence's own
// small words. Kept apart from the endings' light shows.

#include <array>
#include <cstdint>

namespace game::world { struct World; }

namespace game::maps::closing {

// A picture asked of the file queue: the asked mark and its ticket.
struct Slot {
  std::uint32_t asked = 0;  // 1 once asked
  std::uint32_t ticket = 0;
  friend bool operator==(const Slot&, const Slot&) = default;
};

struct Closing {
  // Slot 0: disc files 1985 then 1988; 1: 1990 then 1989; 2: 1986; 3: 1987;
  // 4: 1991 (the picture sheet the parts are cut from).
  std::array<Slot, 5> pictures{};
  std::int32_t timer = 0;  // the blink clock, Q12 seconds
  std::int8_t shake_x = 0, shake_y = 0;  // the shake of picture part 4
  std::int16_t blink = 0;  // the last picture's blink countdown
  std::uint8_t credits_on = 0;  // 1 while the credits roll runs
  std::uint8_t picture_asked = 0;  // 1 once the credits' picture is asked
  std::uint8_t hum = 0;  // the closing hum's attenuation; 255 not heard
  // The credits roll laid on a plane over the last picture (the glyph
  // widths and the font picture are the credits screen's, `World::credits`).
  std::int32_t roll = 0;  // the Credits record's roll in use
  std::int32_t position = 0;  // screen lines rolled
  std::int32_t line_step = 0;  // lines apart; 0: the roll was left out (counts as finished)
  std::int32_t line_rate = 0;  // 0x10000 / line_step
  std::int32_t end = 0;  // the position at which the last line reaches the top
  // The plane: projection distance, place (x, y, depth), scale, and the
  // cosine and negated sine of its tilt about x (4096 = 1.0).
  std::array<std::int32_t, 7> plane{};
  friend bool operator==(const Closing&, const Closing&) = default;
};

// The cleared game counted once an ending's credits are over: the clear
// count (held at 99), the ending's bit as the last clearing's kind and among
// the cleared endings and the unlocked extras (the options written back),
// and play handed to the status screen, where the results page opens.
void count_cleared(world::World& world, std::uint8_t ending_bit);

}  // namespace game::maps::closing

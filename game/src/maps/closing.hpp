#pragma once
// The closing's still pictures in the World: the five picture slots its
// sequence asks the disc pictures into, the clock the pictures blink and
// slide by, the shake of the last picture's part, and the sequence's own
// small words. Kept apart from the endings' light shows.

#include <array>
#include <cstdint>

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
  friend bool operator==(const Closing&, const Closing&) = default;
};

}  // namespace game::maps::closing

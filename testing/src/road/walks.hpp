#pragma once
// The road's walk between places: two doors and four items lying on the
// floor, laid into three places' map files, and what the walk through them
// must come to. The walk starts from the first place's start save, takes
// its key item, another item that the place's other floor-item routine
// gives, and a box of rounds, goes through a door into a place of the same
// map kind, through another into a place of another kind, and takes the
// flashlight there, and then goes through a door into another room of that
// place. Every door and item opens with the action button inside
// its box, so that a place's run that presses no button passes them by.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "testing/src/road/plan.hpp"

namespace testing::road {
struct Content;
}

namespace testing::road::walks {

// An event's box: its middle (world units) and its half-size both ways, in
// the box shape's units of 1024.
struct Box {
  std::array<std::int32_t, 2> at{};
  std::uint8_t half = 2;
};

// A door of place `from` to place `to`: it leaves the player at `entry`
// facing `heading` (a 12-bit turn, a multiple of 16), and plays the door
// sound pair `pair` of the game's tables, whose sounds are `sounds`: the
// first at the door, the second on arrival. A door to another map loads
// its place; a room change leads into another room of the same map (its
// `to` is its `from`) and keeps the place as it is.
struct Door {
  std::size_t from = 0, to = 0;
  bool room_change = false;
  Box box;
  std::array<std::int32_t, 2> entry{};
  std::int32_t heading = 0;
  std::uint8_t pair = 0;
  std::array<std::uint16_t, 2> sounds{};
};

// An item lying in place `place`: the place's script `script` takes `count`
// of item `item`, asking with map message `message`. These are the numbers
// the place's own script takes, written here as the test's own figures.
struct FloorItem {
  std::size_t place = 0;
  Box box;
  std::uint8_t script = 0;
  std::uint8_t item = 0, count = 1;
  std::int16_t flag = 0;  // the story flag that marks it taken
  std::size_t message = 0;
};

// A box of rounds lying in place `place`: its common pickup (script
// `script`) takes the row `point` - `first` of the place's pickup table by
// the event's point `point`; that row gives story flag `flag` and a box of
// rounds: `base` rounds of item `item` times the ammunition factor, asking
// with message `message`. These are the place's own table's figures,
// written here as the test's own.
struct Rounds {
  std::size_t place = 0;
  Box box;
  std::uint8_t script = 0;
  std::uint8_t point = 0, first = 0;
  std::uint8_t item = 0;
  std::int32_t base = 0;
  std::int16_t flag = 0;
  std::size_t message = 0;
};

// The rounds a box gives: its base times the ammunition factor, the
// more-ammo option plus one, raised to two on the easy setting (difficulty
// -1).
std::int32_t rounds_given(const Rounds& rounds, std::int32_t more_ammo, std::int32_t difficulty);

// The count an inventory holds of `item` after `given` more of it were
// taken where it held `held`: supplies (items 32 to 63) add up to 100 at
// most, ammunition (192 to 223) to 200; of any other item the count held
// stays.
std::int32_t count_after(std::uint8_t item, std::int32_t held, std::int32_t given);

// The inventory's slots: taking an item fills the first free one unless
// all of them are used.
inline constexpr std::size_t INVENTORY_SLOTS = 40;

// The item the light key switches on once it is carried.
inline constexpr std::uint8_t FLASHLIGHT = 224;

// The walk, in the order it is walked.
struct Walk {
  FloorItem key_item;
  FloorItem floor_item;  // by the place's other floor-item routine
  Rounds rounds;
  Door same_kind;   // into a place of the same map kind
  Door other_kind;  // into a place of another map kind
  FloorItem light;  // the flashlight
  Door room_change;  // into another room of the flashlight's place
};
Walk walk(const plan::Layout& layout);

// The places laid as the release's kinds give them.
plan::Layout release_layout();

// Lays the walk's doors, items, points and messages into the places' map
// files and its sound pairs into the game's tables.
void lay(Content& c);

}  // namespace testing::road::walks

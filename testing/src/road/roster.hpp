#pragma once
// The road's own table of the places: for each place of the release, the
// music routine it runs (its own, or the one its name is given by the map
// music's list) and the character kinds it lets live, each with the update
// routine it runs. Written out here by the road from its own reading of the
// places' descriptions, never taken from the game's place table or music
// list: a place handed the wrong routine or kind by the game then plays or
// moves otherwise than the road expects.

#include <cstdint>
#include <span>
#include <string_view>

namespace testing::road::roster {

// The music routines, by what they play.
enum class Music : std::uint8_t {
  none,
  // The places' own routines.
  alley,       // the opening alley's
  cafe,        // the cafe's, waiting for its creature's scene
  last_area,   // the last area's hospital floors' (map7_s00 to map7_s02)
  last_place,  // the last fight's
  // The map music's list, by the map's name.
  town_road,
  boat,
  school_fog,
  school_upstairs,
  gorvane_fight,
  school_after,
  old_town,
  shop_quarter,
  hospital_fog,
  hospital_other,
  otherworld_town,
  sewer,
  sewer_exit,
  lighthouse,
  sewer_deep,
  park,
};

// A character kind a place lets live and the update routine it runs there.
struct Character {
  std::uint8_t kind = 0;
  std::uint8_t routine = 0;
};

struct Place {
  std::string_view name;
  Music music = Music::none;
  std::span<const Character> characters;
};

// The place of a map name; a name the release does not have gets the
// empty place (no music, no characters).
const Place& of(std::string_view name);

// Every place of the release, in the order the place table lists them.
std::span<const Place> all();

}  // namespace testing::road::roster

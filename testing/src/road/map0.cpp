// The places of map 0: what each place's map file holds beyond every
// place's common part.
#include "testing/src/road/content.hpp"

namespace testing::road {

void map0(Content& c) {
  // The tracks the map's scenes ask by name, played in the opening place's
  // room, where the new game's walk starts from the place the first leaves
  // the player: the pair stand.
  static constexpr Figure STANDING[] = {{"HERO", 0, 0, false}, {"WYND", 256, 0, false}};
  for (const char* track : {"CAFE", "CAFE2"}) scene(c, track, STANDING, track_origin(c.place("map0_s00")));
  for (std::size_t m = 0; m < c.places.size(); ++m) {
    Place& p = c.places[m];
    if (p.name.rfind("map0", 0) != 0) continue;
    common(p, m);
  }
}

}  // namespace testing::road

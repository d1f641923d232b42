// The places of map 2: what each place's map file holds beyond every
// place's common part.
#include "testing/src/road/content.hpp"

namespace testing::road {

void map2(Content& c) {
  // The tracks the map's scenes ask by name, played in its first place's room.
  const auto origin = track_origin(c.place("map2_s00"));
  for (const char* track : {"CHRC"}) scene(c, track, PAIR, origin);
  for (std::size_t m = 0; m < c.places.size(); ++m) {
    Place& p = c.places[m];
    if (p.name.rfind("map2", 0) != 0) continue;
    common(p, m);
  }
}

}  // namespace testing::road

// The places of map 3: what each place's map file holds beyond every
// place's common part.
#include "testing/src/road/content.hpp"

namespace testing::road {

void map3(Content& c) {
  // The tracks the map's scenes ask by name, played in its first place's room.
  const auto origin = track_origin(c.place("map3_s00"));
  for (const char* track : {"DWSTWY", "HSPTL2", "HSPTL3", "HP1F03", "DRIVR", "NURSE1", "NURSE2"}) scene(c, track, PAIR, origin);
  for (std::size_t m = 0; m < c.places.size(); ++m) {
    Place& p = c.places[m];
    if (p.name.rfind("map3", 0) != 0) continue;
    common(p, m);
  }
}

}  // namespace testing::road

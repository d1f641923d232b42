// The places of map 6: what each place's map file holds beyond every
// place's common part.
#include "testing/src/road/content.hpp"

namespace testing::road {

void map6(Content& c) {
  // The tracks the map's scenes ask by name, played in its first place's room.
  const auto origin = track_origin(c.place("map6_s00"));
  for (const char* track : {"RSU", "UFO5", "AMUSE1", "AMUSE2", "AMUSE2B", "LOOKAR", "PARK", "SIP", "UFO4"}) scene(c, track, PAIR, origin);
  for (std::size_t m = 0; m < c.places.size(); ++m) {
    Place& p = c.places[m];
    if (p.name.rfind("map6", 0) != 0) continue;
    common(p, m);
  }
}

}  // namespace testing::road

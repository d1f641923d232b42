// The places of map 7: what each place's map file holds beyond every
// place's common part.
#include "testing/src/road/content.hpp"

namespace testing::road {

void map7(Content& c) {
  // The tracks the map's scenes ask by name.
  for (const char* track : {"HSPTL6", "HIDDEN1", "HALLWAY", "KITCHEN1", "ENDAA", "ENDAB", "ENDBA", "ENDBB", "ENDC", "LAST12", "LAST3", "LAST4", "LAST5"}) scene(c, track);
  for (std::size_t m = 0; m < c.places.size(); ++m) {
    Place& p = c.places[m];
    if (p.name.rfind("map7", 0) != 0) continue;
    common(p, m);
  }
}

}  // namespace testing::road

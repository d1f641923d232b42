// The places of map 7: what each place's map file holds beyond every
// place's common part.
#include "testing/src/road/content.hpp"

namespace testing::road {
namespace {

// The last place's first scenes, each started at once when the flag the one
// before it leaves is set and its own closing flag is not: the scene before
// the fight, then the scene after it (the Vexarch's defeat or the Broodel's).
std::vector<game::records::maps::Event> last_place_events() {
  constexpr std::uint8_t CALL = 10;
  const auto call = [](std::int16_t needed, std::int16_t done, std::uint8_t script) {
    return game::records::maps::Event{.needed_flag = needed, .done_flag = done, .play_state = CALL, .parameter = script};
  };
  return {call(0, 577, 2), call(578, 579, 3), call(582, 579, 3)};
}

}  // namespace

void map7(Content& c) {
  // The tracks the map's scenes ask by name.
  for (const char* track : {"HSPTL6", "HIDDEN1", "HALLWAY", "KITCHEN1", "ENDAA", "ENDAB", "ENDBA", "ENDBB", "ENDC", "LAST12", "LAST3", "LAST4", "LAST5"}) scene(c, track);
  for (std::size_t m = 0; m < c.places.size(); ++m) {
    Place& p = c.places[m];
    if (p.name.rfind("map7", 0) != 0) continue;
    common(p, m);
    if (p.name != "map7_s03") continue;
    p.events = last_place_events();
    // The player's reactions to the Broodel's touch in the fight.
    p.specials.push_back({210, 210, 676, 683});
    p.specials.push_back({211, 211, 676, 683});
  }
}

}  // namespace testing::road

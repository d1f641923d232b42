// The places of map 7: what each place's map file holds beyond every
// place's common part.
#include "testing/src/road/content.hpp"

namespace testing::road {
namespace {

// The last place's scenes, each started by the map's own triggers from the
// flags the one before it leaves. The first event whose flag is set fires,
// so later scenes come first; each marks its done flag as it starts. The
// scene before the fight at once; after the Vexarch (578) the scene after
// the fight and the closing picture; after the Broodel (582) the
// conversation, and with the bond the closing with Vessa; then the credits
// and the bookkeeping.
std::vector<game::records::maps::Event> last_place_events() {
  constexpr std::uint8_t CALL = 10;
  const auto call = [](std::uint8_t script, std::int16_t needed, std::int16_t done) {
    return game::records::maps::Event{
        .needed_flag = needed, .done_flag = done, .play_state = CALL, .parameter = script, .transition_flags = 1};
  };
  return {call(8, 588, 875), call(7, 590, 874), call(6, 584, 873), call(7, 587, 872),
          call(4, 579, 871), call(3, 578, 870), call(5, 582, 869), call(2, 0, 851)};
}

}  // namespace

void map7(Content& c) {
  // The tracks the map's scenes ask by name, played in its first place's room.
  for (const char* track : {"HSPTL6", "HIDDEN1", "HALLWAY", "KITCHEN1"})
    scene(c, track, PAIR, track_origin(c.place("map7_s00")));
  // The last place's tracks hold its whole cast, all in its room; the
  // bosses stand 8 m west of where the player takes up the fight, well
  // beyond the Broodel's touch (10240), and the walk from there goes north
  // and east.
  static constexpr Figure LAST_CAST[] = {
      {"HERO", 0, 0},           {"VESSA", 256, 0, false},  {"QUARA", -256, 0, false}, {"BRNIA", 512, 0, false},
      {"DRO", -512, 0, false},  {"OSK", -2048, 0, false},  {"USK", 640, 0, false},    {"LITL", -768, 0, false},
      {"BOS", -2048, 0, false}, {"BIN", 0, 256, false},    {"BABY", 256, 256, false}, {"NU", -256, 256, false},
      {"LIGH", 0, 512, false},  {"L_IN", 0, 640, false},
  };
  for (const char* track : {"ENDAA", "ENDAB", "ENDBA", "ENDBB", "ENDC", "LAST12", "LAST3", "LAST4", "LAST5"})
    scene(c, track, LAST_CAST, track_origin(c.place("map7_s03")));
  // The credits' rolls, one an ending after the first: each sung by a
  // voice line, about five seconds long.
  c.d.credits.rolls = {{4200, 0, 300}, {4201, 12, 300}, {4202, 12, 300}, {4203, 12, 300}, {4204, 12, 300}};
  for (std::size_t m = 0; m < c.places.size(); ++m) {
    Place& p = c.places[m];
    if (p.name.rfind("map7", 0) != 0) continue;
    common(p, m);
    if (p.name != "map7_s03") continue;
    p.events = last_place_events();
    // The player's reactions to the Broodel's touch in the fight, on the
    // table's first status as the blow's are.
    p.specials.push_back({76, 210, 684, 691});
    p.specials.push_back({76, 211, 684, 691});
  }
}

}  // namespace testing::road

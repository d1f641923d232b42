/*
 * Keeps a fixed table that ties a map name to a music routine and to the characters allowed there,
 * and looks places up in it. The character lists are constant arrays, and the table's spans point
 * into them, so several places can share one list without copying it. Nothing is built or changed
 * at run time, so the references and spans handed out hold for the whole run.
 */
#include "testing/src/road/roster.hpp"

#include <array>

namespace testing::road::roster {
namespace {

using C = Character;

// The character kinds of each place, kind and update routine: the Skrell
// (routine 0), the Varrow (1), the Dimmets (2, 3), the Noosel (4), the
// Mirlet (5), the Hollek (6), the Gorvane (7), the Hovrak (8), the Wirenan
// and Wirelath (9, 10), the Tendrak (11), the Sanguel (12) and the cast of
// the scenes (13 to 30).
constexpr C ALLEY[] = {{7, 3}, {8, 3}, {9, 3}, {28, 17}};
constexpr C CAFE[] = {{2, 0}, {26, 16}};
constexpr C TOWN[] = {{2, 0}, {3, 0}, {4, 1}, {5, 1}};
// The entries of TOWN with one more; they are written out again because a span needs its elements
// side by side in one array.
constexpr C TOWN_AND_HOLLEK[] = {{2, 0}, {3, 0}, {4, 1}, {5, 1}, {12, 6}};
constexpr C BOAT[] = {{26, 16}, {27, 16}, {30, 19}, {31, 19}};
constexpr C LIGHTHOUSE[] = {{34, 22}};
constexpr C DEEP_SEWER[] = {{7, 3}, {8, 3}, {9, 3}, {10, 4}};
constexpr C SEWER[] = {{10, 4}, {11, 5}};
constexpr C RESORT_ROAD[] = {{7, 3}, {8, 3}, {9, 3}, {38, 26}, {39, 26}};
constexpr C DROSSLER[] = {{38, 26}, {39, 26}};
constexpr C VESSA[] = {{26, 16}, {27, 16}};
constexpr C TENDRAK[] = {{20, 11}};
constexpr C TEYL[] = {{32, 20}};
constexpr C HOVRAK[] = {{15, 8}};
constexpr C PARK[] = {{6, 2}, {7, 3}, {8, 3}, {9, 3}, {24, 14}, {30, 19}, {31, 19}, {34, 22}, {40, 27}, {43, 30}};
constexpr C OTHER_HOSPITAL[] = {{16, 9}, {17, 9}, {18, 10}, {19, 10}, {32, 20}, {33, 21}, {35, 23}};
// The kinds need not rise: 21 follows 33 here, and the lookup below does not depend on the order.
constexpr C LAST_HALL[] = {{7, 3}, {32, 20}, {33, 21}, {21, 12}, {30, 19}, {35, 23}, {38, 26}, {42, 29}};
constexpr C LAST_FIGHT[] = {{22, 13}, {26, 16}, {27, 16}, {30, 19}, {31, 19}, {33, 21},
                            {34, 22}, {36, 24}, {37, 25}, {38, 26}, {39, 26}, {41, 28}};
constexpr C SCHOOL[] = {{6, 2}, {7, 3}, {8, 3}, {9, 3}};
constexpr C SCHOOL_WING[] = {{6, 2}, {7, 3}, {8, 3}, {9, 3}, {29, 18}};
constexpr C UPSTAIRS[] = {{7, 3}, {8, 3}, {9, 3}, {11, 5}};
constexpr C VALVES[] = {{7, 3}, {8, 3}, {9, 3}, {11, 5}, {25, 15}};
// Used by two places, map1_s05 and map1_s06, which differ in their music alone.
constexpr C GORVANE[] = {{14, 7}};
constexpr C QUARRA[] = {{30, 19}, {31, 19}};
constexpr C MIRLET[] = {{11, 5}};
constexpr C MIRLET_AND_BRINNE[] = {{11, 5}, {34, 22}};
constexpr C WARD[] = {{16, 9}, {17, 9}, {18, 10}, {19, 10}, {21, 12}};
constexpr C WARD_AND_TEYL[] = {{16, 9}, {17, 9}, {18, 10}, {19, 10}, {32, 20}};
constexpr C WARD_AND_MIRLET[] = {{11, 5}, {16, 9}, {17, 9}, {18, 10}, {19, 10}};

using M = Music;

// The size is part of the type: a row too many does not compile, while a row too few would leave a
// place with an empty name at the end. An empty pair of braces in the last column is a place
// without characters.
constexpr std::array<Place, 43> PLACES = {{
    {"map0_s00", M::alley, ALLEY},
    {"map0_s01", M::cafe, CAFE},
    {"map0_s02", M::town_road, {}},
    {"map2_s00", M::old_town, TOWN},
    {"map6_s00", M::lighthouse, TOWN_AND_HOLLEK},
    {"map6_s01", M::boat, BOAT},
    {"map6_s02", M::lighthouse, LIGHTHOUSE},
    {"map6_s03", M::sewer_deep, DEEP_SEWER},
    {"map5_s00", M::sewer, SEWER},
    {"map5_s01", M::sewer_exit, TOWN_AND_HOLLEK},
    {"map5_s02", M::town_road, RESORT_ROAD},
    {"map5_s03", M::town_road, DROSSLER},
    {"map4_s01", M::town_road, VESSA},
    {"map4_s02", M::otherworld_town, TOWN_AND_HOLLEK},
    {"map4_s03", M::otherworld_town, TENDRAK},
    {"map4_s04", M::hospital_other, TEYL},
    {"map4_s05", M::otherworld_town, HOVRAK},
    {"map6_s04", M::park, PARK},
    {"map7_s00", M::last_area, TEYL},
    {"map7_s01", M::last_area, OTHER_HOSPITAL},
    {"map7_s02", M::last_area, LAST_HALL},
    {"map7_s03", M::last_place, LAST_FIGHT},
    {"map1_s00", M::school_fog, SCHOOL},
    {"map1_s01", M::school_fog, SCHOOL_WING},
    {"map1_s02", M::school_upstairs, UPSTAIRS},
    {"map1_s03", M::school_upstairs, VALVES},
    {"map1_s05", M::gorvane_fight, GORVANE},
    {"map1_s06", M::school_after, GORVANE},
    {"map2_s01", M::town_road, QUARRA},
    {"map2_s02", M::shop_quarter, TOWN_AND_HOLLEK},
    {"map2_s04", M::town_road, {}},
    {"map3_s00", M::hospital_fog, DROSSLER},
    {"map3_s01", M::hospital_fog, MIRLET},
    {"map3_s02", M::hospital_other, MIRLET_AND_BRINNE},
    {"map3_s03", M::hospital_other, WARD},
    {"map3_s04", M::hospital_other, WARD_AND_TEYL},
    {"map3_s05", M::hospital_other, WARD_AND_MIRLET},
    {"map3_s06", M::hospital_fog, QUARRA},
    // Places with no entry of their own: their music by their names alone.
    {"map1_s04", M::none, {}},
    {"map2_s03", M::none, {}},
    {"map4_s00", M::shop_quarter, {}},
    {"map4_s06", M::shop_quarter, {}},
    {"map6_s05", M::park, {}},
}};

// A named constant rather than a temporary, so that a reference to it can be returned.
constexpr Place EMPTY{};

}  // namespace

// Compares whole names from the top of the table, and the names there are all different, so at
// most one row matches.
const Place& of(std::string_view name) {
  for (const Place& p : PLACES)
    if (p.name == name) return p;
  // The result's own name is empty here, which lets a caller tell a missing place from one listed
  // with no music and no characters.
  return EMPTY;
}

// A view of the table itself, in its written order, not a copy.
std::span<const Place> all() { return PLACES; }

}  // namespace testing::road::roster

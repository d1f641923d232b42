/*
 * Gathers the place modules into one compile-time table by including their headers and listing the
 * MODULE constant from each. An entry is a PlaceEntry, which, as map0_s00 shows, pairs a place's
 * name with pointers to its hooks, so code that holds the table can reach a place's functions
 * without naming its namespace. Being inline constexpr, the table is one object shared by the
 * sources that include this header.
 */
#pragma once
// The built place modules. A place is one module plus one line here; a table
// row without a module keeps its characters and weather and runs no hook.

#include "game/src/maps/places.hpp"
#include "game/src/maps/places/map0_s00.hpp"
#include "game/src/maps/places/map0_s01.hpp"
#include "game/src/maps/places/map0_s02.hpp"
#include "game/src/maps/places/map1_s00.hpp"
#include "game/src/maps/places/map1_s01.hpp"
#include "game/src/maps/places/map1_s02.hpp"
#include "game/src/maps/places/map1_s03.hpp"
#include "game/src/maps/places/map1_s05.hpp"
#include "game/src/maps/places/map1_s06.hpp"
#include "game/src/maps/places/map2_s00.hpp"
#include "game/src/maps/places/map2_s01.hpp"
#include "game/src/maps/places/map2_s02.hpp"
#include "game/src/maps/places/map2_s04.hpp"
#include "game/src/maps/places/map3_s00.hpp"
#include "game/src/maps/places/map3_s01.hpp"
#include "game/src/maps/places/map3_s02.hpp"
#include "game/src/maps/places/map3_s03.hpp"
#include "game/src/maps/places/map3_s04.hpp"
#include "game/src/maps/places/map3_s05.hpp"
#include "game/src/maps/places/map3_s06.hpp"
#include "game/src/maps/places/map4_s01.hpp"
#include "game/src/maps/places/map4_s02.hpp"
#include "game/src/maps/places/map4_s03.hpp"
#include "game/src/maps/places/map4_s04.hpp"
#include "game/src/maps/places/map4_s05.hpp"
#include "game/src/maps/places/map5_s00.hpp"
#include "game/src/maps/places/map5_s01.hpp"
#include "game/src/maps/places/map5_s02.hpp"
#include "game/src/maps/places/map5_s03.hpp"
#include "game/src/maps/places/map6_s00.hpp"
#include "game/src/maps/places/map6_s01.hpp"
#include "game/src/maps/places/map6_s02.hpp"
#include "game/src/maps/places/map6_s03.hpp"
#include "game/src/maps/places/map6_s04.hpp"
#include "game/src/maps/places/map7_s00.hpp"
#include "game/src/maps/places/map7_s01.hpp"
#include "game/src/maps/places/map7_s02.hpp"
#include "game/src/maps/places/map7_s03.hpp"

namespace game::maps::places {

// The length comes from the entries, so no count has to be kept in step; a new place needs both
// its include above and its entry here. The entries run by map and then by place number, but the
// numbers have gaps: map1_s05 directly follows map1_s03 and sits at index 7. An index is therefore
// no place number, and a place is better told by the name in its entry.
inline constexpr PlaceEntry MODULES[] = {
    map0_s00::MODULE,
    map0_s01::MODULE,
    map0_s02::MODULE,
    map1_s00::MODULE,
    map1_s01::MODULE,
    map1_s02::MODULE,
    map1_s03::MODULE,
    map1_s05::MODULE,
    map1_s06::MODULE,
    map2_s00::MODULE,
    map2_s01::MODULE,
    map2_s02::MODULE,
    map2_s04::MODULE,
    map3_s00::MODULE,
    map3_s01::MODULE,
    map3_s02::MODULE,
    map3_s03::MODULE,
    map3_s04::MODULE,
    map3_s05::MODULE,
    map3_s06::MODULE,
    map4_s01::MODULE,
    map4_s02::MODULE,
    map4_s03::MODULE,
    map4_s04::MODULE,
    map4_s05::MODULE,
    map5_s00::MODULE,
    map5_s01::MODULE,
    map5_s02::MODULE,
    map5_s03::MODULE,
    map6_s00::MODULE,
    map6_s01::MODULE,
    map6_s02::MODULE,
    map6_s03::MODULE,
    map6_s04::MODULE,
    map7_s00::MODULE,
    map7_s01::MODULE,
    map7_s02::MODULE,
    map7_s03::MODULE,
};

}  // namespace game::maps::places

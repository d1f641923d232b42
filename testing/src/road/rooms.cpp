// The map kinds' rooms: every kind's chunk model library, and for every
// kind a place runs in, the chunk of the cell at the origin, where the places
// are entered. One room a kind: the rooms' grounding bake is most of the
// preparation's cost.
#include <algorithm>

#include <fmt/format.h>

#include "convert/tests/file_bytes.hpp"
#include "testing/src/road/content.hpp"

namespace testing::road {
namespace {

constexpr const char* STILL_OBJECTS[] = {
    "BRK_BLD1", "BRK_GLS1", "BRK_GLS2", "FLASH_HI", "IN1_HIDE", "IN_BLD1_", "KNIFE_HI", "MAP_HIDE", "OUT1_HID",
    "OUT_BLD_", "RADIO_HI", "DRINK_NE", "SPHERE_H", "WHEEL_HI", "ITEM_HID", "KEY_HIDE", "PAD_NEAR",
};

}  // namespace

void rooms(Content& c) {
  for (std::size_t k = 0; k < c.kinds.size(); ++k) {
    Kind& kind = c.kinds[k];
    kind.tag = fmt::format("K{}", static_cast<char>('A' + k));
    kind.flags = 0;
    convert::bytes::LibraryDesc library = convert::bytes::one_triangle();
    library.models[0].name = "PROP";
    // The still objects the places' code shows by name (a door's broken
    // glass, the hidden items' stands), a triangle each.
    for (const char* name : STILL_OBJECTS) {
      library.models.push_back(library.models[0]);
      library.models.back().name = name;
    }
    kind.chunk_models = static_cast<std::int32_t>(c.add(file_of(fmt::format("BG/{}LIB.ILM", kind.tag),
                                                                convert::bytes::lay_library(library).bytes.b)));
    const std::string material = kind.tag + "FLOOR";
    const auto colour = static_cast<std::uint16_t>(0x318C + 0x0421 * (k % 8) + (k / 8) * 0x0400);
    c.add(file_of("BG/" + material + ".TIM", picture(16, 16, colour)));
    const bool used = std::any_of(c.places.begin(), c.places.end(), [&](const Place& p) { return p.kind == k; });
    if (used) c.add(file_of(fmt::format("BG/{}.IPD", chunk_name(kind.tag, 0, 0)), room_chunk(0, 0, 8, material)));
  }
}

}  // namespace testing::road

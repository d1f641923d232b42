// The map kinds' rooms: every kind's chunk model library, and for every
// kind a place runs in, the chunk of the cell at the origin, where the places
// are entered. One room a kind: the rooms' grounding bake is most of the
// preparation's cost.
#include <algorithm>

#include <fmt/format.h>

#include "convert/tests/file_bytes.hpp"
#include "testing/src/road/content.hpp"

namespace testing::road {

void rooms(Content& c) {
  for (std::size_t k = 0; k < c.kinds.size(); ++k) {
    Kind& kind = c.kinds[k];
    kind.tag = fmt::format("K{}", static_cast<char>('A' + k));
    kind.flags = 0;
    convert::bytes::LibraryDesc library = convert::bytes::one_triangle();
    library.models[0].name = "PROP";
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

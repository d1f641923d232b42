// Feeds arbitrary bytes to the item model reader, and what it accepts to the
// item mesh builder and its check: nothing may crash, read outside its input
// or allocate without bound, and a mesh built from an accepted file must pass
// its check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "convert/src/items.hpp"

namespace {

// Two placings over the pages and colour rows small files reach.
const std::vector<convert::items::Placed>& placings() {
  static const std::vector<convert::items::Placed> list = {
      {.name = "A", .x = 0, .y = 0, .width = 256, .height = 256, .colour_x = 0, .first_row = 0, .rows = 16, .page = 0},
      {.name = "B", .x = 64, .y = 32, .width = 64, .height = 64, .colour_x = 1, .first_row = 2, .rows = 3, .page = 1}};
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto read = convert::items::models(std::span<const std::uint8_t>(data, size));
  if (!read) return 0;
  for (const auto& model : *read) {
    auto built = convert::items::item_mesh(model, placings());
    if (!built) continue;  // a texel outside its placing
    if (!convert::items::check_item(model, placings(), built->mesh, built->sources)) std::abort();
  }
  return 0;
}

#include "game/src/records/tables3d.hpp"

namespace game::records::tables3d {

engine::Status BloodPools::check() const {
  for (std::size_t i = 0; i < spots.size(); ++i) {
    if (spots[i][0] == 0 || spots[i][2] == 0) return engine::fail("blood_pools: spot {} has a range of 0", i);
  }
  for (std::size_t g = 0; g < starts.size(); ++g) {
    if (starts[g] < 0 || static_cast<std::size_t>(starts[g]) >= spots.size()) {
      return engine::fail("blood_pools: group {} starts at spot {}, outside the {} spots", g, starts[g], spots.size());
    }
  }
  return {};
}

}  // namespace game::records::tables3d

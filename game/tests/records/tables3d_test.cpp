/*
 * Checks that the 3D tables survive storage and that blood pools refuse bad ranges and group
 * starts.
 */
#include "game/src/records/tables3d.hpp"

#include <gtest/gtest.h>

#include "testing/src/fill.hpp"

namespace game::records::tables3d {
namespace {

TEST(tables3d, round_trips_through_a_record_file) {
  EXPECT_EQ(::testing::fill::record_fault<Tables3d>(), "");
}

// The first and third numbers of a spot are its ranges, and neither may be 0. A start must name an
// existing spot: with two spots, 0 and 1 pass while 2 does not, and -1 never does. Empty lists
// pass.
TEST(tables3d, blood_pools_check_their_spots) {
  const struct {
    std::vector<std::int16_t> starts;
    std::vector<std::array<std::int16_t, 4>> spots;
    std::string want;  // empty: fine
  } cases[] = {
      {{0, 1}, {{1, 0, 1, 0}, {2, 0, 2, 0}}, ""},
      {{}, {}, ""},
      {{0}, {{0, 0, 1, 0}}, "blood_pools: spot 0 has a range of 0"},
      {{0}, {{1, 0, 0, 0}}, "blood_pools: spot 0 has a range of 0"},
      {{0, 2}, {{1, 0, 1, 0}, {1, 0, 1, 0}}, "blood_pools: group 1 starts at spot 2, outside the 2 spots"},
      {{-1}, {{1, 0, 1, 0}}, "blood_pools: group 0 starts at spot -1, outside the 1 spots"},
  };
  for (const auto& c : cases) {
    BloodPools pools{c.starts, c.spots, {}};
    auto s = pools.check();
    EXPECT_EQ(s ? std::string() : s.error(), c.want);
  }
}

}  // namespace
}  // namespace game::records::tables3d

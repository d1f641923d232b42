/*
 * Checks that a credits record comes back unchanged from a record file; an empty text means no
 * fault.
 */
#include "game/src/records/credits.hpp"

#include <gtest/gtest.h>

#include "testing/src/fill.hpp"

namespace game::records::credits {
namespace {

TEST(credits, round_trips_through_a_record_file) {
  EXPECT_EQ(::testing::fill::record_fault<Credits>(), "");
}

}  // namespace
}  // namespace game::records::credits

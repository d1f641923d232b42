/*
 * Checks that the item texts come back unchanged from a record file; an empty text means no fault.
 */
#include "game/src/records/items.hpp"

#include <gtest/gtest.h>

#include "testing/src/fill.hpp"

namespace game::records::items {
namespace {

TEST(items, round_trips_through_a_record_file) {
  EXPECT_EQ(::testing::fill::record_fault<ItemTexts>(), "");
}

}  // namespace
}  // namespace game::records::items

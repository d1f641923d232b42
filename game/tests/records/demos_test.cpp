/*
 * Checks that both demo records, the start and the play, come back unchanged from a record file;
 * an empty text means no fault.
 */
#include "game/src/records/demos.hpp"

#include <gtest/gtest.h>

#include "testing/src/fill.hpp"

namespace game::records::demos {
namespace {

TEST(demos, round_trip_through_record_files) {
  EXPECT_EQ(::testing::fill::record_fault<DemoStart>(), "");
  EXPECT_EQ(::testing::fill::record_fault<DemoPlay>(), "");
}

}  // namespace
}  // namespace game::records::demos

/*
 * Checks that stream records survive storage and that a partly filled last frame is not counted.
 * Ten pcm entries make five mono frames; in stereo a frame takes four, so two frames fit and two
 * entries are left over.
 */
#include "game/src/records/streams.hpp"

#include <gtest/gtest.h>

#include "testing/src/fill.hpp"

namespace game::records::streams {
namespace {

TEST(streams, round_trip_through_record_files) {
  EXPECT_EQ(::testing::fill::record_fault<StreamRecord>(), "");
  EXPECT_EQ(::testing::fill::record_fault<VoiceLines>(), "");
}

TEST(streams, frames_count_whole_frames_only) {
  StreamRecord s;
  s.pcm.resize(10);
  EXPECT_EQ(s.frames(), 5u);
  s.stereo = true;
  EXPECT_EQ(s.frames(), 2u);
}

}  // namespace
}  // namespace game::records::streams

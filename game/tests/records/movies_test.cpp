/*
 * Checks that both movie records survive storage and that a picture's name is the movie's name, a
 * dash and the picture's number, with 0 written out too.
 */
#include "game/src/records/movies.hpp"

#include <gtest/gtest.h>

#include "testing/src/fill.hpp"

namespace game::records::movies {
namespace {

TEST(movies, round_trip_through_record_files) {
  EXPECT_EQ(::testing::fill::record_fault<MovieRecord>(), "");
  EXPECT_EQ(::testing::fill::record_fault<MoviePicture>(), "");
}

TEST(movies, picture_names) {
  EXPECT_EQ(MoviePicture::name("intro", 3), "intro-3");
  EXPECT_EQ(MoviePicture::name("intro", 0), "intro-0");
}

}  // namespace
}  // namespace game::records::movies

/*
 * Checks that animation records survive being stored and read, and that a cutscene finds a
 * character's track by name. An empty text from record_fault means no fault was found.
 */
#include "game/src/records/anims.hpp"

#include <gtest/gtest.h>

#include "testing/src/fill.hpp"

namespace game::records::anims {
namespace {

TEST(anims, round_trip_through_record_files) {
  EXPECT_EQ(::testing::fill::record_fault<Anim>(), "");
  EXPECT_EQ(::testing::fill::record_fault<CorveKeyframes>(), "");
  EXPECT_EQ(::testing::fill::record_fault<Cutscene>(), "");
}

// Builds a name as the records store it, closed by a zero byte. The byte after the zero makes a
// lookup that compares the whole stored list fail.
std::vector<std::uint8_t> bytes(std::string_view text) {
  std::vector<std::uint8_t> b(text.begin(), text.end());
  b.push_back(0);
  b.push_back('x');  // after the end mark: not part of the name
  return b;
}

TEST(anims, a_character_track_is_found_by_name_then_by_its_first_four_bytes) {
  Cutscene scene;
  scene.characters.resize(3);
  scene.characters[0].name = bytes("LISA");
  scene.characters[1].name = bytes("CORVE_B");
  scene.characters[2].name = bytes("CORVE");
  EXPECT_EQ(scene.character("CORVE"), &scene.characters[2]);
  EXPECT_EQ(scene.character("LISA"), &scene.characters[0]);
  // No track has this whole name. CORV begins both tracks 1 and 2, and the earlier one is taken.
  EXPECT_EQ(scene.character("CORVE_C"), &scene.characters[1]);  // first four bytes
  EXPECT_EQ(scene.character("LIS"), nullptr);
  EXPECT_EQ(scene.character("DAHL"), nullptr);
}

}  // namespace
}  // namespace game::records::anims

/*
 * Checks how a skeleton's slots are built from a byte-coded part list and how their drawing order
 * follows from the models, by assigning lists and reading back the slots, the count and the order.
 */
#include "game/src/anim/skeleton.hpp"

#include <gtest/gtest.h>

namespace game_anim_skeleton_test {
namespace {

using game::anim::skeleton::Skeleton;
using game::records::models::Models;

std::vector<std::int32_t> parts_of(const Skeleton& s) {
  std::vector<std::int32_t> out;
  for (std::uint32_t i = 0; i < s.count; ++i) out.push_back(s.slots[i].part);
  return out;
}

TEST(Skeleton, PartListsAreRunCoded) {
  struct Case {
    std::vector<std::uint8_t> list;
    std::vector<std::int32_t> parts;
  };
  // 253 counts up from the part before it to the byte after it, so 5, 253, 8 gives 5 to 8. With
  // nothing before it the count starts at 0.
  const std::vector<Case> cases{
      {{5, 253, 8, 254}, {5, 6, 7, 8}},
      {{253, 3}, {0, 1, 2, 3}},
      {{254}, {}},
      {{}, {}},
      {{1, 2}, {1, 2}},            // ends without 254
      {{4, 253}, {4, 5}},          // a final 253 yields one more
      {{0, 253, 2, 254, 9}, {0, 1, 2}},
      {{200, 7}, {-56, 7}},        // parts are signed bytes
      {{252, 253, 255}, {-4, -3}},  // counting up reaches 254 and ends
  };
  for (const auto& c : cases) {
    Skeleton s;
    s.assign_list(Models{}, c.list);
    EXPECT_EQ(parts_of(s), c.parts) << c.list.size();
  }
}

TEST(Skeleton, EverySlotIsHiddenAlsoBeyondTheCount) {
  Skeleton s;
  const std::vector<std::uint8_t> long_list{0, 253, 5, 254};
  s.assign_list(Models{}, long_list);
  for (auto& slot : s.slots) slot.hidden = 0;
  const std::vector<std::uint8_t> short_list{2, 254};
  s.assign_list(Models{}, short_list);
  EXPECT_EQ(s.count, 1u);
  // A shorter list lowers the count to 1 but keeps all 6 slots, so readers must stop at the count.
  ASSERT_EQ(s.slots.size(), 6u);
  for (const auto& slot : s.slots) EXPECT_EQ(slot.hidden, 1);
  EXPECT_EQ(s.slots[5].part, 5);  // left from the longer list
}

TEST(Skeleton, OrderFollowsTheDrawOrderOfEachModel) {
  Models model;
  model.models.resize(4);
  model.draw_order = {2, 0, 2};  // the fourth model has no entry: matches no slot
  Skeleton s;
  const std::vector<std::uint8_t> list{0, 1, 2, 2, 254};
  s.assign_list(model, list);
  // An entry adds each slot that holds its part: 2 gives slots 2 and 3, then 0 gives slot 0. Slot
  // 1 is left out, as no entry names part 1.
  EXPECT_EQ(s.order, (std::vector<std::uint32_t>{2, 3, 0, 2, 3}));
}

}  // namespace
}  // namespace game_anim_skeleton_test

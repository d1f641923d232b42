#include "game/src/chars.hpp"

#include <gtest/gtest.h>

#include "game/src/world.hpp"
#include "game/tests/boot_fixture.hpp"

namespace {

using game::chars::Chars;
using game::chars::Character;
using game::chars::KindExtras;
namespace extras = game::chars::extras;

TEST(Slots, AFreshSlotPastTheEndGrowsTheListWithEmptySlots) {
  Chars chars;
  Character& slot = game::chars::spawn::fresh(chars, 3);
  EXPECT_EQ(chars.slots.size(), 4u);
  EXPECT_EQ(slot.id, 1);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(chars.slots[i].kind, 0) << i;
    EXPECT_EQ(chars.slots[i].used, 0) << i;
    EXPECT_EQ(chars.slots[i].extras.tag(), 0) << i;
  }
}

TEST(Slots, AResetClearsEverythingButUsedAndGivesTheNextId) {
  Chars chars;
  Character& first = game::chars::spawn::fresh(chars, 0);
  first.used = 1;
  first.kind = 7;
  first.health = 100;
  first.position = {1, 2, 3};
  first.shape.extras.push_back({});
  first.attack.hit_ids = {4, 5};
  first.extras.as<extras::Hollek>().timer = 9;
  const std::int32_t id = first.id;
  Character& again = game::chars::spawn::fresh(chars, 0);
  EXPECT_EQ(again.id, id + 1);
  EXPECT_EQ(again.used, 1);
  Character expected;
  expected.id = again.id;
  expected.used = 1;
  EXPECT_EQ(again, expected);
}

TEST(Slots, AReservedSlotKeepsUsedThroughAReset) {
  game::world::World world(game::testing::boot_data());
  game::chars::reserve_place(world, 2);
  ASSERT_EQ(world.chars.slots.size(), 3u);
  EXPECT_EQ(world.chars.slots[2].used, 1);
  EXPECT_EQ(world.chars.slots[2].kind, 0);
  EXPECT_EQ(world.chars.slots[1].used, 0);
  game::chars::spawn::fresh(world.chars, 2);
  EXPECT_EQ(world.chars.slots[2].used, 1);
}

TEST(Extras, TagsAreTheKindNumbersPlaceCodeReads) {
  struct Case {
    KindExtras extras;
    std::uint8_t tag;
  };
  const Case cases[] = {
      {{extras::None{}}, 0},         {{extras::Gorvane{}}, 1},      {{extras::Dimmet{}}, 3},
      {{extras::Vessa{}}, 4},        {{extras::AirSkrell{}}, 5},    {{extras::Varrow{}}, 6},
      {{extras::Hovrak{}}, 8},       {{extras::Tendrak{}}, 9},      {{extras::MonsterVessa{}}, 10},
      {{extras::Broodel{}}, 11},     {{extras::Vexarch{}}, 12},     {{extras::Mirlet{}}, 13},
      {{extras::LarvalDimmet{}}, 14}, {{extras::Hollek{}}, 15},     {{extras::Wirenan{}}, 16},
      {{extras::Sanguel{}}, 17},     {{extras::HangedNoosel{}}, 18}, {{extras::Cat{}}, 19},
  };
  for (const auto& c : cases) EXPECT_EQ(c.extras.tag(), c.tag);
}

TEST(Extras, AskingForAnotherKindSwapsInItsZeroedFields) {
  KindExtras e;
  e.as<extras::Dimmet>().timer = 5;
  EXPECT_EQ(e.as<extras::Dimmet>().timer, 5);  // the same kind keeps its fields
  EXPECT_EQ(e.get<extras::Cat>(), nullptr);
  e.as<extras::Cat>().second_meow = 1;
  EXPECT_EQ(e.tag(), 19);
  EXPECT_EQ(e.as<extras::Dimmet>().timer, 0);
  EXPECT_EQ(e.tag(), 3);
}

}  // namespace

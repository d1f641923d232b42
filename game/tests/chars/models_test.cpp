#include "game/src/chars/models.hpp"

#include <gtest/gtest.h>

namespace {

namespace md = game::chars::models;

std::vector<md::KindModel> kind_with_slots(std::int32_t kind, std::uint32_t count) {
  std::vector<md::KindModel> models(1);
  models[0].kind = kind;
  models[0].skeleton.slots.resize(count);
  models[0].skeleton.count = count;
  return models;
}

std::string shown(const md::KindModel& m) {
  std::string s;
  for (const auto& slot : m.skeleton.slots) s += slot.hidden ? '.' : 'x';
  return s;
}

TEST(SwapMeshes, StatesOfEachKind) {
  struct Case {
    std::int32_t kind;
    std::uint8_t state;
    std::uint32_t count;
    std::string start, after;
  };
  const std::vector<Case> cases{
      {30, 0, 5, "xxxxx", "xxxxx"},
      {30, 2, 5, "xxxxx", ".xx.x"},
      {31, 1, 4, "....", "x..."},
      {30, 3, 4, "xxxx", "...x"},
      {30, 4, 4, "xxxx", "...."},
      {38, 0x04, 7, "xxxxxxx", "xxxx..x"},
      {39, 0x23, 7, "xxxxxxx", ".x..xx."},
      {38, 0x30, 5, ".....", ".xx.."},  // slots past the count are left alone
      {26, 0x11, 22, std::string(22, 'x'), std::string(19, 'x') + ".x."},
      {27, 0x22, 22, std::string(22, '.'), std::string(18, '.') + "xxxx"},
      {24, 0x12, 4, "xxxx", "x..x"},
      {24, 0x21, 4, "....", "xxx."},
      {14, 0xF1, 35, std::string(35, '.'), std::string(26, '.') + std::string(9, 'x')},
      {14, 0x02, 35, std::string(35, 'x'), std::string(17, 'x') + std::string(9, 'x') + std::string(9, '.')},
      {12, 0x11, 3, "xxx", "xxx"},  // other kinds unchanged
  };
  for (const auto& c : cases) {
    auto models = kind_with_slots(c.kind, c.count);
    models[0].skeleton.slots.resize(c.start.size());
    for (std::size_t i = 0; i < c.start.size(); ++i) models[0].skeleton.slots[i].hidden = c.start[i] == '.';
    md::swap_meshes(models, c.kind, c.state);
    EXPECT_EQ(shown(models[0]), c.after) << c.kind << " " << int{c.state};
  }
}

TEST(SwapMeshes, OnlyTheFirstEntryOfTheKind) {
  auto models = kind_with_slots(30, 4);
  models.push_back(models[0]);
  md::swap_meshes(models, 30, 1);
  EXPECT_EQ(shown(models[0]), "x...");
  EXPECT_EQ(shown(models[1]), "xxxx");
  md::swap_meshes(models, 31, 1);  // no entry: nothing
}

TEST(SwapPairs, RunCodedListsAndWays) {
  auto models = kind_with_slots(0, 8);
  const std::vector<std::uint8_t> a{1, 253, 3, 254}, b{5, 7}, none{254};
  md::swap_pairs(models[0].skeleton, 0x01, a, b, none, none);
  EXPECT_EQ(shown(models[0]), "xxxxx.x.");
  md::swap_pairs(models[0].skeleton, 0x02, a, b, none, none);
  EXPECT_EQ(shown(models[0]), "x...xxxx");
  md::swap_pairs(models[0].skeleton, 0x10, a, b, b, a);  // high bits 1: hide D (a), show C (b)
  EXPECT_EQ(shown(models[0]), "x...xxxx");
  md::swap_pairs(models[0].skeleton, 0x03, a, b, none, none);  // other values change nothing
  EXPECT_EQ(shown(models[0]), "x...xxxx");
}

}  // namespace

/*
 * Expands short lists of played statuses into full animation tables and numbers the shape lists
 * that go with them. A status listed in dimmet_rows or noosel_rows becomes two rows in rows_of:
 * itself and the blend leading into it. The shape rows come from creatures::shape_list, with list
 * numbers 200 to 220 for the Dimmet and NOOSEL_LIST for the Noosel, so a row can be traced to its
 * list. All of it is put into a map record by fill, which replaces what stood there for these two
 * creatures.
 */
#include "testing/src/pack_tables.hpp"

#include <string_view>

#include "game/src/anim/playback.hpp"
#include "testing/src/creatures.hpp"

namespace testing::pack_tables {

namespace {

using game::records::maps::CharacterAnim;
using game::records::maps::DimmetShapes;
using game::records::maps::Shapes;

constexpr std::uint8_t ONCE = game::anim::playback::ONCE, LOOP = game::anim::playback::LOOP, BLEND = 2;
constexpr std::int32_t PLAYED_SPEED = 0x1E000;  // 30 keyframes a second
// PLAYED_SPEED is 122880 for 30 keyframes a second, or 4096 for one, so by the same scale this is
// 8 a second.
constexpr std::int32_t BLEND_SPEED = 0x8000;

// A played status: its keyframes, how it plays and where it leads. The
// even status before it blends into it.
struct Played {
  std::uint8_t status;
  std::int16_t first, last;
  std::uint8_t playback;
  std::uint8_t next;
};

// Each played status must be below count, as nothing checks it, and odd, since the row before it
// is overwritten with its blend. For {5, 4, 19, ONCE, 52}, row 5 plays keyframes 4 to 19 once and
// leads to 52, while row 4 blends to keyframe 4 and leads to 5.
std::vector<CharacterAnim> rows_of(std::size_t count, std::initializer_list<Played> played) {
  std::vector<CharacterAnim> rows(count);
  for (std::size_t s = 0; s < count; ++s) {
    const auto status = static_cast<std::uint8_t>(s);
    // The default for a status nobody lists: it loops on keyframe 0 and leads to itself, so no row
    // is left without a valid next status.
    rows[s] = {LOOP, status, status, false, PLAYED_SPEED, 0, 0};
  }
  for (const Played& p : played) {
    rows[p.status] = {p.playback, p.status, p.next, false, PLAYED_SPEED, p.first, p.last};
    const auto even = static_cast<std::uint8_t>(p.status - 1);
    // Status 1 would put its blend in row 0, which keeps its default loop instead. The -1 stands
    // where a played row has its first keyframe; the blend's target is in the last.
    if (even != 0) rows[even] = {BLEND, even, p.status, false, BLEND_SPEED, -1, p.first};
  }
  return rows;
}

// The Dimmet's lists in the record's order with the rows their statuses read.
struct ListLength {
  // A pointer to member, so that one loop can fill all the differently named lists.
  Shapes DimmetShapes::*rows;
  std::int32_t count;
};
// The order here decides the list numbers, so a new entry in the middle renumbers those after it.
// The counts cover the keyframes played: from_96 has 11 rows for 96 to 106.
constexpr ListLength DIMMET_LISTS[] = {
    {&DimmetShapes::base, 1},      {&DimmetShapes::from_353, 10}, {&DimmetShapes::from_339, 8},
    {&DimmetShapes::from_346, 8},  {&DimmetShapes::from_362, 16}, {&DimmetShapes::from_378, 16},
    {&DimmetShapes::from_96, 11},  {&DimmetShapes::from_394, 13}, {&DimmetShapes::from_407, 20},
    {&DimmetShapes::pose_52, 1},   {&DimmetShapes::pose_34, 1},   {&DimmetShapes::pose_36, 1},
    {&DimmetShapes::from_427, 16}, {&DimmetShapes::from_461, 16}, {&DimmetShapes::from_50, 45},
    {&DimmetShapes::from_129, 29}, {&DimmetShapes::from_158, 20}, {&DimmetShapes::from_0, 20},
    {&DimmetShapes::from_4, 16},   {&DimmetShapes::from_20, 31},  {&DimmetShapes::from_477, 30},
};
// Starts well above NOOSEL_LIST, so that the two creatures' list numbers cannot meet.
constexpr std::int32_t FIRST_DIMMET_LIST = 200;

}  // namespace

// A next status that is even goes through a blend, an odd one is entered at once. Status 43 ends
// on keyframe 361 and leads to 62, which blends into 63, a loop holding 361. Statuses 69 and 71 go
// straight to 17 and 19. Unlisted pairs, such as 12 and 13, keep the default loop.
std::vector<CharacterAnim> dimmet_rows() {
  return rows_of(96, {
                         {1, 0, 0, LOOP, 1},        {3, 0, 3, ONCE, 52},       {5, 4, 19, ONCE, 52},
                         {7, 6, 19, ONCE, 52},      {9, 20, 49, ONCE, 34},     {11, 20, 49, ONCE, 34},
                         {15, 50, 65, ONCE, 60},    {17, 70, 82, LOOP, 17},    {19, 83, 95, LOOP, 19},
                         {21, 96, 106, ONCE, 52},   {23, 107, 128, ONCE, 54},  {25, 129, 157, ONCE, 54},
                         {27, 158, 175, ONCE, 54},  {29, 176, 176, LOOP, 29},  {31, 176, 240, ONCE, 36},
                         {35, 34, 34, LOOP, 35},    {37, 36, 36, LOOP, 37},    {39, 339, 345, ONCE, 64},
                         {41, 346, 352, ONCE, 66},  {43, 353, 361, ONCE, 62},  {45, 362, 377, ONCE, 54},
                         {47, 378, 393, ONCE, 54},  {49, 394, 406, ONCE, 52},  {51, 407, 426, ONCE, 34},
                         {53, 52, 52, LOOP, 53},    {55, 427, 442, LOOP, 55},  {57, 443, 460, LOOP, 57},
                         {61, 477, 506, LOOP, 61},  {63, 361, 361, LOOP, 63},  {65, 345, 345, LOOP, 65},
                         {67, 352, 352, LOOP, 67},  {69, 461, 476, ONCE, 17},  {71, 461, 476, ONCE, 19},
                         {73, 96, 106, ONCE, 52},   {75, 477, 506, LOOP, 75},  {77, 353, 361, ONCE, 52},
                         {79, 339, 345, ONCE, 34},  {81, 346, 352, ONCE, 36},  {83, 378, 393, ONCE, 36},
                         {85, 0, 3, ONCE, 34},      {87, 6, 19, ONCE, 34},     {89, 4, 19, ONCE, 34},
                         {91, 159, 167, ONCE, 36},  {95, 294, 320, ONCE, 95},
                     });
}

DimmetShapes dimmet_shapes() {
  DimmetShapes shapes;
  std::int32_t list = FIRST_DIMMET_LIST;
  for (const ListLength& l : DIMMET_LISTS) shapes.*l.rows = creatures::shape_list(list++, l.count);
  return shapes;
}

// Statuses 38 to 41 are not listed and keep the default loop. Statuses 3, 5 and 7 enter the loop
// at 31 directly, whereas 11 reaches it through the blend at 30.
std::vector<CharacterAnim> noosel_rows() {
  return rows_of(48, {
                         {1, 0, 0, LOOP, 1},        {3, 0, 50, ONCE, 31},      {5, 51, 86, ONCE, 31},
                         {7, 87, 97, ONCE, 31},     {9, 98, 110, ONCE, 28},    {11, 116, 134, ONCE, 30},
                         {13, 150, 150, LOOP, 13},  {15, 151, 151, LOOP, 15},  {17, 154, 165, ONCE, 28},
                         {19, 166, 175, ONCE, 30},  {21, 176, 195, ONCE, 24},  {23, 192, 200, ONCE, 26},
                         {25, 202, 210, LOOP, 25},  {27, 211, 215, LOOP, 27},  {29, 222, 231, LOOP, 29},
                         {31, 232, 241, LOOP, 31},  {33, 245, 259, ONCE, 30},  {35, 262, 277, LOOP, 35},
                         {37, 277, 286, LOOP, 37},  {43, 202, 210, ONCE, 24},  {45, 211, 215, ONCE, 26},
                         {47, 166, 175, ONCE, 26},
                     });
}

void fill(game::records::maps::Map& record) {
  // The names and the tables are matched by index, so anim_tables must be at least as long as
  // anim_characters; other characters keep their tables.
  for (std::size_t i = 0; i < record.anim_characters.size(); ++i) {
    if (record.anim_characters[i] == "dimmet") record.anim_tables[i] = dimmet_rows();
    if (record.anim_characters[i] == "hanged_noosel") record.anim_tables[i] = noosel_rows();
  }
  record.dimmet_shapes = dimmet_shapes();
  for (auto& t : record.kind_tables) {
    // Replaces the kind's whole set of shapes, not just its "keyframes" entry.
    if (t.character == "hanged_noosel") t.shapes = {{"keyframes", creatures::shape_list(NOOSEL_LIST, 120)}};
  }
}

}  // namespace testing::pack_tables

/*
 * Checks the bookkeeping that packs charts into a layered atlas, on the CPU alone. Shelves places
 * charts in rows on one 2048 x 2048 layer; Atlas holds one Shelves per layer along with that
 * layer's owners and the frame it was last used, and grows or takes a layer back when a chart fits
 * nowhere. Owner says who a chart belongs to, so that a reclaimed layer can report whose charts
 * are gone. Blocks is a separate allocator for runs of records, with a free list and an end mark.
 */
#include "engine/gpu/src/ground/atlas.hpp"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace gpu::ground::atlas {
namespace {

using At = std::optional<std::array<std::uint32_t, 2>>;
using Runs = std::vector<std::array<std::uint32_t, 2>>;

Owner room(const char* name) { return {Owner::Room{name}}; }

// A chart joins a shelf if it is no taller than the shelf and at least three quarters of its
// height, or if the shelf is at most 8 high. Otherwise it opens a new shelf at the top. Height 3
// skips the shelf of 10, as 12 < 30, and joins the shelf of 7.
TEST(Shelves, HeightsTenEightSeven) {
  Shelves s;
  EXPECT_EQ(s.place(5, 10), (At{{0, 0}}));
  EXPECT_EQ(s.place(5, 8), (At{{5, 0}}));  // 4 x 8 = 32 is not below 3 x 10
  EXPECT_EQ(s.place(5, 7), (At{{0, 10}}));  // 28 is
  EXPECT_EQ(s.place(5, 3), (At{{5, 10}}));  // a shelf of 8 rows or fewer takes any lower chart
  EXPECT_EQ(s.place(2049, 1), At{});
  Shelves nine;
  EXPECT_EQ(nine.place(1, 9), (At{{0, 0}}));
  EXPECT_EQ(nine.place(1, 3), (At{{0, 9}}));  // a shelf of 9 is no longer low
  Shelves whole;
  EXPECT_EQ(whole.place(2048, 2048), (At{{0, 0}}));
  EXPECT_EQ(whole.place(1, 1), At{});
  Shelves wide;
  EXPECT_EQ(wide.place(2040, 4), (At{{0, 0}}));
  EXPECT_EQ(wide.place(8, 4), (At{{2040, 0}}));
  EXPECT_EQ(wide.place(1, 4), (At{{0, 4}}));  // the shelf's end is at the side
}

// Owners of different kinds differ even when their contents look alike, as the room and the face
// that share a name do. Faces hold their name by pointer, so two separate strings with the same
// text check that the text is compared and not the address.
TEST(Owners, Equality) {
  const auto shared = std::make_shared<const std::string>("AA0000");
  const auto copy = std::make_shared<const std::string>("AA0000");
  still::Key k;
  k.area = 7, k.mesh = 3, k.turn[8] = 4096, k.place = {1, 2, 3};
  still::Key other = k;
  other.turn[4] = 1;
  struct Case {
    Owner a, b;
    bool equal;
  } cases[] = {
      {{Owner::Bake{}}, {Owner::Bake{}}, true},
      {room("AA0000"), room("AA0000"), true},
      {room("AA0000"), room("AA0100"), false},
      {{Owner::Placement{k}}, {Owner::Placement{k}}, true},
      {{Owner::Placement{k}}, {Owner::Placement{other}}, false},
      {{Owner::Face{shared, 4}}, {Owner::Face{copy, 4}}, true},  // by the name's content
      {{Owner::Face{shared, 4}}, {Owner::Face{copy, 5}}, false},
      {room("AA0000"), {Owner::Face{shared, 0}}, false},
      {{Owner::Bake{}}, room(""), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal);
}

// An atlas of `layers` layers each filled by one whole chart of its own room.
Atlas full(std::uint32_t layers) {
  // The 8 is the most layers the atlas may grow to. Each chart fills its layer, so the next has to
  // go to the following one, and all are marked as used in frame 1.
  Atlas a = Atlas::of(layers, 8);
  for (std::uint32_t l = 0; l < layers; ++l) {
    const std::string name = fmt::format("R{}", l);
    const auto p = a.place(2048, 2048, room(name.c_str()), 1);
    EXPECT_TRUE(p && p->at[2] == l);
  }
  return a;
}

TEST(Atlas, GrowsTwoFourEight) {
  Atlas a = full(2);
  auto p = a.place(10, 10, room("X"), 2);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->grown_from, 2u);
  EXPECT_EQ(a.layers, 4u);
  EXPECT_EQ(p->at, (std::array<std::uint32_t, 3>{0, 0, 2}));
  EXPECT_EQ(a.shelves.size(), 4u);
  // The new chart marks layer 2 with frame 2; layer 3 came with the same doubling and is still at
  // 0.
  EXPECT_EQ(a.last_used, (std::vector<std::uint64_t>{1, 1, 2, 0}));
  Atlas b = full(4);
  p = b.place(10, 10, room("X"), 2);
  EXPECT_EQ(p->grown_from, 4u);
  EXPECT_EQ(b.layers, 8u);
  EXPECT_EQ(p->at[2], 4u);
  Atlas none = Atlas::of(0, 8);
  p = none.place(1, 1, room("X"), 0);
  EXPECT_EQ(p->grown_from, 0u);  // a count of 0 grows to 1
  EXPECT_EQ(none.layers, 1u);
  Atlas c = full(8);
  c.last_used.assign(8, 5);
  // The frame equals every layer's last use, so none may be taken back and the call has to fail.
  EXPECT_FALSE(c.place(1, 1, room("X"), 5));  // no ninth layer, every layer in use
  EXPECT_EQ(c.layers, 8u);
}

TEST(Atlas, TakesTheLeastRecentlyUsedLayerBack) {
  Atlas a = full(8);
  // Layer 5 has the smallest frame, 3, so it goes first; layer 7 with 4 would be next. The second
  // owner added below checks that all the layer's owners are reported, not just one.
  a.last_used = {9, 9, 9, 9, 9, 3, 9, 4};
  const Owner also{Owner::Face{std::make_shared<const std::string>("R5"), 2}};
  a.owners[5].push_back(also);
  const auto before = a.owners;
  const auto p = a.place(30, 20, room("new"), 10);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->at, (std::array<std::uint32_t, 3>{0, 0, 5}));
  EXPECT_TRUE(p->took_back);
  EXPECT_FALSE(p->grown_from);
  EXPECT_EQ(p->let_go, (std::vector<Owner>{room("R5"), also}));
  EXPECT_EQ(a.owners[5], (std::vector<Owner>{room("new")}));
  EXPECT_EQ(a.last_used[5], 10u);
  ASSERT_EQ(a.shelves[5].shelves.size(), 1u);
  // A shelf is stored as its y, its height and the width used so far: the 30 x 20 chart gives 0,
  // 20, 30. A single shelf shows the old full-layer one was cleared.
  EXPECT_EQ(a.shelves[5].shelves[0], (std::array<std::uint32_t, 3>{0, 20, 30}));
  EXPECT_EQ(a.shelves[5].top, 20u);
  for (std::uint32_t l = 0; l < 8; ++l) {
    if (l != 5) { EXPECT_EQ(a.owners[l], before[l]); }
  }

  // A tie goes to the lowest layer; a layer used this frame is never taken.
  Atlas t = full(8);
  t.last_used = {10, 10, 4, 10, 4, 10, 10, 10};
  EXPECT_EQ(t.place(1, 1, room("x"), 10)->at[2], 2u);
  EXPECT_EQ(t.place(1, 1, room("x"), 10)->at[2], 2u);  // now on layer 2's fresh shelf
  t = full(8);
  t.last_used.assign(8, 10);
  // A refused placement must leave owners and frames as they were, so a copy is kept to compare
  // with. The 2049-wide chart is refused too, though frame 11 would allow taking a layer: it fits
  // in none.
  const Atlas kept = t;
  EXPECT_FALSE(t.place(1, 1, room("x"), 10));
  EXPECT_EQ(t.owners, kept.owners);
  EXPECT_EQ(t.last_used, kept.last_used);
  EXPECT_FALSE(t.place(2049, 1, room("x"), 11));
}

// Frames 3, 1 and 2 leave the layer at 3, so a late call with an older frame can't make it look
// older than it is.
TEST(Atlas, OwnersOncePerLayerAndForgotten) {
  Atlas a = Atlas::of(2, 8);
  a.place(4, 4, room("A"), 3);
  a.place(4, 4, room("A"), 1);
  a.place(4, 4, {Owner::Bake{}}, 2);
  EXPECT_EQ(a.owners[0], (std::vector<Owner>{room("A"), {Owner::Bake{}}}));
  EXPECT_EQ(a.last_used[0], 3u);  // never lowered
  a.owners[1].push_back(room("A"));
  forget(a.owners, room("A"));
  EXPECT_EQ(a.owners[0], (std::vector<Owner>{{Owner::Bake{}}}));
  EXPECT_TRUE(a.owners[1].empty());
  a.empty();
  EXPECT_EQ(a.layers, 2u);
  EXPECT_TRUE(a.owners[0].empty());
  EXPECT_EQ(a.last_used[0], 0u);
  // A whole-layer chart fits on layer 0 again, which shows that emptying cleared the shelves as
  // well as the owners.
  EXPECT_EQ(a.place(2048, 2048, room("B"), 0)->at[2], 0u);
}

// Runs are pairs of start and count, and end is the first record never handed out. Records 6 to 9
// join 0 to 5 and reach end 10, so the run leaves the list and end falls to 0. A take that no run
// can serve moves end up instead.
TEST(Blocks, GiveAndTake) {
  Blocks b{{{0, 4}}, 10};
  b.give(4, 2);
  EXPECT_EQ(b.free, (Runs{{0, 6}}));
  EXPECT_EQ(b.end, 10u);
  b.give(6, 4);
  EXPECT_EQ(b.free, Runs{});
  EXPECT_EQ(b.end, 0u);
  b.give(3, 0);
  EXPECT_EQ(b.free, Runs{});

  Blocks t{{{0, 2}, {5, 3}, {9, 8}}, 20};
  EXPECT_EQ(t.take(3), 5u);
  EXPECT_EQ(t.free, (Runs{{0, 2}, {9, 8}}));
  EXPECT_EQ(t.take(3), 9u);  // a longer run loses its first records
  EXPECT_EQ(t.free, (Runs{{0, 2}, {12, 5}}));
  EXPECT_EQ(t.take(6), 20u);
  EXPECT_EQ(t.end, 26u);
  Blocks none{{}, 7};
  EXPECT_EQ(none.take(3), 7u);
  EXPECT_EQ(none.end, 10u);

  // Given back out of order, runs are sorted and merged on both sides.
  Blocks m{{}, 30};
  m.give(20, 5);
  m.give(10, 5);
  // Records 15 to 19 close the gap between 10 to 14 and 20 to 24, making one run of 15. It stops
  // at 25, short of end 30, so end stays.
  m.give(15, 5);
  EXPECT_EQ(m.free, (Runs{{10, 15}}));
  EXPECT_EQ(m.end, 30u);
}

}  // namespace
}  // namespace gpu::ground::atlas

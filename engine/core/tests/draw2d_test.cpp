/*
 * Checks the flat drawing list and its textures without a renderer. A canvas collects draws, and
 * its side lists refer to them by index, so whatever removes or sorts draws must keep those names
 * with the right ones. Textures keep their pictures by id and queue additions and removals for a
 * renderer to take.
 */
#include "engine/core/src/draw2d.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"

namespace engine::draw2d {
namespace {

// The order decides the painting place; the tag is just a label by which the tests recognise a
// draw afterwards.
Draw with_order(std::uint16_t order, std::int16_t tag) {
  Draw d;
  d.order = order;
  d.tag = tag;
  return d;
}

TEST(draw2d, a_canvas_is_made_for_320_by_224) {
  const Canvas canvas;
  EXPECT_EQ(canvas.width, 320u);
  EXPECT_EQ(canvas.height, 224u);
  EXPECT_TRUE(canvas.draws.empty());
}

TEST(draw2d, clearing_for_a_step_empties_the_lists_and_the_flag_only) {
  Canvas canvas;
  canvas.draws.push_back(with_order(1, 0));
  canvas.views.push_back(View{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 1});
  canvas.lights.push_back(NamedDraw{0, scene::Name::fixed("fire")});
  canvas.kinds.push_back(NamedDraw{0, scene::Name::fixed("lock")});
  canvas.flags = 3;
  canvas.width = 320;
  canvas.height = 448;
  canvas.shown_screen = "title";
  canvas.text = TagSwitch{1, 2};
  // Clearing happens once a step, so the list should keep its memory and not allocate again for
  // the next step's draws.
  const std::size_t kept = canvas.draws.capacity();
  canvas.clear_step();
  // Built from a fresh canvas plus the fields that must outlive a step: the size, the shown screen
  // and the text switch. Comparing whole canvases also catches a list that was left filled.
  Canvas expected;
  expected.height = 448;
  expected.shown_screen = "title";
  expected.text = TagSwitch{1, 2};
  EXPECT_EQ(canvas, expected);
  EXPECT_EQ(canvas.draws.capacity(), kept) << "the draw list keeps its memory";
}

TEST(draw2d, a_copied_canvas_is_independent) {
  Canvas canvas;
  canvas.draws.push_back(with_order(1, 0));
  Canvas shown = canvas;
  EXPECT_EQ(shown, canvas);
  canvas.draws[0].order = 2;
  EXPECT_NE(shown, canvas);
  EXPECT_EQ(shown.draws[0].order, 1);
}

TEST(draw2d, take_from_moves_out_the_later_draws_and_their_names) {
  Canvas canvas;
  for (std::uint16_t i = 0; i < 5; ++i) canvas.draws.push_back(with_order(i, i));
  canvas.lights = {NamedDraw{1, scene::Name::fixed("a")}, NamedDraw{3, scene::Name::fixed("b")}};
  canvas.kinds = {NamedDraw{4, scene::Name::fixed("c")}};
  // Draws 3 and 4 move out. The light on draw 1 stays, while the light on 3 and the kind on 4 go,
  // since their indices would otherwise point past the end or at draws added later.
  const std::vector<Draw> taken = canvas.take_from(3);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].tag, 3);
  EXPECT_EQ(taken[1].tag, 4);
  EXPECT_EQ(canvas.draws.size(), 3u);
  EXPECT_EQ(canvas.lights, (std::vector<NamedDraw>{NamedDraw{1, scene::Name::fixed("a")}}));
  EXPECT_TRUE(canvas.kinds.empty());
  // A start past the end takes nothing and leaves the list as it was.
  EXPECT_TRUE(canvas.take_from(9).empty());
  EXPECT_EQ(canvas.draws.size(), 3u);
}

TEST(draw2d, the_painting_order_puts_greater_orders_first_and_keeps_ties_in_list_order) {
  Canvas canvas;
  const std::vector<std::pair<std::uint16_t, std::int16_t>> draws = {
      {5, 0}, {9, 1}, {5, 2}, {0, 3}, {9, 4}, {5, 5}};
  for (auto [order, tag] : draws) canvas.draws.push_back(with_order(order, tag));
  // Two names for draw 2 show that the first wins, and index 77 has no draw, so it must be passed
  // over without reading outside the list.
  canvas.lights = {NamedDraw{2, scene::Name::fixed("first")}, NamedDraw{2, scene::Name::fixed("second")},
                   NamedDraw{77, scene::Name::fixed("no such draw")}};
  canvas.kinds = {NamedDraw{0, scene::Name::fixed("other")}};
  std::vector<Painted> painted;
  canvas.painting_order_with_kinds(painted);
  std::vector<std::int16_t> tags;
  for (const Painted& p : painted) tags.push_back(p.draw->tag);
  // Orders run 9, 9, 5, 5, 5, 0. Tags 1 and 4 share order 9 and keep their list order, as do 0, 2
  // and 5 at order 5, so the sort has to be stable.
  EXPECT_EQ(tags, (std::vector<std::int16_t>{1, 4, 0, 2, 5, 3}));
  for (const Painted& p : painted) {
    if (p.draw->tag == 2) {
      ASSERT_NE(p.kind, nullptr);
      EXPECT_EQ(*p.kind, "first");
    } else {
      EXPECT_EQ(p.kind, nullptr) << "only the first list names lights: draw " << p.draw->tag;
    }
  }
}

TEST(draw2d, the_console_draw_words_and_their_blends) {
  const std::vector<std::pair<std::uint16_t, std::optional<Blend>>> cases = {
      {0x100, Blend::Opaque}, {0x101, Blend::Add},   {0x102, Blend::Subtract},
      {0x000, Blend::Opaque}, {0x103, std::nullopt}, {0x0102, Blend::Subtract},
  };
  // 0x000 and 0x100 both give Opaque, and 0x103 names no blend, so it gives nullopt and not a
  // fallback.
  for (const auto& [word, blend] : cases) EXPECT_EQ(blend_of_word(word), blend) << std::hex << word;
}

TEST(draw2d, textures_queue_their_changes_for_the_renderer) {
  Textures textures;
  const TexId a = textures.add(std::vector<std::uint8_t>(2 * 2 * 4, 7), 2, 2);
  const TexId b = textures.add(std::vector<std::uint8_t>(4, 1), 1, 1);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  textures.set_factors(b, Factors{0, 3});
  // The 0 is raised to 1 and the 3 is kept.
  EXPECT_EQ(textures.factors.at(b), (Factors{1, 3})) << "factors are at least 1";
  textures.remove(b);
  textures.remove(12345);  // unknown: nothing
  EXPECT_EQ(textures.pictures.count(b), 0u);
  EXPECT_EQ(textures.factors.count(b), 0u);
  EXPECT_EQ(textures.pictures.at(a).texels.size(), 16u);
  // The addition of b stays queued although b is already removed, so a renderer going through the
  // changes can meet an added id that has no picture any more. Setting factors and removing an
  // unknown id queue nothing.
  EXPECT_EQ(textures.take_changes(),
            (std::vector<TextureChange>{{true, a}, {true, b}, {false, b}}));
  EXPECT_TRUE(textures.changes.empty());
}

TEST(draw2d, texels_that_do_not_fit_the_size_are_fitted) {
  log::Capture capture;
  Textures textures;
  const TexId short_one = textures.add(std::vector<std::uint8_t>(3, 9), 2, 1);
  // A 2 by 1 picture needs 2 * 1 * 4 = 8 bytes; the three given are kept and the rest filled with
  // zeros.
  EXPECT_EQ(textures.pictures.at(short_one).texels, (std::vector<std::uint8_t>{9, 9, 9, 0, 0, 0, 0, 0}));
  // The byte count for this size, about 2 to the 66th, does not fit 64 bits. The picture is kept
  // with no width and no texels, and no memory is asked for on that scale.
  const TexId huge = textures.add({}, 0xFFFF'FFFFu, 0xFFFF'FFFFu);
  EXPECT_EQ(textures.pictures.at(huge).width, 0u);
  EXPECT_TRUE(textures.pictures.at(huge).texels.empty());
  EXPECT_EQ(capture.lines().size(), 2u);
}

}  // namespace
}  // namespace engine::draw2d

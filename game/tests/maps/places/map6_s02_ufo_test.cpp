// The closing's still pictures: asked into their slots, drawn once in, the
// blink by the clock, the parts of the sheet and the seeded shake.
#include "game/src/maps/places/map6_s02_ufo.hpp"

#include <gtest/gtest.h>

#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map6_s02_ufo {
namespace {

// The drawing tests fill slots by hand, call the place's functions and read canvas.draws back.
// Textures follow the slot numbers, so texture 54 means slot 4.
struct Closing : ::testing::Test, game::testing::Play {
  // Slot s asked with ticket 100 + s; its picture (texture 50 + s) in when `in`.
  void slot(std::size_t s, bool in) {
    world.closing.pictures[s] = {1, static_cast<std::uint32_t>(100 + s)};
    // The ticket joins request and answer: slot 3 holds ticket 103, which brings texture 53.
    if (in) world.files.answered_pictures.push_back({static_cast<std::uint32_t>(100 + s), static_cast<std::uint32_t>(50 + s)});
  }
};

TEST_F(Closing, PicturesAreAskedIntoTheirSlots) {
  ask_first_pictures(world, loads);
  const auto& p = world.closing.pictures;
  EXPECT_EQ(p[0].asked, 1u);
  EXPECT_EQ(p[1].asked, 1u);
  EXPECT_NE(p[0].ticket, p[1].ticket);
  EXPECT_EQ(world.files.requested, 2u);
  const std::uint32_t before = p[1].ticket;
  // This asks slot 1 a second time; asked stays 1, so the changed ticket is what shows the new
  // request.
  read_picture(world, loads);
  EXPECT_EQ(p[1].asked, 1u);
  EXPECT_NE(p[1].ticket, before);
  EXPECT_EQ(world.files.entries.back().name, world.data->record_name(1989));
}

TEST_F(Closing, TheBlinkTakesSlotOneJustPastHalfASecond) {
  slot(0, true);
  slot(1, true);
  // 2048 still shows slot 0, 2049 turns to slot 1 and 4096 starts the cycle again, so 6145 (4096 +
  // 2049) gives slot 1.
  const std::pair<std::int32_t, engine::draw2d::TexId> cases[] = {
      {2048, 50}, {2049, 51}, {4095, 51}, {4096, 50}, {-2049, 50}, {6145, 51}};
  for (const auto& [clock, texture] : cases) {
    canvas.draws.clear();
    world.frame_flags.reset();
    // The call adds 136 before it picks. Started at 1913, the 2049 case must already show slot 1;
    // picking first would still show slot 0.
    world.closing.timer = clock - 136;
    draw_blinking(world, canvas);
    EXPECT_EQ(world.closing.timer, clock);
    ASSERT_EQ(canvas.draws.size(), 1u) << clock;
    EXPECT_EQ(canvas.draws[0].texture, texture) << clock;
    EXPECT_EQ(canvas.draws[0].source, (engine::draw2d::Rect{0, 0, 320, 240}));
    const auto cx = static_cast<std::int32_t>(canvas.width / 2), cy = static_cast<std::int32_t>(canvas.height / 2);
    EXPECT_EQ(canvas.draws[0].rect, (engine::draw2d::Rect{cx - 160, cy - 120, 320, 240}));
    EXPECT_EQ(canvas.draws[0].order, 0x4A);
    EXPECT_EQ(canvas.draws[0].tag, 0x10);
    EXPECT_TRUE(world.frame_flags.has(flag_words::frame::FULL_SCREEN_2D));
  }
}

TEST_F(Closing, APictureNotYetInOrNotAskedDrawsNothing) {
  slot(0, false);
  // The blink steps this to 136 and so picks slot 0, which is asked but not answered.
  world.closing.timer = 0;
  draw_blinking(world, canvas);
  draw_whole(world, canvas, 0);
  draw_whole(world, canvas, 3);  // never asked
  picture_part(world, canvas, 2);
  EXPECT_TRUE(canvas.draws.empty());
  EXPECT_TRUE(world.frame_flags.has(flag_words::frame::FULL_SCREEN_2D));
}

TEST_F(Closing, WholePicturesOfTheFiveSlotsAndNoOther) {
  for (std::size_t s = 0; s < 5; ++s) slot(s, true);
  // Six calls give five draws: k = 5 lies past the last slot.
  for (std::uint32_t k = 0; k < 6; ++k) draw_whole(world, canvas, k);
  ASSERT_EQ(canvas.draws.size(), 5u);
  for (std::size_t s = 0; s < 5; ++s) EXPECT_EQ(canvas.draws[s].texture, 50 + s);
}

TEST_F(Closing, PartsOfTheSheetAndTheShakeOfTheLast) {
  slot(4, true);
  world.closing.shake_x = -3;
  world.closing.shake_y = 5;
  world.frame_flags.reset();
  for (std::uint32_t part = 0; part < 6; ++part) picture_part(world, canvas, part);
  // Cleared above and still 0: the parts do not raise the full-screen flag as draw_blinking does.
  EXPECT_EQ(world.frame_flags.value(), 0u);
  ASSERT_EQ(canvas.draws.size(), 5u);
  const auto cx = static_cast<std::int32_t>(canvas.width / 2), cy = static_cast<std::int32_t>(canvas.height / 2);
  using engine::draw2d::Rect;
  EXPECT_EQ(canvas.draws[0].rect, (Rect{cx - 8, cy - 39, 128, 64}));
  EXPECT_EQ(canvas.draws[0].source, (Rect{0, 112, 128, 64}));
  EXPECT_EQ(canvas.draws[1].source, (Rect{0, 176, 128, 64}));
  EXPECT_EQ(canvas.draws[2].source, (Rect{32, 80, 32, 32}));
  EXPECT_EQ(canvas.draws[3].rect, (Rect{cx + 2, cy - 32, 32, 32}));
  // The shake of -3 and 5 moves this part to (cx - 83, cy + 13); parts 0 and 3 stay in place under
  // the same shake.
  EXPECT_EQ(canvas.draws[4].rect, (Rect{cx - 80 - 3, cy + 8 + 5, 160, 32}));
  EXPECT_EQ(canvas.draws[4].source, (Rect{160, 80, 160, 32}));
}

TEST_F(Closing, TheShakeFollowsTheGenerator) {
  // Start: a draw with none of 0x1FE0000 makes two more draws.
  maths::Random r{0};
  auto& c = world.closing;
  std::uint32_t seed = 0;
  for (;; ++seed) {
    r.state = seed;
    // The mask is bits 17 to 24, so about one draw in 256 starts a shake.
    if ((r.next() & 0x1FE0000u) == 0) break;
  }
  // The search used up a draw, so the generator is wound back; the start draw is then dropped and
  // the next two give x and y, from -8 to 7.
  r.state = seed;
  r.next();
  const std::uint32_t x2 = r.next(), x3 = r.next();
  world.random.state = seed;
  shake(world);
  EXPECT_EQ(c.shake_x, static_cast<std::int8_t>(((x2 >> 17) & 15) - 8));
  EXPECT_EQ(c.shake_y, static_cast<std::int8_t>(((x3 >> 17) & 15) - 8));
  EXPECT_EQ(world.random.state, r.state);
  // No start: one draw, still.
  c.shake_x = c.shake_y = 0;
  world.random.state = seed + 1;
  r.state = seed + 1;
  const bool starts = (r.next() & 0x1FE0000u) == 0;
  shake(world);
  if (!starts) {
    EXPECT_EQ(c.shake_x, 0);
    EXPECT_EQ(world.random.state, r.state);
  }
  // A running shake keeps its offset unless the draw has none of 0x3E0000.
  for (std::uint32_t s = 0; s < 64; ++s) {
    c.shake_x = 2;
    c.shake_y = -1;
    world.random.state = s;
    r.state = s;
    // Bits 17 to 21 here, so a shake ends on about one draw in 32. Both offsets clear together,
    // and one draw is taken either way.
    const bool ends = (r.next() & 0x3E0000u) == 0;
    shake(world);
    EXPECT_EQ(c.shake_x, ends ? 0 : 2) << s;
    EXPECT_EQ(c.shake_y, ends ? 0 : -1) << s;
    EXPECT_EQ(world.random.state, r.state) << s;
  }
}

}  // namespace
}  // namespace game::maps::places::map6_s02_ufo

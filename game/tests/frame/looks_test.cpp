// The frame looks as the places ask for them: a request holds for the step
// whose tick it names only; its kind gives the look, its level the step's
// Brightness Level grey in place of the place's, and its cut mark the
// frame's no-blend mark with no look laid across the cut. A blur asked with
// a grey lays the grey alone. The kept picture's request keeps the step's 3D
// picture or lays the kept one at its share.
#include "game/src/frame/looks.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/src/scene.hpp"
#include "game/src/frame/describe.hpp"
#include "game/tests/play_fixture.hpp"

namespace game_frame_looks_test {
namespace {

namespace looks = game::frame::looks;
using game::testing::Play;

// The word as the places' descriptions lay it out.
TEST(looks, the_request_word_holds_tick_level_kind_and_cut) {
  EXPECT_EQ(looks::request(0x12345678u, 0x2C, 0x70, true), 0x0001'702C'1234'5678ull);
  EXPECT_EQ(looks::request(41, 0, 0x80, false), (1ull << 47) | 41u);  // the frame count with bit 47 set
  // The kept picture's: a flag byte in bit 32, a level byte in bits 40 to 47.
  EXPECT_EQ(looks::kept_request(0x12345678u, 1, 0x80), 0x0000'8001'1234'5678ull);
  EXPECT_EQ(looks::kept_request(7, 0, 0), 7u);
}

TEST(looks, a_request_of_this_step_gives_the_frame_its_look_and_grey) {
  struct Case {
    std::int32_t asked_at;  // from the step's own tick
    std::uint8_t level, kind;
    bool cut;
    bool relit, blur, grey;
    std::uint8_t no_blend;
  };
  const Case cases[] = {
      {0, 28, 0x70, false, true, false, true, 0},  {0, 0, 0x70, false, true, false, false, 0},
      {0, 28, 0x70, true, false, false, true, 1},  {0, 0, 0x80, false, false, true, false, 0},
      {0, 40, 0x80, false, false, false, true, 0}, {0, 1, 0x80, false, false, false, true, 0},
      {0, 0, 0x80, true, false, false, false, 1},
      {-1, 28, 0x70, false, false, false, true, 0}, {1, 0, 0x80, false, false, false, true, 0},
      {0, 28, 0x10, true, false, false, true, 0},
  };
  for (const Case& c : cases) {
    Play p;
    // The place's own grey: a frame restamped with a dimming of 12.
    p.world.clock.ticks = 20 + c.asked_at;
    looks::ask(p.world, c.level, c.kind, c.cut);
    p.world.clock.ticks = 20;
    p.world.map.light_changed = true;
    p.world.map.light_stamp = 20;
    p.world.scene_light.dimming = 12;
    game::frame::describe::fill(p.world, p.io);
    const auto& f = p.frame;
    const bool asked = c.asked_at == 0 && (c.kind == 0x70 || c.kind == 0x80);
    EXPECT_EQ(f.relit, c.relit) << c.asked_at << " " << int{c.kind};
    EXPECT_EQ(f.blur, c.blur) << c.asked_at << " " << int{c.kind};
    EXPECT_EQ(f.blur_level, c.blur ? 128 : 0);
    EXPECT_EQ(f.no_blend, c.no_blend);
    EXPECT_EQ(f.grey, c.grey);
    EXPECT_FLOAT_EQ(f.grey_level, static_cast<float>(asked ? c.level : 12) / 255.0f) << int{c.kind};
    EXPECT_FALSE(f.kept);
  }
}

TEST(looks, a_kept_request_of_this_step_gives_the_frame_its_kept_picture) {
  struct Case {
    std::int32_t asked_at;  // from the step's own tick
    std::uint8_t kind, share;
    std::optional<engine::scene::Kept> kept;
  };
  const Case cases[] = {
      {0, 0, 0, engine::scene::Kept{0, 0}},     {0, 1, 128, engine::scene::Kept{1, 128}},
      {0, 1, 0, engine::scene::Kept{1, 0}},     {0, 1, 255, engine::scene::Kept{1, 255}},
      {-1, 1, 64, std::nullopt},                {1, 0, 0, std::nullopt},
      {0, 2, 64, std::nullopt},
  };
  for (const Case& c : cases) {
    Play p;
    p.world.clock.ticks = 30 + c.asked_at;
    looks::ask_kept(p.world, c.kind, c.share);
    p.world.clock.ticks = 30;
    game::frame::describe::fill(p.world, p.io);
    EXPECT_EQ(p.frame.kept, c.kept) << c.asked_at << " " << int{c.kind} << " " << int{c.share};
    // The look request's own word is another: nothing of it is asked.
    EXPECT_FALSE(p.frame.blur || p.frame.relit);
  }
}

}  // namespace
}  // namespace game_frame_looks_test

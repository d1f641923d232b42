/*
 * Fills a world's effect slots by hand, passes them to a scene frame through hand_over and checks
 * the frame as lines of text. Drawn sets up the shared state first, then the slots, then the
 * per-slot draw values and the step stamp, and a new one gives hand_over everything it needs to
 * draw. The first test holds the whole output against a golden file; the others change one
 * condition at a time and look at what disappears or is chosen. Changing a value in Drawn
 * therefore changes the golden lines too.
 */
#include <gtest/gtest.h>

#include "engine/core/src/scene.hpp"
#include "game/src/effects/slots.hpp"
#include "game/tests/effects/effects_fixture.hpp"
#include "game/tests/golden.hpp"
#include "testing/src/frame_items.hpp"

namespace game_effects_hand_over_test {
namespace {

namespace fx = game::effects;
using game::testing::EffectsWorld;

// Hand-made slots of every drawn variant, stepped in this frame.
struct Drawn : EffectsWorld {
  engine::scene::Frame frame;
  Drawn() {
    auto& e = world.effects;
    // The blood slots below use pictures 0, 4 and 6, so those names have to be among the arrived
    // ones.
    e.blood_arrived = {"blood_0", "blood_4", "blood_6", "blood_shape"};
    e.glass.ready = e.fire_flakes.ready = e.water_drops.ready = 1;
    e.acid_ready = 1;
    e.glass_places = {{4096, 8192, 300}};
    e.light_points = {{256, -512, 768, 4096, 0}, {0, 0, 256, 2048, 64}};
    e.switch_glows = {{512, 256, -128, 1024}};
    e.strand_looks = {{0, -256, 512, 128, -128, 640, 3, 200}};
    e.strand_stamp = static_cast<std::uint32_t>(world.clock.ticks);
    e.fire.name = "shop";
    e.fire.centre_x = 8192;
    e.fire.base_y = -4096;
    e.steam.depth_bias = 64;
    c.view_z = 300;
    c.camera_z = -4096;
    put(fx::BloodStain{.x = 4096, .y = -2048, .z = 8192, .look = 2, .size = 12, .picture = 6, .bias = 32});
    // The look is 44: 4 in its low three bits and 5 in the bits above them.
    put(fx::BloodStain{.x = 0, .y = 0, .z = 4096, .look = 4 + 8 * 5, .size = 6, .picture = 0, .bias = 33});
    put(fx::BloodDrop{.phase = 3, .x = 1000, .z = 2000, .look = 9, .size = 8, .picture = 4, .alpha = 128});
    put(fx::BloodPool{.owner = -1, .x = 4096, .z = 4096, .spread = 60, .picture = 6, .size = 40, .flags = 2});
    put(fx::GunfireFlame{.x = 4096, .y = -4096, .z = 8192, .base_angle = 100, .tilt = 1024, .weapon = 16});
    put(fx::GunSmoke{.x = 0, .y = -4096, .z = 4096, .age_shown = 100, .spread_shown = 2000, .weapon = 20, .tint = 1});
    put(fx::GlassPiece{.x = 100, .y = -3000, .z = -100, .pitch = 200, .yaw = 300, .look = 23, .state = 0x25});
    put(fx::SlimeDrop{.x = 1000, .y = -2000, .z = 1000, .size = 30});
    // A second slime drop, already landed, so that both states of the variant reach the golden
    // file.
    put(fx::SlimeDrop{.x = 2000, .y = 0, .z = 1000, .fall_speed = 3000, .size = 30, .look = 9, .landed = 1});
    put(fx::AcidBlob{.flying = 1, .last_x = 0, .last_y = -4096, .last_z = 4096, .last_life = 0x5000,
                     .last_size = 0x1000, .heading = 512, .pitch = 100});
    put(fx::AcidSplash{.x = 4096, .y = 0, .z = 4096, .age = 1000, .speed = 1500, .look = 90, .on_player = 1});
    put(fx::FireBit{.x = 8192, .y = -4096, .z = 0, .size = 2048, .min_size = 2, .colour = {180, 150, 60}, .frame = 0,
                    .cell = 3});
    put(fx::FireBit{.x = 8192, .y = -8192, .z = 0, .size = 100, .min_size = 1, .colour = {40, 40, 40}, .frame = 2});
    put(fx::SteamPuff{.shown = 1, .x = 0, .y = -6000, .z = 4096, .size = 600000, .shade = 50, .row = 2});
    fx::WaterRun run;
    run.shown = 1;
    // Texel pairs and corners go by the same index: left and right of one edge, then left and
    // right of the opposite one. The texels span 64 to 95 by 0 to 63, and the corners make a flat
    // square of 4096 at height 0.
    run.texels = {{{64, 0}, {95, 0}, {64, 63}, {95, 63}}};
    run.corners = {{{0, 0, 0}, {4096, 0, 0}, {0, 0, 4096}, {4096, 0, 4096}}};
    run.shade = 100;
    put(run);
    put(fx::WaterSplash{.shown = 1, .size = 300, .tilt = 200, .shade = 90, .x = 4096, .z = 0, .y = -100, .row = 2});
    put(fx::ShimmerLight{.x = -400000, .z = 8000, .y = 0, .size = 1000, .row = 1, .on = 1});
    // -0x60000 is -393216, which puts the player 6784 from the shimmer light in x and 7000 in z.
    world.corve.x = -0x60000;
    world.corve.z = 1000;
    // Sized from the slots, so it has to come after the last put. The first four entries are then
    // given values of their own.
    e.draw_values.assign(e.slots.size(), fx::DrawValue{});
    e.draw_values[0] = {1, 400};
    e.draw_values[1] = {1, 3000};
    e.draw_values[2] = {1, 3264};
    e.draw_values[3] = {1, 30000};
    // Marks the slots as stepped in the current tick; once the clock moves past this stamp,
    // hand_over gives nothing.
    e.last_stepped = static_cast<std::uint32_t>(world.clock.ticks);
    e.context = c;
  }
  // The frame is cleared first, so the lines are those of this call alone. The frame itself stays
  // filled afterwards for tests that look at more than its lines.
  std::vector<std::string> hand() {
    frame.clear();
    fx::slots::hand_over(world, frame);
    return ::testing::frame_items::lines(frame);
  }
};

TEST(hand_over, every_drawn_variant_in_plain_and_shaped_blood) {
  Drawn d;
  d.world.effects.look = 1;  // plain blood
  d.world.effects.context.shaped = 0;
  // These lines are a copy and outlive the next call, but the checks on d.frame must come before
  // it, because that call clears the frame.
  auto lines = d.hand();
  ASSERT_TRUE(d.frame.burning.has_value());
  EXPECT_EQ(d.frame.burning->name, std::string_view("shop"));
  EXPECT_EQ(d.frame.light_entries.size(), 1u);  // the steam puff
  d.world.effects.look = 0;
  d.world.effects.context.shaped = 1;
  d.hand();
  const auto shaped = ::testing::frame_items::lines(d.frame, {0x34, 0x49});
  lines.emplace_back("-- shaped blood and smoke");
  lines.insert(lines.end(), shaped.begin(), shaped.end());
  game::testing::golden("effect_slot_items.txt", lines);
}

TEST(hand_over, nothing_with_long_blood_2_or_a_stale_step) {
  Drawn d;
  // Shows that the setup does draw, so the empty results below come from the one value changed
  // before each.
  EXPECT_FALSE(d.hand().empty());
  d.world.effects.context.long_blood = 2;
  EXPECT_TRUE(d.hand().empty());
  // Put back to 0 so that the stale clock alone has to empty the next result.
  d.world.effects.context.long_blood = 0;
  d.world.clock.ticks += 1;
  EXPECT_TRUE(d.hand().empty());
}

TEST(hand_over, pictures_not_in_are_skipped) {
  Drawn d;
  auto& e = d.world.effects;
  e.blood_arrived.clear();
  e.glass.ready = e.fire_flakes.ready = e.water_drops.ready = e.acid_ready = 0;
  const auto lines = d.hand();
  for (const auto& l : lines) {
    EXPECT_EQ(l.find("pictures3d/blood_6"), std::string::npos) << l;
    EXPECT_EQ(l.find("pictures3d/glass"), std::string::npos) << l;
    EXPECT_EQ(l.find("pictures3d/fire_flakes"), std::string::npos) << l;
    EXPECT_EQ(l.find("pictures3d/acid_add"), std::string::npos) << l;
  }
  // The other variants are still handed over; this also keeps the loop above from passing on an
  // empty list.
  EXPECT_FALSE(lines.empty());
}

// The wave picture's layer is the counter's low seven bits, only while its
// picture is fully in.
TEST(hand_over, wave_picture_layer_follows_the_counter) {
  struct Case {
    std::uint8_t ready;
    std::uint32_t counter;
    bool chosen;
    std::uint32_t layer;
  };
  // 0x1FF is 511, and 511 & 127 = 127; 128 & 127 = 0. A ready value of 2 counts as not in, just as
  // 0 does.
  for (const auto& k : {Case{1, 0, true, 0}, Case{1, 127, true, 127}, Case{1, 128, true, 0}, Case{1, 0x1FF, true, 127},
                        Case{0, 5, false, 0}, Case{2, 5, false, 0}}) {
    Drawn d;
    d.world.effects.wave_reflection.ready = k.ready;
    d.world.effects.water.wave_counter = k.counter;
    d.hand();
    const auto& layers = d.frame.picture_layers;
    // Stops the test if the count is wrong, so layers[0] below exists. The cast makes ready print
    // as a number and not as a character.
    ASSERT_EQ(layers.size(), k.chosen ? 1u : 0u) << int(k.ready) << " " << k.counter;
    if (!k.chosen) continue;
    EXPECT_EQ(layers[0].picture, std::string_view("pictures3d/DWAVE"));
    EXPECT_EQ(layers[0].layer, k.layer) << k.counter;
  }
}

}  // namespace
}  // namespace game_effects_hand_over_test

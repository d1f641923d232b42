/*
 * Runs the effects' update over a small world and checks what it leaves in world.effects. Each
 * test writes the state it needs straight into the world, calls fx::update and compares fields, so
 * settling the loader and choosing the clock's values are the test's own job. The picture tests
 * keep a fixed order: ask queues a request, settle lets the answers come in, and the next update
 * takes them up.
 */
#include "game/src/effects.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/draw2d.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/files/queue.hpp"
#include "game/tests/effects/effects_fixture.hpp"
#include "game/tests/turned_cameras.hpp"
#include "testing/src/data_folder.hpp"

namespace game_effects_effects_test {
namespace {

namespace fx = game::effects;
using game::testing::EffectsWorld;

// A data folder with a whole picture, an empty one and a short one.
struct Pictures : EffectsWorld {
  // Members are initialised in the order they are declared, so this one must stay above disc: the
  // folder has to be written before the loader is opened on it.
  bool written = write();
  engine::loads::Loads disc{root / "disc", 1};
  engine::draw2d::Textures textures;
  bool write() {
    ::testing::data_folder::DataFolder f;
    auto whole = ::testing::data_folder::picture(4, 4, 0xFF0000FF);
    auto empty = whole;
    empty.width = empty.height = 0;
    empty.texels.clear();
    auto short_one = whole;
    // Four elements go while width and height still say 4 by 4, so the size and the data disagree.
    short_one.texels.resize(short_one.texels.size() - 4);
    f.pictures["pictures3d/blood_4"] = whole;
    f.pictures["pictures3d/blood_5"] = empty;
    f.pictures["pictures3d/blood_6"] = short_one;
    f.pictures["pictures3d/glass"] = whole;
    f.pictures["pictures3d/fire_flakes"] = short_one;
    const auto status = f.write(root / "disc");
    EXPECT_TRUE(status.ok());
    return status.ok();
  }
  fx::AskedPicture ask(const std::string& name) {
    auto a = game::files::queue::request_record<engine::assets::Picture>(world.files, disc, "pictures3d/" + name);
    EXPECT_TRUE(a.has_value()) << name;
    return a ? fx::AskedPicture{name, a->load, a->ticket} : fx::AskedPicture{};
  }
  // Hides the free function of the same name, hence the full qualification. It settles disc, the
  // loader that ask uses, and not the base's loads.
  void settle() { game::testing::settle(world, disc, textures); }
};

TEST(update, pictures_count_only_when_whole) {
  Pictures p;
  auto& e = p.world.effects;
  for (const char* n : {"blood_4", "blood_5", "blood_6"}) e.blood_pictures.push_back(p.ask(n));
  const auto glass = p.ask("glass");
  e.glass = fx::EffectPicture{1, glass.load, glass.ticket, 0};
  const auto flakes = p.ask("fire_flakes");
  e.fire_flakes = fx::EffectPicture{1, flakes.load, flakes.ticket, 0};
  p.settle();
  fx::update(p.world, p.disc);
  EXPECT_EQ(e.blood_arrived, (std::vector<std::string>{"blood_4"}));
  // One update empties the waiting list although two of the three pictures failed: a bad answer
  // ends the wait just as a good one does.
  EXPECT_TRUE(e.blood_pictures.empty());
  EXPECT_EQ(e.glass.ready, 1);
  EXPECT_EQ(e.glass.asked, 0u);
  EXPECT_EQ(e.fire_flakes.ready, 0);
  EXPECT_EQ(e.fire_flakes.asked, 0u);
}

TEST(update, acid_pictures_are_asked_once_per_world_on_the_acid_maps) {
  Pictures p;
  auto& e = p.world.effects;
  p.world.map.name = "map4_s02";
  fx::update(p.world, p.disc);
  EXPECT_EQ(e.acid_asked_once, 0);
  p.world.map.name = "map4_s05";
  fx::update(p.world, p.disc);
  EXPECT_EQ(e.acid_asked_once, 1);
  // The count after the one round of asking. The later change to map4_s03 must leave it as it is,
  // because acid_asked_once belongs to the world and outlives the map.
  const auto asked = p.world.files.requested;
  p.settle();
  fx::update(p.world, p.disc);
  EXPECT_TRUE(e.acid_asked.empty());
  EXPECT_EQ(e.acid_ready, 0);  // the synthetic folder holds no acid pictures
  p.world.map.name = "map4_s03";
  fx::update(p.world, p.disc);
  EXPECT_EQ(p.world.files.requested, asked);
}

TEST(update, an_anchor_follows_down_at_once_and_up_by_a_sixteenth) {
  struct Case {
    std::int32_t target_y;
    std::int32_t moved;
  };
  // The limit L = 136 × 5 / 4 = 170; rising is held to -(170 >> 4) rounded down: -11.
  const Case cases[] = {{1000, 170}, {100, 100}, {-1000, -11}, {-5, -5}};
  // The anchor starts at 0. A target within the limits is reached exactly (100 down, -5 up), while
  // 1000 stops at 170 and -1000 at -11. The body's x of 500 is past the limit too, so x moves 170
  // in every case.
  for (const auto& c : cases) {
    EffectsWorld w;
    w.world.clock.delta_time = 136;
    auto& body = game::chars::spawn::fresh(w.world.chars, 2);
    body.kind = 5;
    body.position = {500, c.target_y, 0};
    auto& a = w.world.effects.anchors[4];
    a = fx::BloodAnchor{1, 2, 0, 0, 0, 1};
    fx::update(w.world, w.loads);
    EXPECT_EQ(a.y, c.moved) << c.target_y;
    EXPECT_EQ(a.x, 170) << c.target_y;
    // The delta is filed under the anchor's own index, 4, not under the slot it follows, 2.
    EXPECT_EQ(w.world.effects.context.anchor_deltas[4][1], c.moved);
  }
  // An anchor on a slot past the list stays and hands no delta.
  EffectsWorld w;
  w.world.effects.anchors[0] = fx::BloodAnchor{1, 40, 7, 7, 7, 1};
  fx::update(w.world, w.loads);
  EXPECT_EQ(w.world.effects.anchors[0].x, 7);
}

TEST(update, steps_keeps_the_context_and_clears_the_shine) {
  EffectsWorld w;
  w.world.effects.water.shine = 9;
  w.world.effects.landing_sounds.push_back({1, 2, 3});
  fx::update(w.world, w.loads);
  EXPECT_EQ(w.world.effects.water.shine, 0);
  EXPECT_TRUE(w.world.effects.landing_sounds.empty());
  // 7 and 68 are the clock's ticks and delta_time as the fixture set them. The context read here
  // is the world's own, not the fixture's c.
  EXPECT_EQ(w.world.effects.last_stepped, 7u);
  EXPECT_EQ(w.world.effects.context.dt, 68);
}


TEST(update, the_context_holds_the_world_to_camera_turn_of_a_turned_camera) {
  for (const auto& cam : game::testing::TURNED_CAMERAS) {
    EffectsWorld w;
    // These are sixteenths of the camera's units: 40960 >> 4 = 2560, -8192 >> 4 = -512 and 81920
    // >> 4 = 5120.
    w.world.corve.x = 40960, w.world.corve.y = -8192, w.world.corve.z = 81920;
    const game::camera::Point player{40960 >> 4, -8192 >> 4, 81920 >> 4};
    // The camera 1000 behind the player along its own forward axis.
    game::testing::look(w.world, cam.turn, game::testing::along(cam.turn, player, 0, 0, -1000));
    fx::update(w.world, w.loads);
    const auto& c = w.world.effects.context;
    // The player's place lies at the reference point (its low 8 bits clear),
    // 1000 ahead (a little less for the pitched camera, its y squashed).
    const auto want = game::testing::view_of(cam.turn, w.world.view.eye, player);
    EXPECT_GT(c.view_z, 950) << cam.name;
    EXPECT_NEAR(c.view_x, want[0], 1.5) << cam.name;
    EXPECT_NEAR(c.view_y, want[1], 1.5) << cam.name;
    EXPECT_NEAR(c.view_z, want[2], 1.5) << cam.name;
  }
}

}  // namespace
}  // namespace game_effects_effects_test

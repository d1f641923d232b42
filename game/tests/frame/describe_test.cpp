#include "game/src/frame/describe.hpp"

#include <gtest/gtest.h>

#include "game/src/effects.hpp"
#include "game/src/effects/slots.hpp"
#include "game/src/frame/marks.hpp"
#include "game/tests/carry.hpp"
#include "game/tests/play_fixture.hpp"

namespace game_frame_describe_test {
namespace {

namespace d = game::frame::describe;
using game::GameState;
using game::PlayState;
using game::testing::Play;

TEST(describe, glow_lights_and_grounded_places_by_map) {
  struct Case {
    const char* map;
    const char* glow;  // empty: none
    bool grounded;
  };
  const Case cases[] = {{"map1_s00", "boiler-lamps", false}, {"map1_s06", "boiler-lamps", false},
                        {"map4_s02", "tv-light", true},      {"map4_s03", "tv-light", false},
                        {"map6_s00", "resort-floor", true},  {"map6_s02", "lighthouse-floor", false},
                        {"map6_s04", "carousel", false},     {"map6_s05", "carousel", false},
                        {"map6_s03", "", false},             {"map0_s00", "", true},
                        {"map5_s01", "", true},              {"map1_s02", "", false}};
  for (const auto& c : cases) {
    const auto glow = d::glow_light(c.map);
    EXPECT_EQ(glow.value_or(""), std::string_view(c.glow)) << c.map;
    EXPECT_EQ(d::grounded(c.map), c.grounded) << c.map;
  }
}

TEST(describe, the_players_light_is_named_by_kind_place_and_what_he_carries) {
  struct Case {
    std::uint8_t kind;
    bool gunfire, carries, lighter;
    const char* map;
    const char* name;
  };
  const Case cases[] = {{2, true, true, true, "map4_s03", "daylight"},
                        {1, true, true, false, "map4_s03", "gunfire-flash"},
                        {1, false, false, false, "map4_s03", "place"},
                        {1, false, true, true, "map4_s03", "lighter"},
                        {1, false, true, false, "map4_s03", "tv-room-flashlight"},
                        {1, false, true, false, "map4_s02", "flashlight"}};
  for (const auto& c : cases) {
    EXPECT_EQ(d::player_light_name(c.kind, c.gunfire, c.carries, c.lighter, c.map), c.name);
  }
}

TEST(describe, dimming_is_clamped_to_a_byte) {
  struct Case {
    std::int32_t b, t, level;
  };
  for (const auto& c : {Case{3, 4096, 28}, Case{7, 65535, 255}, Case{0, 4096, 4}, Case{3, -4096, 0}}) {
    EXPECT_EQ(d::dimming(c.b, c.t), c.level);
  }
}

TEST(describe, a_frame_carries_the_constant_lists_and_the_place) {
  Play p;
  p.world.map.name = "map6_s02";
  p.world.clock.ticks = 41;
  p.world.effects.flash_level = 300;
  d::fill(p.world, p.io);
  const auto& f = p.frame;
  EXPECT_EQ(f.step, 41u);
  ASSERT_EQ(f.today_texels.size(), 3u);
  EXPECT_EQ(f.today_texels[1], 81);
  ASSERT_EQ(f.hdr_only_lights.size(), 6u);
  EXPECT_EQ(f.hdr_only_lights[5], "nowhere-glow");
  ASSERT_EQ(f.out_of_order_meshes.size(), 4u);
  EXPECT_EQ(f.out_of_order_meshes[3], "meshes/APU0002.13");
  ASSERT_TRUE(f.light_source_kind.has_value());
  EXPECT_EQ(*f.light_source_kind, "lighthouse-floor");
  EXPECT_EQ(f.place_name, "map6_s02");
  ASSERT_EQ(p.canvas.draws.size(), 1u);  // the flash, at most 255
  EXPECT_EQ(p.canvas.draws[0].colour[0], 255);
  EXPECT_EQ(p.canvas.draws[0].tag, 18);
  EXPECT_EQ(p.canvas.draws[0].order, 10);
}

// A place's ask for either mark reaches the frame of its own step only, and
// there the frame loop's stop test takes the frame: it is shown at least
// once.
TEST(describe, a_mark_asked_for_this_step_has_its_frame_shown) {
  struct Case {
    bool second;
    std::uint8_t set;
    std::int32_t tick;  // from the step's own
    bool shown;
  };
  const Case cases[] = {{false, 1, -1, false}, {false, 1, 0, true}, {false, 1, 1, false}, {false, 0, 0, false},
                        {true, 1, -1, false},  {true, 1, 0, true},  {true, 1, 1, false},  {true, 0, 0, false}};
  for (const Case& c : cases) {
    Play p;
    p.world.clock.ticks = 41;
    auto& m = p.world.frame_marks;
    (c.second ? m.second_mark : m.marked) = c.set;
    (c.second ? m.second_mark_tick : m.marked_tick) = 41 + c.tick;
    p.frame.clear();
    d::fill(p.world, p.io);
    EXPECT_EQ(p.frame.ends_stepping(), c.shown) << c.second << " " << int{c.set} << " " << c.tick;
  }
  // As the places ask: in the step, then passed by the next step.
  Play p;
  p.world.clock.ticks = 7;
  game::frame::marks::ask_first(p.world);
  game::frame::marks::ask_second(p.world);
  d::fill(p.world, p.io);
  EXPECT_TRUE(p.frame.one_step_record.has_value() && p.frame.one_step_flag.has_value());
  EXPECT_TRUE(p.frame.ends_stepping());
  p.world.clock.ticks = 8;
  p.frame.clear();
  d::fill(p.world, p.io);
  EXPECT_FALSE(p.frame.ends_stepping());
}

TEST(describe, the_game_picture_is_kept_in_play_and_dropped_at_the_title) {
  Play p;
  p.world.clock.ticks = 5;
  p.world.map.light_changed = true;
  p.world.map.light_stamp = 5;
  engine::draw2d::Draw kept, left_out, ender, after;
  kept.order = 1;
  left_out.order = 160;
  ender.dither = 2;
  p.canvas.draws = {kept, left_out, ender, after};
  d::fill(p.world, p.io);
  ASSERT_TRUE(p.world.show_game.has_value());
  ASSERT_TRUE(p.world.show_game->frame.has_value());
  EXPECT_EQ(p.world.show_game->frame->step, 5u);
  EXPECT_EQ(p.world.show_game->draws.size(), 1u);
  // Not restamped this step: the kept picture stays as it was.
  p.world.clock.ticks = 6;
  p.canvas.draws.clear();
  d::fill(p.world, p.io);
  EXPECT_EQ(p.world.show_game->frame->step, 5u);
  p.world.game_state = GameState::MainMenu;
  d::fill(p.world, p.io);
  EXPECT_FALSE(p.world.show_game.has_value());
}

TEST(describe, the_fade_gives_the_views_their_grey) {
  engine::draw2d::Canvas c;
  c.views.resize(2);
  engine::draw2d::Draw fade;
  fade.order = 3;
  fade.colour = {200, 200, 200};
  fade.blend = engine::draw2d::Blend::Add;
  c.draws = {fade};
  d::fade_views(c);
  EXPECT_EQ(c.views[1].fade, 200);
  EXPECT_EQ(c.views[1].white, 1);
  c.draws.clear();
  d::fade_views(c);
  EXPECT_EQ(c.views[0].fade, 0);
  EXPECT_EQ(c.views[0].white, 0);
}

}  // namespace

namespace {

TEST(describe, the_options_pages_that_show_the_kept_game) {
  struct Case {
    std::int32_t page;
    std::uint8_t backdrop;
    bool kept;
    GameState previous;
    bool shows;
  };
  const Case cases[] = {
      {1, 0, true, GameState::InGame, true},          {3, 2, true, GameState::InventoryScreen, true},
      {2, 0, true, GameState::InGame, false},         {3, 0, true, GameState::InGame, false},
      {4, 0, true, GameState::InGame, false},         {13, 0, true, GameState::InGame, true},
      {13, 1, true, GameState::InGame, false},        {14, 1, true, GameState::InGame, true},
      {16, 0, true, GameState::InGame, true},         {17, 3, true, GameState::InGame, true},
      {10, 0, true, GameState::InGame, false},        {1, 0, false, GameState::InGame, false},
      {1, 0, true, GameState::MainMenu, false},       {20, 0, true, GameState::InGame, false},
      {0, 0, true, GameState::InGame, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d::game_behind(c.page, c.backdrop, c.kept, c.previous), c.shows) << c.page << " " << int(c.backdrop);
  }
}

}  // namespace

namespace {

TEST(describe, the_step_light_and_the_player_light_reach_the_frame_when_restamped) {
  struct Case {
    const char* map;
    std::uint8_t kind;
    bool carries;
    const char* light;  // empty: no light entry
  };
  const Case cases[] = {{"map0_s00", 1, true, "flashlight"}, {"map4_s03", 1, true, "tv-room-flashlight"},
                        {"map0_s00", 1, false, "place"},     {"map0_s00", 2, true, "daylight"},
                        {"map0_s00", 0, true, ""}};
  for (const Case& c : cases) {
    Play p;
    p.world.map.name = c.map;
    game::testing::carry(p.world, c.carries ? 2 : 0);
    p.world.clock.ticks = 9;
    p.world.map.light_changed = true;
    p.world.map.light_stamp = 9;
    auto& s = p.world.scene_light;
    s.light_kind = c.kind;
    s.fog_on = true;
    s.fog_colour = {255, 0, 51};
    s.world_light = 2048;
    s.direction = {0, 0, 4096};
    s.position = {4096, -8192, 0};
    std::array<std::int32_t, 17> curve{};
    curve.fill(255);
    p.world.fog.make(4096 * 16, curve);
    d::fill(p.world, p.io);
    const auto& e = p.frame.environment;
    ASSERT_EQ(e.fog_ramp.size(), 128u) << c.map;
    EXPECT_EQ(e.fog_ramp[0], 1.0f);
    EXPECT_EQ(e.fog, 1);
    EXPECT_EQ(e.fog_colour[2], 0.2f);
    EXPECT_EQ(e.ambient, 0.5f);
    EXPECT_FLOAT_EQ(e.metres_per_entry, 4096.0f * 16 / 128 / 4096);
    if (*c.light == 0) {
      EXPECT_TRUE(p.frame.lights.empty());
      continue;
    }
    ASSERT_EQ(p.frame.lights.size(), 1u) << c.light;
    const auto& l = p.frame.lights[0];
    EXPECT_EQ(l.kind_name, c.light);
    EXPECT_EQ(l.place[1], -2.0f);
    EXPECT_EQ(l.direction[2], 1.0f);
  }
}

// A shot's flame, at its first step, names the player's light
// "gunfire-flash" in the frame of that step; the next frame has the
// flashlight again.
TEST(describe, a_shot_names_the_players_light_gunfire_flash_for_one_frame) {
  Play p;
  p.world.map.name = "map0_s00";
  game::testing::carry(p.world, 2);
  p.world.scene_light.light_kind = 1;
  p.world.effects.slots.assign(4, game::effects::Free{});
  game::effects::gunfire::shot(p.world, 32, 0, 0, 0, 0);  // the player's handgun
  game::effects::StepContext c;
  c.dt = 68;
  game::effects::slots::step_on(p.world, c);
  const char* expected[] = {"gunfire-flash", "flashlight"};
  for (std::uint32_t step = 0; step < 2; ++step) {
    p.world.clock.ticks = 9 + step;
    p.world.map.light_changed = true;
    p.world.map.light_stamp = 9 + step;
    p.frame.clear();
    d::fill(p.world, p.io);
    ASSERT_EQ(p.frame.lights.size(), 1u) << step;
    EXPECT_EQ(p.frame.lights[0].kind_name, expected[step]) << step;
  }
}

TEST(describe, the_step_light_stays_out_of_a_frame_not_restamped) {
  Play p;
  p.world.clock.ticks = 9;
  p.world.map.light_stamp = 8;
  p.world.map.light_changed = true;
  p.world.scene_light.light_kind = 1;
  p.world.scene_light.fog_on = true;
  d::fill(p.world, p.io);
  EXPECT_TRUE(p.frame.environment.fog_ramp.empty());
  EXPECT_TRUE(p.frame.lights.empty());
}

}  // namespace

namespace {

// The frame is seen through the camera's published view while play runs:
// its own turn (a quarter turn about y here), its eye in frame units, the
// projection distance and the picture's size. Before the view is in force,
// and outside play, the frame has no 3D view.
TEST(describe, the_camera_reaches_the_frame_in_play) {
  Play p;
  p.world.game_state = GameState::InGame;
  p.world.view.matrix = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
  p.world.view.eye = {512, -256, 1024};
  p.world.projection_distance = 240;
  p.world.screen_width = 320;
  p.world.screen_height = 240;
  p.world.view.in_force = false;
  engine::scene::Frame none;
  d::hand_over_camera(p.world, none);
  EXPECT_EQ(none.camera.screen_width, 0.0f);
  p.world.view.in_force = true;
  engine::scene::Frame f;
  d::hand_over_camera(p.world, f);
  EXPECT_EQ(f.camera.turn, (std::array<float, 9>{0, 0, 1, 0, 1, 0, -1, 0, 0}));
  EXPECT_EQ(f.camera.place, (engine::scene::Vec3{2, -1, 4}));
  EXPECT_EQ(f.camera.projection, 240.0f);
  EXPECT_EQ(f.camera.screen_width, 320.0f);
  EXPECT_EQ(f.camera.screen_height, 240.0f);
  p.world.game_state = GameState::MainMenu;
  engine::scene::Frame title;
  d::hand_over_camera(p.world, title);
  EXPECT_EQ(title.camera.screen_height, 0.0f);
}

}  // namespace

namespace {

namespace pr = game::environment::presets;

// A place of one light preset: its flags (fade B lays the grey) and darkness.
struct Place : Play {
  Place(std::uint8_t flags, std::uint8_t darkness, std::uint8_t brightness) {
    pr::LightPreset p;
    p.flags = flags;
    p.darkness = darkness;
    p.world_light = 1024;
    data->tables3d.light.presets = {p};
    world.options.brightness = brightness;
    world.clock.ticks = 12;
    game::environment::set_presets(world, 0, 0);
  }
  // The frame's grey rectangles: full-canvas added draws with the grey's tag.
  std::vector<engine::draw2d::Draw> greys() const {
    std::vector<engine::draw2d::Draw> out;
    for (const auto& d : canvas.draws)
      if (d.tag == 160) out.push_back(d);
    return out;
  }
};

// A dark place (fade B on) lays the Brightness Level grey at 8b + 4 for the
// brightness option b, a place without fade B at 0; the grey is the frame's
// level and the game's own rectangle, added over the whole canvas on its
// own layer; a place without its dark flag is a lit one.
TEST(describe, a_places_grey_follows_the_brightness_option) {
  struct Case {
    std::uint8_t flags, darkness, brightness;
    std::int32_t grey;  // the byte: 8b + 4 in a dark place
    bool lit;
  };
  // Lit or not by the dark flag alone: the darkness byte has no say.
  const Case cases[] = {{pr::FADE_B | pr::DARK, 90, 0, 4, false}, {pr::FADE_B | pr::DARK, 90, 3, 28, false},
                        {pr::FADE_B | pr::DARK, 90, 7, 60, false}, {pr::FADE_B, 0, 5, 44, true},
                        {pr::DARK, 90, 5, 0, false},               {0, 0, 5, 0, true},
                        {pr::FADE_B | pr::DARK, 0, 5, 44, false},  {pr::FADE_B, 90, 5, 44, true}};
  for (const Case& c : cases) {
    Place p(c.flags, c.darkness, c.brightness);
    d::fill(p.world, p.io);
    const auto& f = p.frame;
    EXPECT_TRUE(f.grey) << int{c.brightness};
    EXPECT_FLOAT_EQ(f.grey_level, static_cast<float>(c.grey) / 255.0f) << int{c.brightness};
    EXPECT_EQ(f.brightness_step, c.brightness);
    EXPECT_EQ(f.lit_places, c.lit) << int{c.flags};
    const auto greys = p.greys();
    if (c.grey == 0) {
      EXPECT_TRUE(greys.empty());
      continue;
    }
    ASSERT_EQ(greys.size(), 1u);
    const auto& g = greys[0];
    EXPECT_EQ(g.colour, (engine::scene::Rgb{static_cast<std::uint8_t>(c.grey), static_cast<std::uint8_t>(c.grey),
                                            static_cast<std::uint8_t>(c.grey)}));
    EXPECT_EQ(g.blend, engine::draw2d::Blend::Add);
    EXPECT_EQ(g.rect.width, static_cast<std::int32_t>(p.canvas.width));
    EXPECT_EQ(g.rect.height, static_cast<std::int32_t>(p.canvas.height));
    EXPECT_EQ(g.order, 160);  // left out of the game kept behind the options
  }
}

// Out of play the step's light is not handed: no grey, whatever the place.
TEST(describe, no_grey_without_the_steps_light) {
  Place p(pr::FADE_B | pr::DARK, 90, 3);
  p.world.map.light_stamp = 11;
  d::fill(p.world, p.io);
  EXPECT_FALSE(p.frame.grey);
  EXPECT_TRUE(p.greys().empty());
  EXPECT_EQ(p.frame.brightness_step, 3);  // the step goes with every frame
}

}  // namespace
}  // namespace game_frame_describe_test

// What the characters' drawing and the camera hand the scene frame, seen
// through the game's own step: each character's see-through mode, the blend
// of its see-through faces, the meshes of its palette variant and whether
// it jumped; the world objects' and the held item's see-through mode; and
// a picture that cuts.
#include <gtest/gtest.h>

#include "game/src/camera/follow.hpp"
#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/frame/describe.hpp"
#include "game/src/maps/scene.hpp"
#include "game/tests/camera_fixture.hpp"
#include "game/tests/play_fixture.hpp"

namespace game_frame_hand_over_test {
namespace {

using game::chars::Character;
using game::maps::places::PlaceEntry;
namespace models = game::chars::models;

// The first map as a place of its own, with no scripts and no routines:
// every character in it is only drawn.
constexpr PlaceEntry QUIET[] = {{"map0_s00"}};

struct Drawing : game::testing::Play {
  Drawing() {
    world.places = QUIET;
    data->tables3d.camera = game::testing::camera_tables();
    world.screen_width = 320;
    world.screen_height = 240;
  }

  // A kind's model as its loading leaves it once ready: asked for as the
  // game asks, then a skeleton of two parts on bones 0 and 1 (parts 4, 7).
  void model(std::int32_t kind) {
    models::ask_model(world, loads, kind, std::nullopt);
    auto& m = world.chars.models.back();
    m.name = "figure" + std::to_string(kind);
    m.skeleton.slots = {{4, 0, 0}, {7, 1, 0}};
    m.skeleton.order = {0, 1};
    m.skeleton.count = 2;
    m.ready = true;
  }
  // A character of `kind` beside the player, in sight of the camera.
  Character& character(std::int32_t kind) {
    Character& c = game::chars::spawn::fresh(world.chars, world.chars.slots.size());
    c.kind = kind;
    c.used = 1;
    c.health = 100;
    c.position = {1024, 0, 1024};
    return c;
  }
  // Steps until a step completes a pass and so hands its frame over.
  void pass() {
    for (int i = 0; i < 8; ++i) {
      if (!step()) return;
    }
    ADD_FAILURE() << "no pass completed";
  }
  // The frame's character drawn for slot `slot`, or nothing.
  const engine::scene::Character* drawn(std::size_t slot) const {
    const auto key = models::key_of(models::CHARACTER_TAG, world.chars.slots[slot].id);
    for (const auto& c : frame.characters) {
      if (c.id == key) return &c;
    }
    return nullptr;
  }
};

// The kind's `blend` byte by its two low bits: 0 averaged (Blend 3), 1 added
// (1), 2 subtracted (2), 3 a quarter added (4); a kind the table does not
// hold averaged; a model drawn wholly solid (kind 6's) none and mode 0,
// every other model each material's own (mode 2).
TEST(hand_over, each_character_has_its_models_see_through_mode_and_its_kinds_blend) {
  struct Case {
    std::int32_t kind;
    std::uint8_t blend;  // in the characters table; 255: the kind is past the table
    std::uint8_t see_through, blend_override;
  };
  const Case cases[] = {
      {3, 0, 2, 3}, {4, 1, 2, 1}, {5, 2, 2, 2}, {7, 3, 2, 4}, {8, 0xFD, 2, 1}, {6, 1, 0, 0}, {12, 255, 2, 3},
  };
  Drawing d;
  d.data->tables3d.characters.resize(10);
  for (const Case& c : cases) {
    if (c.blend != 255) d.data->tables3d.characters[static_cast<std::size_t>(c.kind)].blend = c.blend;
    d.model(c.kind);
    d.character(c.kind);
  }
  d.pass();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto* ch = d.drawn(i);
    ASSERT_NE(ch, nullptr) << cases[i].kind;
    EXPECT_EQ(ch->see_through, cases[i].see_through) << cases[i].kind;
    EXPECT_EQ(ch->blend_override, cases[i].blend_override) << cases[i].kind;
  }
}

// A model's own shade stands in for its kind's, but not in a model drawn
// wholly solid.
TEST(hand_over, a_models_own_shade_replaces_its_kinds) {
  Drawing d;
  d.data->tables3d.characters.resize(8);
  d.data->tables3d.characters[5].blend = 2;
  for (const std::int32_t kind : {5, 6}) {
    d.model(kind);
    d.world.chars.models.back().shade = 4;
    d.character(kind);
  }
  d.pass();
  ASSERT_NE(d.drawn(0), nullptr);
  ASSERT_NE(d.drawn(1), nullptr);
  EXPECT_EQ(d.drawn(0)->blend_override, 4);
  EXPECT_EQ(d.drawn(1)->blend_override, 0);
}

// A character in palette variant p is drawn with each part's mesh of that
// variant where the conversion made one ("meshes/{model}.{part}.p{p}"), the
// plain mesh where it made none.
TEST(hand_over, a_palette_variant_draws_the_variants_meshes) {
  Drawing d;
  d.model(9);
  // Of part 4 the conversion made variants 1 and 2; of part 7 only variant 1.
  for (const char* made : {"meshes/figure9.4.p1", "meshes/figure9.4.p2", "meshes/figure9.7.p1"}) {
    d.data->sources.push_back({made, 0});
  }
  std::sort(d.data->sources.begin(), d.data->sources.end(),
            [](const auto& a, const auto& b) { return a.record < b.record; });
  struct Case {
    std::int8_t palette;
    const char* part4;
    const char* part7;
  };
  const Case cases[] = {{0, "meshes/figure9.4", "meshes/figure9.7"},
                        {1, "meshes/figure9.4.p1", "meshes/figure9.7.p1"},
                        {2, "meshes/figure9.4.p2", "meshes/figure9.7"}};
  for (const Case& c : cases) d.character(9).palette = c.palette;
  d.pass();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto* ch = d.drawn(i);
    ASSERT_NE(ch, nullptr) << int{cases[i].palette};
    ASSERT_EQ(ch->parts.size(), 2u);
    EXPECT_EQ(ch->parts[0].mesh.text(), cases[i].part4) << int{cases[i].palette};
    EXPECT_EQ(ch->parts[1].mesh.text(), cases[i].part7) << int{cases[i].palette};
  }
}

// A character moved by a jump is marked so in the frame of the step it
// jumped in, and only in that one.
TEST(hand_over, a_jump_reaches_the_frame_of_its_step_only) {
  Drawing d;
  d.model(9);
  d.character(9);
  d.character(9);
  d.world.chars.slots[0].jumped = 1;  // as a creature's leap leaves it
  d.pass();
  ASSERT_NE(d.drawn(0), nullptr);
  ASSERT_NE(d.drawn(1), nullptr);
  EXPECT_EQ(d.drawn(0)->jumped, 1);
  EXPECT_EQ(d.drawn(1)->jumped, 0);
  d.pass();
  ASSERT_NE(d.drawn(0), nullptr);
  EXPECT_EQ(d.drawn(0)->jumped, 0);
}

// A world object and the item in the player's hand draw each material as
// the material says (a room's way), neither wholly solid nor wholly
// see-through.
TEST(hand_over, objects_and_the_held_item_draw_their_materials_own_way) {
  Drawing d;
  d.world.chars.drawn.begin(static_cast<std::uint32_t>(d.world.clock.ticks));
  d.world.chars.drawn.held_mesh = engine::scene::MeshName("meshes/1ST-AXE.0");
  auto& objects = d.world.map.objects.drawn;
  objects.present = true;
  objects.frame = static_cast<std::uint32_t>(d.world.clock.ticks);
  objects.objects.push_back({engine::scene::MeshName("meshes/DOOR.1"), 0x0102'0000'0000'0000u, {}, {}});
  d.world.map.light_changed = true;
  d.world.map.light_stamp = static_cast<std::uint32_t>(d.world.clock.ticks);
  d.frame.clear();
  game::frame::describe::fill(d.world, d.io);
  ASSERT_EQ(d.frame.models.size(), 2u);
  for (const auto& m : d.frame.models) EXPECT_EQ(m.see_through, 2) << m.mesh.text();
}

// The first step after the map entry's start places the camera behind the
// player at once: its picture cuts, and so does the step in which a script
// fixes the camera elsewhere; the steps between follow smoothly. (Only the
// steps that completed a pass hand their frame over.)
TEST(hand_over, a_picture_that_cuts_is_marked_not_to_blend) {
  Drawing d;
  d.world.corve.x = 4096;
  d.world.corve.z = 8192;
  game::camera::follow::start_corve_in_map(d.world);
  std::vector<int> marks;
  for (int i = 0; i < 40 && marks.size() < 8; ++i) {
    if (marks.size() == 5) game::maps::fix_camera(d.world, {40960, -8192, 40960}, {4096, -4096, 8192}, true);
    d.no_pad();
    if (d.step()) continue;
    ASSERT_GT(d.frame.camera.screen_width, 0.0f) << i;
    marks.push_back(d.frame.no_blend);
  }
  EXPECT_EQ(marks, (std::vector<int>{1, 0, 0, 0, 0, 1, 0, 0}));
}

// A step may run the camera twice: a scene's snap (a skip's end puts the
// camera by the boss and follows at once), then the step's own follow,
// which no longer cuts. The picture of that step cuts all the same; the
// next step's does not.
TEST(hand_over, a_step_that_cut_in_any_of_its_camera_runs_is_marked_not_to_blend) {
  Drawing d;
  d.world.corve.x = 4096;
  d.world.corve.z = 8192;
  game::camera::follow::start_corve_in_map(d.world);
  for (int i = 0; i < 4; ++i) {
    d.no_pad();
    d.step();
  }
  std::vector<int> marks;
  for (const bool snap : {true, false}) {
    ++d.world.clock.ticks;  // the next step, its camera run twice
    if (snap) game::maps::fix_camera(d.world, {40960, -8192, 40960}, {4096, -4096, 8192}, true);
    game::camera::follow::follow(d.world, 0);
    const bool first_cut = d.world.camera.cut != 0;
    game::camera::follow::follow(d.world, 0);
    EXPECT_EQ(first_cut, snap);
    EXPECT_EQ(d.world.camera.cut, 0) << "the step's own run follows on";
    d.frame.clear();
    game::frame::describe::fill(d.world, d.io);
    marks.push_back(d.frame.no_blend);
  }
  EXPECT_EQ(marks, (std::vector<int>{1, 0}));
}

// Switching to a camera road that cuts (flag bit 1) cuts the picture in the
// step of the switch; following on it does not.
TEST(hand_over, switching_to_a_road_that_cuts_is_marked_not_to_blend) {
  Drawing d;
  using game::testing::road;
  d.map().camera_roads = {road({-100, 100, -100, 100}, {-200, 200, -200, 200}),
                          road({300, 500, -100, 100}, {200, 600, -200, 200}, 0, 0, 0x02)};
  d.world.corve.x = 4096;
  d.world.corve.z = 8192;
  game::camera::follow::start_corve_in_map(d.world);
  std::vector<int> marks, roads;
  for (int i = 0; i < 40 && marks.size() < 6; ++i) {
    if (marks.size() == 3) d.world.corve.x = 400 * 256;  // into the second road's boxes
    d.no_pad();
    if (d.step()) continue;
    marks.push_back(d.frame.no_blend);
    roads.push_back(static_cast<int>(d.world.camera.current.index));
  }
  EXPECT_EQ(roads, (std::vector<int>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(marks, (std::vector<int>{1, 0, 0, 1, 0, 0}));
}

}  // namespace
}  // namespace game_frame_hand_over_test

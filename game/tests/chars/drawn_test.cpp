/*
 * Checks how a step's characters are gathered into a draw list and how that list reaches the
 * rendered frame. The early tests work on the list, on the placing of bones and on draw_model with
 * hand-built skeletons, while the held item's test runs draw_corve on a whole world. The last test
 * fills a frame from the list. What ties them together is the step number kept with the list:
 * adding under a new number empties it, and the frame takes no characters from a list whose number
 * is not the clock's.
 */
#include "game/src/chars/drawn.hpp"

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/frame/describe.hpp"
#include "game/tests/corve/corve_fixture.hpp"
#include "game/tests/play_fixture.hpp"

namespace game_chars_drawn_test {
namespace {

namespace m = game::chars::models;
using game::testing::CorveWorld;

m::DrawnCharacter record(std::uint64_t key, const char* name) {
  m::DrawnCharacter r;
  r.key = key;
  r.name = name;
  return r;
}

TEST(Drawn, OneRecordAKeyAndANewStepEmpties) {
  m::Drawn d;
  d.add(5, record(m::key_of(m::CHARACTER_TAG, 3), "a"));
  // The same key again, so this takes the place of record "a" instead of joining it. The next add
  // has another key, which makes two records in all.
  d.add(5, record(m::key_of(m::CHARACTER_TAG, 3), "b"));
  d.add(5, record(m::key_of(m::CORVE_TAG, 0), "corve"));
  ASSERT_EQ(d.records.size(), 2u);
  EXPECT_EQ(d.records[0].name, "b");
  // The tag fills the top 16 bits and the number sits at the low end, so the player's number 0
  // cannot collide with a character slot numbered 0.
  EXPECT_EQ(m::key_of(m::CORVE_TAG, 0), 0x0110'0000'0000'0000u);
  EXPECT_EQ(m::key_of(m::CHARACTER_TAG, 3), 0x0111'0000'0000'0003u);
  // Beginning the step already in hand must keep what was added to it; a different number empties
  // the list, as the next add shows.
  d.begin(5);
  EXPECT_EQ(d.records.size(), 2u);
  d.add(6, record(1, "c"));
  ASSERT_EQ(d.records.size(), 1u);
  EXPECT_EQ(*d.frame, 6u);
}

TEST(Drawn, BoneWorldClampsAndGrows) {
  game::anim::bones::Bones bones;
  bones.grow(1);
  bones.list[0].translation = {1, 2, 3};
  bones.list[0].rotation = game::anim::bones::IDENTITY;
  EXPECT_EQ(m::bone_world(bones, -5).translation, (std::array<std::int32_t, 3>{1, 2, 3}));
  // Asking for a bone past the end makes room up to it: index 4 in a list of 1 leaves 5 bones.
  m::bone_world(bones, 4);
  EXPECT_EQ(bones.list.size(), 5u);
  m::bone_world(bones, 5);  // one past the list: grown by one
  EXPECT_EQ(bones.list.size(), 6u);
  m::bone_world(bones, 5);
  EXPECT_EQ(bones.list.size(), 6u);
}

// The kind's bound points are placed too, for every kind above 0 with a
// table row, the player's (1) included.
TEST(Drawn, TheKindsBoundPointsArePlaced) {
  game::anim::skeleton::Skeleton s;
  s.slots = {{10, 1, 0}};
  s.order = {0};
  s.count = 1;
  // Three rows cover kinds 0 to 2, so kind 3 has none and must still draw, its slot's bone 1
  // making 2 bones. Kind 1 reaches bone 7, hence 8 bones, and kind 2 bone 9, hence 10.
  std::vector<game::records::tables3d::Character> characters(3);
  characters[1].bound_points.push_back({});
  characters[1].bound_points.back().bone = 7;
  characters[2].bound_points.push_back({});
  characters[2].bound_points.back().bone = 9;
  for (const std::int32_t kind : {1, 2, 3}) {
    game::anim::bones::Bones bones;
    ASSERT_TRUE(m::draw_model(characters, true, "hero", s, bones, kind, 0, 0, 99));
    EXPECT_EQ(bones.list.size(), kind == 1 ? 8u : kind == 2 ? 10u : 2u) << kind;
  }
}

TEST(Drawn, ShownSlotsInDrawingOrder) {
  game::anim::skeleton::Skeleton s;
  // A slot is a mesh number, a bone and a hidden mark. The order 1, 0, 2 gives {11, 3} and then
  // {10, 0}, slot 2 being hidden. The record carries bones 0 to 3, up to the highest bone a shown
  // slot uses.
  s.slots = {{10, 0, 0}, {11, 3, 0}, {12, 1, 1}};
  s.order = {1, 0, 2};
  s.count = 3;
  game::anim::bones::Bones bones;
  const std::vector<game::records::tables3d::Character> none;
  auto r = m::draw_model(none, true, "hero", s, bones, 1, 7, 2, 99);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->parts, (std::vector<std::pair<std::int32_t, std::uint16_t>>{{11, 3}, {10, 0}}));
  EXPECT_EQ(r->bones.size(), 4u);
  EXPECT_EQ(r->mode, 2);
  EXPECT_EQ(r->fade, 7);
  // With everything hidden the result is a record without parts, not a missing record. Its bones
  // are empty too, although the first call has grown the list passed in.
  for (auto& slot : s.slots) slot.hidden = 1;
  r = m::draw_model(none, true, "hero", s, bones, 1, 0, 0, 99);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->parts.empty());
  EXPECT_TRUE(r->bones.empty());
  EXPECT_FALSE(m::draw_model(none, false, "hero", s, bones, 1, 0, 0, 99));
  EXPECT_FALSE(m::draw_model(none, true, "hero", s, bones, 0, 0, 0, 99));
}

// An order naming a slot at or past the slots' count draws nothing for it
// (the slot past the end here lies in the list's spare room, shown).
TEST(Drawn, AnOrderPastTheSlotsIsSkipped) {
  game::anim::skeleton::Skeleton s;
  s.slots = {{10, 0, 0}, {11, 3, 0}, {12, 1, 0}, {13, 2, 0}};
  s.slots.pop_back();
  // Index 3 is the first one past a count of 3, so a check off by one would let {13, 2} into the
  // parts.
  s.order = {1, 3, 0, 4};
  s.count = 3;
  game::anim::bones::Bones bones;
  const std::vector<game::records::tables3d::Character> none;
  const auto r = m::draw_model(none, true, "hero", s, bones, 1, 0, 0, 99);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->parts, (std::vector<std::pair<std::int32_t, std::uint16_t>>{{11, 3}, {10, 0}}));
}

TEST(Drawn, TheHeldItemHangsOnItsHandBone) {
  // 7: a file past the list; 8: item 130 with only its hand bone's count of bones.
  for (const std::int32_t case_item : {164, 130, -1, 0, 7, 8}) {
    // Case 8 is a label of this test, not an item: it holds item 130 with 10 bones, whose last
    // index is 9, so bone 10 is absent.
    const std::int32_t item = case_item == 8 ? 130 : case_item;
    CorveWorld t;
    t.c().bones.grow(case_item == 8 ? 10 : 12);
    // Each hand bone is placed at its own number, so the transform checked below tells which one
    // was used: 6 for item 164, 10 for items 130 and 0.
    t.c().bones.list[6].translation = {6, 6, 6};
    if (t.c().bones.list.size() > 10) t.c().bones.list[10].translation = {10, 10, 10};
    t.world.held.held = item;
    t.world.held.held_file = item == 7 ? static_cast<std::int32_t>(t.data->files.size()) : 0;
    game::StepIo* none = nullptr;
    (void)none;
    auto& model = t.world.chars.models.emplace_back();
    model.kind = 1;
    model.ready = true;
    model.name = "hero";
    model.skeleton.slots = {{0, 2, 0}};
    model.skeleton.order = {0};
    model.skeleton.count = 1;
    engine::loads::Loads loads{t.root / "x", 0};
    std::uint32_t elapsed = 0;
    engine::draw2d::Canvas canvas;
    engine::draw2d::Textures textures;
    engine::scene::Frame frame;
    auto settings = engine::settings::Settings::open(t.root / "settings.txt");
    engine::save_files::Saves saves;
    game::StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, nullptr};
    m::draw_corve(t.world, io);
    const auto& d = t.world.chars.drawn;
    // Item 0 is not among these: it is drawn like any held item, and -1 is what stands for empty
    // hands.
    if (item == -1 || item == 7 || case_item == 8) {  // nothing held, no file or no hand bone: no mesh
      EXPECT_FALSE(d.held_mesh);
      continue;
    }
    ASSERT_TRUE(d.held_mesh) << item;
    const auto& file = t.data->files[0];
    EXPECT_EQ(d.held_mesh->text(), "meshes/" + file.folder + "-" + file.name + ".0");
    const std::int32_t bone = item == 164 ? 6 : 10;
    EXPECT_EQ(d.held_transform.translation, (std::array<std::int32_t, 3>{bone, bone, bone}));
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records[0].key, m::key_of(m::CORVE_TAG, 0));
    EXPECT_EQ(d.records[0].fade, 0);  // the player is never faded
    EXPECT_EQ(d.records[0].palette, 0);
  }
}

TEST(Drawn, TheFrameTakesTheListOfItsOwnStep) {
  for (const bool fresh : {true, false}) {
    game::testing::Play p;
    auto& d = p.world.chars.drawn;
    auto r = record(m::key_of(m::CORVE_TAG, 0), "hero");
    r.parts = {{2, 0}, {5, 1}};
    // The swap goes by mesh number, so part 5 takes the swapped name while part 2 is named after
    // the record, "meshes/hero.2".
    r.swaps = {{5, engine::scene::MeshName("meshes/made-on-corve-0")}};
    r.bones.resize(2);
    r.bones[1].translation = {4096, 0, -8192};
    r.fade = 1024;
    // One tick off the clock is enough to make the list another step's.
    const auto step = static_cast<std::uint32_t>(p.world.clock.ticks) + (fresh ? 0 : 1);
    d.add(step, r);
    d.held_mesh = engine::scene::MeshName("meshes/1ST-AXE.0");
    p.frame.clear();
    game::frame::describe::fill(p.world, p.io);
    if (!fresh) {
      EXPECT_EQ(p.frame.characters.size(), 0u);
      continue;
    }
    ASSERT_EQ(p.frame.characters.size(), 1u);
    ASSERT_EQ(p.frame.models.size(), 1u);
    EXPECT_EQ(p.frame.models[0].mesh.text(), "meshes/1ST-AXE.0");
    const auto& ch = p.frame.characters[0];
    ASSERT_EQ(ch.parts.size(), 2u);
    EXPECT_EQ(ch.parts[0].mesh.text(), "meshes/hero.2");
    EXPECT_EQ(ch.parts[1].mesh.text(), "meshes/made-on-corve-0");
    // A bone stands in grid units, 256 to the frame's metre.
    EXPECT_EQ(ch.bones[1].move, (engine::scene::Vec3{16.0f, 0.0f, -32.0f}));
    // The fade takes its share of 4096 from full light: 1 - 1024 / 4096 = 0.75.
    EXPECT_FLOAT_EQ(ch.light, 0.75f);
    EXPECT_EQ(ch.id, m::key_of(m::CORVE_TAG, 0));
  }
}

}  // namespace
}  // namespace game_chars_drawn_test

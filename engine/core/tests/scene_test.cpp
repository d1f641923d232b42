/*
 * Checks the frame that a game step hands over for drawing: filling it, clearing it, pairing it
 * with the frame before and blending the two. Frames keeps a current and a previous frame;
 * hand_over() makes the filled spare current, pairs things by id and gives the spare back cleared,
 * and blend_into() then writes a state between the two into the caller's frame. The builders
 * choose places that change by round amounts, so the expected blends can be worked out by hand.
 * Frames are meant to be reused, so stale contents and new allocations are both checked.
 */
#include "engine/core/src/scene.hpp"

#include <gtest/gtest.h>

// Every allocation of this test program is counted, so that a test can see
// that warm frames allocate nothing.
#include "engine/core/tests/counted_allocations.hpp"

namespace engine::scene {
namespace {

Transform moved(float x, float y, float z) {
  Transform t;
  t.move = {x, y, z};
  return t;
}

Item sprite(Id id, Vec3 centre) {
  Item item;
  item.id = id;
  item.picture = Name::fixed("pictures3d/blood");
  Sprite s;
  s.centre = centre;
  s.width = 0.25f;
  s.height = 0.5f;
  item.shape = s;
  item.blend = Blend::Add;
  return item;
}

// Corner i lies at x + i, so the four differ: with x = 2 corner 3 is {5, 0, 4}.
Item decal(Id id, float x) {
  Item item;
  item.id = id;
  Decal d;
  for (std::size_t i = 0; i < 4; ++i) d.corners[i] = {x + static_cast<float>(i), 0, 2 * x};
  item.shape = d;
  return item;
}

// Bone b lies at x + b, so bones[1] is at x + 1; the blend tests add that 1 to their expected
// values.
Character character(Id id, std::size_t bones, float x) {
  Character c;
  c.id = id;
  c.parts.push_back(Part{Name::fixed("meshes/CHR.0"), 0});
  for (std::size_t b = 0; b < bones; ++b) c.bones.push_back(moved(x + static_cast<float>(b), 1, 2));
  return c;
}

// A frame with every member away from its default.
Frame full_frame() {
  Frame f;
  f.step = 7;
  Room room;
  room.mesh = Name("meshes/ROOM");
  room.id = 3;
  room.transform = moved(1, 2, 3);
  room.shown_groups = {1, 2};
  room.name = Name("map0_s00");
  f.hand_room(room);
  Model model;
  model.transform = moved(4, 5, 6);
  model.mesh = Name("meshes/LIB.2");
  model.id = 9;
  model.light_kind = Name::fixed("flashlight");
  model.fade = 0.5f;
  model.blend_override = 1;
  model.see_through = 2;
  model.dither = 1;
  model.held = 1;
  f.hand_model(model);
  f.hand_character(character(id_of(1, 0), 3, 0));
  Light light;
  light.place = {1, 2, 3};
  light.kind_name = Name::fixed("place");
  light.bearer = 4;
  f.lights.push_back(light);
  f.environment.fog_ramp = {0.25f, 0.5f};
  f.environment.fog_point_present = true;
  f.environment.fog_point = {1, 1, 1};
  f.environment.draw_limit = 30;
  f.environment.fog_colour = {0.5f, 0.5f, 0.5f};
  f.environment.metres_per_entry = 2;
  f.environment.fog_intensity = 0.1f;
  f.environment.fog = 1;
  f.environment.ambient = 0.25f;
  f.environment.tint = {0.5f, 0.5f, 0.5f};
  f.environment.brightest = 0.75f;
  Item lit = sprite(id_of(0x34, 1), {1, 2, 3});
  lit.looks.push_back(Look{Name("pictures3d/near"), std::array<Place, 4>{}, 3, false, 2});
  lit.looks.push_back(Look{Name("pictures3d/far"), {}, 4, true, 10});
  lit.ordered_at = 2;
  lit.nearer = 0.5f;
  lit.light = Name::fixed("fire");
  lit.burning = true;
  f.hand_light(lit, Name::fixed("fire"), 1);
  f.hand_item_in_order(decal(id_of(0x38, 2), 1));
  f.picture_layers.push_back(PictureLayer{Name("pictures3d/tv"), 2});
  f.camera.place = {9, 9, 9};
  f.camera.projection = 256;
  f.camera.screen_width = 320;
  f.camera.screen_height = 224;
  f.no_blend = 1;
  f.today_texels = {50, 81, 97};
  f.hdr_only_lights = {Name::fixed("flashlight"), Name::fixed("lock")};
  f.out_of_order_meshes = {Name::fixed("meshes/RSU01FF")};
  f.burning = Burning{Name::fixed("fire"), {1, 2, 3}};
  f.light_source_kind = Name::fixed("boiler-lamps");
  f.place_name = Name("map1_s00");
  f.has_item_view = true;
  Thing thing;
  thing.mesh = Name("meshes/KEY.0");
  thing.lights.push_back(OwnLight{{1, 0, 0}, {1, 1, 1}});
  f.item_view.things.push_back(thing);
  f.item_view.swaps.push_back(PictureSwap{Name("pictures3d/c"), Name("pictures3d/d")});
  f.item_view.ambient = 0.5f;
  f.item_view.order = 3;
  f.sight_question = Vec3{1, 2, 3};
  f.grey = true;
  f.grey_level = 0.5f;
  f.lit_places = true;
  f.brightness_step = 3;
  f.grounded = true;
  f.relit = true;
  f.feedback = Feedback{1, 2, 3, 4};
  f.blur = true;
  f.blur_level = 64;
  f.kept = Kept{1, 32};
  f.softened = true;
  f.screen = true;
  f.word = WORLD_HIDDEN | (1u << 5);
  f.scene_flag = 1;
  f.one_step_record = OneStepRecord{true, {1, 2, 3}};
  f.one_step_flag = OneStepFlag{false, 1};
  f.position = Vec3{4, 5, 6};
  f.picture_offset = {-3, 2};
  return f;
}

// A reminder that a new member of Frame needs a line in full_frame().
static_assert(sizeof(Frame) == 888, "a member was added to Frame: fill it in full_frame() too");

TEST(scene, clearing_a_frame_leaves_no_member_of_the_previous_step_behind) {
  Frame frame = full_frame();
  // Without this an empty full_frame() would let the test pass.
  ASSERT_NE(frame, Frame{});
  frame.clear();
  EXPECT_EQ(frame, Frame{});
  // Refilled after clearing, it equals a frame filled from new.
  Frame refilled = full_frame();
  refilled.clear();
  Frame again = full_frame();
  refilled.hand_room(again.rooms[0]);
  Frame fresh;
  fresh.hand_room(again.rooms[0]);
  EXPECT_EQ(refilled, fresh);
}

TEST(scene, a_cleared_environment_has_its_scales_at_one_and_the_rest_at_zero) {
  Frame frame = full_frame();
  frame.clear();
  // Written out as values, because comparing with Frame{} would still pass if the defaults
  // themselves changed.
  const Environment& e = frame.environment;
  EXPECT_EQ(e.tint, (Vec3{1, 1, 1}));
  EXPECT_EQ(e.ambient, 1.0f);
  EXPECT_EQ(e.brightest, 1.0f);
  EXPECT_TRUE(e.fog_ramp.empty());
  EXPECT_EQ(e.fog_colour, (Vec3{0, 0, 0}));
  EXPECT_EQ(e.fog, 0);
  EXPECT_FALSE(frame.one_step_record.has_value());
  EXPECT_FALSE(frame.one_step_flag.has_value());
  EXPECT_FALSE(frame.screen);
}

TEST(scene, a_reused_list_element_comes_back_in_its_default_state) {
  List<Character> list;
  list.push_back(character(5, 4, 1));
  list.clear();
  // clear() may keep the old elements for reuse, so add() has to hand this one back without its
  // part and four bones.
  Character& again = list.add();
  EXPECT_EQ(again, Character{});
  EXPECT_EQ(list.size(), 1u);
}

TEST(scene, handing_things_in_records_their_kinds_in_the_hand_order) {
  Frame frame;
  // Each call returns the index in the list of its own kind. The light and the decal are items
  // too, so they get 1 and 2, while the first model, room and character each get 0.
  EXPECT_EQ(frame.hand_item(sprite(1, {0, 0, 0})), 0u);
  EXPECT_EQ(frame.hand_model(Model{}), 0u);
  EXPECT_EQ(frame.hand_light(sprite(2, {0, 0, 0}), Name::fixed("fire")), 1u);
  EXPECT_EQ(frame.hand_room(Room{}), 0u);
  EXPECT_EQ(frame.hand_item_in_order(decal(3, 0)), 2u);
  EXPECT_EQ(frame.hand_character(Character{}), 0u);
  EXPECT_EQ(frame.handed, (List<Handed>{Handed::Item, Handed::Model, Handed::Item, Handed::Room, Handed::Item,
                                        Handed::Character}));
  ASSERT_EQ(frame.light_entries.size(), 1u);
  EXPECT_EQ(frame.light_entries[0].item, 1u);
  EXPECT_EQ(frame.light_entries[0].name, "fire");
  EXPECT_EQ(frame.in_order, (List<std::uint32_t>{2}));
  EXPECT_EQ(frame.items.size(), 3u);
}

TEST(scene, a_frame_ends_stepping_only_when_a_place_script_asked) {
  struct Case {
    std::optional<OneStepFlag> flag;
    std::optional<OneStepRecord> record;
    bool ends;
  };
  // Either member can end the stepping by itself. Their first values work in opposite senses:
  // false in the flag ends it, true in the record does. The last case shows that a flag that does
  // not ask cannot hold back a record that does.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, false},
      {OneStepFlag{false, 0}, std::nullopt, true},
      {OneStepFlag{true, 0}, std::nullopt, false},
      {std::nullopt, OneStepRecord{true, {}}, true},
      {std::nullopt, OneStepRecord{false, {}}, false},
      {OneStepFlag{true, 0}, OneStepRecord{true, {}}, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Frame frame;
    frame.one_step_flag = cases[i].flag;
    frame.one_step_record = cases[i].record;
    EXPECT_EQ(frame.ends_stepping(), cases[i].ends) << "case " << i;
  }
}

TEST(scene, names_compare_by_text_whoever_holds_it) {
  const Name shared("meshes/ROOM");
  const Name fixed = Name::fixed("meshes/ROOM");
  const Name copy = shared;
  EXPECT_EQ(shared, fixed);
  EXPECT_EQ(copy.text(), "meshes/ROOM");
  EXPECT_NE(shared, Name("meshes/ROOM2"));
  EXPECT_TRUE(Name().empty());
  EXPECT_EQ(Name(""), Name());
}

TEST(scene, blend_numbers_and_their_names) {
  EXPECT_EQ(name_of(Blend::AddQuarter), "AddQuarter");
  EXPECT_EQ(blend_of(5), Blend::SubtractHeld);
  // Numbers past the last blend, here 6 and 255, fall back to Opaque and are not refused.
  EXPECT_EQ(blend_of(6), Blend::Opaque);
  EXPECT_EQ(blend_of(255), Blend::Opaque);
  EXPECT_EQ(kind_of(id_of(0x39, 7)), 0x39);
  EXPECT_EQ(index_of(id_of(0x39, 7)), 7u);
}

TEST(scene, hand_over_makes_the_spare_current_and_leaves_it_cleared) {
  Frames frames;
  EXPECT_EQ(frames.current, Frame{});
  EXPECT_EQ(frames.previous, Frame{});
  Frame spare;
  spare.step = 1;
  spare.hand_item(sprite(1, {0, 0, 0}));
  // Takes the spare by reference and changes it: its contents are now current, and it comes back
  // empty, ready to be filled again.
  frames.hand_over(spare);
  EXPECT_EQ(frames.current.step, 1u);
  EXPECT_EQ(frames.previous, Frame{});
  EXPECT_EQ(spare, Frame{});
  spare.step = 2;
  frames.hand_over(spare);
  EXPECT_EQ(frames.current.step, 2u);
  EXPECT_EQ(frames.previous.step, 1u);
  EXPECT_EQ(spare, Frame{});
}

TEST(scene, hand_over_pairs_things_by_id_in_the_order_handed) {
  Frames frames;
  Frame spare;
  for (Id id : {5, 7, 7, 9}) spare.hand_item(sprite(id, {0, 0, 0}));
  frames.hand_over(spare);
  for (Id id : {7, 1, 5, 7, 7}) spare.hand_item(sprite(id, {0, 0, 0}));
  frames.hand_over(spare);
  constexpr auto none = Frames::NO_PARTNER;
  // The earlier ids 5, 7, 7, 9 have indexes 0 to 3. The new 7 takes the first 7 (1), 1 finds none,
  // 5 takes 0, the next 7 takes the second (2), and the last 7 finds both used up. The earlier 9
  // has no successor and leaves no trace.
  EXPECT_EQ(frames.pairing.items, (List<std::uint32_t>{1, none, 0, 2, none}));
}

// Two frames a step apart: every kind of thing moved.
Frames two_steps() {
  Frames frames;
  Frame spare;
  spare.step = 1;
  Room room;
  room.id = 1;
  room.transform = moved(0, 0, 0);
  spare.hand_room(room);
  Model model;
  model.id = 2;
  model.transform = moved(10, 0, 0);
  model.fade = 1.0f;
  spare.hand_model(model);
  spare.hand_character(character(3, 2, 0));
  spare.hand_character(character(4, 2, 0));
  spare.hand_item(sprite(10, {0, 0, 0}));
  spare.hand_item(decal(11, 0));
  spare.camera.place = {0, 0, 0};
  // With a size below a pixel the frame would count as having no 3D view, and the camera would not
  // blend.
  spare.camera.screen_width = 320;
  spare.camera.screen_height = 224;
  frames.hand_over(spare);

  spare.step = 2;
  room.transform = moved(2, 0, 0);
  spare.hand_room(room);
  model.transform = moved(20, 0, 0);
  model.fade = 0.5f;
  spare.hand_model(model);
  spare.hand_character(character(3, 2, 4));
  spare.hand_character(character(4, 3, 4));  // another skeleton: not blended
  spare.hand_item(sprite(10, {2, 4, 6}));
  spare.hand_item(decal(11, 2));
  spare.hand_item(sprite(12, {8, 8, 8}));  // new: no partner
  spare.camera.place = {0, 0, 8};
  spare.camera.screen_width = 320;
  spare.camera.screen_height = 224;
  frames.hand_over(spare);
  return frames;
}

TEST(scene, blend_into_at_zero_half_and_one) {
  const Frames frames = two_steps();
  struct Case {
    float fraction;
    float room_x, model_x, bone_x, sprite_y, decal_x, camera_z;
  };
  // At 0.5 the room between 0 and 2 is at 1, the model between 10 and 20 at 15, the bone and the
  // sprite between 0 and 4 at 2, the decal between 0 and 2 at 1 and the camera between 0 and 8 at
  // 4.
  const std::vector<Case> cases = {
      {0.0f, 0, 10, 0, 0, 0, 0},
      {0.5f, 1, 15, 2, 2, 1, 4},
      {1.0f, 2, 20, 4, 4, 2, 8},
  };
  Frame dest = full_frame();  // its old contents must all go
  for (const Case& c : cases) {
    frames.blend_into(dest, c.fraction);
    EXPECT_EQ(dest.step, 2u) << c.fraction;
    EXPECT_EQ(dest.rooms[0].transform.move[0], c.room_x) << c.fraction;
    EXPECT_EQ(dest.models[0].transform.move[0], c.model_x) << c.fraction;
    // The fade falls from 1 to 0.5 but is not mixed: even at fraction 0 it is the current 0.5.
    EXPECT_EQ(dest.models[0].fade, 0.5f) << "the newer frame's value stands at " << c.fraction;
    EXPECT_EQ(dest.characters[0].bones[1].move[0], c.bone_x + 1) << c.fraction;
    EXPECT_EQ(std::get<Sprite>(dest.items[0].shape).centre[1], c.sprite_y) << c.fraction;
    EXPECT_EQ(std::get<Decal>(dest.items[1].shape).corners[3][0], c.decal_x + 3) << c.fraction;
    EXPECT_EQ(dest.camera.place[2], c.camera_z) << c.fraction;
    // Unpaired and unmatched things are the current frame's at every fraction.
    EXPECT_EQ(dest.characters[1], frames.current.characters[1]) << c.fraction;
    EXPECT_EQ(dest.items[2], frames.current.items[2]) << c.fraction;
    EXPECT_EQ(dest.items.size(), 3u);
  }
  frames.blend_into(dest, 1.0f);
  EXPECT_EQ(dest, frames.current) << "at 1 the current frame exactly";
  // Fractions past 1 count as 1, so things are not carried beyond their newest place.
  frames.blend_into(dest, 7.0f);
  EXPECT_EQ(dest, frames.current);
  // NaN compares false with everything, so it slips past a check written as a plain pair of
  // comparisons; it has to give the current frame and not spread into the places.
  frames.blend_into(dest, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(dest, frames.current);
  frames.blend_into(dest, -1.0f);
  EXPECT_EQ(dest.rooms[0].transform.move[0], 0.0f) << "below 0 the previous places";
}

TEST(scene, a_frame_marked_not_to_blend_keeps_its_own_camera) {
  Frames frames = two_steps();
  frames.current.no_blend = 1;
  Frame dest;
  frames.blend_into(dest, 0.0f);
  EXPECT_EQ(dest.camera, frames.current.camera);
  EXPECT_EQ(dest.rooms[0].transform.move[0], 0.0f) << "things still blend";
}

// Halfway between two steps, what cut or jumped in the newer step is shown
// at its new place, never between its two: a character moved by a jump (its
// bones), the camera of a frame marked not to blend, and the
// camera of a frame that follows one without a 3D view (a screen's).
TEST(scene, halfway_a_jump_and_a_cut_show_their_new_place) {
  struct Case {
    const char* name;
    std::uint8_t jumped;       // the first character of the newer frame
    std::uint8_t no_blend;     // the newer frame's mark
    float earlier_screen;      // the earlier frame's picture width and height (0: no 3D view)
    float bone_x, camera_z;  // halfway, with the earlier place 0 and the newer 4 and 8
  };
  // Bone 1 goes from 1 to 5, so halfway it is at 3, written 2 + 1, and after a jump at 5, written
  // 4 + 1. The camera goes from 0 to 8: blended it is at 4, cut at 8.
  const Case cases[] = {
      {"nothing cut", 0, 0, 320, 2 + 1, 4},
      {"a jump", 1, 0, 320, 4 + 1, 4},
      {"a cut", 0, 1, 320, 2 + 1, 8},
      {"a jump and a cut", 1, 1, 320, 4 + 1, 8},
      {"after a screen", 0, 0, 0, 2 + 1, 8},
      {"a picture less than a pixel across", 0, 0, 0.5f, 2 + 1, 8},
  };
  for (const Case& c : cases) {
    Frames frames = two_steps();
    // Changed after the hand-over has paired things by id, so the pairs stand and just the
    // blending sees the change.
    frames.previous.camera.screen_width = frames.previous.camera.screen_height = c.earlier_screen;
    frames.current.characters[0].jumped = c.jumped;
    frames.current.no_blend = c.no_blend;
    Frame dest;
    frames.blend_into(dest, 0.5f);
    EXPECT_EQ(dest.characters[0].bones[1].move[0], c.bone_x) << c.name;
    EXPECT_EQ(dest.characters[0].jumped, c.jumped) << c.name;
    EXPECT_EQ(dest.camera.place[2], c.camera_z) << c.name;
    EXPECT_EQ(dest.rooms[0].transform.move[0], 1.0f) << c.name << ": the rooms blend all the same";
  }
}

TEST(scene, a_shape_that_changed_kind_is_not_blended) {
  Frames frames;
  Frame spare;
  spare.hand_item(sprite(10, {0, 0, 0}));
  frames.hand_over(spare);
  // Id 10 again, so the two items pair, but a sprite's centre cannot be mixed with a decal's
  // corners; the newer item is taken whole.
  spare.hand_item(decal(10, 5));
  frames.hand_over(spare);
  Frame dest;
  frames.blend_into(dest, 0.5f);
  EXPECT_EQ(dest.items[0], frames.current.items[0]);
}

// A busy frame as a play step hands it: 200 items, 30 characters.
void build_busy(Frame& frame, std::uint64_t step, const Name& mesh, const Name& picture) {
  frame.step = step;
  const float t = static_cast<float>(step);
  for (std::uint32_t r = 0; r < 6; ++r) {
    Room& room = frame.rooms.add();
    room.mesh = mesh;
    room.id = r;
    room.shown_groups.assign({0, 1, 2, 3});
    frame.handed.push_back(Handed::Room);
  }
  for (std::uint32_t c = 0; c < 30; ++c) {
    Character& ch = frame.characters.add();
    ch.id = id_of(1, c);
    for (std::uint16_t p = 0; p < 12; ++p) ch.parts.push_back(Part{mesh, p});
    for (std::uint16_t b = 0; b < 20; ++b) ch.bones.push_back(moved(t + b, 0, static_cast<float>(c)));
    frame.handed.push_back(Handed::Character);
  }
  for (std::uint32_t i = 0; i < 200; ++i) {
    Item& item = frame.items.add();
    item.id = id_of(0x34, i);
    item.picture = picture;
    Sprite s;
    s.centre = {t, static_cast<float>(i), 0};
    item.shape = s;
    frame.handed.push_back(Handed::Item);
  }
  frame.place_name = mesh;
}

TEST(scene, warm_frames_are_built_handed_over_and_blended_without_allocating) {
  // Long enough that a std::string would not hold them in its own buffer: a copy of a name that
  // copied its text would allocate and be counted.
  const Name mesh("meshes/a-mesh-name-longer-than-a-short-string");
  const Name picture("pictures3d/a-picture-name-longer-than-a-short-string");
  Frames frames;
  Frame spare;
  Frame dest;
  std::uint64_t step = 0;
  auto one_step = [&] {
    build_busy(spare, ++step, mesh, picture);
    frames.hand_over(spare);
    frames.blend_into(dest, 0.25f);
    frames.blend_into(dest, 0.75f);
  };
  const long cold = counted::allocations.load();
  // Spare, current, previous and dest each have to reach full size before the count can stand
  // still; four steps are enough for that.
  for (int i = 0; i < 4; ++i) one_step();
  const long before = counted::allocations.load();
  // Guards against a count that stays at zero because the counting is not at work, which would
  // make the last check pass for nothing.
  ASSERT_GT(before - cold, 0) << "the counting sees the first steps grow the frames";
  for (int i = 0; i < 50; ++i) one_step();
  EXPECT_EQ(counted::allocations.load() - before, 0) << "allocations in 50 warm steps";
  EXPECT_EQ(dest.items.size(), 200u);
}

}  // namespace
}  // namespace engine::scene

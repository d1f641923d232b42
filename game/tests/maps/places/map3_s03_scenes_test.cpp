// The floor of the four-plate door's events call by call: the plate door
// (set, take, solve, examine, an item that is no plate), its spots, cursor
// and drawing; the photograph and its cancel; the blood pack; the pickups.
#include <gtest/gtest.h>

#include "engine/core/src/controller.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/chars.hpp"
#include "game/src/fade.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/places/map3_s03.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "testing/src/data_folder.hpp"

namespace game::maps::places::map3_s03 {
namespace {

using game::testing::CANCEL;
using game::testing::ENTER;
namespace ctl = engine::controller;

// Drives the door (event 7), the photograph (12), the blood pack (17) and the pickups (3) through
// one world whose save, State and canvas the checks read. The door event branches on
// events.last_item: a plate leads by step 7 to placing at step 8, anything else by step 11 to
// taking at step 12, or to step 15 when the door is empty. Setting a plate glows in step 9 and
// taking one fades in step 13, and both then go to step 16. Plates outlast an opening as story
// flags, so one opening builds on the last.
constexpr std::uint32_t DOOR = 7;

struct Map3S03Scene : ::testing::Test, game::testing::SceneRun {
  Map3S03Scene() : SceneRun(MODULE, {}) {
    // The door picture and its plate sheet, so that the door's view draws.
    const std::string door = world.data->record_name(1814);
    for (const auto& [name, width] : {std::pair{door, 320u}, std::pair{door + ".1", 348u}}) {
      auto sheet = ::testing::data_folder::picture(width, 256, 0xFF8040FF);
      const auto s = engine::named::write_record(root / "data", name, sheet);
      EXPECT_TRUE(s.ok()) << s.error();
    }
  }
  // Adds the counts over every inventory slot, so an item split between slots is counted whole and
  // an absent one gives 0.
  std::int32_t held(std::uint8_t item) const {
    std::int32_t n = 0;
    for (const auto& slot : world.save.items) n += slot.item == item ? slot.count : 0;
    return n;
  }
  // Restarts only the event: story flags, items and the place's State stay, which lets a test open
  // the door again with its plates still in it.
  void again() {
    world.play_state = PlayState::EventCall;
    world.steps = {};
  }
  // The door opened (with item `item`, 0 to examine it) up to the step
  // after its first message.
  void open_door(std::uint8_t item) {
    again();
    world.events.last_item = item;
    // Stops at the first step above 6, normally 7 with a plate in hand or 11 without one; callers
    // assert which it was, since 40 frames may also run out.
    for (int i = 0; i < 40 && world.steps[5] <= 6; ++i) frame(DOOR);
  }
  void point_at(std::uint8_t spot) {
    constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> SPOTS = {
        {{207, 42}, {207, 166}, {84, 166}, {84, 42}, {146, 33}, {216, 104}, {146, 174}, {75, 104}}};
    // SPOTS holds top left corners in screen pixels. Adding 14 gives the middle of a 28 pixel
    // square, subtracting 160 and 120 moves the origin to the screen's centre, and 4096 is one
    // pixel of the cursor. Spot 0 becomes (207 - 160 + 14, 42 - 120 + 14) = (61, -64).
    st(world).cursor = {(SPOTS[spot].first - 160 + 14) * 4096, (SPOTS[spot].second - 120 + 14) * 4096};
  }
  // From the message of the placing or taking: past it, then a press at a spot.
  void press_at(std::uint8_t spot) {
    // Presses on odd rounds only, until the message step gives way to choosing a spot (8 for
    // placing, 12 for taking). The cursor is set after that, so that the last press falls on the
    // wanted spot.
    for (int i = 0; i < 6 && (world.steps[5] == 7 || world.steps[5] == 11); ++i) frame(DOOR, i % 2 ? ENTER : 0);
    point_at(spot);
    frame(DOOR, ENTER);
  }
};

TEST_F(Map3S03Scene, ExaminingAnEmptyDoorTouchesItThenSaysItHoldsNoPlates) {
  world.events.last_item = 0;
  run(DOOR);
  EXPECT_TRUE(played(1344));
  EXPECT_TRUE(visited(3));
  EXPECT_TRUE(visited(15));
  // Step 8 is where a plate is placed, which an empty-handed visit must not reach.
  EXPECT_FALSE(visited(8));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST_F(Map3S03Scene, APlateIsSetIntoAnEmptySlotAndTheFourthSolvesTheDoor) {
  for (std::uint8_t p = 0; p < 4; ++p) {
    open_door(static_cast<std::uint8_t>(FIRST_PLATE_ITEM + p));
    ASSERT_EQ(world.steps[5], 7) << dump();
    // Until the plate is set, active_slot carries the number of the plate in hand, not a slot of
    // the door.
    EXPECT_EQ(st(world).active_slot, p);
    EXPECT_EQ(st(world).cursor, (std::array<std::int32_t, 2>{0, 0}));
    press_at(p);
    EXPECT_EQ(world.steps[5], 9) << p;
    EXPECT_TRUE(has(plate_flag(p, p)));
    // The door is solved in the same call that sets the fourth plate, before its glow has played.
    EXPECT_EQ(has(DOOR_SOLVED), p == 3) << p;
    run(DOOR);
  }
  EXPECT_TRUE(played(1343));
  EXPECT_EQ(count(1524), 4u);
  EXPECT_FALSE(played(1344));  // with plates the door is not touched first
  // Taking one out clears its flag but not the solved door's.
  open_door(0);
  ASSERT_EQ(world.steps[5], 11) << dump();
  press_at(2);
  EXPECT_EQ(world.steps[5], 13);
  EXPECT_FALSE(has(plate_flag(2, 2)));
  EXPECT_TRUE(has(DOOR_SOLVED));
  // The flag and the item change at once on the press, while the slot keeps its plate so that
  // there is something to draw during the fade.
  EXPECT_EQ(held(FIRST_PLATE_ITEM + 2), 1);
  EXPECT_EQ(st(world).slots[2], 2);  // until it has faded out
  std::int32_t hidden_at = 0;
  for (int i = 0; i < 200 && world.steps[5] == 13; ++i) {
    frame(DOOR);
    if (hidden_at == 0 && st(world).glow <= 0) hidden_at = st(world).glow;
  }
  EXPECT_EQ(st(world).slots[2], NO_PLATE);
  // The fade runs on below 0, where the plate is already hidden, and ends at -819 or just past it.
  EXPECT_LE(st(world).glow, -819);
}

TEST_F(Map3S03Scene, PlacingOnAFullSlotOrAnotherSpotSaysSoAndCancelGivesThePlateBack) {
  world.save.set_story_flag(plate_flag(1, 0));  // plate 1 in slot 0
  // The plate in hand is plate 0, so slot 0 is its own place and is refused only because plate 1
  // fills it.
  open_door(FIRST_PLATE_ITEM);
  press_at(0);
  EXPECT_EQ(world.steps[5], 10);
  for (int i = 0; i < 6 && world.steps[5] == 10; ++i) frame(DOOR, i % 2 ? ENTER : 0);
  EXPECT_EQ(world.steps[5], 8);
  // Spots 4 to 7 are no slots: they answer with the same message step as a full slot.
  point_at(5);
  frame(DOOR, ENTER);
  EXPECT_EQ(world.steps[5], 10);
  for (int i = 0; i < 6 && world.steps[5] == 10; ++i) frame(DOOR, i % 2 ? ENTER : 0);
  st(world).cursor = {0, 0};  // on no spot: nothing
  frame(DOOR, ENTER);
  EXPECT_EQ(world.steps[5], 8);
  frame(DOOR, CANCEL);
  EXPECT_EQ(world.steps[5], 16);
  // Closing by cancel hands the unplaced plate back to the inventory.
  EXPECT_EQ(held(FIRST_PLATE_ITEM), 1);
  EXPECT_FALSE(has(DOOR_SOLVED));
}

TEST_F(Map3S03Scene, TakingFromAnEmptySlotDoesNothingAndAnotherSpotSaysSo) {
  world.save.set_story_flag(plate_flag(3, 1));
  open_door(0);
  ASSERT_EQ(world.steps[5], 11) << dump();
  press_at(0);
  // Step 12 unchanged means that the press was ignored without a message, unlike the press on spot
  // 6 below.
  EXPECT_EQ(world.steps[5], 12);
  point_at(6);
  frame(DOOR, ENTER);
  EXPECT_EQ(world.steps[5], 14);
}

TEST_F(Map3S03Scene, AnItemThatIsNoPlateOnlyExaminesTheDoor) {
  // One plate in the door is needed here: with none, the event would say that the door is empty
  // and not reach step 11.
  world.save.set_story_flag(plate_flag(0, 2));
  for (const std::uint8_t item : {102, 107, 255}) {
    open_door(item);
    EXPECT_EQ(world.steps[5], 11) << int{item};
  }
}

// A square covers 28 pixels with both ends included: spot 0 starts at 207 - 160 = 47 and ends at
// 47 + 27 = 74, so 46 and 75 miss it.
TEST_F(Map3S03Scene, TheSpotsAreTheirSquaresAndTheCursorStaysWithin100Pixels) {
  struct Case {
    std::int32_t x, y;
    std::optional<std::uint8_t> spot;
  };
  // Spot 0's square: x 47..74, y -78..-51.
  const Case cases[] = {{47, -78, 0}, {74, -51, 0}, {46, -78, std::nullopt}, {75, -60, std::nullopt},
                        {47, -79, std::nullopt}, {-76, -78, 3}, {-14, -87, 4}, {0, 0, std::nullopt},
                        {-85, -16, 7},  {56, -16, 5},
                        // Spot 6's square: x -14..13, y 54..81; spots 1 and 2 below 0 and 3.
                        {-14, 54, 6}, {13, 81, 6}, {0, 53, std::nullopt}, {0, 82, std::nullopt},
                        {47, 46, 1}, {-76, 73, 2}};
  for (const Case& c : cases) {
    st(world).cursor = {c.x * 4096, c.y * 4096};
    EXPECT_EQ(spot_at_cursor(world), c.spot) << c.x << "," << c.y;
  }
  st(world).cursor = {0, 0};
  // Sixty calls are more than enough to reach the edge, so the exact 409600 = 100 × 4096 shows a
  // clamp on each axis.
  for (int i = 0; i < 60; ++i) {
    pad(0, ctl::RIGHT | ctl::DOWN);
    move_cursor(world, io);
  }
  EXPECT_EQ(st(world).cursor, (std::array<std::int32_t, 2>{409600, 409600}));
  EXPECT_EQ(spot_at_cursor(world), std::nullopt);
}

TEST_F(Map3S03Scene, TheDoorsCanvasDrawsThePlatesAndBlendsTheFadingOne) {
  world.save.set_story_flag(plate_flag(0, 0));
  world.save.set_story_flag(plate_flag(2, 3));
  open_door(0);
  ASSERT_EQ(world.steps[5], 11) << dump();
  auto& s = st(world);
  const auto pictures = [&] {
    std::vector<engine::draw2d::Draw> out;
    for (const auto& d : canvas.draws) {
      // The width of 28 picks out the plate-sized squares and leaves out the wider door picture.
      if (d.kind == engine::draw2d::Kind::Picture && d.rect.width == 28) out.push_back(d);
    }
    return out;
  };
  // Opening the door has already drawn on this canvas, and those draws would be counted too.
  canvas.clear_step();
  draw_plates(world, io, NO_PLATE, 0);
  auto drawn = pictures();
  ASSERT_EQ(drawn.size(), 2u);  // slots 3 and 0, in that order
  EXPECT_EQ(drawn[0].source.y, 64);  // plate 2
  EXPECT_EQ(drawn[1].source.y, 128);  // plate 0
  EXPECT_EQ(drawn[0].blend, engine::draw2d::Blend::Opaque);
  // Slot 0 lit at half: the door's square subtracted, the plate added.
  s.active_slot = 0;
  canvas.clear_step();
  draw_plates(world, io, 0, 2048);
  drawn = pictures();
  // The three are the door's square at slot 0, the untouched plate in slot 3, and the glowing
  // plate, which comes last.
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].blend, engine::draw2d::Blend::Subtract);
  EXPECT_EQ(drawn[0].source.x, 207);
  // 2048 of 4096 is half brightness.
  EXPECT_FLOAT_EQ(drawn[0].tint[0], 0.5f);
  EXPECT_EQ(drawn[2].blend, engine::draw2d::Blend::Add);
  EXPECT_EQ(drawn[2].order, 0x47);
  EXPECT_EQ(drawn[2].tag, 0x10);
  // At 0 or less the fading plate is gone.
  canvas.clear_step();
  draw_plates(world, io, 0, 0);
  // What remains is the plate in slot 3; the door's square at slot 0 is left out along with the
  // hidden plate.
  EXPECT_EQ(pictures().size(), 1u);
}

TEST_F(Map3S03Scene, TheFadingPlateBlendsBelowFullBrightnessAndIsPlainFrom4096) {
  world.save.set_story_flag(plate_flag(0, 0));
  open_door(0);
  ASSERT_EQ(world.steps[5], 11) << dump();
  st(world).active_slot = 0;
  struct Case {
    std::int32_t a;
    std::size_t drawn;  // the door's square and the plate
    engine::draw2d::Blend square, plate;
    float square_tint, plate_tint;
  };
  using engine::draw2d::Blend;
  // Brightness moves in steps of 32, giving 128 levels: 4064 / 32 = 127, and 4095 / 32 still
  // rounds down to 127, while 1 gives level 0 yet is already drawn. From 4096 the tint stays at 1,
  // although the glow climbs on to 4915.
  const Case cases[] = {
      {0, 0, Blend::Opaque, Blend::Opaque, 0, 0},                        // hidden
      {1, 2, Blend::Subtract, Blend::Add, 0, 0},                          // lit from 1
      {4064, 2, Blend::Subtract, Blend::Add, 127 / 128.0f, 127 / 128.0f},
      {4095, 2, Blend::Subtract, Blend::Add, 127 / 128.0f, 127 / 128.0f},
      {4096, 2, Blend::Opaque, Blend::Opaque, 1, 1},                      // full: plain
      {4097, 2, Blend::Opaque, Blend::Opaque, 1, 1},
      {4915, 2, Blend::Opaque, Blend::Opaque, 1, 1},
  };
  for (const Case& c : cases) {
    canvas.clear_step();
    draw_plates(world, io, 0, c.a);
    std::vector<engine::draw2d::Draw> drawn;
    for (const auto& d : canvas.draws) {
      if (d.kind == engine::draw2d::Kind::Picture && d.rect.width == 28) drawn.push_back(d);
    }
    // Stops the test on a wrong count, because the checks below index the first two draws.
    ASSERT_EQ(drawn.size(), c.drawn) << c.a;
    // A hidden plate leaves no draws to look at.
    if (c.drawn == 0) continue;
    EXPECT_EQ(drawn[0].source.x, 207) << c.a;  // the door's own square at slot 0
    EXPECT_EQ(drawn[0].blend, c.square) << c.a;
    EXPECT_FLOAT_EQ(drawn[0].tint[0], c.square_tint) << c.a;
    EXPECT_EQ(drawn[1].source.y, 128) << c.a;  // plate 0
    EXPECT_EQ(drawn[1].blend, c.plate) << c.a;
    EXPECT_FLOAT_EQ(drawn[1].tint[0], c.plate_tint) << c.a;
  }
}

TEST_F(Map3S03Scene, ThePhotographGivesItem110AndASkipEndsItsMessage) {
  frame(12);
  for (int i = 0; i < 400 && world.steps[5] != 9; ++i) frame(12);
  ASSERT_EQ(world.steps[5], 9) << dump();
  // The skip leaves only the message step; the scene still has to run on to give the item and set
  // flag 254.
  frame(12, game::testing::SKIP);
  EXPECT_EQ(world.steps[5], 10);
  EXPECT_TRUE(last_call_asked(19));
  run(12);
  EXPECT_TRUE(has(254));
  EXPECT_EQ(held(110), 1);
  EXPECT_EQ(count(1526), 2u);
  EXPECT_EQ(world.events.border_status, 22);
}

TEST_F(Map3S03Scene, TheBloodPackLuresTheSlotsPresentAndLeavesBlood) {
  // Two slots are made so that the check on each creature below has something to go through.
  world.chars.slots.resize(2);
  ASSERT_TRUE(run_to(17, 3)) << dump();
  EXPECT_EQ(world.held.held, 169);  // the blood pack in the hand
  EXPECT_EQ(world.held.held_file, 1471);
  EXPECT_EQ(world.corve.control_state, 154);
  run(17);
  EXPECT_TRUE(has(250));
  for (const auto& c : world.chars.slots) EXPECT_EQ(c.control_state, 4);
  // The creatures are lured, not removed.
  EXPECT_EQ(world.chars.slots.size(), 2u);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

// The blood pack's waits: steps 6 and 8 move on once their timer reaches
// 6145, step 10 only once it passes 8192.
TEST_F(Map3S03Scene, TheBloodPacksWaitsMoveOnAt6145AndPast8192) {
  struct Row {
    std::int32_t step, reaches;
    bool moves;
  };
  const Row rows[] = {{6, 6144, false},  {6, 6145, true},  {6, 6146, true},  {8, 6144, false}, {8, 6145, true},
                      {8, 6146, true},   {10, 8191, false}, {10, 8192, false}, {10, 8193, true}};
  for (const Row& r : rows) {
    again();
    world.steps[5] = r.step;
    world.steps[9] = 6000;
    // The timer starts at 6000 and one frame adds the whole rest, so 6145 is reached with a step
    // of 145 and 8193 with one of 2193.
    rate(r.reaches - 6000);
    frame(17);
    EXPECT_EQ(world.steps[5], r.moves ? r.step + 1 : r.step) << r.step << " " << r.reaches;
  }
}

TEST_F(Map3S03Scene, TheFloorPickupsByPointAndTheEasyBullets) {
  struct Case {
    std::uint8_t point;
    std::int8_t difficulty;
    std::uint8_t item;
    std::int32_t count, flag;
  };
  // Point 128 appears twice: difficulty 0 gives 15 of item 192, and -1 doubles that to 30. A flag
  // of 0 marks a row with no flag to check.
  const Case cases[] = {{126, 0, 33, 1, 682}, {127, 0, 32, 1, 683}, {128, 0, 192, 15, 684},
                        {128, -1, 192, 30, 684}, {130, 0, 194, 6, 686}, {131, 0, 33, 1, 0}};
  for (const Case& c : cases) {
    world.save.items = {};
    world.save.story_flags.clear();
    world.save.difficulty = c.difficulty;
    // Kept at 0 so that the difficulty alone decides the counts.
    world.options.more_ammo = 0;
    again();
    world.events.running = 0;
    world.events.point = c.point;
    run(3);
    EXPECT_EQ(held(c.item), c.count) << int{c.point};
    if (c.flag != 0) {
      EXPECT_TRUE(has(c.flag)) << int{c.point};
    }
  }
}

// The door's messages by step: 10 asks 48, 11 asks 49, 14 asks 50.
TEST_F(Map3S03Scene, TheDoorsStepsAskTheirMessages) {
  world.save.set_story_flag(plate_flag(0, 0));
  open_door(0);
  for (const auto& [step, message] : {std::pair{10, 48}, std::pair{11, 49}, std::pair{14, 50}}) {
    world.play_state = PlayState::EventCall;
    world.steps[5] = step;
    world.steps[6] = world.steps[7] = world.steps[8] = world.steps[9] = 0;
    // Makes the message start afresh; otherwise the step could carry on with the one asked in the
    // round before.
    world.events.message_step = 0;
    pad(0);
    event(world, io, DOOR);
    EXPECT_EQ(world.events.message.asked, message) << step;
  }
  // Message 50 read, the door goes back to choosing a spot.
  world.play_state = PlayState::EventCall;
  world.steps[5] = 14;
  world.events.message_step = 0;
  for (int i = 0; i < 6 && world.steps[5] == 14; ++i) frame(DOOR, i % 2 ? ENTER : 0);
  EXPECT_EQ(world.steps[5], 12);
}

// A plate set into a slot starts its glow from 0, whatever the last one left.
TEST_F(Map3S03Scene, ASetPlatesGlowStartsFromZero) {
  for (const std::int16_t left : {std::int16_t{-819}, std::int16_t{1}, std::int16_t{4915}}) {
    State& s = st(world);
    s.slots = {NO_PLATE, NO_PLATE, NO_PLATE, NO_PLATE};
    s.active_slot = 2;
    s.glow = left;
    // The argument is the slot and active_slot still holds the plate, so plate 2 must end up in
    // slots[1].
    set_plate(world, io, 1);
    EXPECT_EQ(s.glow, 0) << left;
    EXPECT_EQ(s.slots[1], 2);
    EXPECT_EQ(world.steps[5], 9);
  }
}

TEST_F(Map3S03Scene, TheSetPlateGlowsUpTo4915AndTheTakenOneDownToMinus819) {
  world.save.set_story_flag(plate_flag(0, 0));
  open_door(0);
  ASSERT_EQ(world.steps[5], 11) << dump();
  struct Case {
    std::int32_t step;
    std::int16_t after;  // the glow after this call's 64
    std::int32_t step_after;
  };
  // Both ends lie 819 beyond the visible range: setting passes full brightness at 4096 and goes on
  // to 4915, taking passes 0 and goes on to -819. The glow stops at the first value at or past its
  // end, so 4914 and -818 stay in their step.
  const Case cases[] = {{9, 4914, 9}, {9, 4915, 16}, {9, 4916, 16}, {13, -818, 13}, {13, -819, 16}, {13, -820, 16}};
  for (const Case& c : cases) {
    State& s = st(world);
    world.steps[5] = c.step;
    world.steps[6] = world.steps[7] = world.steps[8] = world.steps[9] = 0;
    s.active_slot = 0;
    s.slots = {0, NO_PLATE, NO_PLATE, NO_PLATE};
    // Starts one change of 64 short of the wanted value: for 4915 the glow begins at 4851, for
    // -819 at -755.
    s.glow = static_cast<std::int16_t>(c.after + (c.step == 9 ? -64 : 64));
    pad(0);
    event(world, io, DOOR);
    EXPECT_EQ(s.glow, c.after);
    EXPECT_EQ(world.steps[5], c.step_after) << c.step << " " << c.after;
    if (c.step == 13) {
      // The slot empties in the very call that leaves step 13; until then plate 0 must stay in it.
      EXPECT_EQ(s.slots[0], c.step_after == 16 ? NO_PLATE : 0) << c.after;  // emptied once faded out
    }
  }
}

}  // namespace
}  // namespace game::maps::places::map3_s03

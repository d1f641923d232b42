// The sewer exit: the light over the water and the dial lock, call by call.
#include "game/src/maps/places/map5_s01.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/data.hpp"
#include "game/src/effects.hpp"
#include "game/src/input.hpp"
#include "game/src/maths.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map5_s01 {
namespace {

using engine::draw2d::Point;

// Taking the State through st is enough to make this place's alternative the live one, so the
// variant index is read only after that call. No entry has run here, so the values are those of
// construction: the wheel cursor is 0, where an entry would set it to 3.
TEST(SewerExit, AFreshStateIsAllZero) {
  game::testing::Play host;
  State& s = st(host.world);
  EXPECT_EQ(host.world.place.variant, 10);
  EXPECT_EQ(s.dial_mode, 0);
  EXPECT_EQ(s.dial_step.mode, 0);
  EXPECT_EQ(s.hooks_drawn, 0);
  EXPECT_EQ(s.hook_positions[3], (std::array<std::int32_t, 3>{0, 0, 0}));
}

// The search runs from the cursor to the end, then from slot 0, and the cursor is left one past
// the slot taken. It may therefore equal the number of slots afterwards, a value the next search
// has to accept.
TEST(SewerExit, TheLightTakesTheFirstFreeSlotFromTheCursorWrappingElseAppends) {
  game::testing::Play host;
  auto& w = host.world;
  st(w).light_position = {-160, 320, 4096 + 15};
  auto& fx = w.effects;
  struct Case {
    std::vector<bool> free;
    std::size_t cursor, slot, cursor_after;
  };
  // Second row traced: the cursor starts at 2, slots 2 and 3 are in use, the search wraps to slot
  // 0, which is free, and the cursor becomes 1. In the last row 5 lies beyond two slots, so the
  // search starts at 0, finds it used and takes 1.
  const Case cases[] = {
      {{true, false, true, false}, 1, 2, 3},   // from the cursor on
      {{true, false, false, false}, 2, 0, 1},  // wrapping past the end
      {{false, false}, 1, 2, 3},               // none free: appended
      {{false, true}, 5, 1, 2},                // a cursor past the end starts at 0
  };
  for (const Case& c : cases) {
    fx.slots.clear();
    for (const bool f : c.free) {
      if (f) {
        fx.slots.emplace_back(effects::Free{});
      } else {
        // A blood stain serves only as an effect that occupies its slot; any alternative other
        // than Free would do for the search.
        fx.slots.emplace_back(effects::BloodStain{});
      }
    }
    fx.slot_cursor = c.cursor;
    draw_light(w, 4097, 0x12345, 1);
    ASSERT_LT(c.slot, fx.slots.size());
    const auto* light = std::get_if<effects::LightPoints>(&fx.slots[c.slot]);
    ASSERT_NE(light, nullptr) << c.cursor;
    EXPECT_EQ(fx.slot_cursor, c.cursor_after);
    // The stored values are scaled down and the axes reordered to x, z, y: -160 / 16 = -10, 4111 /
    // 16 rounds down to 256, and 320 / 16 = 20. The size 4097 is halved to 2048, and 0x12345 loses
    // its low 4 bits and keeps the next 12, giving 0x234.
    EXPECT_EQ(*light, (effects::LightPoints{-10, 256, 20, 2048, 0x234, 1}));
  }
}

// Drives dial_lock_frame alone, without the scene around it. Step 5 is set because the lock takes
// input in that step only, and the 320 by 224 canvas fixes the pixel positions the tests expect. s
// refers into world.place, so it must not be used once a test replaces the place.
struct Lock : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  engine::draw2d::Canvas& canvas = host.canvas;
  State& s = st(world);
  Lock() {
    world.steps[5] = 5;
    canvas.width = 320;
    canvas.height = 224;
  }
  // The lock as the place shows it, already open.
  void dialling(std::int32_t cursor) {
    // Mode 1 is the lock open and at rest, the one state in which input is taken. Mode 0, the
    // fresh State's, is the opening, which would swallow the first 32 calls.
    s.dial_step = {1, 0};
    s.dial_mode = cursor;
  }
  // The two pad words have separate work: repeat chooses a wheel and held turns it. The answer is
  // the dialled number, or 0 while the lock is opening or a wheel is turning.
  std::int16_t frame(input::Buttons repeat = 0, input::Buttons held = 0) {
    if (!world.pads.empty()) {
      world.pads[0].repeat = repeat;
      world.pads[0].held = held;
    }
    // Clearing first makes the draw indices in the tests those of this call alone. The tick moves
    // on before the lock runs, so hooks_tick equals the clock afterwards and hand_over in the same
    // tick accepts the pieces.
    canvas.clear_step();
    ++world.clock.ticks;
    return dial_lock_frame(world, canvas);
  }
  std::size_t sound_count(std::uint16_t n) const {
    std::size_t k = 0;
    for (const auto& e : world.sound.requests.recorded_effects) k += e.second == n;
    return k;
  }
};

TEST_F(Lock, UpAndDownChooseTheWheelWrappingBetween3And0) {
  world.sound.requests.recording = true;
  dialling(3);
  frame(input::GO_UP);
  EXPECT_EQ(s.dial_mode, 0);
  frame(input::GO_DOWN);
  EXPECT_EQ(s.dial_mode, 3);
  frame(input::GO_DOWN);
  EXPECT_EQ(s.dial_mode, 2);
  frame(input::GO_UP | input::GO_DOWN);  // both: 3 + 1, back to the same
  EXPECT_EQ(s.dial_mode, 2);
  // One sound for the first press, one for each of the two downs, and two for the call with both
  // directions, since each direction is handled and sounded on its own.
  EXPECT_EQ(sound_count(CHOOSE_SOUND), 5u);
  // The held word does not choose; the auto-repeat word does not turn.
  frame(0, input::GO_UP);
  EXPECT_EQ(s.dial_mode, 2);
  frame(input::GO_LEFT);
  EXPECT_EQ(s.dial_seed, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

// The markers are mirrored about the canvas centre at x = 160, their near edges 48 pixels out and
// their tips 64. With wheel 3 chosen the offset is -60, so the tips stand at y = 149 - 60 = 89.
TEST_F(Lock, TheMarkersStand20PixelsHigherForEachWheel) {
  for (const std::int32_t cursor : {0, 1, 3}) {
    dialling(cursor);
    frame();
    ASSERT_GE(canvas.draws.size(), 2u);
    const auto& left = canvas.draws[0];
    const auto& right = canvas.draws[1];
    const float a = -20.0f * static_cast<float>(cursor);
    EXPECT_EQ(left.kind, engine::draw2d::Kind::Shaded);
    EXPECT_FALSE(left.quad);
    EXPECT_EQ(left.corners[0], (Point{112, 141 + a}));
    EXPECT_EQ(left.corners[1], (Point{112, 157 + a}));
    EXPECT_EQ(left.corners[2], (Point{96, 149 + a}));
    EXPECT_EQ(right.corners[0], (Point{208, 141 + a}));
    EXPECT_EQ(right.corners[2], (Point{224, 149 + a}));
    EXPECT_EQ(left.colours[0], (engine::scene::Rgb{192, 128, 0}));
    EXPECT_EQ(left.colours[2], (engine::scene::Rgb{255, 64, 0}));
    EXPECT_EQ(left.order, 0x97);
    EXPECT_EQ(left.tag, 9);
    EXPECT_EQ(left.blend, engine::draw2d::Blend::Add);
  }
  // Every draw is marked as the lock's light; two markers, 16 fans, 16 rings.
  ASSERT_EQ(canvas.draws.size(), 34u);
  // The loop's last call left these draws: the markers at 0 and 1, the fans at 2 to 17 and the
  // rings at 18 to 33, which is why draw 18 is the first quad.
  ASSERT_EQ(canvas.lights.size(), 34u);
  for (std::size_t i = 0; i < 34; ++i) {
    EXPECT_EQ(canvas.lights[i].draw, i);
    EXPECT_EQ(canvas.lights[i].kind, "lock");
  }
  EXPECT_TRUE(canvas.draws[18].quad);
  EXPECT_EQ(canvas.draws[18].order, 0x98);
  EXPECT_EQ(canvas.draws[18].tag, 0x0A);
}

// The angle of wheel 0 (piece 1) over a turn begun by one press.
std::vector<std::uint16_t> turn_angles(Lock& t, input::Buttons press) {
  // Returns 17 angles: index 0 from the call that takes the press, then one for each of the turn's
  // 16 calls, made with no input.
  std::vector<std::uint16_t> out;
  t.frame(0, press);
  out.push_back(t.s.hook_angles[1]);
  for (int i = 0; i < 16; ++i) {
    t.frame();
    out.push_back(t.s.hook_angles[1]);
  }
  return out;
}

// A wheel rests at 0xB00 + digit x 0x200, so 7 rests at 0x1900. Sixteen steps of 32 make one
// digit, 0x200, and eight digits make 0x1000, a full turn. Going on from 7 would reach 0x1B00, the
// same position as 0xB00, so the last call can settle on 0's own angle without a visible jump.
TEST_F(Lock, SevenTurnsForwardTo0And0BackwardTo7) {
  world.sound.requests.recording = true;
  dialling(0);
  // The digits dialled, the digits shown and both numbers are set to agree, so that the wheel
  // begins at rest on 7 and the press is the only change.
  s.dial_seed = s.shown_digits = {7, 0, 0, 0};
  s.settled_number = s.dial_number = 7;
  auto angles = turn_angles(*this, input::GO_LEFT);
  EXPECT_EQ(s.dial_seed[0], 0);
  EXPECT_EQ(angles[0], 0x1900);  // the change's call rests
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(angles[static_cast<std::size_t>(k)], 0x1900 + 32 * k) << k;
  EXPECT_EQ(angles[16], 0xB00);  // the turn's 16th call rests on the new digit
  EXPECT_EQ(s.dial_step.mode, 1);
  EXPECT_EQ(s.shown_digits[0], 0);
  angles = turn_angles(*this, input::GO_RIGHT);
  EXPECT_EQ(s.dial_seed[0], 7);
  // Backward from 0 the angle falls below 0xB00 towards 0x900, which is 0x1900 less a full turn;
  // the final call stores 0x1900.
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(angles[static_cast<std::size_t>(k)], 0xB00 - 32 * k) << k;
  EXPECT_EQ(angles[16], 0x1900);
  EXPECT_EQ(sound_count(TURN_SOUND), 2u);
  // The other wheels and the fixed pieces never moved.
  EXPECT_EQ(s.hook_angles[0], 0xD00);
  // Piece n + 1 belongs to wheel n, so pieces 1 to 4 turn, while pieces 0 and 5 keep the fixed
  // angle 0xD00.
  EXPECT_EQ(s.hook_angles[5], 0xD00);
  EXPECT_EQ(s.hook_angles[2], 0xB00);
}

TEST_F(Lock, ARiseTurnsForwardAndAFallBackward) {
  dialling(2);
  s.dial_seed = s.shown_digits = {0, 0, 3, 0};
  s.settled_number = s.dial_number = 300;
  frame(0, input::GO_LEFT);
  frame();
  EXPECT_EQ(s.hook_angles[3], 0xB00 + 3 * 0x200 + 32);
  // One call of the turn has already run; these 15 finish it. Without them the next press would
  // fall within the turn and be ignored.
  for (int i = 0; i < 15; ++i) frame();
  frame(0, input::GO_RIGHT);
  frame();
  EXPECT_EQ(s.hook_angles[3], 0xB00 + 4 * 0x200 - 32);
}

// Left adds one and right takes one away, both modulo 8, so the digit returns to itself even at
// the ends: 7 goes to 0 and back to 7. As the digit is compared after both, no turn starts, yet
// each direction still plays its sound, 2 x 3 = 6 in all.
TEST_F(Lock, LeftAndRightTogetherKeepTheDigitAndPlayBoth) {
  world.sound.requests.recording = true;
  for (const std::uint8_t d : {0, 3, 7}) {
    dialling(1);
    s.dial_seed = s.shown_digits = {0, d, 0, 0};
    s.settled_number = s.dial_number = 10 * d;
    frame(0, input::GO_LEFT | input::GO_RIGHT);
    EXPECT_EQ(s.dial_seed[1], d);
    EXPECT_EQ(s.dial_step.mode, 1) << int{d};  // no turn
  }
  EXPECT_EQ(sound_count(TURN_SOUND), 6u);
}

TEST_F(Lock, TheDigitsMakeTheNumberAnsweredWhileDialling) {
  dialling(0);
  s.dial_seed = s.shown_digits = {1, 2, 3, 4};
  s.settled_number = 4321;
  // Wheel 0 is the units: 1 + 2 x 10 + 3 x 100 + 4 x 1000 = 4321. With no digit changed, the
  // number is answered in the very first call.
  EXPECT_EQ(frame(), 4321);
  EXPECT_EQ(s.dial_number, 4321);
  EXPECT_EQ(s.hook_light, 255);
  EXPECT_EQ(s.hook_positions, LOCK_PLACES);
  EXPECT_EQ(s.hooks_drawn, 1);
  EXPECT_EQ(s.hooks_tick, world.clock.ticks);
}

TEST_F(Lock, TheOpeningLasts32CallsAndItsLastAnswersTheNumber) {
  s.dial_seed = s.shown_digits = {5, 0, 0, 0};
  s.settled_number = 5;
  s.dial_mode = 3;
  std::vector<std::int16_t> results;
  std::vector<std::uint8_t> light;
  for (int i = 0; i < 32; ++i) {
    // The direction is held through all 32 calls, the last included. With wheel 3 chosen, a press
    // let through would change the thousands, so the final answer of 5 shows that none was.
    results.push_back(frame(0, input::GO_LEFT));  // no input while opening
    light.push_back(s.hook_light);
  }
  // The light follows 255 x n / 32 rounded down, n counted from 0: call 1 gives 7, call 2 gives 15
  // and call 31 gives 247. The full 255 comes only once the lock is open.
  EXPECT_EQ(light[0], 0);
  EXPECT_EQ(light[1], 7);
  EXPECT_EQ(light[2], 15);
  EXPECT_EQ(light[31], 247);
  for (int i = 0; i < 31; ++i) EXPECT_EQ(results[static_cast<std::size_t>(i)], 0) << i;
  EXPECT_EQ(results[31], 5);
  EXPECT_EQ(s.dial_seed[0], 5);
  // The disc fades in: the first call's centre colour is 4 x 1, the last
  // call's already the steady one.
  EXPECT_EQ(canvas.draws[2].colours[0], (engine::scene::Rgb{128, 128, 112}));
}

TEST_F(Lock, TheDiscFadesInWithTheOpening) {
  frame();
  // One thirty-second of the steady centre colour (128, 128, 112), rounded down: 4, 4 and 3.
  EXPECT_EQ(canvas.draws[2].colours[0], (engine::scene::Rgb{4, 4, 3}));
  EXPECT_EQ(canvas.draws[2].colours[1], (engine::scene::Rgb{3, 3, 2}));
  EXPECT_EQ(canvas.draws[18].colours[0], (engine::scene::Rgb{3, 3, 2}));
  EXPECT_EQ(canvas.draws[18].colours[2], (engine::scene::Rgb{0, 0, 0}));
}

TEST_F(Lock, NoInputOutsideEventStep5) {
  for (const std::int32_t step : {4, 6}) {
    world.steps[5] = step;
    dialling(1);
    s.dial_seed = {};
    frame(input::GO_UP, input::GO_LEFT);
    EXPECT_EQ(s.dial_mode, 1) << step;
    EXPECT_EQ(s.dial_seed[1], 0) << step;
    EXPECT_EQ(s.hooks_drawn, 1);  // still drawn
  }
  // With no pad the lock must still run and answer; 0 here is the number of four zero digits in an
  // open lock.
  world.pads.clear();  // no pad reading at all
  world.steps[5] = 5;
  dialling(1);
  EXPECT_EQ(frame(), 0);
}

TEST_F(Lock, AHeldDirectionStepsOneDigitEvery17Frames) {
  dialling(0);
  std::vector<std::int16_t> results;
  // A change takes one call and its turn 16, during which the held direction is ignored: 1 + 16 =
  // 17. Changes thus fall at indices 0, 17 and 34, and the numbers 1 and 2 appear at 16 and 33,
  // the last call of each turn.
  for (int i = 0; i < 35; ++i) results.push_back(frame(0, input::GO_LEFT));
  // Changes in calls 1, 18 and 35; the number shows from the call the turn ends.
  EXPECT_EQ(s.dial_seed[0], 3);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[15], 0);
  EXPECT_EQ(results[16], 1);
  EXPECT_EQ(results[17], 0);  // the second change
  EXPECT_EQ(results[33], 2);
  EXPECT_EQ(results[34], 0);
}

// ---- the place's entry, its objects and the lock's pieces ----

struct Exit : ::testing::Test, game::testing::PlaceStep {
  Exit() : PlaceStep(MODULE) {}
};

TEST_F(Exit, EntryNamesTheObjectsAndSetsTheLimitByDifficulty) {
  const State& s = st(world);
  EXPECT_EQ(world.map.objects.list[s.sign_object].name, "RSRMAP_H");
  EXPECT_EQ(world.map.objects.list[s.hook_object].name, "FOOK_HID");
  EXPECT_EQ(world.map.objects.list[s.pickup_meshes[4]].name, "SHELL_NE");
  // The limit is 4 plus the difficulty, which may be -1.
  constexpr std::pair<std::int32_t, std::int32_t> LIMITS[] = {{-1, 3}, {0, 4}, {1, 5}};
  for (const auto& [difficulty, limit] : LIMITS) {
    world.save.difficulty = difficulty;
    // The track time, the wheel and the code are given values an entry would not leave by itself,
    // so that what it resets can be told from what it keeps.
    st(world).track_time = 7;
    st(world).dial_mode = 0;
    st(world).code = {9, 4, 2, 7};
    enter_again();
    EXPECT_EQ(world.chars.limit, limit) << difficulty;
    EXPECT_EQ(st(world).track_time, -1);
    EXPECT_EQ(st(world).dial_mode, 3);
    EXPECT_EQ(st(world).code, (std::array<std::uint8_t, 4>{9, 4, 2, 7}));  // kept over an entry
  }
}

TEST_F(Exit, TheSignAndTheHookShowInTheirAreasUntilTheirFlags) {
  struct Case {
    std::int32_t x, z;
    std::vector<std::int32_t> flags;
    bool sign, hook;
  };
  // All four bounds of each area are exclusive. The sign needs x between -327680 and -163840 and z
  // between -163840 and 163840; the hook needs x between 163840 and 327680 and z between -327680
  // and -163840. Flag 370 hides only the sign and flag 371 only the hook.
  const Case cases[] = {
      {-327679, -163839, {}, true, false},
      {-163841, 163839, {}, true, false},
      {-163840, 0, {}, false, false},
      {-327680, 0, {}, false, false},
      {-200000, 163840, {}, false, false},
      {-200000, -163840, {}, false, false},
      {-200000, 0, {370}, false, false},
      {-200000, 0, {371}, true, false},
      {163840, -327679, {}, false, true},
      {327679, -163841, {}, false, true},
      {163839, -200000, {}, false, false},
      {327680, -200000, {}, false, false},
      {200000, -163840, {}, false, false},
      {200000, -327680, {}, false, false},
      {200000, -200000, {370}, false, true},
      {200000, -200000, {371}, false, false},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    world.corve.x = c.x;
    world.corve.z = c.z;
    const auto names = frame();
    EXPECT_EQ(game::testing::has(names, "RSRMAP_H"), c.sign) << c.x << "," << c.z;
    EXPECT_EQ(game::testing::has(names, "FOOK_HID"), c.hook) << c.x << "," << c.z;
  }
  world.save.story_flags.clear();
  world.corve.x = 200000;
  world.corve.z = -200000;
  frame();
  ASSERT_EQ(world.map.objects.shown.size(), 1u);
  const auto& hook = world.map.objects.shown[0];
  // 0x41 is 65, and 65 / 4 rounds down to 16: the two low bits of the turn are lost. The height is
  // shifted in the same way, and as a negative value it rounds downward, -5566 / 16 giving -348.
  EXPECT_EQ(hook.turn_z, 0x41 >> 2);  // kept to 10 bits
  EXPECT_EQ(hook.turn_y, 0);
  EXPECT_EQ(hook.y, -5566 >> 4);
}

TEST_F(Exit, ThePickupsLieInTheirCellsUntilTaken) {
  world.corve.x = -250000;
  world.corve.z = 40000;
  // The sign's area holds the first three.
  EXPECT_EQ(frame(), (std::vector<std::string>{"RSRMAP_H", "SHELL_NE", "BULLET_N", "AIDKIT_N"}));
  world.save.set_story_flag(708);
  EXPECT_EQ(frame(), (std::vector<std::string>{"RSRMAP_H", "SHELL_NE", "AIDKIT_N"}));
  world.corve.x = -270000;
  world.corve.z = -700000;
  EXPECT_EQ(frame(), (std::vector<std::string>{"DRINK_NE", "SHELL_NE"}));
  EXPECT_EQ(world.map.objects.shown[1].turn_y, 568);
  world.corve.z = -650000;  // the next cell north
  EXPECT_TRUE(frame().empty());
}

struct Pieces : Lock {
  engine::scene::Frame out;
  void hand() { hand_over(world, out); }
};

TEST_F(Pieces, TheLockPiecesAreHandedOnlyInTheTickTheLockRan) {
  hand();
  EXPECT_FALSE(out.has_item_view);  // a fresh State: the lock never ran
  s.hook_positions = LOCK_PLACES;
  s.hooks_drawn = 1;
  // hooks_drawn alone is not enough: the tick stored must equal the clock's. The call to frame
  // below writes the current tick over this one.
  s.hooks_tick = world.clock.ticks + 1;
  hand();
  EXPECT_FALSE(out.has_item_view);  // another tick's
  dialling(0);
  s.dial_seed = s.shown_digits = {3, 7, 4, 0};
  s.settled_number = 473;
  frame();
  hand();
  ASSERT_TRUE(out.has_item_view);
  ASSERT_EQ(out.item_view.things.size(), LOCK_PIECES);
  // The next tick without the lock hands nothing more; another place's State
  // neither.
  engine::scene::Frame later;
  // A new Frame is used from here on, since out already carries the view handed over above.
  ++world.clock.ticks;
  hand_over(world, later);
  EXPECT_FALSE(later.has_item_view);
  // The clock goes back to the tick in which the lock ran, so the tick would match again and only
  // the missing State can stop the pieces.
  world.clock.ticks -= 1;
  world.place = MapState{};
  hand_over(world, later);
  EXPECT_FALSE(later.has_item_view);
}

TEST_F(Pieces, EachPieceIsItsMeshTurnedPlacedAndLitByTheLock) {
  dialling(2);
  s.dial_seed = s.shown_digits = {1, 2, 3, 4};
  s.settled_number = 4321;
  frame();
  // A view already in the frame gives way.
  out.has_item_view = true;
  out.item_view.things.add().mesh = engine::scene::MeshName(std::string("meshes/OLD.0"));
  // Set after the lock's call, which writes 255 itself. 51 / 255 gives the 0.2 expected of each
  // colour.
  s.hook_light = 51;
  hand();
  // Equal to the number of pieces, not one more: the old view's thing is dropped, not added to.
  ASSERT_EQ(out.item_view.things.size(), LOCK_PIECES);
  for (std::size_t n = 0; n < LOCK_PIECES; ++n) {
    const auto& thing = out.item_view.things[n];
    EXPECT_EQ(thing.mesh, fmt::format("meshes/ITEM-FOOK.{}", n));
    EXPECT_EQ(thing.id, n);
    maths::Matrix m{};
    // Each piece is tipped a quarter turn about x, 1024 of 4096, and turned by its own angle about
    // y. The matrix holds 1.0 as 4096 and the places are divided by 256; turn is laid out row by
    // row, so entry 5 is row 1, column 2.
    maths::rotation(m, world.data->tables.sine, {1024, s.hook_angles[n], 0}, 2);
    EXPECT_FLOAT_EQ(thing.placement.turn[1], static_cast<float>(m[0][1]) / 4096.0f) << n;
    EXPECT_FLOAT_EQ(thing.placement.turn[5], static_cast<float>(m[1][2]) / 4096.0f) << n;
    EXPECT_FLOAT_EQ(thing.placement.move[1], static_cast<float>(LOCK_PLACES[n][1]) / 256.0f);
    ASSERT_EQ(thing.lights.size(), 1u);
    EXPECT_FLOAT_EQ(thing.lights[0].colour[0], 0.2f);
    EXPECT_FLOAT_EQ(thing.lights[0].colour[2], 0.2f);
  }
  EXPECT_EQ(s.hook_angles[2], 0xB00 + 2 * 0x200);
  // Piece 1 at (0, 292, -8320): its light from (0, 292, 11680) normalised.
  const auto& way = out.item_view.things[1].lights[0].way;
  const double len = std::sqrt(292.0 * 292.0 + 11680.0 * 11680.0);
  EXPECT_FLOAT_EQ(way[0], 0.0f);
  EXPECT_FLOAT_EQ(way[1], static_cast<float>(292.0 / len));
  EXPECT_FLOAT_EQ(way[2], static_cast<float>(11680.0 / len));
  // A piece at (0, 0, -20000) has no light direction.
  s.hook_positions[0] = {0, 0, -20000};
  hand();
  EXPECT_EQ(out.item_view.things[0].lights[0].way, (engine::scene::Vec3{0, 0, 0}));
}

// ---- the keypad's keys and the light's path ----

TEST(SewerExit, TheKeypadsKeysByTheirRowsAndColumns) {
  struct Case {
    std::int32_t x, y;
    std::optional<std::uint8_t> key;
  };
  // Both edges of a key belong to it: the first column runs from -76 to -30, the next begins at
  // -24, and the gap between answers no key. Keys 1 to 9 go row by row, and the bottom row is 10,
  // 0, 11.
  const Case cases[] = {
      {-76, -105, 1}, {-30, -59, 1}, {-77, -80, std::nullopt}, {-29, -80, std::nullopt}, {-24, -80, 2},
      {22, -80, 2},   {23, -80, std::nullopt}, {28, -80, 3}, {74, -80, 3}, {75, -80, std::nullopt},
      {0, -106, std::nullopt}, {0, -58, std::nullopt}, {0, -53, 5}, {0, -7, 5}, {0, -6, std::nullopt},
      {-50, 0, 7}, {50, 46, 9}, {0, 47, std::nullopt}, {-50, 52, 10}, {0, 98, 0}, {74, 98, 11}, {0, 99, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(key_at(c.x, c.y), c.key) << c.x << "," << c.y;
}

TEST(SewerExit, TheLightsMovesAndItsTwoPlacementsByItsTimer) {
  struct Case {
    std::int32_t t;
    std::int32_t dy, dz;
  };
  // The drift along z changes at 4, 25 and 46, and within each stretch dy swings up and down. The
  // rows sit on both sides of the changes, so a bound moved by one shows.
  const Case cases[] = {
      {0, 0, 0},          {3, 0, 0},          {4, -14744, 16384}, {6, -14744, 16384}, {7, 19660, 16384},
      {10, 19660, 16384}, {11, -14744, 16384}, {17, 19660, 16384}, {20, -14744, 16384}, {24, 19660, 16384},
      {25, -19660, -19660}, {27, -19660, -19660}, {28, 19660, -19660}, {30, 19660, -19660}, {31, -19660, -19660},
      {42, 19660, -19660}, {45, -19660, -19660}, {46, 0, -26212}, {47, 9828, -26212}, {49, 9828, -26212},
      {50, -9828, -26212}, {55, -9828, -26212}, {56, 9828, -26212}, {58, 9828, -26212}, {59, 0, -26212},
  };
  for (const Case& c : cases) {
    const LightMove m = light_move(c.t, 0);
    EXPECT_EQ(m.dy, c.dy) << c.t;
    EXPECT_EQ(m.dz, c.dz) << c.t;
    EXPECT_FALSE(m.done) << c.t;
  }
  EXPECT_TRUE(light_move(60, 2).done);
  // The second argument is how many placements have been made. Each is answered only at its own
  // time and count, so a timer that stays at 25 for several calls places the light once. The pair
  // is the new y and z; x is not part of it.
  EXPECT_EQ(light_move(25, 0).placed, (std::array<std::int32_t, 2>{-53248, 10240}));
  EXPECT_FALSE(light_move(25, 1).placed);
  EXPECT_FALSE(light_move(46, 0).placed);
  EXPECT_EQ(light_move(46, 1).placed, (std::array<std::int32_t, 2>{-64512, -50176}));
  EXPECT_FALSE(light_move(46, 2).placed);
}

}  // namespace
}  // namespace game::maps::places::map5_s01

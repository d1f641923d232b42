// The inventory screen over hand-made item lists and scripted pads: the
// command sets, the ring, refusals, healing, reloading, the map entry, the
// play time, and what the screen draws.
#include "game/src/screens/inventory/flow.hpp"

#include <gtest/gtest.h>

#include "game/src/combat.hpp"
#include "game/src/screens/inventory/draw.hpp"
#include "game/tests/carry.hpp"
#include "game/tests/screens/inventory/fixture.hpp"

namespace game::screens::inventory {
namespace {

using testing::CANCEL;
using testing::DOWN;
using testing::ENTER;
using testing::LEFT;
using testing::RIGHT;
using testing::UP;

TEST(CommandSets, ByItemEquippedAndMap) {
  struct Case {
    std::uint32_t item, equipped;
    std::int32_t map;
    std::uint8_t set;
  };
  // Being equipped counts only for the exact item: 160 moves from set 4 to 5 when it is the
  // equipped one, but 162 stays in set 4 beside an equipped 160, and 223 keeps set 7 though
  // equipped. Item 225 also depends on the map, with set 6 in map 28 but set 10 in maps 29 and 36.
  const Case cases[] = {
      {255, 0, 1, 11}, {31, 0, 1, 1},    {32, 0, 1, 0},     {63, 0, 1, 0},     {64, 0, 1, 1},    {100, 0, 1, 10},
      {127, 0, 1, 1},  {128, 0, 1, 2},   {128, 128, 1, 3},  {159, 159, 1, 3},  {163, 0, 1, 2},   {163, 163, 1, 3},
      {160, 0, 1, 4},  {160, 160, 1, 5}, {162, 160, 1, 4},  {191, 191, 1, 5},  {192, 0, 1, 7},   {223, 223, 1, 7},
      {224, 0, 1, 6},  {225, 0, 1, 6},   {225, 0, 28, 6},   {225, 0, 29, 10},  {225, 0, 36, 10}, {226, 0, 1, 1},
      {83, 0, 1, 8},   {84, 0, 1, 8},    {113, 0, 1, 8},    {66, 0, 1, 9},     {76, 0, 1, 9},    {112, 0, 1, 9},
      {69, 0, 1, 1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(flow::command_set(k.item, k.equipped, k.map), k.set) << k.item << " in map " << k.map;
  }
  // Two commands for sets 4, 5, 6 and 9; none for 10 and 11.
  for (std::uint32_t set = 0; set < 12; ++set) {
    // A negative entry marks an absent command, so set 0 fills only the first place and set 10
    // neither.
    const auto c = flow::commands_of(set);
    const bool two = set == 4 || set == 5 || set == 6 || set == 9;
    EXPECT_EQ(c[1] >= 0, two) << set;
    EXPECT_EQ(c[0] >= 0, set < 10) << set;
  }
}

TEST(Ring, TurnsAndWrapsBothWays) {
  Inventory m({{32, 1}, {192, 5}, {224, 1}});
  m.world.ring_selected = 2;
  m.open();
  EXPECT_EQ(m.world.steps[0], 1);
  // Place 3 is the middle one and holds the selected slot; place i holds slot (selected + i − 3)
  // mod the list's length.
  EXPECT_EQ(m.world.inventory.ring[3].slot, 2);
  m.press(RIGHT);
  EXPECT_EQ(m.world.ring_selected, 0);
  EXPECT_EQ(m.effects(), (std::vector<std::uint16_t>{1305}));
  // No input while the ring turns; then it stands at the new place.
  m.press(LEFT);
  EXPECT_EQ(m.world.ring_selected, 0);
  // The selection changed at the press itself; shown and the places are compared only after the
  // turn has had time to end.
  m.steps(8);
  EXPECT_EQ(m.world.inventory.shown, 0);
  EXPECT_EQ(m.world.inventory.ring[3].slot, 0);
  EXPECT_EQ(m.world.inventory.ring[0].slot, 0);  // (0 + 3 − 3) mod 3
  EXPECT_EQ(m.world.inventory.ring[2].slot, 2);
  m.effects();
  m.press(LEFT);
  EXPECT_EQ(m.world.ring_selected, 2);
  EXPECT_EQ(m.effects(), (std::vector<std::uint16_t>{1305}));
}

TEST(Ring, AnEmptyListLaysEveryPlaceAtZeroAndOffersNothing) {
  Inventory m;
  m.open();
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(m.world.inventory.ring[i].slot, 0) << i;
  EXPECT_EQ(m.world.inventory.ring[7].slot, -1);
  m.press(RIGHT);
  m.press(ENTER);
  EXPECT_EQ(m.world.inventory.selection, 0);
  EXPECT_EQ(m.world.steps[0], 1);
  // open() has already taken the opening's sounds, so the empty list speaks for these two presses
  // alone.
  EXPECT_TRUE(m.effects().empty());
}

TEST(Refusals, ItemHundredAndTheRadioInMaps29And36) {
  struct Case {
    std::uint8_t item;
    std::int32_t map;
    std::int32_t step;  // after the confirm
    std::int32_t text;  // the panel's mode after the step that follows
  };
  // Item 100 is refused without leaving step 1. Item 225 passes through step 12 and is back at 1
  // one step later with text mode 3. A text of 0 here means that the mode is not compared.
  for (const Case k : {Case{100, 1, 1, 0}, Case{225, 29, 12, 3}, Case{225, 36, 12, 3}}) {
    Inventory m({{k.item, 1}});
    m.world.save.map = k.map;
    m.open();
    m.press(ENTER);
    EXPECT_EQ(m.effects(), (std::vector<std::uint16_t>{1304})) << int{k.item};
    EXPECT_EQ(m.world.inventory.selection, 0);
    EXPECT_EQ(m.world.steps[0], k.step);
    m.step();
    EXPECT_EQ(m.world.steps[0], 1);
    if (k.text != 0) { EXPECT_EQ(m.world.inventory.text[0], k.text); }
    EXPECT_EQ(m.slot(0).item, k.item);
  }
  // The radio elsewhere offers on and off; off clears its bit.
  Inventory m({{225, 1}});
  // The bit starts set so that the off command has something to clear; from 0 the check below
  // would pass even if the command did nothing.
  m.world.save.item_toggles = 1;
  m.open();
  m.press(ENTER);
  EXPECT_EQ(m.world.inventory.selection, 5);
  m.pad(0, 0, DOWN);
  m.step();
  EXPECT_EQ(m.world.inventory.command, 1);
  m.press(ENTER);
  EXPECT_EQ(m.world.save.item_toggles & 1u, 0u);
  EXPECT_EQ(m.world.inventory.selection, 0);
}

// The light taken into the inventory is carried: enter offers its switch,
// and on lights it, where an uncarried light was always refused.
TEST(Commands, TheCarriedLightOffersItsSwitchAndOnLightsIt) {
  Inventory m;
  game::testing::carry(m.world, 2);
  m.open();
  m.press(ENTER);
  // 1307 is the sound of an accepted confirm, where a refused one gives 1304.
  EXPECT_EQ(m.effects(), (std::vector<std::uint16_t>{1307}));
  EXPECT_EQ(m.world.inventory.selection, 5);
  m.press(ENTER);  // on
  EXPECT_EQ(m.world.map.light_on & 1, 1);
  EXPECT_EQ(m.world.save.item_toggles & 2u, 0u);
}

TEST(Heal, ByItemWithTheClampAndTheSlotSpent) {
  struct Case {
    std::uint8_t item, count;
    std::int32_t health, after;
    std::uint8_t left;
  };
  // Health counts 4096 to the point, with 409600 as full. Item 32 adds 163840, so 100000 becomes
  // 263840, while at 409600 the result stays there and the item is spent all the same. A spent
  // slot holds 255; with a count of 2 the item remains.
  const Case cases[] = {
      {32, 2, 100000, 263840, 32}, {33, 1, 100000, 409600, 255}, {34, 1, 409600, 409600, 255},
      {32, 1, 409600, 409600, 255}, {35, 1, 1000, 1000, 35},
  };
  for (const Case& k : cases) {
    Inventory m({{k.item, k.count}});
    m.world.corve.health = k.health;
    m.open();
    // The first enter opens the item's commands, the second uses it.
    m.press(ENTER);
    m.press(ENTER);
    EXPECT_EQ(m.world.steps[0], 9) << int{k.item};
    EXPECT_EQ(m.world.inventory.selection, 7);
    m.steps(9);
    EXPECT_EQ(m.world.steps[0], 1) << int{k.item};
    EXPECT_EQ(m.world.inventory.selection, 0);
    EXPECT_EQ(m.world.corve.health, k.after) << int{k.item};
    EXPECT_EQ(m.slot(0).item, k.left) << int{k.item};
    const auto sounds = m.effects();
    const bool healed = std::find(sounds.begin(), sounds.end(), 1325) != sounds.end();
    // Item 35 runs through the same steps but changes no health and stays in its slot, so the
    // missing 1325 is expected for it alone.
    EXPECT_EQ(healed, k.item <= 34) << int{k.item};
    if (k.item == 34) { EXPECT_EQ(m.world.save.health_saturation, 1228800); }
  }
}

TEST(Reload, FewerSpareShotsThanMissingLoadsAllAndEmptiesTheAmmunition) {
  // From the ammunition's own slot, and for the held gun from its slot.
  for (const bool held : {false, true}) {
    // The fixture gives every magazine 15 shots. The gun holds 2, so 13 are missing and only 3 are
    // spare: all of them go in, 2 + 3 = 5, and slot 1 ends empty.
    Inventory m({{160, 2}, {192, 3}});
    m.world.save.equipped_weapon = 160;
    // Held weapons are numbered from item 128, so item 160 is weapon 32. The held count must match
    // slot 0, since both are expected to reach 5.
    m.world.held.weapon = 32;
    m.world.held.slot = 0;
    m.world.held.count = 2;
    m.world.held.loaded = 3;
    m.world.ring_selected = held ? 0 : 1;
    m.open();
    m.press(ENTER);
    ASSERT_EQ(m.world.inventory.selection, 5);
    // The equipped gun has two commands with the reload second, so the cursor must go down first;
    // the ammunition's only command is its reload.
    if (held) {
      m.pad(0, 0, DOWN);
      m.step();
    }
    m.press(ENTER);
    EXPECT_EQ(m.world.steps[0], held ? 7 : 8);
    m.steps(8);
    EXPECT_EQ(m.slot(1).item, 192) << "shrinking";
    // The count reaches zero while the item is still shown shrinking; the slot itself is cleared
    // only on the ninth step.
    EXPECT_EQ(m.slot(1).count, 0);
    m.step();
    EXPECT_EQ(m.world.steps[0], 1);
    EXPECT_EQ(m.slot(0).count, 5) << held;
    EXPECT_EQ(m.world.held.count, 5);
    EXPECT_EQ(m.world.held.loaded, 0);
    EXPECT_EQ(m.slot(1).item, 255) << held;
    // Clearing a slot must also renew its stored command set: 11 is the set of the empty item 255.
    EXPECT_EQ(m.slot(1).command, 11);
  }
}

// Equipping puts the motor's sound bytes as a motor start leaves them: a
// drill wound down and equipped again runs down again, and the idle bit it
// left no longer keeps a stop from stopping its motor.
TEST(Equip, TheDrillsMotorSoundsStartAfresh) {
  Inventory m({{130, 1}});
  auto& c = m.world.combat;
  c.motor_level = 0;  // wound down
  c.motor_flags = 4;  // its idle loop's bit left over
  // Any map but the save's own (1) will do, so that the equality below shows that equipping wrote
  // the field.
  c.motor_map = 7;
  m.world.clock.delta_time = 68;
  m.open();
  m.press(ENTER);
  ASSERT_EQ(m.world.inventory.selection, 5);
  m.press(ENTER);
  ASSERT_EQ(m.world.steps[0], 5);
  m.steps(9);
  ASSERT_EQ(m.world.save.equipped_weapon, 130);
  EXPECT_EQ(c.motor_map, m.world.save.map);
  combat::weapons::step_motor_sounds(m.world, nullptr, 2, 2);
  EXPECT_EQ(c.motor_level, 31) << "the run-down plays";
  combat::weapons::step_motor_sounds(m.world, nullptr, 2, 0);
  // A running timer is put in first, so that the zero at the end can only come from the stop.
  m.world.corve.motor_timer = 1000;
  combat::weapons::step_motor_sounds(m.world, nullptr, 2, 3);
  EXPECT_EQ(c.motor_flags, 0) << "the stop takes the running bit off";
  EXPECT_EQ(m.world.corve.motor_timer, 0);
}

TEST(Use, AStoryItemThePlaceAsksForIsSpentAndLeavesForPlay) {
  for (const bool asked : {true, false}) {
    Inventory m({{90, 1}});
    // The event is added to the first map record and the world takes that record's name, so the
    // place the player stands in is the one that asks.
    auto& map = m.data->maps.maps[0];
    m.world.map.name = map.name;
    records::maps::Event e;
    e.start = 3;
    e.needed_item = asked ? 90 : 91;
    map.events.push_back(e);
    m.open();
    m.press(ENTER);
    m.effects();
    m.press(ENTER);
    if (!asked) {
      // With 91 asked for and 90 held, the use takes the same refusal path as the radio, through
      // step 12 to text mode 3, and nothing is spent.
      EXPECT_EQ(m.world.steps[0], 12);
      EXPECT_EQ(m.effects(), (std::vector<std::uint16_t>{1304}));
      m.step();
      EXPECT_EQ(m.world.inventory.text[0], 3);
      EXPECT_EQ(m.slot(0).item, 90);
      continue;
    }
    EXPECT_EQ(m.world.steps[0], 11);
    // The item is handed to the events at the confirm, nine steps before its slot is emptied, so
    // the request does not depend on the slot.
    EXPECT_EQ(m.world.events.pending_item, 90);
    EXPECT_EQ(m.world.inventory.item_used, 90);
    EXPECT_TRUE(m.world.map.light_on);
    m.steps(8);
    EXPECT_EQ(m.slot(0).item, 90) << "shrinking";
    m.step();
    EXPECT_EQ(m.slot(0).item, 255);
    EXPECT_EQ(m.world.steps[0], 17);
    m.step();
    EXPECT_EQ(m.world.steps[0], 20);
    EXPECT_EQ(m.world.fade.status, fade::OUT);
  }
}

TEST(Map, NotHeldOrTooDarkShowsItsTextAndRefuses) {
  struct Case {
    std::uint32_t maps;
    bool dark;
    std::uint8_t message;
    std::int32_t step;
  };
  // paper_maps keeps one bit a map: 2 is bit 1, for the fixture's map 1, and 0 means that map is
  // not held. Only a held map in a place that is not dark gives message 2 and goes on to step 19.
  for (const Case k : {Case{0, false, 1, 1}, Case{2, true, 0, 1}, Case{2, false, 2, 19}}) {
    Inventory m;
    m.world.save.paper_map = 1;
    m.world.save.paper_maps = k.maps;
    if (k.dark) {
      // Carrying the light does not by itself lift the refusal in a dark place.
      game::testing::carry(m.world, 2);
      m.world.map.dark[0] = true;
    }
    m.open();
    m.press(DOWN);
    // The highlight glides for eight steps after a move, so it is let settle before the next
    // press.
    m.steps(8);
    m.press(RIGHT);
    EXPECT_EQ(m.world.inventory.selection, 4);
    m.effects();
    // The message is already chosen when the entry is highlighted, before enter is pressed.
    EXPECT_EQ(m.world.inventory.map_message, k.message);
    m.press(ENTER);
    EXPECT_EQ(m.effects(), (std::vector<std::uint16_t>{std::uint16_t(k.step == 1 ? 1304 : 1307)}));
    EXPECT_EQ(m.world.steps[0], k.step);
  }
}

TEST(Leaving, ExitFadesOutAndReturnsToPlayWithTheSavesWeapon) {
  Inventory m({{128, 1}});
  m.world.save.equipped_weapon = 128;
  m.open();
  m.press(CANCEL);
  // Cancel only moves the highlight to the exit; leaving takes an enter there.
  EXPECT_EQ(m.world.inventory.selection, 2);
  m.steps(8);
  m.press(ENTER);
  EXPECT_EQ(m.world.steps[0], 20);
  EXPECT_EQ(m.world.fade.status, fade::OUT);
  // The fixture brings only a fade-in to rest, so the end of the fade-out is set by hand, and
  // again after each step. The loop's limit of five keeps a screen that never leaves from hanging
  // the test.
  m.world.fade.status = fade::HELD;
  for (int i = 0; i < 5 && m.world.game_state == GameState::InventoryScreen; ++i) {
    m.loads.settle();
    m.step();
    m.world.fade.status = fade::HELD;
  }
  EXPECT_EQ(m.world.game_state, GameState::InGame);
  // The save's weapon 128 is the first held weapon, number 0 (128 − 128).
  EXPECT_EQ(m.world.held.weapon, 0);
  EXPECT_EQ(m.canvas.height, 224u);
}

TEST(PlayTime, LapsAndTheLastLapsHold) {
  constexpr std::uint32_t LIMIT = game::saves::record::LAST_LAP_LIMIT;
  struct Case {
    std::uint8_t laps;
    std::uint32_t time;
    std::int32_t step;
    std::uint8_t laps_after;
    std::uint32_t time_after;
  };
  // A lap runs from 0 to 4276223999. With a delta of 136, starting 136 short lands on the last
  // value, starting 135 short begins lap 1 at 0, and starting on the last value leaves 135 in the
  // next lap. Near LIMIT in lap 3 the time stops at LIMIT instead, and in step 22 no time is
  // counted.
  const Case cases[] = {
      {0, 4276223999u - 136, 1, 0, 4276223999u},
      {0, 4276223999u - 135, 1, 1, 0},
      {2, 4276223999u, 1, 3, 135},
      {3, LIMIT - 137, 1, 3, LIMIT - 1},
      {3, LIMIT - 136, 1, 3, LIMIT},
      {3, LIMIT - 135, 1, 3, LIMIT},
      {3, 0u - 136, 1, 3, 1},
      {0, 1000, 22, 0, 1000},
  };
  for (const Case& k : cases) {
    Inventory m;
    m.world.clock.delta_time = 136;
    m.world.save.play_time_laps = k.laps;
    m.world.save.play_time = k.time;
    m.world.steps[0] = k.step;
    // The update is called directly on a screen that was not opened, so exactly one delta is added
    // in the step set above.
    flow::update(m.world, m.io);
    EXPECT_EQ(m.world.save.play_time_laps, k.laps_after) << k.time;
    EXPECT_EQ(m.world.save.play_time, k.time_after) << k.time;
  }
}

TEST(Draw, LinksFlushHighestKeyFirstInTheOrderAdded) {
  draw::Links links;
  const auto d = [](std::int32_t x) {
    engine::draw2d::Draw r;
    r.rect = {x, 0, 1, 1};
    return r;
  };
  // The x tells the pushes apart: key 2036 holds 4, key 7 holds 2 then 5, and key 2 holds 1 then
  // 3.
  links.push(2, d(1));
  links.push(7, d(2));
  links.push(2, d(3));
  links.push(2036, d(4));
  links.push(7, d(5));
  engine::draw2d::Canvas canvas;
  canvas.width = 320;
  canvas.height = 448;
  links.flush(canvas);
  std::vector<std::int32_t> xs;
  // flush moves each shape by half the canvas, 160 and 224, so taking 160 off gives back the
  // number pushed.
  for (const auto& r : canvas.draws) xs.push_back(r.rect.x - 160);
  EXPECT_EQ(xs, (std::vector<std::int32_t>{4, 2, 5, 1, 3}));
  EXPECT_EQ(canvas.draws[0].rect.y, 224);
  EXPECT_TRUE(links.pending.empty());
}

TEST(Draw, TheHighlightGlidesForEightStepsAndThenShowsItsBrackets) {
  Inventory m({{32, 1}});
  m.open();
  auto& s = m.world.inventory;
  // The glide runs from the box in frame[1] to the selection's box, with frame[0] counting the
  // steps: at 1 it is still nearer the ring's box, at 8 it has arrived.
  s.frame[1] = 0;
  s.selection = 2;
  const Box ring = draw::box_of(0), exit = draw::box_of(2);
  s.frame[0] = 1;
  const Box first = draw::glide(m.world);
  EXPECT_NE(first, exit);
  EXPECT_LT(std::abs(first[1] - ring[1]), std::abs(first[1] - exit[1]));
  s.frame[0] = 8;
  EXPECT_EQ(draw::glide(m.world), exit);
  // Six outline lines a box of the trail, and eight bracket strokes once settled.
  const auto lines = [&](std::int32_t counter) {
    m.world.steps[0] = 14;
    s.frame[0] = counter;
    m.canvas.clear_step();
    draw::draw(m.world, m.io);
    return std::count_if(m.canvas.draws.begin(), m.canvas.draws.end(),
                         [](const auto& d) { return d.kind == engine::draw2d::Kind::Line; });
  };
  // Four boxes of six lines make 24; the eight strokes on top make 32.
  EXPECT_EQ(lines(7), 24);
  EXPECT_EQ(lines(8), 32);
}

TEST(Draw, TheHeartTraceBySpeedAndItsBlipsUnderASeededRandomState) {
  struct Case {
    std::int32_t health, speed;
  };
  // The speed changes at 10 and 50 points of 4096 each: 40959 is just under ten and moves 3 a
  // step, 40960 moves 2, and 204800 moves 1.
  for (const Case k : {Case{40959, 3}, Case{40960, 2}, Case{204799, 2}, Case{204800, 1}, Case{409600, 1}}) {
    Inventory m;
    m.world.corve.health = k.health;
    // The values are the write position, the sweep, the trace's start, the blip's phase and its
    // height. A start of −300 means that no trace is under way, so this step sets one, at 33 − 214
    // = −181 for speed 1.
    m.world.inventory.health = {32, 0, -300, 0, 0};
    m.world.random.state = 12345;
    draw::Links links;
    draw::heart_trace(m.world, links, engine::draw2d::TexId{9});
    const auto& h = m.world.inventory.health;
    EXPECT_EQ(h[0], 32 + k.speed) << k.health;
    EXPECT_EQ(h[2], 32 + k.speed - 214);  // the trace starts at the write position
    EXPECT_EQ(h[1], k.speed);
    if (k.health == 409600) {
      EXPECT_EQ(m.world.random.state, 12345u) << "no blip is drawn at full health";
      EXPECT_EQ(h[3], 0);
    }
  }
  // A blip runs 1, 2, 3, 0 with its height drawn from the shared state.
  Inventory m;
  m.world.corve.health = 0;  // one chance in two a step
  m.world.inventory.health = {32, 0, -300, 0, 0};
  // A second generator with the same seed foretells the screen's draws.
  maths::Random r{7};
  m.world.random.state = 7;
  std::vector<std::int16_t> phases;
  std::int16_t expected_height = -1;
  for (int i = 0; i < 12; ++i) {
    const std::int16_t phase = m.world.inventory.health[3];
    // One number is drawn every step, even while a blip runs, and a second, for the height, only
    // when one starts. The calls must keep this order and number, or the two states part and the
    // comparison after the loop fails.
    const std::uint32_t v = r.next();
    if ((v >> 17) % 2 == 0 || phase != 0) {
      // The top 15 bits modulo 134 give 0 to 133, which puts the band's top between −184 and −51.
      if (phase == 0) expected_height = static_cast<std::int16_t>((r.next() >> 17) % 134);
    }
    draw::Links links;
    draw::heart_trace(m.world, links, engine::draw2d::TexId{9});
    phases.push_back(m.world.inventory.health[3]);
    if (m.world.inventory.health[3] == 1) { EXPECT_EQ(m.world.inventory.health[4], expected_height); }
    // While a blip runs, a white band two lines high lies across the grid at its height.
    const auto blips = std::count_if(links.pending.begin(), links.pending.end(), [&](const auto& p) {
      return p.first == 2036 && p.second.rect == engine::draw2d::Rect{-138, -184 + m.world.inventory.health[4], 84, 2} &&
             p.second.tint == std::array<float, 3>{1, 1, 1};
    });
    EXPECT_EQ(blips, m.world.inventory.health[3] != 0 ? 1 : 0) << i;
  }
  EXPECT_EQ(m.world.random.state, r.state);
  const auto first = std::find(phases.begin(), phases.end(), 1);
  // The blip must begin early enough in the twelve steps for its four phases to be there to copy.
  ASSERT_LE(first + 4, phases.end());
  EXPECT_EQ(std::vector<std::int16_t>(first, first + 4), (std::vector<std::int16_t>{1, 2, 3, 0}));
}

TEST(Draw, TheNameIsTypedOneGlyphAStep) {
  for (const std::string name : {"ABC", ""}) {
    Inventory m({{40, 1}});
    m.data->items.names.assign(20, "");
    m.data->items.descriptions.assign(20, "DESC");
    // Names are indexed from item 32, so item 40 reads entry 8.
    m.data->items.names[8] = name;
    m.open();
    // open() has already typed the name; a panel item of 255 differs from the selected one and
    // makes the typing start again.
    m.world.inventory.panel_item = {255, 255};
    m.step();
    EXPECT_EQ(m.world.inventory.text[1], name.empty() ? 100 : 1);
    EXPECT_EQ(m.world.inventory.text[0], name.empty() ? 1 : 0);
    // ABC shows one glyph after the step above, so two more steps bring the others and the third
    // ends the typing, setting the count to 100. An empty name is finished at once.
    for (std::size_t i = 0; i < name.size(); ++i) m.step();
    EXPECT_EQ(m.world.inventory.text[0], 1) << "finishes the step after its last glyph";
    EXPECT_EQ(m.world.inventory.text[1], 100);
  }
}

TEST(Draw, TheLookPicturesGreysOpenAndClose) {
  struct Case {
    std::int32_t o;
    std::array<std::int32_t, 3> greys;
  };
  // The greys rise by 16, 32 and 8 a step and are held at 254, so at 8 they are 128, 254 (not 256)
  // and 64. From 32 on they fall from 256 at the same rates down to 0: at 39, seven steps in, 256
  // − 112 = 144, 256 − 224 = 32 and 256 − 56 = 200.
  const Case cases[] = {
      {0, {0, 0, 0}},       {7, {112, 224, 56}},  {8, {128, 254, 64}},  {15, {240, 254, 120}},
      {16, {254, 254, 128}}, {31, {254, 254, 248}}, {32, {254, 254, 254}}, {33, {240, 224, 248}},
      {39, {144, 32, 200}}, {40, {128, 0, 192}},  {47, {16, 0, 136}},   {48, {0, 0, 128}},
      {63, {0, 0, 8}},      {64, {0, 0, 0}},
  };
  for (const Case& k : cases) EXPECT_EQ(draw::look_greys(k.o), k.greys) << k.o;
}

}  // namespace
}  // namespace game::screens::inventory

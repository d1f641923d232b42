/*
 * Tests the character list: resetting and reserving slots, the extra fields a slot holds for its
 * kind, the flat list of named values, the step that updates the characters, and what is drawn on
 * the companion's back. The named-value tests fill a world by hand and compare names and values in
 * order. The step tests go through Step, which gives a world small place and routine tables, adds
 * creatures and runs one update. Back builds on Step with models, bones, made meshes and animation
 * rows, so one update also produces the drawn records that its tests look up.
 */
#include "game/src/chars.hpp"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "game/src/world.hpp"
#include "game/tests/boot_fixture.hpp"

#include <fmt/format.h>

namespace game_chars_test {
namespace {

using game::chars::Chars;
using game::chars::Character;
using game::chars::KindExtras;
namespace extras = game::chars::extras;

TEST(Slots, AFreshSlotPastTheEndGrowsTheListWithEmptySlots) {
  Chars chars;
  // Slot 3 of an empty list needs a length of 4, so indexes 0 to 2 come into being unasked and
  // must read as free: kind 0, used 0, no extras. The first id is 1, and the filler slots use none
  // up.
  Character& slot = game::chars::spawn::fresh(chars, 3);
  EXPECT_EQ(chars.slots.size(), 4u);
  EXPECT_EQ(slot.id, 1);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(chars.slots[i].kind, 0) << i;
    EXPECT_EQ(chars.slots[i].used, 0) << i;
    EXPECT_EQ(chars.slots[i].extras.tag(), 0) << i;
  }
}

TEST(Slots, AResetClearsEverythingButUsedAndGivesTheNextId) {
  Chars chars;
  Character& first = game::chars::spawn::fresh(chars, 0);
  // Dirties plain numbers, an array, two growing lists and the tagged extras, so a reset that
  // forgets one of them shows in the comparison below.
  first.used = 1;
  first.kind = 7;
  first.health = 100;
  first.position = {1, 2, 3};
  first.shape.extras.push_back({});
  first.attack.hit_ids = {4, 5};
  first.extras.as<extras::Hollek>().timer = 9;
  // Copied out because first refers to slot 0 itself, which the next call resets in place.
  const std::int32_t id = first.id;
  Character& again = game::chars::spawn::fresh(chars, 0);
  EXPECT_EQ(again.id, id + 1);
  EXPECT_EQ(again.used, 1);
  // Comparing the whole record with a default one catches any leftover that equality covers,
  // without listing the fields. Only id and used are expected to differ from the defaults.
  Character expected;
  expected.id = again.id;
  expected.used = 1;
  EXPECT_EQ(again, expected);
}

TEST(Slots, AReservedSlotKeepsUsedThroughAReset) {
  game::world::World world(game::testing::boot_data());
  // Reserving sets used while kind stays 0, so the place is held although no creature stands in it
  // yet. Because a reset keeps used, making the creature there later does not give the place up.
  game::chars::reserve_place(world, 2);
  ASSERT_EQ(world.chars.slots.size(), 3u);
  EXPECT_EQ(world.chars.slots[2].used, 1);
  EXPECT_EQ(world.chars.slots[2].kind, 0);
  EXPECT_EQ(world.chars.slots[1].used, 0);
  game::chars::spawn::fresh(world.chars, 2);
  EXPECT_EQ(world.chars.slots[2].used, 1);
}

TEST(Extras, TagsAreTheKindNumbersPlaceCodeReads) {
  struct Case {
    KindExtras extras;
    std::uint8_t tag;
  };
  // The tags are not a running count: 2 and 7 are skipped. A type added or moved in the middle
  // must not shift the numbers after it.
  const Case cases[] = {
      {{extras::None{}}, 0},         {{extras::Gorvane{}}, 1},      {{extras::Dimmet{}}, 3},
      {{extras::Vessa{}}, 4},        {{extras::AirSkrell{}}, 5},    {{extras::Varrow{}}, 6},
      {{extras::Hovrak{}}, 8},       {{extras::Tendrak{}}, 9},      {{extras::MonsterVessa{}}, 10},
      {{extras::Broodel{}}, 11},     {{extras::Vexarch{}}, 12},     {{extras::Mirlet{}}, 13},
      {{extras::LarvalDimmet{}}, 14}, {{extras::Hollek{}}, 15},     {{extras::Wirenan{}}, 16},
      {{extras::Sanguel{}}, 17},     {{extras::HangedNoosel{}}, 18}, {{extras::Cat{}}, 19},
  };
  for (const auto& c : cases) EXPECT_EQ(c.extras.tag(), c.tag);
}

// Only one kind's fields are held at a time. Here get answers null for a kind that is not held,
// while as replaces whatever is held, so going from Dimmet to Cat and back gives a timer of 0 and
// not the 5 written first.
TEST(Extras, AskingForAnotherKindSwapsInItsZeroedFields) {
  KindExtras e;
  e.as<extras::Dimmet>().timer = 5;
  EXPECT_EQ(e.as<extras::Dimmet>().timer, 5);  // the same kind keeps its fields
  EXPECT_EQ(e.get<extras::Cat>(), nullptr);
  e.as<extras::Cat>().second_meow = 1;
  EXPECT_EQ(e.tag(), 19);
  EXPECT_EQ(e.as<extras::Dimmet>().timer, 0);
  EXPECT_EQ(e.tag(), 3);
}

// ---- named values -------------------------------------------------------------

using engine::named::Value;
using VList = std::vector<Value>;

// Keeps the order of the list, so comparing two results checks order and duplicates as well as
// which names are present.
std::vector<std::string> names_of(const engine::named::Values& values) {
  std::vector<std::string> out;
  for (const auto& [name, value] : values) out.push_back(name);
  return out;
}

// Gives the first match, or null if the name is absent. The pointer leads into values, so that
// list must outlive it.
const Value* value_of(const engine::named::Values& values, std::string_view name) {
  for (const auto& [n, v] : values) {
    if (n == name) return &v;
  }
  return nullptr;
}

// The names of the list and shared fields, in order, up to the slots.
const std::vector<std::string> LIST_NAMES{
    "chars.limit", "chars.next_id", "chars.wyndra_turn", "chars.quarra_blood_spilt", "chars.drossler_shot",
    "chars.spawned", "dimmets.ahead", "dimmets.speeds", "dimmets.headings", "dimmets.last", "dimmets.frames",
    "dimmets.group_flags", "air_skrells.flags", "air_skrells.channels", "air_skrells.ground_below",
    "air_skrells.velocity", "air_skrells.push_velocity", "air_skrells.bounce", "air_skrells.push_bounce",
    "air_skrells.sensed", "air_skrells.corve_distance", "air_skrells.corve_angles", "air_skrells.corve_draw",
    "air_skrells.corve_noise", "tendraks.awake", "tendraks.preferred", "tendraks.dirt.origin",
    "tendraks.dirt.earth_source", "tendraks.dirt.clouds", "tendraks.dirt.marks", "tendraks.dirt.cracks",
    "tendraks.dirt.rubble", "tendraks.dirt.slots", "hovrak.flap_rate", "hovrak.recoil_timer", "hovrak.spit_pause",
    "hovrak.push", "hovrak.trail", "hovrak.bends", "mirlets.unanswered", "hanged_noosels.fall_anim_speed",
    "holleks.run_pace", "chars.map_anims", "chars.count"};

// The thirty names that each slot gives, empty or not, in the order they must come out. The fields
// of the slot's extras follow them.
const std::vector<std::string> COMMON{
    "id", "used", "kind", "spawn_point", "control_state", "state_step", "anim.status", "anim.map_status_start",
    "anim.unlocked", "anim.visible", "anim.time", "anim.keyframe", "anim.alpha", "heading", "move_speed",
    "fall_speed", "health", "damage", "attack_received", "flags", "death_time", "fade", "palette", "position",
    "rotation", "push", "shape", "shape.extras", "npc", "attack"};

// A missing name counts as length 0, so a lost field shows as a wrong size instead of a null
// access. A value that is present but is not a list makes std::get throw.
std::size_t length(const Value* v) { return v ? std::get<VList>(v->held).size() : 0; }

TEST(Named, NoSlotsGiveTheListFieldsAndACountOfNone) {
  game::world::World world(game::testing::boot_data());
  world.chars.limit = 5;
  world.chars.hovrak.spit_pause = -2;
  world.chars.mirlets.unanswered = -1;
  world.chars.dimmets.headings[4] = 0xFFFF;
  const auto values = game::chars::named(world);
  EXPECT_EQ(names_of(values), LIST_NAMES);
  EXPECT_EQ(*value_of(values, "chars.limit"), Value(std::int64_t{5}));
  EXPECT_EQ(*value_of(values, "chars.count"), Value(std::int64_t{0}));
  EXPECT_EQ(*value_of(values, "chars.spawned"), Value(VList{}));
  EXPECT_EQ(*value_of(values, "chars.map_anims"), Value(VList{}));
  EXPECT_EQ(*value_of(values, "hovrak.spit_pause"), Value(std::int64_t{-2}));  // widened with its sign
  EXPECT_EQ(*value_of(values, "mirlets.unanswered"), Value(std::int64_t{-1}));
  // 0xFFFF comes out as 65535 and not as -1: headings are widened without a sign, unlike the two
  // values above.
  EXPECT_EQ(std::get<VList>(value_of(values, "dimmets.headings")->held)[4], Value(std::int64_t{65535}));
  // The shapes of the lists.
  const std::vector<std::pair<const char*, std::size_t>> sizes{
      {"dimmets.ahead", 2},       {"dimmets.speeds", 5},           {"air_skrells.channels", 6},
      {"tendraks.preferred", 24}, {"tendraks.dirt.clouds", 16},     {"tendraks.dirt.marks", 16},
      {"tendraks.dirt.cracks", 3}, {"tendraks.dirt.rubble", 2},     {"tendraks.dirt.slots", 3},
      {"hovrak.push", 3},         {"hovrak.trail", 24},            {"hovrak.bends", 15}};
  for (const auto& [name, size] : sizes) EXPECT_EQ(length(value_of(values, name)), size) << name;
  const auto& clouds = std::get<VList>(value_of(values, "tendraks.dirt.clouds")->held);
  // The entries are lists themselves: 13 numbers to a cloud, 5 to a mark and 4 to a channel. One
  // entry of each is checked.
  EXPECT_EQ(length(&clouds[0]), 13u);
  EXPECT_EQ(length(&std::get<VList>(value_of(values, "tendraks.dirt.marks")->held)[0]), 5u);
  EXPECT_EQ(length(&std::get<VList>(value_of(values, "air_skrells.channels")->held)[5]), 4u);
}

TEST(Named, SlotsListTheirCommonFieldsThenTheirExtras) {
  game::world::World world(game::testing::boot_data());
  auto& chars = world.chars;
  // The list gets its full length before the reference to slot 1 is taken, since growing it later
  // could leave that reference dangling.
  chars.slots.resize(3);  // slot 0 stays empty
  auto& dimmet = chars.slots[1];
  dimmet.kind = 3;
  dimmet.flags = 0x8001;
  dimmet.palette = -3;
  dimmet.position = {1, -2, 3};
  dimmet.shape.values[9] = -7;
  dimmet.shape.kind = -1;
  dimmet.shape.extras.push_back({10, 20, 30, -1, -2, 5, 1});
  dimmet.npc.halves[1] = -9;
  dimmet.attack.phase = -1;
  dimmet.attack.kind = 7;
  dimmet.attack.hit_mask = 0xFFFFFFFFu;
  dimmet.attack.yaw = 0xFFFF;
  dimmet.attack.progress = 11;
  dimmet.attack.origin = {100, 101, 102};
  dimmet.attack.push_offset = {0, 0, -5};
  dimmet.extras.as<extras::Dimmet>().sound_timer = 0xFFFF;
  // Slot 2 keeps kind 0 but holds Cat fields, and they are still listed. The extras therefore
  // follow the held tag and not the slot's kind number.
  chars.slots[2].extras.as<extras::Cat>().second_meow = 1;

  const auto values = game::chars::named(world);
  std::vector<std::string> want = LIST_NAMES;
  for (int j = 0; j < 3; ++j) {
    // Slot 0 was never filled and still gives all the common names, so slot numbers in the names
    // match the indexes in the list. Holding no extras, it adds nothing more.
    for (const auto& n : COMMON) want.push_back(fmt::format("chars.{}.{}", j, n));
    if (j == 1) {
      for (const char* n : {"flags", "step_x", "step_z", "target_x", "target_z", "timer", "from_keyframe",
                            "to_keyframe", "target_heading", "sound", "hold_time", "sound_timer", "sound_priority",
                            "recent_damage", "max_health", "head_turn", "hunt_timer", "attack_height"}) {
        want.push_back(fmt::format("chars.1.dimmet.{}", n));
      }
    }
    if (j == 2) want.push_back("chars.2.cat.second_meow");
  }
  EXPECT_EQ(names_of(values), want);
  const auto n = [](std::int64_t v) { return Value(v); };
  EXPECT_EQ(*value_of(values, "chars.count"), n(3));
  // 0x8001 is 32769, and 32769 - 65536 = -32767.
  EXPECT_EQ(*value_of(values, "chars.1.flags"), n(-32767));  // read as signed 16-bit
  EXPECT_EQ(*value_of(values, "chars.1.palette"), n(-3));
  EXPECT_EQ(*value_of(values, "chars.1.position"), Value(VList{n(1), n(-2), n(3)}));
  // The ten values come first and the shape's kind is put after them as an eleventh number.
  EXPECT_EQ(*value_of(values, "chars.1.shape"),
            Value(VList{n(0), n(0), n(0), n(0), n(0), n(0), n(0), n(0), n(0), n(-7), n(-1)}));
  EXPECT_EQ(*value_of(values, "chars.1.shape.extras"),
            Value(VList{Value(VList{n(10), n(20), n(30), n(-1), n(-2), n(5), n(1)})}));
  // The second of the halves, set to -9 above, ends the eight numbers.
  EXPECT_EQ(*value_of(values, "chars.1.npc"), Value(VList{n(0), n(0), n(0), n(0), n(0), n(0), n(0), n(-9)}));
  // The attack flattens to 31 numbers. Phase keeps its sign, while the mask and yaw come out
  // unsigned. Progress is at index 9, the origin at 10 to 12, and the last number of push_offset
  // closes the list at index 30.
  VList attack{n(-1), n(7), n(4294967295), n(0), n(0), n(65535), n(0), n(0), n(0), n(11), n(100), n(101), n(102)};
  attack.resize(31, n(0));
  attack[30] = n(-5);
  EXPECT_EQ(*value_of(values, "chars.1.attack"), Value(attack));
  EXPECT_EQ(*value_of(values, "chars.1.dimmet.sound_timer"), n(65535));
  EXPECT_EQ(*value_of(values, "chars.2.cat.second_meow"), n(1));
  EXPECT_EQ(*value_of(values, "chars.0.kind"), n(0));
}

TEST(Named, AVariableRowShowsItsSpeedAsVariable) {
  game::world::World world(game::testing::boot_data());
  // A row starts with its flags word, which is not listed; the other three numbers are. In the
  // variable row the word takes the place of 777, while the -8192 of a row with flags 2 is listed
  // as it stands.
  game::anim::playback::StatusRow fixed{0, 4096, 2, 9};
  game::anim::playback::StatusRow variable{1, 777, 0, 3};
  game::anim::playback::StatusRow other{2, -8192, 5, 1};  // only a flags word of 1 is variable
  // The middle table has no rows and must still come out as an empty list, or the tables after it
  // would move to other indexes.
  world.chars.map_anims = {{fixed, variable}, {}, {other}};
  const auto values = game::chars::named(world);
  const auto n = [](std::int64_t v) { return Value(v); };
  EXPECT_EQ(*value_of(values, "chars.map_anims"),
            Value(VList{Value(VList{Value(VList{n(4096), n(2), n(9)}), Value(VList{Value("variable"), n(0), n(3)})}),
                        Value(VList{}), Value(VList{Value(VList{n(-8192), n(5), n(1)})})}));
}

}  // namespace

// ---- the characters' step ----

namespace {

using game::maps::places::CharacterEntry;
using game::maps::places::PlaceEntry;

// Test routines: 0 counts its calls in the slot's move speed; 1 also adds
// a kind-7 slot the first time it runs; 2 takes kind 12's extras.
void counting(game::world::World& w, game::StepIo&, std::size_t j) { ++w.chars.slots[j].move_speed; }
// The call is counted by index before the slot is made, because growing the list may move the
// slots. The size check ends the growth at 4, so a list of three gains one slot, however often
// this runs.
void adding(game::world::World& w, game::StepIo& io, std::size_t j) {
  counting(w, io, j);
  if (w.chars.slots.size() < 4) game::chars::spawn::fresh(w.chars, w.chars.slots.size()).kind = 7;
}
// Asking for the Hollek fields swaps in zeroed ones if the slot held another kind's, so the first
// call on such a slot leaves a timer of 1.
void hollek_timer(game::world::World& w, game::StepIo&, std::size_t j) {
  auto& h = w.chars.slots[j].extras.as<extras::Hollek>();
  h.timer = h.timer + 1;
}
// Routine 3: it gives the world a reason to stop and leaves its slot untouched.
void stopping(game::world::World& w, game::StepIo&, std::size_t) { game::world::stop(w, "the running map has no tables"); }
constexpr game::chars::Routine TEST_ROUTINES[] = {counting, adding, hollek_timer, stopping};
// The second number is an index into TEST_ROUTINES, so the order of that array matters. Kind 7 is
// listed twice, and the count its slots end with shows that routine 0 of the first entry runs.
// Kind 11 is not listed, which makes it the creature without a routine in the tests below.
constexpr CharacterEntry TEST_CHARACTERS[] = {{7, 0}, {10, 1}, {7, 2}, {12, 2}, {14, 3}};
constexpr PlaceEntry TEST_PLACES[] = {{"map0_s00", TEST_CHARACTERS}};

// A world whose map name matches the one entry in TEST_PLACES, so the step finds the test's
// characters and routines. The tables are constants with static storage and outlive the world.
struct Step : game::testing::Host {
  Step() {
    world.places = TEST_PLACES;
    world.routines = TEST_ROUTINES;
    world.map.name = "map0_s00";
    world.sound.room_state[0] = world.sound.room_state[1] = ~std::uint64_t{0};  // as map entry leaves them
  }
  // Appends a creature whose spawn point is its own slot index and marks that spawn point as
  // spawned. Treat the reference as good only until the next add, since the list may move when it
  // grows; tests that need more copy the id.
  Character& add(std::int32_t kind, std::int32_t x, std::int32_t health = 100, std::int32_t z = 0) {
    Character& c = game::chars::spawn::fresh(world.chars, world.chars.slots.size());
    c.kind = kind;
    c.used = 1;
    c.health = health;
    c.position = {x, 0, z};
    c.spawn_point = static_cast<std::int32_t>(world.chars.slots.size() - 1);
    // Only entries new to the list get the 1. It is what lets a test see the step clear the mark
    // when it lets a creature go.
    world.chars.spawned.resize(world.chars.slots.size(), 1);
    return c;
  }
  void run() { game::chars::update(world, io); }
};

TEST(CharacterStep, LetGoByDistanceAndHealthOnAnOpenMap) {
  struct Case {
    std::int32_t x, health;
    bool kept;
    std::int32_t z = 0;  // 0x1000 adds one to the measure (0x28000: 1600, 0x18000: 576)
  };
  // The measure is the sum of the squared distances in units of 0x1000. 0x28000 is 40 units, so
  // 1600 and kept; 0x29000 is 41, so 1681 and let go. With health below 0 the limit is 576, or 24
  // units; a health of 0 still has the wider one. A z of 0x1000 adds 1 and tips either over, while
  // 0xFC0 adds about 0.97, which is dropped.
  for (const Case& c : {Case{0x18000, -1, true}, Case{0x19000, -1, false}, Case{0x28000, 0, true},
                        Case{0x29000, 0, false}, Case{0x28000, 5, true}, Case{0x29000, 5, false},
                        Case{0x28000, 5, false, 0x1000}, Case{0x28000, 5, true, 0xFC0},
                        Case{0x18000, -1, false, 0x1000}, Case{0x18000, -1, true, 0xFC0}}) {
    Step s;
    s.add(11, c.x, c.health, c.z);
    s.run();
    EXPECT_EQ(s.world.chars.slots[0].kind != 0, c.kept) << c.x << " " << c.health << " " << c.z;
    EXPECT_EQ(s.world.chars.slots[0].used != 0, c.kept);
    EXPECT_EQ(s.world.chars.spawned[0] != 0, c.kept);  // may come again once let go
  }
}

TEST(CharacterStep, VisibilityRoutinesAndWhatRunsThem) {
  Step s;
  // 0xF000 is 15 units. 0xF100 is 15.0625, whose square of about 226.9 reads as 226, so the two
  // slots sit on either side of the limit of sight. Both are well within the distance at which
  // creatures are kept.
  s.add(7, 0xF000);   // measure 225: seen, routine 0
  s.add(11, 0xF100);  // measure 226: not seen, not listed
  s.add(10, 0);       // routine 1 adds a kind-7 slot, run in the same walk
  s.run();
  const auto& slots = s.world.chars.slots;
  // The fourth slot was made while slot 2 was being stepped. Its count of 1 below shows that the
  // walk looks at the list's length as it goes and not just once at the start.
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots[0].anim.visible, 1);
  EXPECT_EQ(slots[1].anim.visible, 0);
  EXPECT_EQ(slots[0].move_speed, 1);
  EXPECT_EQ(slots[1].move_speed, 0);  // an unlisted kind runs nothing
  EXPECT_EQ(slots[1].anim.unlocked, 1);  // but is still kept up
  EXPECT_EQ(slots[2].move_speed, 1);
  EXPECT_EQ(slots[3].move_speed, 1);
  // Each kept slot's attack not held by its routine is ended.
  EXPECT_NE(slots[1].flags & game::chars::ATTACKING, 0);
  // Seen from the camera, with the player, at the origin: the camera far away sees none.
  s.world.camera.eye = {0x100000, 0, 0};
  s.run();
  EXPECT_EQ(s.world.chars.slots[0].anim.visible, 0);
}

TEST(CharacterStep, AStoppingRoutineEndsTheStepAtOnce) {
  Step s;
  // The stopping kind stands ahead of a kind-7 slot that would count its own call. A move speed of
  // 0 there shows that the walk ended at slot 0 and did not merely pass over it.
  s.add(14, 0);
  s.add(7, 0);
  s.run();
  EXPECT_EQ(s.world.stopped, "the running map has no tables");
  EXPECT_EQ(s.world.chars.slots[1].move_speed, 0);
}

TEST(CharacterStep, AReusedSlotStartsWithItsKindsZeroedExtras) {
  Step s;
  Character& c = s.add(12, 0);
  // The 50 is written into another kind's fields. Kind 12's routine asks for Hollek fields, gets
  // zeroed ones and adds 1; a 51 would mean that the old timer had carried over.
  c.extras.as<extras::Dimmet>().timer = 50;
  s.run();
  EXPECT_EQ(s.world.chars.slots[0].extras.as<extras::Hollek>().timer, 1);
}

TEST(CharacterStep, ADefeatIsCountedOnceAndTheCountersStopAt4000) {
  struct Case {
    std::int32_t attack;
    std::uint16_t shots_before, fights_before, shots_after, fights_after;
  };
  // Attack 1 counts as a shot, 0 and 7 as a fight, and 39 as neither, though the slot is still
  // flagged as counted. One more defeat takes 3999 to 4000 and leaves 4000 as it is.
  for (const Case& c : {Case{1, 0, 0, 1, 0}, Case{0, 0, 0, 0, 1}, Case{1, 3999, 0, 4000, 0}, Case{1, 4000, 0, 4000, 0},
                        Case{7, 0, 0, 0, 1}, Case{39, 0, 0, 0, 0}}) {
    Step s;
    s.world.save.stats.shot_kills = c.shots_before;
    s.world.save.stats.fight_kills = c.fights_before;
    // Placed at the origin, the slot is within even the narrower limit for negative health, so it
    // is still there for the second step.
    Character& k = s.add(11, 0, 0);
    k.damage = 5;
    k.attack_received = c.attack;
    s.run();
    // The second step meets the same defeated slot. Without DEFEAT_COUNTED it would add the defeat
    // again.
    s.run();
    EXPECT_EQ(s.world.save.stats.shot_kills, c.shots_after) << c.attack;
    EXPECT_EQ(s.world.save.stats.fight_kills, c.fights_after) << c.attack;
    EXPECT_NE(s.world.chars.slots[0].flags & game::chars::DEFEAT_COUNTED, 0);
  }
}

TEST(CharacterStep, RadioVoicesFollowTheTwoNearest) {
  Step s;
  s.world.save.item_toggles = 1;  // the radio is on
  s.add(11, 0x8000);
  s.add(11, 0x4000);
  s.add(11, 0xC000);  // the farthest gets no voice
  s.run();
  // The upper 32 bits of a voice's state hold the index of the slot it follows. The all-ones state
  // that Step sets reads as -1, which is no slot.
  const auto follows = [&s](int v) { return static_cast<std::int32_t>(s.world.sound.room_state[v] >> 32); };
  EXPECT_TRUE(s.world.sound.requests.radio_noise);
  EXPECT_EQ(follows(0), 1);
  EXPECT_EQ(follows(1), 0);
  // The two swap order: each voice keeps its creature.
  s.world.chars.slots[0].position[0] = 0x2000;
  // Slot 0 at 0x2000 is now nearer than slot 1 at 0x4000. Giving out voices by rank alone would
  // make them trade creatures here.
  s.run();
  EXPECT_EQ(follows(0), 1);
  EXPECT_EQ(follows(1), 0);
  // The radio off: no static.
  s.world.save.item_toggles = 0;
  s.run();
  EXPECT_FALSE(s.world.sound.requests.radio_noise);
}

TEST(CharacterStep, OnAClosedMapAnotherCellNeverFeedsTheRadio) {
  Step s;
  s.data->maps.maps[0].kind = 1;  // a closed kind
  s.world.save.item_toggles = 1;
  // The two stand only 0x2000 apart, nearer than the creature at 0x4000 that got a voice on the
  // open map. The cell border between them is what keeps the radio quiet.
  s.world.corve.x = 0x27000;  // cell 4
  s.add(11, 0x29000);  // cell 5, close by
  s.run();
  EXPECT_FALSE(s.world.sound.requests.radio_noise);
  // The slot is still filled, so the silence does not come from the creature having been let go.
  EXPECT_EQ(s.world.chars.slots[0].kind, 11);
}

}  // namespace

// ---- the companion's back ----

namespace {

using game::chars::on_back::Her;

// Of the two kinds that Back gives a model, this is the one that can show the possessed back and
// carry the parasite. Kind 26 can show only the saved back.
constexpr std::int32_t HER = 24;
const engine::scene::MeshName POSSESSED("meshes/made-vessa-back-possessed-her.3");
const engine::scene::MeshName SAVED("meshes/made-vessa-back-saved-her.3");

// Sets up everything the parasite needs in order to be drawn, so a test can take away one piece
// and see what depends on it.
struct Back : Step {
  Back() {
    for (const std::int32_t kind : {24, 26}) {
      game::chars::models::KindModel m;
      m.kind = kind;
      m.name = "her";
      m.ready = true;
      m.shade = 7;
      // The 3 in the second slot is the part that back_part names below. A back_part found in
      // neither slot leaves her meshes alone.
      m.skeleton.slots = {{0, 0, 0}, {3, 1, 0}};
      m.skeleton.order = {0, 1};
      m.skeleton.count = 2;
      m.bones.grow(2);
      for (auto& b : m.bones.list) b.rotation = game::anim::bones::IDENTITY;
      // Bone 1 is the chest that the parasite hangs on. Unturned and at (10, 20, 30), it makes the
      // expected position a plain sum.
      m.bones.list[1].parent = 0;
      m.bones.list[1].translation = {10, 20, 30};
      world.chars.models.push_back(std::move(m));
    }
    auto& back = world.chars.on_back;
    Her her;
    // Matches the name given to both models above; the made backs are found through it, under key
    // 0 for possessed and 1 for saved.
    her.model = "her";
    her.back_part = 3;
    her.made = {{0, POSSESSED}, {1, SAVED}};
    back.hers.push_back(std::move(her));
    // Empty records are enough here: what counts is that the pointers are set, as a test below
    // shows by resetting them.
    back.parasite_models = std::make_shared<game::records::models::Models>();
    back.parasite_anim = std::make_shared<game::records::anims::Anim>();
    back.settings = std::array<float, 7>{};
    back.parasite_made = true;
    back.parasite_skeleton.slots = {{0, 0, 0}};
    back.parasite_skeleton.order = {0};
    back.parasite_skeleton.count = 1;
    // A quarter turn about y, moved by (1, 0, -0.5) units.
    back.placement.m = {0, 0, 1, 0, 1, 0, -1, 0, 0, 1.0f, 0, -0.5f};
    // The parasite's place in this list picks its animation table: index 1 here, so map_anims[1]
    // below. Its animation is the fourth row there, and the three rows before it only fill up the
    // indexes.
    data->maps.maps[0].anim_characters = {"other", "parasite"};
    game::anim::playback::StatusRow row;
    row.start_keyframe = 5;
    row.end_keyframe = 9;
    row.playback = 1;
    row.duration = 0x1000;
    world.chars.map_anims = {{}, {{}, {}, {}, row}};
  }
  // Null means that nothing was drawn under that key. The pointer leads into the drawn records, so
  // it has to be looked up again after another step.
  const game::chars::models::DrawnCharacter* drawn(std::uint64_t tag, std::int32_t id) const {
    for (const auto& r : world.chars.drawn.records) {
      if (r.key == game::chars::models::key_of(tag, id)) return &r;
    }
    return nullptr;
  }
  const game::chars::models::DrawnCharacter* hers(std::int32_t id) const {
    return drawn(game::chars::models::CHARACTER_TAG, id);
  }
  // The parasite has no id of its own: it is filed under the companion's id, and only the tag
  // tells the two records apart.
  const game::chars::models::DrawnCharacter* parasite(std::int32_t id) const {
    return drawn(game::chars::models::PARASITE_TAG, id);
  }
  // Moves the clock on before the step, so that the update does not see the tick of the one
  // before.
  void next() {
    ++world.clock.ticks;
    run();
  }
};

using Swaps = std::vector<std::pair<std::int32_t, engine::scene::MeshName>>;

TEST(CompanionBack, ThePossessedBackCarriesTheParasiteOnHerChest) {
  Back s;
  Character& her = s.add(HER, 0);
  her.jumped = 1;
  her.fade = 3;
  // The id is kept for looking up the records after each step.
  const std::int32_t id = her.id;
  s.run();
  ASSERT_NE(s.hers(id), nullptr);
  EXPECT_EQ(s.hers(id)->swaps, (Swaps{{3, POSSESSED}}));
  const auto* p = s.parasite(id);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name, "made-vessa-parasite");
  EXPECT_EQ(p->jumped, 1);  // hers, taken from her record
  EXPECT_EQ(p->shade, 7);
  EXPECT_EQ(p->fade, 3);
  EXPECT_EQ(p->palette, 0);
  // Turned a quarter about y on the chest bone, moved by its placement (256 to a unit).
  const auto& root = s.world.chars.on_back.parasite_bones.list[0];
  // 4096 stands for 1.0 in the bones' rotations. The chest bone is unturned, so the root's
  // rotation is the placement's own.
  const game::maths::Matrix quarter{{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
  EXPECT_EQ(root.rotation, quarter);
  EXPECT_EQ(root.translation, (std::array<std::int32_t, 3>{10 + 256, 20, 30 - 128}));
  EXPECT_TRUE(s.world.chars.on_back.parasite_started);
  // The row set in Back runs from keyframe 5 to 9, so a keyframe in that range shows that this row
  // is the one being played.
  EXPECT_GE(s.world.chars.on_back.parasite_play.keyframe, 5);
  EXPECT_LE(s.world.chars.on_back.parasite_play.keyframe, 9);
  // A new revision draws the parasite under its own name; an unseen companion is not jumped.
  s.world.chars.on_back.revision = 2;
  // Hides her and moves the camera far off, so she gets no record. The parasite is still drawn,
  // and with no record of hers to take jumped from, it reads 0.
  s.world.chars.slots[0].anim.visible = 0;
  s.world.camera.eye = {0x100000, 0, 0};
  s.next();
  ASSERT_NE(s.parasite(id), nullptr);
  EXPECT_EQ(s.parasite(id)->name, "made-vessa-parasite-r2");
  EXPECT_EQ(s.parasite(id)->jumped, 0);
  EXPECT_EQ(s.hers(id), nullptr);
}

TEST(CompanionBack, TheParasiteNeedsItsRecordsItsMadeMeshesAndTheMapsTable) {
  const std::function<void(Back&)> missing[] = {
      [](Back& s) { s.world.chars.on_back.parasite_models.reset(); },
      [](Back& s) { s.world.chars.on_back.parasite_anim.reset(); },
      [](Back& s) { s.world.chars.on_back.settings.reset(); },
      [](Back& s) { s.world.chars.on_back.parasite_made = false; },
      [](Back& s) { s.data->maps.maps[0].anim_characters = {"other"}; },
      [](Back& s) { s.world.chars.map_anims[1].pop_back(); },  // three rows
  };
  // Each case starts from a complete Back and takes one thing away. The last leaves three rows, so
  // the fourth, which the parasite plays, is gone. Her possessed back must show all the same,
  // since it needs none of these.
  for (std::size_t i = 0; i < std::size(missing); ++i) {
    Back s;
    missing[i](s);
    const std::int32_t id = s.add(HER, 0).id;
    s.run();
    EXPECT_EQ(s.parasite(id), nullptr) << i;
    ASSERT_NE(s.hers(id), nullptr) << i;
    EXPECT_EQ(s.hers(id)->swaps, (Swaps{{3, POSSESSED}})) << i;
  }
}

TEST(CompanionBack, HerBackStaysTornOnceTheParasiteHasBrokenOut) {
  Back s;
  // The id is copied at once because the next add may move the slots. The reference to the
  // parasite is the last one taken, so it may be used after the steps.
  const std::int32_t id = s.add(HER, 0).id;
  Character& parasite = s.add(43, 0x1000);
  s.world.save.set_story_flag(462);
  // The flag and a parasite of kind 43 are both there in this step, and together they turn the
  // back. From then on the flag alone keeps it.
  s.run();
  EXPECT_EQ(s.hers(id)->swaps, (Swaps{{3, SAVED}}));
  EXPECT_EQ(s.parasite(id), nullptr);
  // The parasite gone, the back stays torn while the flag holds.
  parasite.used = 0;
  s.next();
  EXPECT_EQ(s.hers(id)->swaps, (Swaps{{3, SAVED}}));
  // Clears every story flag but keeps the list's length. This also ends the hold, so setting flag
  // 462 again below does not bring the torn back by itself.
  s.world.save.story_flags.assign(s.world.save.story_flags.size(), 0);
  s.next();
  EXPECT_EQ(s.hers(id)->swaps, (Swaps{{3, POSSESSED}}));
  // The flag alone, with no parasite about, leaves her possessed.
  s.world.save.set_story_flag(462);
  s.next();
  EXPECT_EQ(s.hers(id)->swaps, (Swaps{{3, POSSESSED}}));
}

// Kind 26 goes by story flag 449 alone: with it she gets the saved back, and without it no swap at
// all, not even the possessed mesh. The parasite is absent both ways.
TEST(CompanionBack, HerOtherModelsShowTheTornBackAfterTheFight) {
  for (const bool flag : {false, true}) {
    Back s;
    if (flag) s.world.save.set_story_flag(449);
    Character& her = s.add(26, 0);
    her.anim.visible = 1;  // the cast's own routines see to it
    const std::int32_t id = her.id;
    s.run();
    ASSERT_NE(s.hers(id), nullptr);
    EXPECT_EQ(s.hers(id)->swaps, flag ? (Swaps{{3, SAVED}}) : Swaps{}) << flag;
    EXPECT_EQ(s.parasite(id), nullptr);
  }
  // No made back for the key, or a model without the part: nothing replaced.
  Back s;
  s.world.save.set_story_flag(449);
  // Takes out the entry for key 1 and leaves key 0. The empty swap list shows that the possessed
  // mesh is not used in its stead.
  s.world.chars.on_back.hers[0].made.pop_back();
  Character& her = s.add(26, 0);
  her.anim.visible = 1;
  const std::int32_t id = her.id;
  s.run();
  EXPECT_EQ(s.hers(id)->swaps, Swaps{});
  s.world.chars.on_back.hers[0].made.push_back({1, SAVED});
  // The saved mesh is back, but neither slot of the skeleton has part 5, so there is nothing to
  // put it on.
  s.world.chars.on_back.hers[0].back_part = 5;
  s.next();
  EXPECT_EQ(s.hers(id)->swaps, Swaps{});
}

}  // namespace
}  // namespace game_chars_test

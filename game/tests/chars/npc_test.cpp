/*
 * Tests how a character's animation is chosen, moved on and heard. A map's name, a character's
 * kind and a switch pick a table number, the character's status picks a row in that table, and the
 * row gives speed, keyframe range and playback. Most tests build a fresh Fixture, set the slot's
 * fields by hand, make a call and read back the slot or its root bone. Fixed-point values take
 * 4096 as one, and a root bone's translation is the character's position shifted right by four.
 */
#include "game/src/chars/npc.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/chars/enemy.hpp"
#include "game/src/data.hpp"
#include "game/src/world.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game_chars_npc_test {
namespace {

namespace npc = game::chars::npc;
namespace enemy = game::chars::enemy;
namespace pb = game::anim::playback;
using game::chars::Character;
using game::world::World;

std::shared_ptr<game::data::GameData> data_with_maps() {
  auto data = game::testing::boot_data();
  for (std::string name : {"map7_s03", "map6_s04", "map3_s00"}) {
    game::records::maps::Map m;
    m.name = name;
    // The order matters: a name's index here is the table number that `anim_table` answers, so
    // "quarra" gives 1 and "drossler" gives 3. "brinne" is left out so that a kind which asks for
    // it finds no table.
    m.anim_characters = {"vessa", "quarra", "bloody_teyl", "drossler"};
    data->maps.maps.push_back(m);
  }
  return data;
}

// A world on map7_s03 with one character of kind 30 and one model entry for that kind. Kind 30 on
// this map leads to table 1, the only table given rows, so tests that go through the map reach the
// rows below without naming a table.
struct Fixture {
  World world{data_with_maps()};
  Fixture() {
    world.map.name = "map7_s03";
    // One whole unit of time, so a call to `play` adds the row's speed unscaled and a walk covers
    // `move_speed` unscaled.
    world.clock.delta_time = 4096;
    // Tables 0 to 3 exist, which makes 4 the first number past the end; the Play test relies on
    // that.
    world.chars.map_anims.resize(4);
    // A row starts with a flag for a speed given by the caller, then the speed, the first and last
    // keyframes and the playback. Statuses 0 to 4 index these rows: forward once, loop, playback
    // 2, once with the caller's speed, and backward once. Tests depend on this order, and statuses
    // 7 and 9 must stay beyond the last row.
    world.chars.map_anims[1] = {{0, 4096, 0, 3, pb::ONCE, 0, 1},
                                {0, 4096, 2, 5, pb::LOOP, 1, 1},
                                {0, 2048, 0, 4, 2, 2, 0},
                                {1, 4096, 1, 3, pb::ONCE, 3, 0},
                                {0, -4096, 1, 3, pb::ONCE, 4, 0}};
    auto anim = std::make_shared<game::records::anims::Anim>();
    anim->bone_count = 1;
    // Keyframes 0 to 5, enough for the highest last keyframe in the rows above, the loop's 5.
    anim->keyframes.resize(6);
    game::chars::models::KindModel quarra;
    quarra.kind = 30;
    quarra.anim = anim;
    world.chars.models.push_back(quarra);
    world.chars.slots.resize(1);
    slot().kind = 30;
  }
  // The reference points into the `slots` vector, so it is valid only until that vector is resized
  // or cleared; ask again after changing it.
  Character& slot() { return world.chars.slots[0]; }
  game::anim::bones::Bones& bones() { return world.chars.models[0].bones; }
};

TEST(AnimTable, ByMapKindAndSwitch) {
  Fixture f;
  struct Case {
    std::string map;
    std::int32_t kind;
    bool switched;
    std::optional<std::size_t> table;
  };
  const std::vector<Case> cases{
      {"map7_s03", 30, false, 1}, {"map7_s03", 31, true, 1},   {"map7_s03", 32, false, 2},
      {"map7_s03", 32, true, std::nullopt},                    {"map7_s03", 33, true, 2},
      {"map7_s03", 33, false, std::nullopt},                   {"map7_s03", 26, false, 0},
      {"map7_s03", 34, false, std::nullopt},  // "brinne" is not among the record's names
      {"map6_s04", 30, false, 1}, {"map6_s04", 31, false, std::nullopt},
      {"map3_s00", 5, true, 3},   {"map7_s0", 30, false, std::nullopt},
      {"map0_s00", 30, false, std::nullopt},  // no record of that name
  };
  // Only the map's name changes between cases, so the table must be looked up afresh from the name
  // at each call.
  for (const auto& c : cases) {
    f.world.map.name = c.map;
    EXPECT_EQ(npc::anim_table(f.world, c.kind, c.switched), c.table) << c.map << " " << c.kind;
  }
}

// Every row of the named tables: a map whose record names every table,
// each row asked with its own kind (any kind: 1000) and switch, each
// particular kind beside its neighbours, each switch both ways.
TEST(AnimTable, EveryRowByMapKindAndSwitch) {
  // All the names the table rows can ask for, each once, so an expected name turns into exactly
  // one index and a wrong row shows as a different number.
  const std::vector<std::string> names = {"wyndra", "vessa", "quarra", "drossler", "teyl", "monster_vessa", "brinne",
                                          "bloody_teyl", "ghost_child_brinne", "ghost_doctor", "broodel_cutscene",
                                          "bloody_broodel"};
  auto data = game::testing::boot_data();
  for (std::string map : {"map0_s00", "map0_s01", "map4_s01", "map2_s01", "map3_s06", "map3_s00", "map5_s02", "map5_s03",
                          "map3_s04", "map4_s04", "map7_s00", "map6_s01", "map6_s04", "map7_s01", "map7_s02",
                          "map7_s03"}) {
    auto& maps = data->maps.maps;
    auto it = std::find_if(maps.begin(), maps.end(), [&](const auto& m) { return m.name == map; });
    // A record the boot data already holds is reused and its names overwritten; adding a second
    // one with the same name would leave it open which of the two a lookup finds.
    if (it == maps.end()) it = maps.insert(maps.end(), game::records::maps::Map{});
    it->name = map;
    it->anim_characters = names;
  }
  World world{data};
  struct Case {
    const char* map;
    std::int32_t kind;
    bool switched;
    const char* table;  // "" none
  };
  const Case cases[] = {
      {"map0_s00", 1000, false, "wyndra"},   {"map0_s00", 0, true, "wyndra"},     {"map0_s01", 1000, true, "vessa"},
      {"map4_s01", 1000, false, "vessa"},    {"map2_s01", 1000, true, "quarra"},  {"map3_s06", 1000, false, "quarra"},
      {"map3_s00", 1000, true, "drossler"},  {"map5_s02", 1000, false, "drossler"}, {"map5_s02", 1000, true, ""},
      {"map5_s03", 1000, false, "drossler"}, {"map5_s03", 0, false, "drossler"}, {"map5_s03", 1000, true, ""},
      {"map3_s04", 1000, true, "teyl"},      {"map4_s04", 1000, false, "teyl"},   {"map7_s00", 1000, true, "teyl"},
      {"map6_s01", 26, false, "vessa"},      {"map6_s01", 25, false, "quarra"},   {"map6_s01", 27, true, "quarra"},
      {"map6_s04", 24, false, "monster_vessa"}, {"map6_s04", 24, true, "monster_vessa"}, {"map6_s04", 23, false, ""},
      {"map6_s04", 25, false, ""},           {"map6_s04", 30, true, "quarra"},    {"map6_s04", 34, true, "brinne"},
      {"map6_s04", 33, false, ""},           {"map6_s04", 35, false, ""},         {"map7_s01", 32, true, "teyl"},
      {"map7_s01", 33, false, "bloody_teyl"}, {"map7_s01", 35, true, "ghost_child_brinne"},
      {"map7_s01", 35, false, "ghost_child_brinne"}, {"map7_s01", 34, false, ""}, {"map7_s02", 30, true, "quarra"},
      {"map7_s02", 32, true, "teyl"},        {"map7_s02", 32, false, ""},         {"map7_s02", 33, true, "bloody_teyl"},
      {"map7_s02", 33, false, ""},           {"map7_s02", 35, true, "ghost_child_brinne"},
      {"map7_s02", 38, true, "drossler"},    {"map7_s02", 38, false, "drossler"}, {"map7_s02", 42, false, "ghost_doctor"},
      {"map7_s02", 42, true, ""},            {"map7_s03", 26, true, "vessa"},     {"map7_s03", 27, false, "vessa"},
      {"map7_s03", 30, false, "quarra"},     {"map7_s03", 31, true, "quarra"},    {"map7_s03", 32, false, "bloody_teyl"},
      {"map7_s03", 33, true, "bloody_teyl"}, {"map7_s03", 34, true, "brinne"},    {"map7_s03", 36, true, "broodel_cutscene"},
      {"map7_s03", 37, false, "bloody_broodel"}, {"map7_s03", 38, true, "drossler"}, {"map7_s03", 39, true, "drossler"},
      {"map7_s03", 39, false, "drossler"},   {"map7_s03", 35, false, ""},         {"map7_s03", 40, false, ""},
      {"map7_s03", 25, false, ""},
  };
  for (const Case& c : cases) {
    world.map.name = c.map;
    // Stays empty when the case's table is "", since no name equals it; that is the expected
    // answer for no table.
    std::optional<std::size_t> want;
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == c.table) want = i;
    EXPECT_EQ(npc::anim_table(world, c.kind, c.switched), want) << c.map << " " << c.kind << " " << c.switched;
  }
}

TEST(Roots, PlaceAndTurn) {
  Fixture f;
  // The shift by four rounds down, not towards zero: -17 becomes -2 where a division by 16 would
  // give -1, while 160 gives 10 and 4096 gives 256.
  f.slot().position = {-17, 160, 4096};
  npc::place_root(f.world, f.slot());
  ASSERT_EQ(f.bones().list.size(), 1u);
  EXPECT_EQ(f.bones().list[0].translation, (std::array<std::int32_t, 3>{-2, 10, 256}));
  // Set beforehand so the check below proves that `turn_root` clears the mark when it writes a new
  // rotation.
  f.bones().list[0].fresh = 1;
  f.slot().rotation = {0, 1024, 0};
  npc::turn_root(f.world, f.slot());
  game::maths::Matrix r{};
  game::maths::rotation(r, f.world.data->tables.sine, {0, 1024, 0}, 2);
  EXPECT_EQ(f.bones().list[0].rotation, r);
  EXPECT_EQ(f.bones().list[0].fresh, 0u);
  f.slot().kind = 99;  // no model entry: nothing
  npc::place_root(f.world, f.slot());
}

TEST(WalkFlat, ShiftsOnlyPastSixteenBits) {
  struct Case {
    std::int32_t speed;
    std::int32_t dz;
  };
  // heading 0: cos 4096; a step of 32767 is taken whole, 32768 in quarters
  for (const Case c : {Case{32767, 32767}, Case{32768, 32768}, Case{-32768, -32768}, Case{40001, 40000}}) {
    Fixture f;
    f.slot().move_speed = c.speed;
    f.slot().position = {5, 77, 0};
    npc::walk_flat(f.world, f.slot());
    // Walking keeps x at heading 0 but sets the height to 0, whatever it was; the 77 is there to
    // show it. The root bone follows in the same call, as the next check shows.
    EXPECT_EQ(f.slot().position, (std::array<std::int32_t, 3>{5, 0, c.dz})) << c.speed;
    EXPECT_EQ(f.bones().list[0].translation[2], c.dz >> 4);
    // Heading 1024 (sin 4096): the same step along x.
    Fixture g;
    g.slot().move_speed = c.speed;
    g.slot().heading = 1024;
    g.slot().position = {0, 77, 5};
    npc::walk_flat(g.world, g.slot());
    EXPECT_EQ(g.slot().position, (std::array<std::int32_t, 3>{c.dz, 0, 5})) << c.speed;
  }
}

// The first call moves the time from 0 to 4096, the speed of row 0 over one unit of time. Each
// later call meets a reason not to play, so the time must still be 4096: no table, table 4 past
// the last one, a status without a row, a row whose speed comes from the caller, and a set
// `words[2]`.
TEST(Play, FromTheMapTables) {
  Fixture f;
  f.slot().anim.unlocked = 1;
  f.slot().anim.status = 0;
  npc::play(f.world, f.slot(), 1);
  EXPECT_EQ(f.slot().anim.time, 4096);
  npc::play(f.world, f.slot(), std::nullopt);
  npc::play(f.world, f.slot(), 4);
  f.slot().anim.status = 9;  // beyond the table: untouched
  npc::play(f.world, f.slot(), 1);
  EXPECT_EQ(f.slot().anim.time, 4096);
  f.slot().anim.status = 3;  // a variable row stands still
  npc::play(f.world, f.slot(), 1);
  EXPECT_EQ(f.slot().anim.time, 4096);
  f.slot().anim.status = 0;
  f.slot().npc.words[2] = 1;  // driven elsewhere
  npc::play(f.world, f.slot(), 1);
  EXPECT_EQ(f.slot().anim.time, 4096);
}

// `anim_state` takes no slot and reads the first one. It answers 1 when a once row stands at its
// end and 0 before that, -1 for a loop, a status without a row or no slots at all, and -2 for
// playback 2. Rows 3 and 4 end at keyframe 1, their first, so row 3 at keyframe 3 still answers 0.
TEST(AnimState, RowsOfTheFirstSlot) {
  Fixture f;
  struct Case {
    std::uint8_t status;
    std::int16_t keyframe;
    std::int32_t answer;
  };
  for (const Case c : {Case{0, 3, 1}, Case{0, 2, 0}, Case{0, 0, 0}, Case{1, 5, -1}, Case{2, 4, -2}, Case{3, 1, 1},
                       Case{3, 3, 0}, Case{4, 1, 1}, Case{7, 0, -1}}) {
    f.slot().anim.status = c.status;
    f.slot().anim.keyframe = c.keyframe;
    EXPECT_EQ(npc::anim_state(f.world), c.answer) << int{c.status} << " " << c.keyframe;
  }
  f.world.chars.slots.clear();
  EXPECT_EQ(npc::anim_state(f.world), -1);
}

TEST(EndKeyframe, FromTheKindsTable) {
  Fixture f;
  f.slot().anim.status = 0;
  EXPECT_EQ(npc::end_keyframe(f.world, 0), 3);
  // A loop has no end, so there is no keyframe to wait for. The call after it asks for slot 1,
  // which does not exist, and gets the same empty answer.
  f.slot().anim.status = 1;
  EXPECT_EQ(npc::end_keyframe(f.world, 0), std::nullopt);
  EXPECT_EQ(npc::end_keyframe(f.world, 1), std::nullopt);
}

// A script waiting for a character's animation moves on where `anim_state`
// says it ended: a backward or still once row at its first keyframe.
TEST(EndKeyframe, ForwardRowsEndAtTheirLastKeyframeBackwardOnesAtTheirFirst) {
  struct Case {
    const char* what;
    pb::StatusRow row;
    std::optional<std::int32_t> end;
  };
  // The sign of the speed decides for once rows: 1 already counts as forward and ends at 3, while
  // 0 ends at 1. A speed from the caller also ends at the first keyframe, even with 4096 in the
  // row. Playback 2 ends at its last keyframe whatever the direction.
  const Case cases[] = {
      {"forward", {0, 4096, 1, 3, pb::ONCE, 0, 0}, 3},
      {"forward at the least speed", {0, 1, 1, 3, pb::ONCE, 0, 0}, 3},
      {"still", {0, 0, 1, 3, pb::ONCE, 0, 0}, 1},
      {"backward", {0, -4096, 1, 3, pb::ONCE, 0, 0}, 1},
      {"speed from the caller", {1, 4096, 1, 3, pb::ONCE, 0, 0}, 1},
      {"blend, backward", {0, -4096, 1, 3, 2, 0, 0}, 3},
      {"loop", {0, -4096, 1, 3, pb::LOOP, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    Fixture f;
    // The table shrinks to the single row under test, so status 0 selects it.
    f.world.chars.map_anims[1] = {c.row};
    f.slot().anim.status = 0;
    EXPECT_EQ(npc::end_keyframe(f.world, 0), c.end) << c.what;
    // The cross-check fits once rows only, because `anim_state` answers -1 or -2 for the other
    // playbacks at any keyframe.
    if (!c.end || c.row.playback != pb::ONCE) continue;
    f.slot().anim.keyframe = static_cast<std::int16_t>(*c.end);
    EXPECT_EQ(npc::anim_state(f.world), 1) << c.what;
  }
}

// Stands in for the sound output and keeps the calls in order. The place is dropped, and a pitch
// other than 0 fails the test at the call itself.
struct Recorded : enemy::AnimSounds {
  struct Call {
    std::int32_t sound, volume, option;
  };
  std::vector<Call> calls;
  void play_at_with_pitch(std::int32_t sound, const std::array<std::int32_t, 3>&, std::int32_t volume, std::int32_t pitch,
                          std::int32_t option) override {
    EXPECT_EQ(pitch, 0);
    calls.push_back({sound, volume, option});
  }
};

TEST(PlayAnimSound, OncePerPassOfTheKeyframe) {
  Fixture f;
  Recorded sounds;
  f.slot().anim.status = 2;
  std::vector<std::int32_t> answers;
  // The sound belongs to keyframe 4. It plays on the first 4, not on the repeated one, and again
  // on the later 4 because 5 and 2 came between; without that memory a keyframe held for several
  // frames would repeat its sound.
  for (std::int16_t k : {3, 4, 4, 5, 2, 4, 9}) {
    f.slot().anim.keyframe = k;
    answers.push_back(enemy::play_anim_sound(f.world, sounds, f.slot(), 2, 4, 1622));
  }
  EXPECT_EQ(answers, (std::vector<std::int32_t>{0, 1, 0, 0, 0, 1, 0}));
  ASSERT_EQ(sounds.calls.size(), 2u);
  EXPECT_EQ(sounds.calls[0].volume, 192);
  EXPECT_EQ(enemy::play_anim_sound(f.world, sounds, f.slot(), 3, 0, 1622), 0);  // another status
}

// Volume depends on map and sound together: 1370 is 64 on map0_s01 but 128 on map3_s06. The last
// two cases show 128 as the volume on maps without an entry of their own, and "map0_s01x" shows
// that the whole name must match, not its beginning.
TEST(PlayAnimSound, LoudnessByMap) {
  struct Case {
    std::string map;
    std::int32_t sound, volume, option;
  };
  const std::vector<Case> cases{
      {"map0_s01", 1370, 64, 0},  {"map4_s01", 1371, 128, 0}, {"map2_s01", 1488, 64, 0}, {"map3_s06", 1370, 128, 0},
      {"map6_s01", 1496, 64, 0},  {"map6_s01", 1370, 64, 0},  {"map6_s01", 1371, 128, 0}, {"map7_s00", 1639, 64, 0},
      {"map3_s04", 1640, 128, 0}, {"map5_s03", 1492, 255, 2}, {"map3_s00", 1493, 128, 0}, {"map6_s04", 1632, 64, 0},
      {"map6_s04", 1638, 192, 0}, {"map6_s04", 1623, 128, 0}, {"map7_s03", 1675, 32, 0},  {"map7_s03", 1622, 192, 0},
      {"map1_s00", 1370, 128, 0}, {"map0_s01x", 1370, 128, 0},
  };
  for (const auto& c : cases) {
    // A new world for each case, so the memory of a keyframe already sounded cannot silence the
    // next one.
    Fixture f;
    Recorded sounds;
    f.world.map.name = c.map;
    EXPECT_EQ(enemy::play_anim_sound(f.world, sounds, f.slot(), 0, 0, c.sound), 1);
    ASSERT_EQ(sounds.calls.size(), 1u);
    EXPECT_EQ(sounds.calls[0].volume, c.volume) << c.map << " " << c.sound;
    EXPECT_EQ(sounds.calls[0].option, c.option) << c.map << " " << c.sound;
  }
}

TEST(PlayAnimation, PlacesTurnsAndPlays) {
  Fixture f;
  f.slot().position = {160, 0, 320};
  f.slot().anim.unlocked = 1;
  // Starts with no bones, so the call has to set up the list itself before it can place the root.
  f.world.chars.models[0].bones.list.clear();
  // The row is handed over directly and no map table is read. One call places the root (160
  // becomes 10, 320 becomes 20), turns it, here to the identity as the slot has no rotation, and
  // adds the speed of 8192 to the time.
  enemy::play_animation(f.world, f.slot(), {0, 8192, 0, 5, pb::ONCE, 0, 0});
  ASSERT_FALSE(f.bones().list.empty());
  EXPECT_EQ(f.bones().list[0].translation, (std::array<std::int32_t, 3>{10, 0, 20}));
  EXPECT_EQ(f.bones().list[0].rotation, game::anim::bones::IDENTITY);
  EXPECT_EQ(f.slot().anim.time, 8192);
}

}  // namespace
}  // namespace game_chars_npc_test

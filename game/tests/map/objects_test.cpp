#include "game/src/map/objects.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <source_location>

#include <gtest/gtest.h>

#include "game/src/fade.hpp"
#include "game/src/map.hpp"
#include "game/src/world.hpp"
#include "game/tests/play_fixture.hpp"
#include "testing/src/chunk_fixtures.hpp"
#include "testing/src/data_folder.hpp"

namespace game::map::objects {
namespace {

using chunks::Library;

std::shared_ptr<records::models::Models> models_of(std::initializer_list<const char*> names) {
  auto m = std::make_shared<records::models::Models>();
  for (const char* n : names) {
    records::models::Model model;
    model.name = n;
    m->models.push_back(std::move(model));
  }
  return m;
}

Library library(std::string name, std::initializer_list<const char*> names) {
  return Library{std::move(name), std::vector<std::string>{}, models_of(names), true, true};
}

struct Objects : ::testing::Test {
  world::World world{std::make_shared<data::GameData>(::testing::data_folder::game_data())};

  Objects() {
    auto& c = world.map.chunks;
    c.global = library("ITEM-GLOBAL", {"DOOR", "BOX"});
    c.global_asked.state = chunks::Asked::State::Refused;  // finished
  }
  // Puts a chunk with those models into slot s at a cell.
  void hold(std::size_t s, std::int32_t x, std::int32_t z, std::string name, std::initializer_list<const char*> names) {
    auto& c = world.map.chunks;
    if (c.slots.size() <= s) c.slots.resize(s + 1);
    auto& slot = c.slots[s];
    slot.content.emplace();
    slot.content->name = name;
    slot.content->library = library(name, names);
    slot.asked.state = chunks::Asked::State::Refused;
    slot.cell_x = x;
    slot.cell_z = z;
  }
  const std::vector<DrawnObject>& draw() {
    draw_world_objects(world);
    return world.map.objects.drawn.objects;
  }
};

// Two registrations from one line of code share a call site.
void add_at(world::World& w, std::uint64_t o, std::array<std::int32_t, 3> p, std::uint64_t angles = 0,
            std::source_location here = std::source_location::current()) {
  add(w, o, std::nullopt, here, p, angles);
}

TEST_F(Objects, OneObjectTwiceAtOnePlaceIsOneEntryAndTwoPlacesCountInstances) {
  const auto door = set_model_name(world, "DOOR");
  EXPECT_EQ(door, 0u);
  // One line of code, so one call site for all three.
  for (std::int32_t x : {160, 160, 1600}) add_at(world, door, {x, 0, 320});
  EXPECT_EQ(world.map.objects.shown.size(), 2u);
  const auto& d = draw();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].key & 0xFFFF, 0u);
  EXPECT_EQ(d[1].key & 0xFFFF, 1u);
  EXPECT_EQ(d[0].key >> 48, 0x0102u);
  EXPECT_EQ(d[0].mesh, std::string_view("meshes/ITEM-GLOBAL.0"));
  EXPECT_EQ(d[0].position, (std::array<std::int32_t, 3>{10, 0, 20}));
  EXPECT_EQ(d[1].position[0], 100);
  EXPECT_EQ(world.map.objects.last_shown.size(), 2u);
  EXPECT_TRUE(world.map.objects.shown.empty());
  EXPECT_TRUE(world.map.objects.drawn.present);
}

TEST_F(Objects, TwoCallSitesGiveTwoKeysAtOnePlace) {
  const auto box = set_model_name(world, "BOX");
  add(world, box, std::nullopt, std::source_location::current(), {0, 0, 0}, 0);
  add(world, box, std::nullopt, std::source_location::current(), {0, 0, 0}, 0);
  const auto& d = draw();
  ASSERT_EQ(d.size(), 1u) << "the same object, place and angles is one entry whatever its site";
  add(world, box, std::nullopt, std::source_location::current(), {0, 0, 0}, 0);
  add(world, box, std::nullopt, std::source_location::current(), {16, 0, 0}, 0);
  const auto& e = draw();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NE(e[0].key, e[1].key);
  EXPECT_NE((e[0].key >> 16) & 0xFFFF, (e[1].key >> 16) & 0xFFFF);
  EXPECT_EQ(e[0].key & 0xFFFF, 0u);
  EXPECT_EQ(e[1].key & 0xFFFF, 0u);
  // The model is the global library's second: its index is in the key.
  EXPECT_EQ((e[0].key >> 32) & 0xFFFF, box);
  EXPECT_EQ(e[0].mesh, std::string_view("meshes/ITEM-GLOBAL.1"));
}

TEST_F(Objects, GivenInstancesAreKept) {
  const auto box = set_model_name(world, "BOX");
  add(world, box, 7, std::source_location::current(), {0, 0, 0}, 0);
  ASSERT_EQ(draw().size(), 1u);
  EXPECT_EQ(world.map.objects.drawn.objects[0].key, key_of(box, 0, 7));
}

TEST_F(Objects, AnglesAndPositionsAreNarrowed) {
  const auto box = set_model_name(world, "BOX");
  struct Case {
    std::int32_t ax, ay, az;
    std::int32_t tx, ty, tz;
  };
  const Case cases[] = {
      {0, 0x1000, 0, 0, 0, 0},        // a whole turn about y is stored as 0
      {0, 0x0FFF, 0, 0, -1, 0},       // 12 bits, sign-extended
      {7, 0, 7, 1, 0, 1},             // x and z lose their two lowest bits
      {-4, 0, 0x7FFC, -1, 0, -1},     // 0x7FFC >> 2 = 0x1FFF, 10 bits: -1
      {0x0800, 0x0800, 0, 0x200 - 0x400, -0x800, 0},
  };
  for (const Case& k : cases) {
    world.map.objects.shown.clear();
    add_at(world, box, {0, 0, 0}, pack_angles(k.ax, k.ay, k.az));
    ASSERT_EQ(world.map.objects.shown.size(), 1u);
    const auto& e = world.map.objects.shown[0];
    EXPECT_EQ(e.turn_x, k.tx) << k.ax;
    EXPECT_EQ(e.turn_y, k.ty) << k.ay;
    EXPECT_EQ(e.turn_z, k.tz) << k.az;
  }
  world.map.objects.shown.clear();
  // 18 bits for x and z (after >> 4), 14 for y.
  add_at(world, box, {0x20000 << 4, 0x2000 << 4, (0x1FFFF) << 4});
  const auto& e = world.map.objects.shown[0];
  EXPECT_EQ(e.x, -0x20000);
  EXPECT_EQ(e.y, -0x2000);
  EXPECT_EQ(e.z, 0x1FFFF);
}

TEST_F(Objects, UnknownIndicesAndUnheldModelsRegisterNothing) {
  const auto ghost = set_model_name(world, "GHOST");
  add_at(world, ghost, {0, 0, 0});
  add_at(world, 5, {0, 0, 0});
  EXPECT_TRUE(world.map.objects.shown.empty());
  EXPECT_EQ(world.map.objects.list[ghost].state, UNFOUND);
  // Found later in the items' library once it is there.
  world.map.items = library("ITEM-HELD", {"X", "GHOST"});
  add_at(world, ghost, {0, 0, 0});
  EXPECT_EQ(world.map.objects.list[ghost].state, ITEMS);
  const auto& d = draw();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].mesh, std::string_view("meshes/ITEM-HELD.1"));
}

TEST_F(Objects, AnUnloadedSlotDropsTheObjectForAStepThenItIsFoundAgain) {
  world.map.chunks.nine_cells = false;
  hold(0, 0, 0, "TOWN0000", {"LAMP"});
  hold(1, 0, 0, "TOWN0001", {"LAMP", "LAMP"});
  const auto lamp = set_model_name(world, "LAMP");
  add_at(world, lamp, {0, 0, 0});
  EXPECT_EQ(world.map.objects.list[lamp].state, SLOT);
  EXPECT_EQ(world.map.objects.list[lamp].slot, 0u) << "only the first slot of the player's cell";
  ASSERT_EQ(draw().size(), 1u);
  EXPECT_EQ(world.map.objects.drawn.objects[0].mesh, std::string_view("meshes/TOWN0000.0"));

  // Slot 0 let go: dropped this step, found in slot 1 at the next registration.
  world.map.chunks.slots[0].content.reset();
  world.map.chunks.slots[0].asked = {};
  add_at(world, lamp, {0, 0, 0});
  EXPECT_TRUE(draw().empty());
  EXPECT_EQ(world.map.objects.list[lamp].state, UNFOUND);
  add_at(world, lamp, {0, 0, 0});
  EXPECT_EQ(world.map.objects.list[lamp].slot, 1u);
  ASSERT_EQ(draw().size(), 1u);
  EXPECT_EQ(world.map.objects.drawn.objects[0].mesh, std::string_view("meshes/TOWN0001.1"));

  // Pictures not ready: skipped, the object keeps its library.
  world.map.chunks.slots[1].content->library.pictures_ready = false;
  add_at(world, lamp, {0, 0, 0});
  EXPECT_TRUE(draw().empty());
  EXPECT_EQ(world.map.objects.list[lamp].state, UNFOUND) << "a slot not in use lets go of its objects";
}

TEST_F(Objects, NineCellKindsResolveToTheNearerChunk) {
  world.map.chunks.nine_cells = true;
  hold(0, 1, 0, "TOWN0100", {"LAMP"});
  hold(1, 0, 0, "TOWN0000", {"LAMP"});
  hold(2, 3, 0, "TOWN0300", {"LAMP"});
  const auto lamp = set_model_name(world, "LAMP");
  // The player at x = 0.9 of cell 0: cell 1 is nearer than... cell 0 holds him.
  world.corve.x = (10240 * 9 / 10) << 4;
  add_at(world, lamp, {0, 0, 0});
  EXPECT_EQ(world.map.objects.list[lamp].slot, 1u);
  // In cell 1, near its low edge: slot 0 holds his own cell.
  world.map.objects.list[lamp].state = UNFOUND;
  world.corve.x = (10240 + 100) << 4;
  world.map.objects.shown.clear();
  add_at(world, lamp, {0, 0, 0});
  EXPECT_EQ(world.map.objects.list[lamp].slot, 0u);
  // In cell 2: cell 3 (distance 0 from his cell's neighbour at 1 cell) is nearer than cell 1.
  world.map.objects.list[lamp].state = UNFOUND;
  world.corve.x = (2 * 10240 + 9000) << 4;
  world.map.objects.shown.clear();
  add_at(world, lamp, {0, 0, 0});
  EXPECT_EQ(world.map.objects.list[lamp].slot, 2u);
}

// ---- in play: the frame the renderer draws -----------------------------------

constexpr std::array<std::int32_t, 3> ROCK_AT = {6000 * 16, -32 * 16, 7000 * 16};

// The place's object hook: the first named object, turned a quarter about y.
void show_rock(world::World& w, StepIo&) {
  add(w, 0, std::nullopt, std::source_location::current(), ROCK_AT, pack_angles(0, 0x400, 0));
}
// The place's end of a load wait: once the file queue is empty.
bool waits(world::World&) { return true; }
bool resume(world::World& w, StepIo&) {
  if (!w.files.empty()) return false;
  w.load_wait = 0;
  return true;
}
constexpr maps::places::PlaceEntry ROCK_PLACE[] = {{.name = "map0_s00",
                                                    .characters = {},
                                                    .update_world_objects = show_rock,
                                                    .waits_for_loads = waits,
                                                    .resume = resume}};

namespace df = ::testing::data_folder;

// The play fixture over the synthetic chunk folder in the nine-cell kind,
// a pass every step, the player inside the centre chunk's low quarter.
void in_town(testing::Play& p) {
  df::DataFolder folder;
  df::add_chunks(folder);
  ASSERT_TRUE(folder.write(p.root / "data").ok());
  auto read = data::GameData::read(p.root / "data");
  ASSERT_TRUE(read.ok()) << read.error();
  *p.data = std::move(*read);
  auto& w = p.world;
  p.map().events.clear();
  w.places = ROCK_PLACE;
  w.steps[0] = 2;
  w.warning.stage = 3;
  w.fade.status = fade::IDLE;
  w.clock.minimum_frames = 1;  // a pass every step
  w.map.physics.flags = 0xFFF7;
  chunks::set_map(w, df::NINE_CELLS_KIND);
  w.corve.x = 5000 * 16;
  w.corve.z = 4800 * 16;
}

TEST(InPlay, APlacedObjectReachesTheFrameAtItsPlaceAndLeavesItWithItsChunk) {
  testing::Play p;
  ASSERT_NO_FATAL_FAILURE(in_town(p));
  auto& w = p.world;
  ASSERT_EQ(set_model_name(w, "ROCK"), 0u);  // the centre chunk's own model 0

  const auto rocks = [&] {
    std::vector<engine::scene::Model> out;
    for (const auto& m : p.frame.models) {
      if (m.mesh == std::string_view("meshes/TOWN0000.0")) out.push_back(m);
    }
    return out;
  };
  int steps = 0;
  for (; steps < 12 && rocks().empty(); ++steps) p.step();
  ASSERT_LT(steps, 12) << "the chunk came in and the object with it";
  const auto shown = rocks();
  ASSERT_EQ(shown.size(), 1u);
  const auto& m = shown[0];
  EXPECT_EQ(m.id, key_of(0, 0, 0));
  EXPECT_EQ(m.transform.move, (engine::scene::Vec3{6000.0f / 256, -0.125f, 7000.0f / 256})) << "metres";
  // A quarter turn about y: y stays, x and z trade places.
  EXPECT_EQ(m.transform.turn[4], 1.0f);
  EXPECT_EQ(m.transform.turn[0], 0.0f);
  EXPECT_EQ(m.transform.turn[8], 0.0f);
  EXPECT_EQ(std::abs(m.transform.turn[2]), 1.0f);
  EXPECT_EQ(m.transform.turn[2], -m.transform.turn[6]);
  ASSERT_FALSE(p.frame.handed.empty());

  // The chunk leaves its slot: the object is gone from the very next frame.
  const auto file = w.map.chunks.slots[0].file;
  chunks::set_grid_file(w, file, 0, 0);
  p.step();
  EXPECT_TRUE(rocks().empty());
  EXPECT_EQ(w.map.objects.list[0].state, UNFOUND);
  // Once it is back, so is the object, under the same key.
  for (steps = 0; steps < 12 && rocks().empty(); ++steps) p.step();
  ASSERT_LT(steps, 12);
  EXPECT_EQ(rocks()[0].id, key_of(0, 0, 0));
}

TEST(InPlay, TheShownChunkReachesTheFrameAsARoomAndLeavesItWithItsSlot) {
  testing::Play p;
  ASSERT_NO_FATAL_FAILURE(in_town(p));
  auto& w = p.world;
  const auto centre = [&]() -> const engine::scene::Room* {
    for (const auto& r : p.frame.rooms) {
      if (r.mesh == std::string_view("meshes/TOWN0000")) return &r;
    }
    return nullptr;
  };
  int steps = 0;
  for (; steps < 12 && !centre(); ++steps) p.step();
  ASSERT_LT(steps, 12) << "the centre chunk came in";
  EXPECT_EQ(p.frame.rooms.size(), 1u) << "no neighbour lies within reach of the look point";
  const auto* room = centre();
  EXPECT_EQ(room->name, std::string_view("meshes/TOWN0000")) << "as the grounding's room files are named";
  constexpr std::uint32_t CENTRE_FILE = df::TOWN_CHUNKS + 4;
  EXPECT_EQ(room->id, engine::scene::id_of(0x0101, CENTRE_FILE));
  EXPECT_EQ(room->transform, engine::scene::Transform{}) << "cell (0, 0) lies at the origin";
  // The view point (5000, 4800) lies in the whole chunk's area and in its low quarter's.
  EXPECT_EQ(room->shown_groups, (std::vector<std::uint16_t>{0, 1}));
  EXPECT_EQ(std::count(p.frame.handed.begin(), p.frame.handed.end(), engine::scene::Handed::Room), 1);

  // Out of the low quarter: only the whole chunk's group is shown.
  w.corve.x = 7000 * 16;
  w.corve.z = 7000 * 16;
  p.step();
  ASSERT_NE(centre(), nullptr);
  EXPECT_EQ(centre()->shown_groups, (std::vector<std::uint16_t>{0}));

  // The chunk leaves its slot: the room is gone from the very next frame,
  // and comes back under the same id.
  chunks::set_grid_file(w, w.map.chunks.slots[0].file, 0, 0);
  p.step();
  EXPECT_EQ(centre(), nullptr);
  for (steps = 0; steps < 12 && !centre(); ++steps) p.step();
  ASSERT_LT(steps, 12);
  EXPECT_EQ(centre()->id, engine::scene::id_of(0x0101, CENTRE_FILE));
}

TEST(InPlay, ANeighbourChunkIsARoomAtItsCellsCorner) {
  testing::Play p;
  ASSERT_NO_FATAL_FAILURE(in_town(p));
  auto& w = p.world;
  // Near the centre chunk's +x side: the look point reaches the cell at x = 1.
  w.corve.x = 9000 * 16;
  const auto east = [&]() -> const engine::scene::Room* {
    for (const auto& r : p.frame.rooms) {
      if (r.mesh == std::string_view("meshes/TOWN0100")) return &r;
    }
    return nullptr;
  };
  int steps = 0;
  for (; steps < 12 && !east(); ++steps) p.step();
  ASSERT_LT(steps, 12) << "the east chunk came in";
  EXPECT_EQ(east()->transform.move, (engine::scene::Vec3{40.0f, 0.0f, 0.0f})) << "10240 grid units are 40 metres";
  EXPECT_TRUE(east()->shown_groups.empty()) << "the view point lies in none of its areas";
}

}  // namespace
}  // namespace game::map::objects

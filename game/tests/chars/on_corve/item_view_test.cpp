/*
 * Checks when a worn flashlight design takes the place of the game's own model, in the item view
 * and for flashlights lying in the world. The fixture writes small meshes into a temporary root
 * and wears a one-triangle design. Work is spread over several draws because records have to load
 * in between, so draw pairs each wearing call with a settle. Results are read from
 * world.chars.on_corve, from the meshes Kept collects by name, and from the captured log. There
 * Undecided means still to be worked out, DecidedNone means the game's own model stays, and a
 * MeshName is the replacement.
 */
#include "game/src/chars/on_corve/item_view.hpp"

#include <cmath>
#include <map>
#include <source_location>

#include <gtest/gtest.h>

#include "engine/core/src/loads.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/map.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"
#include "game/tests/chars/on_corve/kept.hpp"
#include "testing/src/temp_folder.hpp"

namespace game::chars::on_corve::item_view_test {
namespace {

using testing::Kept;

// One triangle, not a closed box: its corners touch both extremes on all three axes, which is
// enough to give the mesh the bounds asked for.
engine::assets::Mesh box(float x0, float y0, float z0, float x1, float y1, float z1) {
  engine::assets::Mesh m;
  m.positions = {x0, y0, z0, x1, y1, z1, x1, y0, z0};
  m.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  m.indices = {0, 1, 2};
  m.parts = {{0, 0, 3, 0, 0}};
  // The item view test expects the case's material to repeat the blend 2, the 0.5 and the last
  // flag given here.
  m.materials = {{"pictures3d/flashlight", 0, 2, false, false, 0.5f, true}};
  return m;
}

// The game's flashlight model is 2 x 1 x 10 cm (x, y, z); the design is
// the same turned, so its y runs along the model's z: 2 x 10 x 1 cm.
struct Views : ::testing::Test {
  ::testing::temp_folder::Folder root{"qm-views"};
  // Declared before loads, since Kept writes through a pointer to it: members are destroyed in
  // reverse order, so the map outlives the loader.
  std::map<std::string, engine::assets::Mesh> made;
  engine::loads::Loads loads{root.path(), 1};
  engine::settings::Settings settings;
  world::World world{std::make_shared<data::GameData>(::testing::data_folder::game_data())};
  engine::log::Capture capture;

  Views() {
    loads.draw_with(std::make_unique<Kept>(&made));
    auto model = box(0, 0, 0, 0.02f, 0.01f, 0.1f);
    auto lying = box(1, 2, 3, 1.01f, 2.5f, 3.05f);
    EXPECT_TRUE(engine::named::write_record(root.path(), "meshes/TIM-F1590.0", model).ok());
    EXPECT_TRUE(engine::named::write_record(root.path(), "meshes/ITEM-LAMP.0", lying).ok());
    auto& o = world.chars.on_corve;
    auto body = std::make_shared<engine::assets::Picture>(::testing::data_folder::picture(4, 4, 0x808080FF));
    o.body_picture.emplace("pictures3d/corve_body", body);
    design("0 0 0", "2 10 1", "[Case]\npocket = 5\n[Trousers]\npocket = 5\nholder = trousers\n[Bare]\n");
  }
  // Clears the worn list so that the next draw picks from the new files. The item view and the
  // lying list keep their state, so a test that needs them decided again must reset them itself.
  void design(const char* low, const char* high, const char* placements) {
    design::DesignFiles f;
    f.name = "Lamp";
    f.item_text = "item = flashlight";
    // The third vertex, 2 0 0, stays within the low and high corners used here, so those two set
    // the design's size.
    f.mesh_text = fmt::format("v {}\nv {}\nv 2 0 0\nf 1 2 3\n", low, high);
    f.placements_text = placements;
    f.pixels.assign(1, {1, 2, 3, 255});
    f.width = f.height = 1;
    world.chars.on_corve.designs = {f};
    world.chars.on_corve.worn.reset();
  }
  void draw(int times = 1) {
    for (int i = 0; i < times; ++i) {
      wearing(world, loads, settings);
      loads.settle();
    }
  }
};

TEST_F(Views, OnlyAFlashlightInACaseGetsAnItemView) {
  // Three ways of having no case: held by the trousers, a placement with no pocket line, and worn
  // outside.
  for (const char* placement : {"Trousers", "Bare", "Case|outside"}) {
    // Without these resets the DecidedNone left by the previous placement would satisfy the checks
    // by itself.
    world.chars.on_corve.item_view = Undecided{};
    world.chars.on_corve.worn.reset();
    world.chars.on_corve.lying = {{engine::scene::MeshName("meshes/ITEM-LAMP.0"), {}, Undecided{}}};
    settings.set("on_corve.flashlight", std::string("Lamp|") + placement);
    draw();
    EXPECT_TRUE(std::holds_alternative<DecidedNone>(world.chars.on_corve.item_view)) << placement;
    EXPECT_TRUE(std::holds_alternative<DecidedNone>(world.chars.on_corve.lying[0].replacement)) << placement;
  }
  settings.remove("on_corve.flashlight");
  settings.set("on_corve.radio", "Lamp|Case");
  // The design has to name the radio too, because a pick whose design is for another item is
  // dropped.
  world.chars.on_corve.designs[0].item_text = "item = radio";
  world.chars.on_corve.item_view = Undecided{};
  world.chars.on_corve.worn.reset();
  draw(2);
  EXPECT_TRUE(std::holds_alternative<DecidedNone>(world.chars.on_corve.item_view));
  EXPECT_TRUE(made.empty()) << "a radio in a case builds nothing of the item view";
}

TEST_F(Views, TheGamesProportionsGiveAnItemViewWithTheCase) {
  settings.set("on_corve.flashlight", "Lamp|Case");
  draw(3);
  const auto& o = world.chars.on_corve;
  const auto* name = std::get_if<engine::scene::MeshName>(&o.item_view);
  ASSERT_NE(name, nullptr);
  // The tail is the tag of the pick: design, placement index, size, in its case, and no colour
  // chosen for the item or the case.
  EXPECT_EQ(*name, std::string_view("meshes/made-on-corve-item-Lamp-0-100-in-own-own"));
  const auto& m = made.at("meshes/made-on-corve-item-Lamp-0-100-in-own-own");
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_EQ(m.materials[1].picture, "pictures3d/corve_body");
  EXPECT_EQ(m.materials[1].ordered_at, 0.5f) << "taken from the model's first material";
  EXPECT_TRUE(m.materials[1].flat);
  EXPECT_EQ(m.materials[1].blend, 2);
  // A face is two triangles, so six faces take 36 indices for one winding, and the total is 3 + 72
  // = 75.
  EXPECT_EQ(m.indices.size(), 3u + 36u * 2u) << "the model, then six case faces in both windings";
  ASSERT_TRUE(o.lying_base);
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(Views, TwoPercentOffRefusesTheItemViewOnce) {
  // 2.04 cm against the model's 2 cm is 2 % too wide. Four draws must still log a single line, so
  // the refusal has to be remembered.
  design("0 0 0", "2.04 10 1", "[Case]\npocket = 5\n");
  settings.set("on_corve.flashlight", "Lamp|Case");
  draw(4);
  EXPECT_TRUE(std::holds_alternative<DecidedNone>(world.chars.on_corve.item_view));
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[on corve] Lamp: not the game's flashlight model: the item view "
                                                       "shows the game's own"});
}

TEST_F(Views, LyingFlashlightsGetScaledCopiesNamedByGeneration) {
  settings.set("on_corve.flashlight", "Lamp|Case");
  world.save.items[0].item = FLASHLIGHT;
  // A lying flashlight registered by the world objects while the case is worn.
  auto& c = world.map.chunks;
  c.global = map::chunks::Library{"ITEM-LAMP", std::vector<std::string>{},
                             std::make_shared<records::models::Models>(), true, true};
  records::models::Models models;
  models.models.resize(1);
  models.models[0].name = "FLASH_HI";
  c.global->models = std::make_shared<records::models::Models>(models);
  c.global_asked.state = map::chunks::Asked::State::Refused;
  const auto object = map::objects::set_model_name(world, "FLASH_HI");
  // Adds the object, draws the world objects and answers with the mesh name that was chosen for
  // the first one drawn.
  const auto show = [&] {
    map::objects::add(world, object, std::nullopt, std::source_location::current(), {0, 0, 0}, 0);
    map::draw_world_objects(world);
    return world.map.objects.drawn.objects.at(0).mesh;
  };
  EXPECT_EQ(show(), std::string_view("meshes/ITEM-LAMP.0")) << "the worn list is not decided yet";
  EXPECT_TRUE(world.chars.on_corve.lying.empty());
  // The order matters: wearing must decide the worn list before a drawn object is listed as lying,
  // and the copy is made by the draws after that. So the second show still gives the old mesh, and
  // the third gives the copy.
  draw(3);
  EXPECT_EQ(show(), std::string_view("meshes/ITEM-LAMP.0")) << "listed, not yet made";
  ASSERT_EQ(world.chars.on_corve.lying.size(), 1u);
  draw(2);
  EXPECT_EQ(show(), std::string_view("meshes/made-on-corve-lying-ITEM-LAMP.0"));
  // The object is 5 cm long in z, the base 10: a half-size copy on the object's lowest point.
  const auto& m = made.at("meshes/made-on-corve-lying-ITEM-LAMP.0");
  ASSERT_EQ(m.bounds.size(), 6u);
  // Bounds hold the three minima, then the three maxima, so 5 minus 2 is the length in z: 0.1 m
  // scaled by 0.05 / 0.1.
  EXPECT_NEAR(m.bounds[5] - m.bounds[2], 0.05f, 1e-5);
  EXPECT_NEAR(m.bounds[4], 2.5f, 1e-5) << "its lowest point (largest y) on the object's";
  // The middle of the object's own z range, (3 + 3.05) / 2.
  EXPECT_NEAR((m.bounds[2] + m.bounds[5]) / 2, 3.025f, 1e-5);

  // A reload keeps the listed object but makes its replacement undecided, so the copy is made
  // again without another show first. Three reloads give the suffix -r3.
  for (int i = 0; i < 3; ++i) reload(world.chars.on_corve, world.chars.on_corve.designs);
  draw(3);
  EXPECT_EQ(show(), std::string_view("meshes/made-on-corve-lying-ITEM-LAMP.0-r3"));
}

}  // namespace
}  // namespace game::chars::on_corve::item_view_test

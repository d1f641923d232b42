/*
 * Follows a design from the player's settings to the mesh drawn on his body. picked turns the
 * on_corve settings into a list of Worn, tag names the records made from one, fit_of places design
 * points on a bone and Making gathers triangles into a mesh. wearing ties these together over
 * several draws, keeping what it has decided in world.chars.on_corve, and reload clears those
 * decisions and raises the generation. The Picks fixture needs just settings and design files;
 * Wears adds a world, a loader and a player model.
 */
#include "game/src/chars/on_corve.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/settings.hpp"

#include <cmath>
#include <functional>
#include <map>

namespace game::chars::on_corve::on_corve_test {
namespace {

using design::DesignFiles;

// A complete design that reads without faults, so a test can spoil one field and know where the
// message comes from. The pixels must number width times height, here 2 * 2.
DesignFiles files(std::string name, std::string item = "item = radio") {
  DesignFiles f;
  f.name = std::move(name);
  f.item_text = std::move(item);
  f.mesh_text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  // Two sections share a name and the last has none, giving placements 0, 1 and 2 for the tests of
  // how a placement is looked up.
  f.placements_text = "[Back]\npocket = 0\n[Back]\nbone = 2\n[]\nbone = 3\n";
  f.pixels.assign(4, {1, 2, 3, 4});
  f.width = 2;
  f.height = 2;
  return f;
}

struct Picks : ::testing::Test {
  engine::settings::Settings settings;
  // "Plain" has no item line, so its item reads as "Item" and it fits neither the radio nor the
  // flashlight.
  std::vector<DesignFiles> designs{files("Tin"), files("Lamp", "item=FlashLight"), files("Plain", "# none")};
  engine::log::Capture capture;

  // Takes the settings and designs as they stand at the call, so a test changes them first and
  // then picks.
  std::vector<Worn> pick(std::uint32_t generation = 0) { return picked(settings, designs, generation); }
};

TEST_F(Picks, KeysNameTheItemWithoutRegardToCase) {
  settings.set("on_corve.Radio", "Tin|Back");
  settings.set("on_corve.torch", "Tin|Back");
  // Spaces around the parts are dropped, so this asks for the design "Lamp" and a placement with
  // an empty name.
  settings.set("on_corve.flashlight", "Lamp | ");
  const auto worn = pick(4);
  // In key order: "R" sorts before "f".
  ASSERT_EQ(worn.size(), 2u);
  EXPECT_EQ(worn[0].item, RADIO);
  EXPECT_EQ(worn[0].placement, 0u) << "two sections of one name: the first";
  EXPECT_EQ(worn[0].generation, 4u);
  EXPECT_EQ(worn[0].design.vertices.size(), 3u);
  EXPECT_EQ(worn[1].item, FLASHLIGHT);
  EXPECT_EQ(worn[1].placement, 2u) << "an empty placement name picks the unnamed section";
  // The unknown item costs one log line, and the picks before and after it are still made.
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[on corve] on_corve.torch: no such item (flashlight, radio)"});
}

TEST_F(Picks, OptionsSetSizeOutsideAndColours) {
  struct Case {
    const char* value;
    std::uint16_t size;
    bool outside;
    design::Rgb colour, case_colour;
  };
  // Sizes are held to 50 to 150. A number too big for the 16-bit size, such as 70000, is not
  // clamped but leaves the default 100, as does a word that is no option. The last colour given
  // counts even when it cannot be read, so "colour red" undoes #FF8000 and leaves no colour.
  // "case" needs no space before its value.
  const Case cases[] = {
      {"Tin|Back|120%|outside|colour #FF8000", 120, true, design::Rgb::of(255, 128, 0), {}},
      {"Tin|Back|40", 50, false, {}, {}},
      {"Tin|Back|49", 50, false, {}, {}},
      {"Tin|Back|50", 50, false, {}, {}},
      {"Tin|Back|150", 150, false, {}, {}},
      {"Tin|Back|151", 150, false, {}, {}},
      {"Tin|Back|400", 150, false, {}, {}},
      {"Tin|Back|+80 %%", 80, false, {}, {}},
      {"Tin|Back|70000", 100, false, {}, {}},
      {"Tin|Back|big", 100, false, {}, {}},
      {"Tin|Back|colour #FF8000|colour red|case#00ff00", 100, false, {}, design::Rgb::of(0, 255, 0)},
  };
  for (const Case& c : cases) {
    settings.set("on_corve.radio", c.value);
    const auto worn = pick();
    ASSERT_EQ(worn.size(), 1u) << c.value;
    EXPECT_EQ(worn[0].pick.size, c.size) << c.value;
    EXPECT_EQ(worn[0].pick.outside, c.outside) << c.value;
    EXPECT_EQ(worn[0].pick.colour, c.colour) << c.value;
    EXPECT_EQ(worn[0].pick.case_colour, c.case_colour) << c.value;
  }
  // Options that cannot be read are passed over without a message, unlike faults in the design or
  // placement.
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(Picks, EachFaultIsOneLineAndDropsOnlyItsPick) {
  designs.push_back(files("Broken"));
  // The mesh has a face but no vertices, so its first corner already points at nothing.
  designs.back().mesh_text = "f 1 2 3\n";
  designs.push_back(files("Unplaced"));
  designs.back().placements_text = "# nothing\n";
  designs.push_back(files("Badly"));
  designs.back().placements_text = "[A]\nbone = 18\n";
  designs.push_back(files("Blank"));
  designs.back().pixels.clear();
  designs.push_back(files("Short"));
  // Three pixels left for a 2 x 2 picture: a count that does not fit the size is reported the same
  // way as no pixels.
  designs.back().pixels.pop_back();
  struct Case {
    const char* value;
    const char* line;
  };
  // Design names must match in case, so "tin" does not find "Tin", although item names match in
  // any case. The value is logged with its outer blanks dropped, and the item is spelled as the
  // design's own file spells it.
  const Case cases[] = {
      {"Tin", "[on corve] on_corve.radio=Tin: not a pick"},
      {"|Back", "[on corve] on_corve.radio=|Back: not a pick"},
      {" \t|Back", "[on corve] on_corve.radio=|Back: not a pick"},
      {"Nothing|Back", "[on corve] on_corve.radio: no design Nothing in the app's on-corve folder"},
      {"tin|Back", "[on corve] on_corve.radio: no design tin in the app's on-corve folder"},
      {"Broken|Back", "[on corve] on_corve.radio: Broken/mesh.obj: line 1: no such vertex"},
      {"Badly|A", "[on corve] on_corve.radio: Badly/placements.txt: bone \"18\": none such"},
      {"Unplaced|A", "[on corve] on_corve.radio: Unplaced/placements.txt: no placement"},
      {"Blank|Back", "[on corve] on_corve.radio: Blank/picture.png: no picture"},
      {"Short|Back", "[on corve] on_corve.radio: Short/picture.png: no picture"},
      {"Lamp|Back", "[on corve] on_corve.radio: Lamp is a design of the FlashLight"},
      {"Plain|Back", "[on corve] on_corve.radio: Plain is a design of the Item"},
      {"Tin|Front", "[on corve] on_corve.radio: Tin has no placement Front"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so the comparison sees the lines of this pick and none from the
    // cases before it.
    engine::log::Capture lines;
    settings.set("on_corve.radio", c.value);
    // The sound flashlight pick stands beside the faulty radio pick and must come through alone.
    settings.set("on_corve.flashlight", "Lamp|Back");
    const auto worn = pick();
    ASSERT_EQ(worn.size(), 1u) << c.value;
    EXPECT_EQ(worn[0].item, FLASHLIGHT);
    EXPECT_EQ(lines.lines(), std::vector<std::string>{c.line}) << c.value;
  }
}

// The name holds whatever changes the result: design, placement index, size, in or out of the
// case, item colour, case colour, and the generation once it is above 0. "own" stands for no
// colour chosen. Leaving one out would give two different meshes the same name.
TEST(Names, TagsAndGenerationsNameTheMadeRecords) {
  Worn w;
  w.design.name = "Tin";
  w.placement = 2;
  w.pick.size = 120;
  w.pick.colour = design::Rgb::of(255, 128, 0);
  EXPECT_EQ(tag(w), "Tin-2-120-in-ff8000-own");
  w.generation = 2;
  w.pick.outside = true;
  w.pick.case_colour = design::Rgb::of(0, 0, 1);
  EXPECT_EQ(tag(w), "Tin-2-120-out-ff8000-000001-r2");
  EXPECT_EQ(generation_part(0), "");
  EXPECT_EQ(generation_part(3), "-r3");
}

// Letters, digits and underscores stay, and any other byte becomes a percent sign and two hex
// digits, so the two-byte letter gives two groups. The dash is escaped because it separates the
// fields of a tag.
TEST(Names, DesignNamesKeepOnlyPlainBytes) {
  EXPECT_EQ(name_part("My_Tin2"), "My_Tin2");
  EXPECT_EQ(name_part("a b/c-d.e"), "a%20b%2fc%2dd%2ee");
  // Case pictures are named made-on-corve-case- and a colour. A design called exactly "case" would
  // give its own pictures the same names, so its first letter is escaped; "cases" cannot clash.
  EXPECT_EQ(name_part("case"), "%63ase");
  EXPECT_EQ(name_part("cases"), "cases");
  EXPECT_EQ(name_part("\xC3\xA9"), "%c3%a9");
}

TEST(Reload, StartsEverythingAgainUnderTheNextGeneration) {
  engine::log::Capture capture;
  // Each of these is set to a decided state first, so that the checks below show reload clearing
  // it.
  OnCorve o;
  o.worn.emplace();
  o.item_view = DecidedNone{};
  o.lying_base.emplace();
  o.lying.push_back({engine::scene::MeshName("meshes/x.0"), {}, DecidedNone{}});
  reload(o, {files("Tin")});
  EXPECT_EQ(o.generation, 1u);
  EXPECT_FALSE(o.worn);
  EXPECT_TRUE(std::holds_alternative<Undecided>(o.item_view));
  EXPECT_FALSE(o.lying_base);
  // The lying entry itself stays in the list and just its replacement is forgotten, so the object
  // need not be found again.
  EXPECT_TRUE(std::holds_alternative<Undecided>(o.lying[0].replacement));
  EXPECT_EQ(capture.lines(),
            std::vector<std::string>{"[on corve] the designs saved again: 1 read, worn from his next draw"});
}

}  // namespace
}  // namespace game::chars::on_corve::on_corve_test

// ---- fitting on the body -----------------------------------------------------

#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/save_files.hpp"
#include "game/src/chars.hpp"
#include "game/src/input/demo.hpp"
#include "game/src/screens/inventory/flow.hpp"
#include "game/src/screens/saves.hpp"
#include "game/src/screens/title.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "game/tests/chars/on_corve/kept.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/temp_folder.hpp"

namespace game::chars::on_corve::on_corve_test {
namespace {

using testing::Kept;

// Rounds to 0.00001 m, so that the small float errors of turning and scaling do not fail an exact
// comparison.
std::array<float, 3> near(std::array<float, 3> v) {
  for (float& x : v) x = std::round(x * 1e5f) / 1e5f;
  return v;
}

TEST(Fit, SizeScalesAboutTheHoldAndTurnsFollowTheFrames) {
  design::Placement p;
  p.at = {1, 2, 3};
  // Size applies before the offset: 10 * 1.5 + 1 = 16 cm. Going to the bone's frame divides by 100
  // and flips x and y but not z, giving -0.16, -0.02, 0.03.
  EXPECT_EQ(near(fit_of(p, 150).point(10, 0, 0)), (std::array<float, 3>{-0.16f, -0.02f, 0.03f}));
  p.hold = {5, 5, 5};
  EXPECT_EQ(near(fit_of(p, 100).point(10, 0, 0)), (std::array<float, 3>{-0.11f, -0.02f, 0.03f}))
      << "at size 100 the hold changes nothing";
  // At 150 the design scales about its hold point: the hold stays where it was.
  EXPECT_EQ(near(fit_of(p, 150).point(5, 5, 5)), near(fit_of(p, 100).point(5, 5, 5)));
  design::Placement turned;
  turned.turn = {0, 90, 0};
  // A quarter turn about y takes design x to -z and design z to x. The 100 cm point therefore
  // lands at z -1 m, and the normal ends on -x after the flip, with its length of 7 brought to 1.
  EXPECT_EQ(near(fit_of(turned, 100).point(100, 0, 0)), (std::array<float, 3>{0, 0, -1}));
  EXPECT_EQ(near(fit_of(turned, 100).normal(0, 0, 7)), (std::array<float, 3>{-1, 0, 0}));
}

TEST(Making, TrianglesShareAPartWhileTheirMaterialLasts) {
  Making m;
  Making::Corner a, b, c;
  a.position = {1, 2, 3};
  b.position = {-1, 0, 0};
  c.position = {0, 5, -2};
  // The second call swaps two corners for the reverse winding but keeps material 0, so it extends
  // the first part to 6 indices. Material 1 then opens a new part at index 6.
  m.triangle(0, a, b, c);
  m.triangle(0, a, c, b);
  m.triangle(1, a, b, c);
  // finish is called on a moved Making, so it counts as used up and nothing should be added to it
  // afterwards.
  const auto mesh = std::move(m).finish();
  ASSERT_EQ(mesh.parts.size(), 2u);
  EXPECT_EQ(mesh.parts[0].count, 6u);
  EXPECT_EQ(mesh.parts[1].first, 6u);
  // Corners are not shared between triangles: nine corners go in and nine vertices come out,
  // numbered in order.
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // The three minima come first, then the three maxima, taken over all corners: x -1 to 1, y 0 to
  // 5, z -2 to 3.
  EXPECT_EQ(mesh.bounds, (std::vector<float>{-1, 0, -2, 1, 5, 3}));
  EXPECT_EQ(mesh.colours[0], 128);
  // With no corners the bounds are zeros, not the extreme start values a running minimum and
  // maximum would leave.
  EXPECT_EQ(Making{}.finish().bounds, (std::vector<float>{0, 0, 0, 0, 0, 0}));
}

// A World over a data folder with the player's model: one part per bone
// 0 to 17, part 10 (the right hand) with a material and its picture.
struct Wears : ::testing::Test {
  ::testing::temp_folder::Folder root{"qm-wears"};
  // Must outlive loads, whose follower holds a pointer to it, so it is declared first.
  std::map<std::string, engine::assets::Mesh> made;
  engine::loads::Loads loads{root.path(), 1};
  engine::settings::Settings settings;
  world::World world{std::make_shared<data::GameData>(::testing::data_folder::game_data())};

  Wears() {
    loads.draw_with(std::make_unique<Kept>(&made));
    engine::assets::Mesh hand;
    hand.positions = {0, 0, 0, 0.1f, 0, 0, 0, 0.1f, 0};
    hand.indices = {0, 1, 2};
    hand.materials.push_back({"pictures3d/corve_body", 0, 0, false, true, 0, false});
    hand.parts.push_back({0, 0, 3, 0, 0});
    // Bone 10 is the one body part on disk, and the placements below all use it. A test on another
    // bone has to write that part first.
    EXPECT_TRUE(engine::named::write_record(root.path(), "meshes/CORVE.10", hand).ok());
    engine::assets::Picture body = ::testing::data_folder::picture(4, 4, 0x808080FF);
    EXPECT_TRUE(engine::named::write_record(root.path(), "pictures3d/corve_body", body).ok());
    models::KindModel model;
    model.name = "CORVE";
    model.kind = 1;
    model.model = std::make_shared<records::models::Models>();
    auto anim = std::make_shared<records::anims::Anim>();
    anim->bone_count = 18;
    anim->bones.resize(18, records::anims::Bone{0, -1, -1, {0, 0, 0}});
    anim->bones[10].initial_translation = {16, 0, 0};
    model.anim = anim;
    for (std::int32_t b = 0; b < 18; ++b) model.skeleton.slots.push_back({b, static_cast<std::uint8_t>(b), 0});
    model.skeleton.count = 18;
    world.chars.models.push_back(std::move(model));
    auto tin = files("Tin");
    // Both sections end on bone 10, the first by name and the second by number. The pocket line is
    // what gives an item worn there a case.
    tin.placements_text = "[Hand]\nbone = right hand\n[Belt]\nbone = 10\npocket = 0.5\n";
    tin.mesh_text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 1 1\nf 1/1 2 3\n";
    auto lamp = files("Lamp", "item = flashlight");
    lamp.placements_text = "[Belt]\nbone = 10\npocket = 0.5\n";
    world.chars.on_corve.designs = {tin, lamp};
    world.save.items[3].item = RADIO;
    // Bit 0 means the radio is on. Bit 1, used by later tests as the value 2, means the flashlight
    // is switched off, so 0 is radio off and light on.
    world.save.item_toggles = 1;  // the radio on
  }
  Wearing draw() { return wearing(world, loads, settings); }
  // A missing name fails the test and gives back an empty mesh, so the checks after it must not
  // index blindly.
  engine::assets::Mesh mesh(const std::string& name) {
    EXPECT_TRUE(made.contains(name)) << name;
    return made.contains(name) ? made[name] : engine::assets::Mesh{};
  }
};

TEST_F(Wears, NoPickAnswersEmptyWithoutTouchingTheModel) {
  EXPECT_EQ(draw(), Wearing{});
  // The list exists but is empty: the picks have been decided, and there are none.
  EXPECT_TRUE(world.chars.on_corve.worn->empty());
  EXPECT_TRUE(world.chars.on_corve.body_part_reads.empty());
  // The loader's next id is still its first, so nothing was asked of it.
  EXPECT_EQ(loads.next_id(), 1u);
}

TEST_F(Wears, ADesignIsBuiltOnItsBoneOnceItsBodyPartsAreIn) {
  settings.set("on_corve.radio", "Tin|Hand");
  // Three draws are needed. The first asks for the body part, the second for the picture named by
  // that part's material, and the third has both and builds. Until then the answer is empty and
  // the player is drawn without the item.
  EXPECT_EQ(draw(), Wearing{}) << "the body part is only asked";
  loads.settle();
  EXPECT_EQ(draw(), Wearing{}) << "then the body picture";
  loads.settle();
  const Wearing w = draw();
  ASSERT_EQ(w.extra.size(), 1u);
  EXPECT_EQ(w.extra[0].first, std::string_view("meshes/made-on-corve-Tin-0-100-in-own-own"));
  EXPECT_EQ(w.extra[0].second, 10);
  EXPECT_TRUE(w.swaps.empty());
  ASSERT_EQ(world.chars.on_corve.body_part_reads.size(), 1u);
  EXPECT_EQ(world.chars.on_corve.body_part_reads[0].first, 10u);
  EXPECT_EQ(world.chars.on_corve.body_picture->first, "pictures3d/corve_body");
  EXPECT_TRUE(made.contains("pictures3d/made-on-corve-Tin-own"));
  const auto m = mesh("meshes/made-on-corve-Tin-0-100-in-own-own");
  // Two triangles of three corners with three coordinates. The second holds the same corners with
  // the last two swapped, which the pairs 0-3, 1-5 and 2-4 check.
  ASSERT_EQ(m.positions.size(), 18u) << "one design triangle, both windings";
  const auto corner = [&](std::size_t i) {
    return near({m.positions[i * 3], m.positions[i * 3 + 1], m.positions[i * 3 + 2]});
  };
  EXPECT_EQ(corner(0), corner(3));
  EXPECT_EQ(corner(1), corner(5));
  EXPECT_EQ(corner(2), corner(4));
  EXPECT_EQ(corner(1), (std::array<float, 3>{-0.01f, 0, 0})) << "centimetres to metres, x and y turned";
  // The vt line is 1 1. Its v is flipped to 0, and places count texels, so u becomes 1 * 2.
  EXPECT_EQ(m.places[0], 2.0f) << "u 1 across a picture 2 wide";
  EXPECT_EQ(m.places[1], 0.0f);
  EXPECT_EQ(m.bones[0], 10);
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_EQ(m.materials[0].picture, "pictures3d/made-on-corve-Tin-own");
  EXPECT_TRUE(m.materials[0].dither);
  // Built once: a later draw hands nothing more over.
  made.clear();
  EXPECT_EQ(draw(), w);
  EXPECT_TRUE(made.empty());
}

TEST_F(Wears, ToggleInventoryAndPutAwayDecideWhatShows) {
  settings.set("on_corve.radio", "Tin|Hand");
  settings.set("on_corve.flashlight", "Lamp|Belt");
  // Three rounds bring in the body part and its picture and build both items, although the
  // flashlight is not carried yet. The steps below then change just what is shown.
  for (int i = 0; i < 3; ++i) {
    draw();
    loads.settle();
  }
  world.save.items[4].item = FLASHLIGHT;
  EXPECT_EQ(draw().extra.size(), 2u);
  world.save.item_toggles = 0;
  EXPECT_EQ(draw().extra.size(), 1u) << "the radio off: built, not drawn";
  // Slot 3 no longer holds the radio, so turning its switch back on shows nothing; the one extra
  // is the flashlight.
  world.save.items[3].item = 255;
  world.save.item_toggles = 1;
  EXPECT_EQ(draw().extra.size(), 1u) << "the radio not carried";
  // Both are needed to hide the flashlight: its switch off and the put_away mark, which says that
  // it was switched off from the inventory.
  world.save.item_toggles = 2;
  world.chars.on_corve.put_away = 1;
  EXPECT_TRUE(draw().extra.empty()) << "switched off from the inventory";
  world.save.item_toggles = 0;
  EXPECT_EQ(draw().extra.size(), 1u);
  // Drawing with the light switched on again clears the mark, so a later switch-off hides the
  // flashlight only if it is marked anew.
  EXPECT_EQ(world.chars.on_corve.put_away, 0);
  // The flashlight in its case: a second material from the body picture's layer.
  const auto m = mesh("meshes/made-on-corve-Lamp-0-100-in-own-own");
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_EQ(m.materials[1].picture, "pictures3d/corve_body");
  // The case's texture row divided by the body picture's height of 4 gives layer 441.
  EXPECT_EQ(m.materials[1].layer, static_cast<std::uint32_t>(1765.5f / 4));
  // Six corners for the design's triangle in both windings, and 60 for the case's five faces of
  // six corners in both windings, at three coordinates a corner.
  EXPECT_EQ(m.positions.size(), (6u + 60u) * 3u);
}

// The flashlight switched off from the inventory stays hidden for the rest
// of that play only: loading a save, the title screen and the demo's save
// start another, in which a worn flashlight whose switch is off shows.
TEST_F(Wears, ThePutAwayFlashlightShowsAgainInTheNextPlay) {
  settings.set("on_corve.flashlight", "Lamp|Belt");
  // Gets the mesh built before any road is tried, so a missing extra below can just mean that the
  // item is hidden.
  for (int i = 0; i < 3; ++i) {
    draw();
    loads.settle();
  }
  game::saves::record::Save off;
  off.items[4] = {FLASHLIGHT, 1, 0, 0};
  off.item_toggles = 2;  // the light switched off, as the inventory leaves it
  std::uint32_t elapsed = 0;
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::save_files::Saves saves;
  // One saved game, listed and settled beforehand, for the load to read.
  saves.put(engine::save_files::Listing{true, {{1, *off.to_bytes(), std::nullopt}}});
  saves.settle();
  StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, nullptr};
  struct Road {
    const char* name;
    std::function<void()> take;
  };
  // Each road swaps in a save with the flashlight still carried and still switched off. What
  // differs between them is the code that starts the play, and each must drop the put-away mark by
  // itself.
  const Road roads[] = {
      {"a load", [&] {
         world.save_screen.new_row = false;
         world.save_choice.cursor = 0;
         screens::saves::load_game(world, io);
       }},
      {"the title", [&] {
         world.game_state = GameState::MainMenu;
         world.steps[0] = 0;
         screens::title::update(world, io);
       }},
      {"the demo's save", [&] {
         world.demo.pending = false;
         world.demo.start = records::demos::DemoStart{};
         world.demo.start->save = off;
         ASSERT_TRUE(input::demo::take_save(world, loads));
       }},
  };
  for (const Road& road : roads) {
    world.save = off;
    // Starts with the light on, so the command below really is a switch-off and the mark left by
    // the previous road cannot decide the result.
    world.save.item_toggles = 0;
    EXPECT_EQ(draw().extra.size(), 1u) << road.name;
    // Switched off with the inventory's on/off command.
    screens::inventory::flow::set_commands(world);
    // Runs the on/off command for slot 4, where the save keeps the flashlight.
    world.inventory.command = 1;
    screens::inventory::flow::run_command(world, loads, 4);
    ASSERT_EQ(world.save.item_toggles, 2u) << road.name;
    EXPECT_TRUE(draw().extra.empty()) << road.name << ": put away";
    road.take();
    // The switch must still be off here. Otherwise the flashlight would show simply because it is
    // on, and the last check would prove nothing about the mark.
    ASSERT_EQ(world.save.item_toggles, 2u) << road.name;
    EXPECT_EQ(draw().extra.size(), 1u) << road.name << ": shown in the next play";
  }
}

TEST_F(Wears, TheDrawnPlayerCarriesTheMadeMeshOnItsBone) {
  settings.set("on_corve.radio", "Tin|Hand");
  // Drawing the whole player needs a model marked ready and an order for its bones, which the
  // tests calling wearing directly do without.
  world.chars.models[0].ready = true;
  for (std::uint32_t i = 0; i < 18; ++i) world.chars.models[0].skeleton.order.push_back(i);
  std::uint32_t elapsed = 0;
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::save_files::Saves saves;
  StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, nullptr};
  // The same three rounds as for wearing alone, this time through the player's own drawing code.
  for (int i = 0; i < 3; ++i) {
    models::draw_corve(world, io);
    loads.settle();
  }
  ASSERT_EQ(world.chars.drawn.records.size(), 1u);
  const auto& record = world.chars.drawn.records[0];
  // The player's 18 parts are all still there. The made mesh comes as an extra beside them and,
  // with no pocket in this placement, no part is swapped.
  EXPECT_EQ(record.parts.size(), 18u);
  ASSERT_EQ(record.extra.size(), 1u);
  EXPECT_EQ(record.extra[0].mesh, std::string_view("meshes/made-on-corve-Tin-0-100-in-own-own"));
  EXPECT_EQ(record.extra[0].bone, 10);
  EXPECT_TRUE(record.swaps.empty());
}

TEST_F(Wears, AReloadBuildsUnderTheNextGenerationsNames) {
  settings.set("on_corve.radio", "Tin|Hand");
  for (int i = 0; i < 3; ++i) {
    draw();
    loads.settle();
  }
  // Two reloads of unchanged files still raise the generation twice, so the names end in -r2
  // though nothing in the design differs.
  reload(world.chars.on_corve, world.chars.on_corve.designs);
  reload(world.chars.on_corve, world.chars.on_corve.designs);
  // A single draw is enough this time, because the body part and picture read before are kept and
  // only the design's own records are made again.
  const Wearing w = draw();
  ASSERT_EQ(w.extra.size(), 1u) << "body parts and picture survive a reload";
  EXPECT_EQ(w.extra[0].first, std::string_view("meshes/made-on-corve-Tin-0-100-in-own-own-r2"));
  EXPECT_TRUE(made.contains("pictures3d/made-on-corve-Tin-own-r2"));
}

}  // namespace
}  // namespace game::chars::on_corve::on_corve_test

#include "game/src/chars/on_corve.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/settings.hpp"

namespace game::chars::on_corve {
namespace {

using design::DesignFiles;

DesignFiles files(std::string name, std::string item = "item = radio") {
  DesignFiles f;
  f.name = std::move(name);
  f.item_text = std::move(item);
  f.mesh_text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  f.placements_text = "[Back]\npocket = 0\n[Back]\nbone = 2\n[]\nbone = 3\n";
  f.pixels.assign(4, {1, 2, 3, 4});
  f.width = 2;
  f.height = 2;
  return f;
}

struct Picks : ::testing::Test {
  engine::settings::Settings settings;
  std::vector<DesignFiles> designs{files("Tin"), files("Lamp", "item=FlashLight"), files("Plain", "# none")};
  engine::log::Capture capture;

  std::vector<Worn> pick(std::uint32_t generation = 0) { return picked(settings, designs, generation); }
};

TEST_F(Picks, KeysNameTheItemWithoutRegardToCase) {
  settings.set("on_corve.Radio", "Tin|Back");
  settings.set("on_corve.torch", "Tin|Back");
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
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[on corve] on_corve.torch: no such item (flashlight, radio)"});
}

TEST_F(Picks, OptionsSetSizeOutsideAndColours) {
  struct Case {
    const char* value;
    std::uint16_t size;
    bool outside;
    design::Rgb colour, case_colour;
  };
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
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(Picks, EachFaultIsOneLineAndDropsOnlyItsPick) {
  designs.push_back(files("Broken"));
  designs.back().mesh_text = "f 1 2 3\n";
  designs.push_back(files("Unplaced"));
  designs.back().placements_text = "# nothing\n";
  designs.push_back(files("Badly"));
  designs.back().placements_text = "[A]\nbone = 18\n";
  designs.push_back(files("Blank"));
  designs.back().pixels.clear();
  designs.push_back(files("Short"));
  designs.back().pixels.pop_back();
  struct Case {
    const char* value;
    const char* line;
  };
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
    engine::log::Capture lines;
    settings.set("on_corve.radio", c.value);
    settings.set("on_corve.flashlight", "Lamp|Back");
    const auto worn = pick();
    ASSERT_EQ(worn.size(), 1u) << c.value;
    EXPECT_EQ(worn[0].item, FLASHLIGHT);
    EXPECT_EQ(lines.lines(), std::vector<std::string>{c.line}) << c.value;
  }
}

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

TEST(Names, DesignNamesKeepOnlyPlainBytes) {
  EXPECT_EQ(name_part("My_Tin2"), "My_Tin2");
  EXPECT_EQ(name_part("a b/c-d.e"), "a%20b%2fc%2dd%2ee");
  EXPECT_EQ(name_part("case"), "%63ase");
  EXPECT_EQ(name_part("cases"), "cases");
  EXPECT_EQ(name_part("\xC3\xA9"), "%c3%a9");
}

TEST(Reload, StartsEverythingAgainUnderTheNextGeneration) {
  engine::log::Capture capture;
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
  EXPECT_TRUE(std::holds_alternative<Undecided>(o.lying[0].replacement));
  EXPECT_EQ(capture.lines(),
            std::vector<std::string>{"[on corve] the designs saved again: 1 read, worn from his next draw"});
}

}  // namespace
}  // namespace game::chars::on_corve

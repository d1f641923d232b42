#include "game/src/chars/on_back.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/world.hpp"
#include "game/tests/boot_fixture.hpp"
#include "game/src/chars/on_back/torn.hpp"
#include "game/tests/chars/on_back/back_fixture.hpp"
#include "testing/src/temp_folder.hpp"

namespace game::chars::on_back::on_back_test {
namespace {

// Members are built in the order declared and destroyed in reverse, so `loads`, which is given the
// folder's path, must stay below `root`.
struct Reads : ::testing::Test {
  ::testing::temp_folder::Folder root{"qm-on-back"};
  engine::assets::Mesh mesh;
  engine::loads::Loads loads{root.path(), 1};
  engine::log::Capture capture;

  Reads() {
    // One vertex used three times is enough: the tests compare the whole mesh for equality and
    // never draw it.
    mesh.positions = {1, 2, 3};
    mesh.indices = {0, 0, 0};
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and so do
    // not compile in a constructor.
    EXPECT_TRUE(engine::named::write_record(root.path(), "meshes/box.0", mesh).ok());
  }
};

TEST_F(Reads, TheFirstCallOnlyAsksThenTheSameAssetComesBack) {
  Read<engine::assets::Mesh> read;
  // Null here means "not yet"; a failed read also answers null, so only `failed()` tells the two
  // apart.
  EXPECT_EQ(read.get(loads, "meshes/box.0"), nullptr);
  EXPECT_TRUE(read.asked());
  loads.settle();
  const auto first = read.get(loads, "meshes/box.0");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, mesh);
  // Compares the pointers, not the contents: a later call must hand back the very asset already
  // taken, not a second copy.
  EXPECT_EQ(read.get(loads, "meshes/box.0"), first);
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(Reads, AnUnfinishedLoadAnswersNothingAndKeepsWaiting) {
  Read<engine::assets::Mesh> read;
  // `next_id()` only looks at the coming number without using it up, so the read waits on a load
  // that nobody has requested. It must go on waiting instead of counting that as a failure.
  read.state = Read<engine::assets::Mesh>::Asked{loads.next_id()};  // not yet handed out
  EXPECT_EQ(read.get(loads, "meshes/box.0"), nullptr);
  EXPECT_FALSE(read.failed());
}

TEST_F(Reads, AnotherTypeFailsWithBothLines) {
  // The loader read the record as a mesh; the read takes it as a picture.
  Read<engine::assets::Picture> read;
  // The state is set by hand because `get` would request its own type; this way the id belongs to
  // a mesh load while the read expects a picture.
  read.state = Read<engine::assets::Picture>::Asked{loads.request<engine::assets::Mesh>("meshes/box.0")};
  loads.settle();
  EXPECT_EQ(read.get(loads, "meshes/box.0"), nullptr);
  EXPECT_TRUE(read.failed());
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  // Only the two ends of the loader's line are checked, so what stands between them is free to
  // vary.
  EXPECT_TRUE(lines[0].starts_with("[loads] load ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(": asked as another type than engine::assets::Picture: nothing taken")) << lines[0];
  EXPECT_EQ(lines[1], "[made from the disc] meshes/box.0: not read: the game's own look is kept");
}

TEST_F(Reads, AMissingRecordFailsOnceForGood) {
  Read<engine::assets::Mesh> read;
  read.get(loads, "meshes/none.0");
  loads.settle();
  // Counted after `settle()`, so whatever the loader itself logged about the missing record is
  // left out and the thousand calls below must add exactly one line.
  const std::size_t before = capture.lines().size();
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(read.get(loads, "meshes/none.0"), nullptr);
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), before + 1);
  EXPECT_EQ(lines.back(), "[made from the disc] meshes/none.0: not read: the game's own look is kept");
  EXPECT_TRUE(read.failed());
  // No `settle()` follows the loop, so a read that asked again after failing would still show up
  // here as a load under way.
  EXPECT_EQ(loads.out(), 0u) << "never asked again";
}


// ---- the back's numbers ------------------------------------------------------------

TEST(Numbers, UnitsAreDroppedRangesHeldAndWordsSaid) {
  // `index` is the key's place in the array `read_numbers` returns, and `said` tells whether the
  // value must be reported in the log.
  struct Case {
    const char* key;
    const char* value;
    std::size_t index;
    float want;
    bool said;
  };
  // A number outside its range is moved to the nearest end without a word: 500 becomes 130 and -1
  // becomes 0. Text that is no finite decimal number gives the fallback and one line: "inf" leaves
  // 14, and "0x4" leaves 1, not 4 and not 0 with a unit of "x4". Units and the spaces around them
  // are dropped, so " 2.5 % " reads as 2.5.
  const Case cases[] = {
      {"vessa.size", "50%", 6, 50, false},      {"vessa.up", "3 cm", 2, 3, false},
      {"vessa.angle", "6\u00B0", 4, 6, false},  {"vessa.size", "500", 6, 130, false},
      {"vessa.depth", "-1", 0, 0, false},       {"vessa.turn", "left", 5, 0, true},
      {"vessa.torn", "inf", 1, 14, true},       {"vessa.torn", "nan", 1, 14, true},
      {"vessa.across", "0x4", 3, 1, true},      {"vessa.across", " 2.5 % ", 3, 2.5f, false},
  };
  for (const Case& c : cases) {
    engine::settings::Settings settings;
    settings.set(c.key, c.value);
    engine::log::Capture capture;
    const auto numbers = read_numbers(settings);
    EXPECT_FLOAT_EQ(numbers[c.index], c.want) << c.key << "=" << c.value;
    const auto lines = capture.lines();
    EXPECT_EQ(lines.size(), c.said ? 1u : 0u) << c.key << "=" << c.value;
    // Every other number must keep its fallback, which catches a key that is written to a
    // neighbour's place.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (i != c.index) {
        EXPECT_FLOAT_EQ(numbers[i], NUMBERS[i].fallback);
      }
    }
  }
  engine::settings::Settings settings;
  settings.set("vessa.turn", "left");
  engine::log::Capture capture;
  read_numbers(settings);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"[settings] vessa.turn=left: a number from -60 to 60: 0 kept"}));
}

// ---- making the backs -----------------------------------------------------------------

// The renderer's side as the loader's follower: the names of what was made.
struct Made final : engine::loads::Drawing {
  // Not owned: it points at the fixture's `made`, so clearing that vector also restarts the record
  // of what was handed over.
  std::vector<std::string>* names;
  explicit Made(std::vector<std::string>* n) : names(n) {}
  void ask(std::string_view) override {}
  // The bytes are ignored; the tests depend only on which names arrive and in what order.
  void made(std::string_view name, std::span<const std::uint8_t>) override { names->emplace_back(name); }
  std::uint64_t settle(std::chrono::nanoseconds) override { return 0; }
};

namespace bf = ::game::testing::back;

// A world whose kinds 24, 26 and 43 name the synthetic back's records.
struct Making : ::testing::Test {
  game::testing::Host h;
  std::vector<std::string> made;
  engine::log::Capture capture;
  bf::Synthetic s;

  Making() {
    h.loads.draw_with(std::make_unique<Made>(&made));
    auto& d = *h.data;
    // Taken before the four rows are added, so it is the index of the first. The kinds below refer
    // to the files as `row` to `row + 3`, which ties them to the order of these pushes.
    const auto row = static_cast<std::int16_t>(d.files.size());
    d.files.push_back({"CHAR", "VESSA", "TMD", "file", 0});
    d.files.push_back({"CHAR", "VESSAANM", "ANM", "file", 0});
    d.files.push_back({"CHAR", "PARAS", "TMD", "file", 0});
    d.files.push_back({"CHAR", "PARASANM", "ANM", "file", 0});
    auto& kinds = d.tables3d.characters;
    // Kind 43 is indexed below, so at least 44 entries are needed; the `max` keeps a longer table
    // from being cut short.
    kinds.resize(std::max<std::size_t>(kinds.size(), 44));
    kinds[24].model_file = kinds[26].model_file = row;
    kinds[24].animation_file = static_cast<std::int16_t>(row + 1);
    kinds[43].model_file = static_cast<std::int16_t>(row + 2);
    kinds[43].animation_file = static_cast<std::int16_t>(row + 3);
    const auto folder = h.root / "data";
    records::models::Models paras;
    paras.models.resize(1);
    paras.models[0].name = "00BODY";
    EXPECT_TRUE(engine::named::write_record(folder, "models/CHAR-PARAS", paras).ok());
    EXPECT_TRUE(engine::named::write_record(folder, "anims/PARASANM", s.parasite_anim).ok());
    EXPECT_TRUE(engine::named::write_record(folder, "anims/VESSAANM", s.fight).ok());
    EXPECT_TRUE(engine::named::write_record(folder, "meshes/CHAR-PARAS.0", s.parasite_parts[0]).ok());
    // The number after the dot is the part's index in the model: "01CHEST_" is the second name in
    // `her`'s default list, hence `.1`.
    EXPECT_TRUE(engine::named::write_record(folder, "meshes/CHAR-VESSA.1", s.back).ok());
    // The picture its first material names.
    EXPECT_TRUE(engine::named::write_record(folder, s.back.materials[0].picture, s.picture).ok());
  }
  // Her model entry for `kind`, its parts named.
  void her(std::int32_t kind, std::vector<std::string> parts = {"00HEAD", "01CHEST_"}) {
    models::KindModel m;
    m.kind = kind;
    m.name = "CHAR-VESSA";
    // Her model is put into the world directly, so unlike the parasite's it needs no record on
    // disk.
    auto record = std::make_shared<records::models::Models>();
    for (auto& p : parts) record->models.emplace_back().name = std::move(p);
    m.model = record;
    h.world.chars.models.push_back(std::move(m));
  }
  // Steps until nothing more is out and no making is under way, at most 30 steps.
  void steps() {
    for (int i = 0; i < 30; ++i) {
      load(h.world, h.io);
      // The first five rounds run whatever the state, since nothing being out early on does not
      // yet mean that everything has been asked for. The limit of 30 ends the loop even if a
      // making never finishes.
      if (h.loads.out() == 0 && i > 4 && !making()) break;
      h.loads.settle();
    }
  }
  bool making() const {
    return std::any_of(back().hers.begin(), back().hers.end(), [](const Her& v) { return v.building != nullptr; });
  }
  // New numbers, as the window marks them when a "vessa." key changes.
  void renumber() {
    // `building` is left alone on purpose of the tests: dropping a making under way is `load`'s
    // work. The revision ends up in the made names, as in `-r1`, and clearing `settings` has the
    // numbers read again.
    auto& b = h.world.chars.on_back;
    b.revision += 1;
    b.settings.reset();
    b.parasite_made = false;
    for (auto& v : b.hers) v.made.clear();
    made.clear();
  }
  const OnBack& back() const { return h.world.chars.on_back; }
  bool has(const std::string& name) const { return std::find(made.begin(), made.end(), name) != made.end(); }
};

TEST_F(Making, WithoutHerNothingHappensNotEvenTheNumbers) {
  her(26);  // and flag 449 clear
  // An unchanged next id after `load` proves that no request was made at all.
  const auto asked = h.loads.next_id();
  load(h.world, h.io);
  EXPECT_FALSE(back().settings);
  EXPECT_EQ(h.loads.next_id(), asked);
  EXPECT_FALSE(back().asked);
}

TEST_F(Making, TheFoughtKindGetsBothLooksAndTheParasiteItsMeshes) {
  her(24);
  // Must be set before the first step, because the numbers are read once and then kept until
  // `settings` is cleared.
  h.settings.set("vessa.size", "50%");
  steps();
  ASSERT_EQ(back().hers.size(), 1u);
  const Her& v = back().hers[0];
  EXPECT_EQ(v.back_part, 1u);
  EXPECT_FALSE(v.second_part);
  ASSERT_EQ(v.made.size(), 2u);
  // Key 0 is the possessed look and key 1 the saved one, the same keys that the torn picture and
  // mesh take.
  EXPECT_EQ(v.made[0].first, 0);
  EXPECT_EQ(v.made[1].first, 1);
  EXPECT_EQ(v.made[0].second, engine::scene::MeshName("meshes/made-vessa-back-possessed-CHAR-VESSA.1"));
  // The parasite's meshes go in the step its parts are in; the backs once their making ends.
  EXPECT_EQ(made, (std::vector<std::string>{"meshes/made-vessa-parasite.0",
                                            "pictures3d/made-vessa-back-possessed-CHAR-VESSA",
                                            "meshes/made-vessa-back-possessed-CHAR-VESSA.1",
                                            "pictures3d/made-vessa-back-saved-CHAR-VESSA",
                                            "meshes/made-vessa-back-saved-CHAR-VESSA.1"}));
  EXPECT_TRUE(back().parasite_made);
  ASSERT_TRUE(back().settings);
  EXPECT_FLOAT_EQ((*back().settings)[6], 50);
  EXPECT_FLOAT_EQ(back().placement.m[0], 0.5f);  // the size in the placement
  EXPECT_EQ(back().parasite_skeleton.slots.size(), 1u);
  // The streamed `lines()[0]` is evaluated only when the expectation fails, and then there is a
  // first line.
  EXPECT_TRUE(capture.lines().empty()) << capture.lines()[0];
  // Nothing is made again.
  const std::size_t before = made.size();
  steps();
  EXPECT_EQ(made.size(), before);
}

TEST_F(Making, HerFreedKindsGetTheSavedLookOnly) {
  her(26);
  // Kind 26 counts only with this flag set; with it clear, the same entry makes nothing and asks
  // for nothing.
  h.world.save.set_story_flag(449);
  steps();
  EXPECT_EQ(made, (std::vector<std::string>{"meshes/made-vessa-parasite.0", "pictures3d/made-vessa-back-saved-CHAR-VESSA",
                                            "meshes/made-vessa-back-saved-CHAR-VESSA.1"}));
}

// The making takes a fixed share a step from the step its inputs are in,
// whatever the time: the layout, the hole, the converted picture, then for
// each look its picture a band of 256 rows a share and its mesh; each look's
// two records go over together in its mesh's share, the possessed look
// first; nothing goes over before.
TEST_F(Making, TheMakingIsSpreadOverFixedSharesEachLookHandedOverAtItsEnd) {
  const auto made_back = torn::build(s.inputs());
  ASSERT_TRUE(made_back);
  // The bands rounded up, plus one share for the mesh. With a height of 512 and bands of 256 that
  // is 2 + 1 = 3, so the looks would go over in shares 3 + 3 = 6 and 3 + 6 = 9.
  const std::size_t per_look = (made_back->height + torn::Making::ROWS - 1) / torn::Making::ROWS + 1;
  struct Case {
    std::int32_t kind;
    std::vector<std::string> words;  // the looks, in the order handed
  };
  for (const Case& c : {Case{24, {"possessed", "saved"}}, Case{26, {"saved"}}}) {
    // Both cases share one fixture, so the models, the back's state, the story flags and the noted
    // names are all put back before the next kind is added.
    h.world.chars.models.clear();
    h.world.chars.on_back = {};
    h.world.save.story_flags.assign(h.world.save.story_flags.size(), 0);
    made.clear();
    her(c.kind);
    if (c.kind == 26) h.world.save.set_story_flag(449);
    std::size_t begun = 0;
    std::vector<std::size_t> handed;  // the share each look went over in
    for (std::size_t i = 1; i <= 60 && handed.size() < c.words.size(); ++i) {
      const std::size_t before = made.size();
      load(h.world, h.io);
      // The call that first leaves a making under way has already done share 1, hence the `+ 1`
      // where the share is noted. Counting from 1 leaves 0 free to mean "not begun".
      if (begun == 0 && making()) begun = i;
      std::vector<std::string> now(made.begin() + static_cast<std::ptrdiff_t>(before), made.end());
      // The parasite's mesh goes over at a time of its own and would otherwise be mixed into a
      // look's pair.
      std::erase_if(now, [](const std::string& n) { return n.find("made-vessa-back") == std::string::npos; });
      if (!now.empty()) {
        const std::string& word = c.words[handed.size()];
        EXPECT_EQ(now, (std::vector<std::string>{"pictures3d/made-vessa-back-" + word + "-CHAR-VESSA",
                                                 "meshes/made-vessa-back-" + word + "-CHAR-VESSA.1"}))
            << c.kind;
        handed.push_back(i - begun + 1);
      }
      h.loads.settle();
    }
    ASSERT_NE(begun, 0u) << c.kind;
    ASSERT_EQ(handed.size(), c.words.size()) << c.kind;
    for (std::size_t k = 0; k < handed.size(); ++k) EXPECT_EQ(handed[k], 3 + (k + 1) * per_look) << c.kind << " " << k;
    EXPECT_FALSE(making());
  }
}

TEST_F(Making, NewNumbersDropAMakingUnderWayAndMakeAgainUnderTheirNames) {
  her(24);
  for (int i = 0; i < 40 && !making(); ++i) {
    load(h.world, h.io);
    h.loads.settle();
  }
  ASSERT_TRUE(making());
  // One more share, so that the numbers change in the middle of a making and not just at its
  // start.
  load(h.world, h.io);
  renumber();
  steps();
  const auto& b = back();
  // `renumber` emptied the list, so a name without `-r1` could only come from the old making
  // running on to its end.
  EXPECT_FALSE(has("pictures3d/made-vessa-back-possessed-CHAR-VESSA"));
  EXPECT_TRUE(has("pictures3d/made-vessa-back-possessed-r1-CHAR-VESSA"));
  EXPECT_TRUE(has("meshes/made-vessa-back-saved-r1-CHAR-VESSA.1"));
  ASSERT_EQ(b.hers.size(), 1u);
  EXPECT_EQ(b.hers[0].made.size(), 2u);
}

TEST_F(Making, ANewRevisionMakesEverythingAgainUnderNewNames) {
  her(24);
  steps();
  const auto& b = back();
  renumber();
  // Set after the old numbers were dropped but before the next `load`, which therefore reads 40.
  h.settings.set("vessa.torn", "40");
  steps();
  EXPECT_TRUE(has("pictures3d/made-vessa-back-possessed-r1-CHAR-VESSA"));
  EXPECT_TRUE(has("meshes/made-vessa-back-saved-r1-CHAR-VESSA.1"));
  EXPECT_TRUE(has("meshes/made-vessa-parasite-r1.0"));
  EXPECT_FLOAT_EQ((*b.settings)[1], 40);
}

TEST_F(Making, EachFailureIsSaidOnce) {
  her(24, {"00HEAD"});  // no chest part
  steps();
  // The second run is what shows that the failure is remembered: a retry would log the line again.
  steps();
  const auto lines = capture.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "[vessa's back] CHAR-VESSA: no part 01CHEST_: her back stays the game's"),
            1);
  // Her missing chest part does not hold back the creature, so the parasite's mesh may be made,
  // but nothing of her back.
  EXPECT_TRUE(made.empty() || made == std::vector<std::string>{"meshes/made-vessa-parasite.0"});
}

TEST_F(Making, AMissingParasiteModelLeavesEveryBackTheGames) {
  // Removed after the fixture wrote it and before the first `load`, so every other record is still
  // there and only this one can stop the making.
  std::filesystem::remove(h.root / "data" / "models" / "CHAR-PARAS.rec");
  her(24);
  steps();
  steps();
  const auto lines = capture.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "[vessa's back] the parasite's model: not read: her back and the creature stay the game's"),
            1);
  EXPECT_TRUE(made.empty());
}

TEST_F(Making, AFaceTooWideForARowKeepsTheGamesBack) {
  // A grid corner's picture place far off: its faces span more than a row.
  s.back.places[2 * 2] = 300;
  EXPECT_TRUE(engine::named::write_record(h.root / "data", "meshes/CHAR-VESSA.1", s.back).ok());
  her(24);
  steps();
  steps();
  const auto lines = capture.lines();
  // Exactly one line after two runs: the refusal is said once, and the parasite's side has nothing
  // to report.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("[vessa's back] CHAR-VESSA: back face ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(": her back stays the game's")) << lines[0];
  EXPECT_FALSE(has("meshes/made-vessa-back-saved-CHAR-VESSA.1"));
}

}  // namespace
}  // namespace game::chars::on_back::on_back_test

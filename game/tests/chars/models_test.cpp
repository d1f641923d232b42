/*
 * Checks how a kind's model shows and hides its parts, lists the pictures it draws with, and is
 * loaded. The first tests call plain functions on skeletons and libraries made by hand. The
 * loading tests write a small data folder and go round by round: ask_model puts loads in the
 * queue, answer lets them come in, and finish takes them over and may ask for more. A model needs
 * several such rounds before it is ready, since its picture list waits for the index and the
 * pictures wait for the list.
 */
#include "game/src/chars/models.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "engine/core/src/log.hpp"
#include "game/src/data.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"

namespace game_chars_models_test {
namespace {

namespace md = game::chars::models;

// The skeleton's count is kept beside its slots, so both are set here; a count left at 0 would
// make the functions under test pass over the slots.
std::vector<md::KindModel> kind_with_slots(std::int32_t kind, std::uint32_t count) {
  std::vector<md::KindModel> models(1);
  models[0].kind = kind;
  models[0].skeleton.slots.resize(count);
  models[0].skeleton.count = count;
  return models;
}

// Writes one character a slot, x for a part that is drawn and a dot for a hidden one, so a whole
// skeleton can be compared as a string.
std::string shown(const md::KindModel& m) {
  std::string s;
  for (const auto& slot : m.skeleton.slots) s += slot.hidden ? '.' : 'x';
  return s;
}

TEST(SwapMeshes, StatesOfEachKind) {
  struct Case {
    std::int32_t kind;
    std::uint8_t state;
    std::uint32_t count;
    std::string start, after;
  };
  // Starts are chosen so that the change can be seen: kind 14 begins hidden where state 0xF1 must
  // show slots 26 to 34, and begins shown where 0x02 must hide those same nine. For the kinds with
  // two-digit states both hex digits count, each for its own group of slots.
  const std::vector<Case> cases{
      {30, 0, 5, "xxxxx", "xxxxx"},
      {30, 2, 5, "xxxxx", ".xx.x"},
      {31, 1, 4, "....", "x..."},
      {30, 3, 4, "xxxx", "...x"},
      {30, 4, 4, "xxxx", "...."},
      {38, 0x04, 7, "xxxxxxx", "xxxx..x"},
      {39, 0x23, 7, "xxxxxxx", ".x..xx."},
      {38, 0x30, 5, ".....", ".xx.."},  // slots past the count are left alone
      {26, 0x11, 22, std::string(22, 'x'), std::string(19, 'x') + ".x."},
      {27, 0x22, 22, std::string(22, '.'), std::string(18, '.') + "xxxx"},
      {24, 0x12, 4, "xxxx", "x..x"},
      {24, 0x21, 4, "....", "xxx."},
      {14, 0xF1, 35, std::string(35, '.'), std::string(26, '.') + std::string(9, 'x')},
      {14, 0x02, 35, std::string(35, 'x'), std::string(17, 'x') + std::string(9, 'x') + std::string(9, '.')},
      {12, 0x11, 3, "xxx", "xxx"},  // other kinds unchanged
  };
  for (const auto& c : cases) {
    auto models = kind_with_slots(c.kind, c.count);
    models[0].skeleton.slots.resize(c.start.size());
    for (std::size_t i = 0; i < c.start.size(); ++i) models[0].skeleton.slots[i].hidden = c.start[i] == '.';
    md::swap_meshes(models, c.kind, c.state);
    EXPECT_EQ(shown(models[0]), c.after) << c.kind << " " << int{c.state};
  }
}

TEST(SwapMeshes, OnlyTheFirstEntryOfTheKind) {
  auto models = kind_with_slots(30, 4);
  // The copy has the same kind and the same slots, so only its place in the list can explain why
  // it is left alone.
  models.push_back(models[0]);
  md::swap_meshes(models, 30, 1);
  EXPECT_EQ(shown(models[0]), "x...");
  EXPECT_EQ(shown(models[1]), "xxxx");
  md::swap_meshes(models, 31, 1);  // no entry: nothing
}

TEST(SwapPairs, RunCodedListsAndWays) {
  auto models = kind_with_slots(0, 8);
  // A 253 between two numbers makes a run, so a names slots 1, 2 and 3. 254 ends a list; b has
  // none and simply ends after 5 and 7, and a list of 254 alone names nothing.
  const std::vector<std::uint8_t> a{1, 253, 3, 254}, b{5, 7}, none{254};
  // The low digit 1 shows the first list and hides the second; 2 does the reverse. The calls work
  // on the same skeleton one after another, so each expected string starts from the one before it.
  md::swap_pairs(models[0].skeleton, 0x01, a, b, none, none);
  EXPECT_EQ(shown(models[0]), "xxxxx.x.");
  md::swap_pairs(models[0].skeleton, 0x02, a, b, none, none);
  EXPECT_EQ(shown(models[0]), "x...xxxx");
  md::swap_pairs(models[0].skeleton, 0x10, a, b, b, a);  // high bits 1: hide D (a), show C (b)
  EXPECT_EQ(shown(models[0]), "x...xxxx");
  md::swap_pairs(models[0].skeleton, 0x03, a, b, none, none);  // other values change nothing
  EXPECT_EQ(shown(models[0]), "x...xxxx");
}

// ---- the pictures a model draws with ----------------------------------------

namespace rm = game::records::models;
namespace rp = game::records::pictures3d;
namespace df = ::testing::data_folder;

constexpr std::uint32_t NONE = 0xFFFF;  // a primitive without a material

rm::Primitive using_material(std::uint32_t material) {
  rm::Primitive p;
  p.material = material;
  return p;
}

// A library of groups, each a list of material indexes its primitives use.
rm::Models library(std::vector<std::string> materials, std::vector<std::pair<std::string, std::vector<std::uint32_t>>> groups) {
  rm::Models m;
  for (auto& name : materials) m.materials.push_back({std::move(name)});
  for (auto& [name, uses] : groups) {
    rm::Model model;
    model.name = name;
    model.meshes.resize(1);
    // NONE becomes a primitive left at its defaults, which stands for one drawn without a
    // material.
    for (auto u : uses) model.meshes[0].primitives.push_back(u == NONE ? rm::Primitive{} : using_material(u));
    // The groups are drawn in the order they are listed; a test that wants another order
    // overwrites this afterwards.
    m.draw_order.push_back(static_cast<std::uint32_t>(m.models.size()));
    m.models.push_back(std::move(model));
  }
  return m;
}

rp::Pictures3d index_of(std::vector<rp::Entry> entries) { return rp::Pictures3d{std::move(entries)}; }

TEST(PictureList, GroupsPalettesAndOrder) {
  // The last number is how many palettes a texture has: hero two, eyes three and plain one.
  const auto index = index_of({{"hero", "HERO", 1, 2}, {"eyes", "EYES", 1, 3}, {"plain", "PLAIN", 1, 1}});
  struct Case {
    const char* what;
    rm::Models model;
    std::vector<bool> animated;
    std::vector<std::string> names;
  };
  // In the third case the group uses EYES, HERO and EYES again. HERO is the last one newly found,
  // so its two palettes set the count and only p1 is added, though eyes has three. In the fourth
  // PLAIN comes last with one palette, and eyes gets no variants. In the fifth EYES is last, so
  // both names get p1 and p2, one palette after the other.
  const std::vector<Case> cases{
      {"an animated group of a two-palette texture", library({"HERO"}, {{"a", {0}}}), {true}, {"hero", "hero.p1"}},
      {"the same texture in a plain group", library({"HERO"}, {{"a", {0}}}), {false}, {"hero"}},
      {"the last texture found gives the count", library({"EYES", "HERO"}, {{"a", {0, 1, 0}}}), {true},
       {"eyes", "hero", "eyes.p1", "hero.p1"}},
      {"a one-palette texture last", library({"EYES", "PLAIN"}, {{"a", {0, 1}}}), {true}, {"eyes", "plain"}},
      {"each name once, groups in order", library({"HERO", "EYES"}, {{"a", {1}}, {"b", {0, 1}}}), {false, true},
       {"eyes", "hero", "hero.p1", "eyes.p1", "hero.p2", "eyes.p2"}},
      {"materials the index lacks and none", library({"ODD", "HERO"}, {{"a", {0, NONE}}, {"b", {}}}), {true, true}, {}},
  };
  for (const auto& c : cases) {
    // The callback is asked by the group's index, and at throws on an index past the case's list,
    // so a question about a group that doesn't exist can't go unseen.
    const auto names = md::picture_list(c.model, index, [&](std::size_t g) { return bool(c.animated.at(g)); });
    EXPECT_EQ(names, c.names) << c.what;
  }
}

TEST(PictureList, BonesFromGroupNames) {
  EXPECT_EQ(md::bone_of("07ARM"), 7);
  EXPECT_EQ(md::bone_of("12"), 12);
  // Both of the first two characters must be digits. A single digit or none gives bone 0, the same
  // answer as for a group that really belongs to the root.
  EXPECT_EQ(md::bone_of("7ARM"), 0);
  EXPECT_EQ(md::bone_of("A1"), 0);
  EXPECT_EQ(md::bone_of(""), 0);
}

TEST(PictureList, PaletteAnimatedGroupsAreThoseConvertedInVariants) {
  game::data::GameData data;
  // A group counts as animated when a .p1 variant of it is among the sources. Group 0 has only its
  // plain entry. The group's number is matched whole, so 1 and 10 are told apart, and so is the
  // name: CHARA-HER doesn't match CHARA-HERO.
  data.sources = {{"meshes/CHARA-HERO.1", 4}, {"meshes/CHARA-HERO.1.p1", 4}, {"meshes/CHARA-HERO.10.p1", 4}};
  EXPECT_FALSE(md::palette_animated(data, "CHARA-HERO", 0));
  EXPECT_TRUE(md::palette_animated(data, "CHARA-HERO", 1));
  EXPECT_TRUE(md::palette_animated(data, "CHARA-HERO", 10));
  EXPECT_FALSE(md::palette_animated(data, "CHARA-HER", 1));
}

// ---- asking and taking over the synthetic folder -----------------------------

// Kinds of the fixture: 1 the player (animation row 10, model row 11, texture
// row 12), 2 a model without animation (row 13), 3 a negative model, 4 a
// model row with no record, 6 drawn in mode 0.
constexpr std::uint32_t HERO_ANIM = 10, HERO_MODEL = 11, OTHER_ANIM = 14;

struct Kinds {
  // Declared first, so it is destroyed last: the loads further down read from this folder and must
  // be gone before it is.
  df::Temp temp;
  std::shared_ptr<game::data::GameData> data;
  std::unique_ptr<engine::loads::Loads> loads;
  engine::draw2d::Textures textures;
  std::unique_ptr<game::world::World> world;

  explicit Kinds(unsigned threads = 1) {
    df::DataFolder f;
    auto& chars = f.data.tables3d.characters;
    chars.resize(7);
    chars[3].model_file = -1;
    chars[3].animation_file = static_cast<std::int16_t>(HERO_ANIM);
    chars[4].model_file = 15;
    chars[5] = chars[2];
    chars[5].animation_file = 16;  // no such record
    chars[6] = chars[2];
    f.data.pictures3d.pictures.push_back({"hero", "HERO", 1, 2});
    f.data.pictures3d.pictures.push_back({"eyes", "EYES", 1, 2});
    // This source entry marks group 1 of the hero's model as palette-animated; without it no .p1
    // picture would be listed for the eye group.
    f.data.sources.push_back({"meshes/TIM-F0011.1.p1", HERO_MODEL});
    // The hero's model: body on bone 0 in hero's picture, the eye group on
    // bone 2, palette-animated, in eyes' and hero's.
    auto hero = library({"HERO", "EYES"}, {{"00BODY", {0}}, {"02EYE", {1, 0}}});
    // Turned round from the order the library gives, so the tests can tell an order taken from the
    // record from one that is merely counted up.
    hero.draw_order = {1, 0};
    EXPECT_TRUE(f.add("models/TIM-F0011", hero).ok());
    EXPECT_TRUE(f.add("models/TIM-F0013", library({}, {})).ok());
    EXPECT_TRUE(f.add("anims/F0010", anim(3)).ok());
    EXPECT_TRUE(f.add("anims/F0014", anim(5)).ok());
    // There is deliberately no record for eyes.p1, while the index gives eyes two palettes: the
    // model must become ready although one of its pictures doesn't exist.
    for (const char* name : {"pictures3d/hero", "pictures3d/hero.p1", "pictures3d/eyes"}) {
      f.pictures[name] = df::picture(2, 2, 0xFF00FF00u);
    }
    f.pictures["pictures3d/hero.p1"].texels.pop_back();  // not its size: missing
    // The data goes to disk and is read back, so the tests work on what a real load would find and
    // not on the objects built above.
    auto s = f.write(temp.path());
    EXPECT_TRUE(s.ok()) << s.error();
    auto d = game::data::GameData::read(temp.path());
    EXPECT_TRUE(d.ok()) << d.error();
    data = std::make_shared<game::data::GameData>(std::move(*d));
    loads = std::make_unique<engine::loads::Loads>(temp.path(), threads);
    world = std::make_unique<game::world::World>(data);
  }
  // Makes a chain: each bone after the first hangs on the one before it, so with three bones the
  // last has parent 1.
  static game::records::anims::Anim anim(std::uint8_t bones) {
    game::records::anims::Anim a;
    a.bone_count = bones;
    a.bones.resize(bones);
    for (std::uint8_t i = 1; i < bones; ++i) a.bones[i].parent = static_cast<std::int8_t>(i - 1);
    return a;
  }
  game::world::World& w() { return *world; }
  game::chars::Chars& chars() { return world->chars; }
  // Lets the loads finish and marks their queue entries answered. It takes nothing over into the
  // models; that is left to finish, so a test can look at the state between the two.
  void answer() {
    loads->settle();
    game::files::queue::update_from(w().files, *loads, textures, game::files::queue::Mode::AtOnce);
  }
  void finish() { md::finish_loads(w(), *loads); }
  std::uint8_t state(const std::string& picture) { return chars().pictures.at(picture).state; }
};

TEST(Loading, APlayerModelIsAskedTakenListedAndMadeReady) {
  Kinds k;
  engine::log::Capture log;
  const auto asked = md::ask_model(k.w(), *k.loads, 1);
  ASSERT_EQ(k.chars().models.size(), 1u);
  auto& m = k.chars().models[0];
  ASSERT_TRUE(asked && m.model_ask && m.anim_ask);
  EXPECT_EQ(*asked, *m.model_ask);  // the model is asked last
  // Tickets are handed out in the order of asking: the animation, then the model, then the
  // pictures by name. Entries are taken in that order later.
  EXPECT_EQ(m.anim_ask->ticket + 1, m.model_ask->ticket);
  EXPECT_EQ(m.name, "TIM-F0011");
  EXPECT_EQ(m.mode, 2);
  EXPECT_EQ(k.chars().model_kinds, std::vector<std::int32_t>{1});
  // The texture file's pictures are asked with the model, in name order.
  EXPECT_EQ(k.chars().pictures.size(), 2u);
  EXPECT_EQ(k.chars().pictures.at("hero").ticket, m.model_ask->ticket + 1);
  EXPECT_EQ(k.chars().pictures.at("hero.p1").ticket, m.model_ask->ticket + 2);

  k.finish();  // nothing answered yet: nothing taken
  EXPECT_FALSE(m.model);
  EXPECT_TRUE(m.anim_ask.has_value());

  k.answer();
  k.finish();
  ASSERT_TRUE(m.model && m.anim);
  EXPECT_FALSE(m.model_ask || m.anim_ask);
  EXPECT_EQ(m.bones.list.size(), 3u);
  EXPECT_EQ(m.bones.list[2].parent, 1u);
  EXPECT_EQ(m.skeleton.count, 2u);
  EXPECT_EQ(m.skeleton.order, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(m.skeleton.slots[0].bone, 0);
  EXPECT_EQ(m.skeleton.slots[1].bone, 2);
  EXPECT_EQ(m.skeleton.slots[0].hidden, 0) << "an arrived model shows its parts";
  EXPECT_EQ(m.skeleton.slots[1].hidden, 0);
  EXPECT_EQ(k.state("hero"), md::Picture::LOADED);
  EXPECT_EQ(k.state("hero.p1"), md::Picture::MISSING);  // texels unlike its size
  // Taking the model over asks for the index, which is why the picture names are still empty after
  // this first round and a second one is needed.
  EXPECT_TRUE(k.chars().pictures3d.asked);
  EXPECT_FALSE(m.picture_names.has_value());  // waits for the index
  EXPECT_FALSE(m.ready);

  k.answer();
  k.finish();
  ASSERT_TRUE(m.picture_names.has_value());
  // hero comes from the plain body group; the eye group adds eyes and then the second palettes,
  // but not hero again. The groups are gone through as they stand in the model, not in the draw
  // order, which would put eyes first.
  EXPECT_EQ(*m.picture_names, (std::vector<std::string>{"hero", "eyes", "eyes.p1", "hero.p1"}));
  EXPECT_FALSE(m.ready);  // eyes and eyes.p1 are still out
  k.answer();
  k.finish();
  EXPECT_EQ(k.state("eyes"), md::Picture::LOADED);
  // A picture that can't be had is settled as well: it is marked missing and logged, and the model
  // becomes ready without it.
  EXPECT_EQ(k.state("eyes.p1"), md::Picture::MISSING);  // no such record
  EXPECT_TRUE(log.contains("[chars] picture eyes.p1: no record"));
  EXPECT_TRUE(m.ready);
  EXPECT_TRUE(k.w().files.empty());
}

TEST(Loading, EntriesAreTakenStrictlyInTicketOrder) {
  // Two threads are needed: one is blocked on the held load, and with it alone the later loads
  // could not finish first.
  Kinds k(2);
  engine::log::Capture log;
  // A record asked first whose load is held on its loader thread: every
  // later load finishes first, yet none is taken before it is answered.
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  const auto held = k.loads->request_with("models/TIM-F0013", [open](std::span<const std::uint8_t>) {
    open.wait();
    return engine::loads::Boxed{};
  });
  k.w().files.add(held, game::files::Kind::Record, "models/TIM-F0013");
  md::ask_model(k.w(), *k.loads, 2);
  md::ask_model(k.w(), *k.loads, 6);
  const auto& models = k.chars().models;
  // Waits for the last model's load alone. Waiting for everything with answer would never end
  // here, because the first load can't finish before the gate is opened below.
  while (!k.loads->is_done(models[1].model_ask->load)) {
    k.loads->in_now();
    std::this_thread::yield();
  }
  game::files::queue::update_from(k.w().files, *k.loads, k.textures, game::files::queue::Mode::AtOnce);
  k.finish();
  // Both models have been loaded by now, yet the entry ahead of them in the queue is unanswered
  // and holds them back.
  EXPECT_FALSE(models[0].model || models[1].model);
  // Must come before answer, which waits for the loads to settle.
  gate.set_value();
  k.answer();
  k.finish();
  ASSERT_TRUE(models[0].model && models[1].model);
  EXPECT_EQ(models[0].mode, 2);
  EXPECT_EQ(models[1].mode, 0);  // kind 6
  EXPECT_EQ(models[0].skeleton.count, 0u);  // a model of no groups: no slots
  k.answer();
  k.finish();
  EXPECT_TRUE(models[0].ready && models[1].ready);  // an empty list has settled
  EXPECT_FALSE(models[0].anim);  // no animation asked
}

TEST(Loading, MissingRecordsAndModelsThatNeverCome) {
  Kinds k;
  engine::log::Capture log;
  EXPECT_TRUE(md::ask_model(k.w(), *k.loads, 3).has_value());  // its animation
  EXPECT_TRUE(md::ask_model(k.w(), *k.loads, 4).has_value());  // asked; no such record
  // A kind past the table still gets its entry in the list, which is why three are counted below,
  // but the entry has no asks and will stay empty.
  EXPECT_FALSE(md::ask_model(k.w(), *k.loads, 99).has_value());  // past the table: nothing asked
  const auto& models = k.chars().models;
  ASSERT_EQ(models.size(), 3u);
  // Three rounds cover the longest way: the model with its animation, then the index, then the
  // pictures it lists.
  for (int i = 0; i < 3; ++i) {
    k.answer();
    k.finish();
  }
  EXPECT_TRUE(log.contains("[chars] kind 4's model: no record"));
  EXPECT_TRUE(models[0].anim);  // kind 3's animation comes, its model never
  EXPECT_FALSE(models[0].model);
  EXPECT_FALSE(models[0].ready);
  // A record that was asked for and not found leaves an empty model, which counts as ready. Kinds
  // 3 and 99 had no model to ask for, so theirs stays unset and they don't become ready. Code that
  // waits on ready must keep the two apart.
  EXPECT_TRUE(models[1].model && models[1].model->models.empty());
  EXPECT_TRUE(models[1].ready);
  EXPECT_FALSE(models[2].model || models[2].anim || models[2].ready);
  EXPECT_EQ(models[2].kind, 99);
  EXPECT_EQ(k.chars().model_kinds, (std::vector<std::int32_t>{3, 4, 99}));
}

TEST(Loading, AMissingAnimationOrIndexStillSettles) {
  Kinds k;
  // The fixture has already read its game data, so removing the file now affects only the later
  // load of the index.
  std::filesystem::remove(k.temp.path() / "pictures3d" / "index.rec");
  engine::log::Capture log;
  md::ask_model(k.w(), *k.loads, 5);
  md::ask_model(k.w(), *k.loads, 1);
  for (int i = 0; i < 3; ++i) {
    k.answer();
    k.finish();
  }
  const auto& models = k.chars().models;
  EXPECT_TRUE(log.contains("[chars] kind 5's animation: no record"));
  EXPECT_TRUE(log.contains("[chars] the picture index: no record"));
  ASSERT_TRUE(models[0].anim);
  // One bone without rotation is left, so code that uses the root needs no special case for a
  // missing animation.
  EXPECT_EQ(models[0].bones.list.size(), 1u);  // an empty animation: the root alone
  EXPECT_EQ(models[0].bones.list[0].rotation, game::anim::bones::IDENTITY);
  // Without an index no picture is listed: both are ready with empty lists.
  EXPECT_EQ(models[1].picture_names, std::vector<std::string>{});
  EXPECT_TRUE(models[0].ready && models[1].ready);
}

TEST(Loading, LoadAskAnimationAndFree) {
  Kinds k;
  auto& models = k.chars().models;
  md::load_model(k.w(), *k.loads, 2);
  // load_model asks only for a kind that has no entry yet, and otherwise answers nothing.
  // ask_model, just below, adds another entry whether or not one is there.
  EXPECT_FALSE(md::load_model(k.w(), *k.loads, 2).has_value());
  EXPECT_EQ(models.size(), 1u);
  md::ask_model(k.w(), *k.loads, 2);
  EXPECT_EQ(models.size(), 2u);
  md::ask_model(k.w(), *k.loads, 1);
  md::load_model_with_animation(k.w(), *k.loads, 2, std::nullopt);  // as load_model: nothing new
  EXPECT_EQ(models.size(), 3u);
  md::load_model_with_animation(k.w(), *k.loads, 2, OTHER_ANIM);  // both kind 2 entries replaced
  ASSERT_EQ(models.size(), 2u);
  // The kind 2 entries are removed and the new one goes to the end, so the player's model has
  // moved up to place 0. An index kept from before the call would now name another entry.
  EXPECT_EQ(models[0].kind, 1);
  EXPECT_EQ(models[1].kind, 2);
  ASSERT_TRUE(models[1].anim_ask.has_value());
  k.answer();
  k.finish();
  // Five bones come from row 14, the animation given; the table itself names none for kind 2.
  EXPECT_EQ(models[1].bones.list.size(), 5u);  // the given animation's bones
  md::free_models(k.w());
  ASSERT_EQ(models.size(), 1u);
  // The player's model, kind 1, is the one entry that free_models keeps.
  EXPECT_EQ(models[0].kind, 1);
  EXPECT_EQ(k.chars().model_kinds, std::vector<std::int32_t>{1});
  EXPECT_EQ(k.chars().pictures.size(), 2u);  // pictures stay with the list
}

TEST(Loading, LoadsOfDroppedEntriesAreLetGo) {
  Kinds k;
  md::ask_model(k.w(), *k.loads, 2);
  // The number is kept now, because the entry that holds it is gone after the next line.
  const auto load = k.chars().models[0].model_ask->load;
  md::free_models(k.w());
  k.answer();
  // The load finishes though its entry was dropped, so its result lies there with nobody to take
  // it. The next finish lets it go and empties the list of dropped loads; without that step the
  // record would stay in memory.
  EXPECT_TRUE(k.loads->holds<game::records::models::Models>(load));
  k.finish();
  EXPECT_FALSE(k.loads->holds<game::records::models::Models>(load));
  EXPECT_TRUE(k.chars().dropped_loads.empty());
}

}  // namespace
}  // namespace game_chars_models_test

/*
 * Checks which pipeline variants the renderer asks for and how asking starts their making. The
 * first tests drive ask_variant over a bare Fitted cache with integer builders, so launching,
 * marking and refusing can be counted without a card. The next ones feed a Prepared to set_keys_in
 * and compare the key lists it gives for modes 0, 1 and 2. The last ones ask through a built
 * renderer and read its caches: an ask leaves a pending key, a wait turns it into a made one, and
 * drop_unmarked lets go of made keys that are missing from the marked set.
 */
#include "engine/gpu/src/renderer/askers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/tests/built.hpp"

namespace engine_gpu_renderer_askers_test {
namespace {

using namespace gpu::renderer;
using gpu_backend::TextureFormat;
using O = OutputPaths;

// ---- The common steps, over a fake cache and builder --------------------------

struct FakeAsk {
  Fitted<std::uint8_t, int> cache;
  // Shared rather than a plain member because the builder keeps its own copy and may run on
  // another thread; atomic for the same reason.
  std::shared_ptr<std::atomic<int>> launched = std::make_shared<std::atomic<int>>(0);
  // Passes ready as the precondition, and a builder that counts its run and answers ten times the
  // key, so key 3 gives 30. The result tells whether the precondition held, not whether this call
  // launched anything: a second ask for the same key is true as well.
  bool ask(bool marking, std::uint8_t key, bool ready) {
    return ask_variant(marking, cache, key, [&] { return ready; }, [&] {
      return std::function<int()>([n = launched, key] {
        *n += 1;
        return key * 10;
      });
    });
  }
};

TEST(Asking, TwiceLaunchesOneBuilderAndTheSecondOnlyMarks) {
  FakeAsk f;
  EXPECT_TRUE(f.ask(false, 3, true));
  // Read after the first ask, because a launch raises the count itself. The comparison below must
  // also come before wait_all, since an answer landing raises it again.
  const std::uint64_t changes = f.cache.changes;
  // Marking needs a set to write into; without this line the second ask would leave no trace.
  f.cache.marked.emplace();
  EXPECT_TRUE(f.ask(true, 3, true));
  EXPECT_EQ(f.cache.changes, changes);
  EXPECT_TRUE(f.cache.marked->contains(3));
  // The builder's count is only settled once its answer has been taken, so the wait comes before
  // reading launched.
  f.cache.wait_all();
  EXPECT_EQ(*f.launched, 1);
  EXPECT_EQ(*f.cache.get(3, true), 30);
}

TEST(Asking, AFailedPreconditionLaunchesNothingButStillMarks) {
  FakeAsk f;
  f.cache.marked.emplace();
  EXPECT_FALSE(f.ask(true, 4, false));
  // A refused ask must not leave the key asked or failed, or the later ask for 4 could never
  // launch it.
  EXPECT_EQ(f.cache.changes, 0u);
  EXPECT_FALSE(f.cache.asked(4));
  EXPECT_TRUE(f.cache.marked->contains(4));
  // Without marking, or without a marked set, nothing is marked.
  EXPECT_FALSE(f.ask(false, 5, false));
  EXPECT_FALSE(f.cache.marked->contains(5));
  f.cache.marked.reset();
  EXPECT_FALSE(f.ask(true, 6, false));
  EXPECT_FALSE(f.cache.marked.has_value());
  // Once the part exists, the same key launches.
  EXPECT_TRUE(f.ask(false, 4, true));
  f.cache.wait_all();
  // Four asks in all, but the three refused ones never ran a builder.
  EXPECT_EQ(*f.launched, 1);
}

// ---- The keys of a whole set ----------------------------------------------------

Prepared plain() {
  // The smallest settings the key tests start from: one path bit, a scaled output and look 0 with
  // ways 7. Each test then switches on just what it is about, so a change here shifts the expected
  // keys of every test that uses it.
  Prepared p;
  p.paths = Paths{0x001};
  p.output = O{O::SCALED};
  p.looks = {{0, Ways{7}}};
  p.format = TextureFormat::bgra8unorm;
  return p;
}

TEST(SetKeysOf, OffAndSimpleGiveOneSceneEntryWithEveryWay) {
  for (std::uint8_t mode : {0, 1}) {
    Prepared p = plain();
    // Narrower than the expected Ways{7}: in these two modes the scene entry takes the full ways
    // whatever the look carries.
    p.looks = {{0, Ways{1}}};
    const SetKeys k = set_keys_in(mode, p);
    ASSERT_EQ(k.scene.size(), 1u);
    EXPECT_EQ(k.scene[0], (SceneAsk{p.paths, false, false, 0, Ways{7}}));
    // Look 0 has no entry of its own in the looks list, only in the scene list.
    EXPECT_TRUE(k.looks.empty());
    EXPECT_TRUE(k.area_marks.empty());  // neither dots nor area
    EXPECT_EQ(k.outputs, std::vector<O>{p.output});
    EXPECT_EQ(k.ordered, std::vector<Ordered>({Order{}, OrderedScene{false, 0}}));
    EXPECT_EQ(k.format, p.format);
  }
}

TEST(SetKeysOf, FullUnlitGivesFourBaseKeysAndEightSceneEntries) {
  const SetKeys k = set_keys_in(2, plain());
  // Four base keys, each unmarked and then marked: 4 × 2 = 8, which is why odd indices carry
  // marks.
  ASSERT_EQ(k.scene.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(k.scene[i].marks, i % 2 == 1);
    EXPECT_EQ(k.scene[i].ways, Ways{7});
    EXPECT_TRUE(k.scene[i].paths.bits & Paths::HDR_OVER);
  }
  // Index 2 is the unmarked entry of the second base key, the first one with the point light.
  EXPECT_EQ(k.scene[2].paths.bits, 0x001 | 0x180 | Paths::POINT_LIGHT);
}

TEST(SetKeysOf, FullWaysAddTheLampForPointKeysWithoutSoftWay) {
  Prepared p = plain();
  p.looks = {{5, Ways{0}}};
  const SetKeys k = set_keys_in(2, p);
  // Two base keys without the point light (1 way) and two with it (2 ways), each unmarked and marked.
  EXPECT_EQ(k.scene.size(), 2u * (1 + 2 + 1 + 2));
  // Entries 0 and 1 are the first base key, unmarked and marked with one way each, so the ways of
  // the first point light key start at index 2.
  EXPECT_EQ(k.scene[2].ways, Ways{0});
  EXPECT_EQ(k.scene[3].ways, Ways{Ways::LAMP_WAY});
  EXPECT_EQ(k.looks, (std::vector<std::pair<std::uint8_t, bool>>{{5, false}}));
}

TEST(SetKeysOf, LitLooksAskBothHdrForms) {
  Prepared p = plain();
  p.lit = true;
  p.hdr_on = true;
  p.looks = {{0, Ways{7}}, {3, Ways{7}}};
  const SetKeys k = set_keys_in(1, p);
  // Look 3 gives two entries, the HDR form first; look 0 gives none.
  EXPECT_EQ(k.looks, (std::vector<std::pair<std::uint8_t, bool>>{{3, true}, {3, false}}));
  EXPECT_EQ(k.scene.size(), 4u);  // two looks entries × hdr false, true
  EXPECT_EQ(k.ordered, std::vector<Ordered>({Order{}, OrderedScene{false, 0}, OrderedScene{true, 0},
                                             OrderedScene{false, 3}, OrderedScene{true, 3}}));
}

// Each row gives the switches, the marks targets expected for one area and the in-order marks
// expected at the end of the ordered list. Only dots with a stencil and no area split the target
// into false and true; every other row that has marks gets a single one without a value.
TEST(SetKeysOf, AreaMarksAndMarksTargets) {
  struct Case {
    bool dots, area, stencil;
    std::vector<std::optional<bool>> targets;
    std::vector<Ordered> marks;
  };
  const std::vector<Case> cases = {
      {false, false, true, {}, {}},
      {true, false, true, {false, true}, {OrderedMarks{}, OrderedMarks{false}, OrderedMarks{true}}},
      {true, false, false, {std::nullopt}, {OrderedMarks{}}},
      {true, true, true, {std::nullopt}, {OrderedMarks{}, OrderedMarks{false}, OrderedMarks{true}}},
      {false, true, true, {std::nullopt}, {OrderedMarks{}}},
  };
  for (const Case& c : cases) {
    Prepared p = plain();
    p.hdr_on = true;
    p.dots = c.dots;
    p.area = c.area;
    p.stencil = c.stencil;
    for (std::uint8_t mode : {1, 2}) {
      const SetKeys k = set_keys_in(mode, p);
      // Mode 2 repeats each target over four path variants, mode 1 keeps one.
      const std::size_t areas = mode == 2 ? 4 : 1;
      ASSERT_EQ(k.area_marks.size(), c.targets.size() * areas);
      // The variants of one target stand together: in mode 2 with targets false and true, indices
      // 0 to 3 give false and 4 to 7 give true.
      for (std::size_t i = 0; i < k.area_marks.size(); ++i) EXPECT_EQ(k.area_marks[i].second, c.targets[i / areas]);
      if (mode == 2 && !k.area_marks.empty()) {
        // 0x180 is in all four; 0x400 and 0x200 are then tried as neither, the first, the second
        // and both.
        const std::uint16_t adds[] = {0x180, 0x580, 0x380, 0x780};
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(k.area_marks[i].first.bits, 0x001 | adds[i]);
      }
      // Skips Order and the two OrderedScene entries of look 0, without and with HDR, which come
      // before the marks.
      const std::vector<Ordered> marks(k.ordered.begin() + 3, k.ordered.end());
      EXPECT_EQ(marks, c.marks) << c.dots << c.area << c.stencil;
    }
  }
}

TEST(SetKeysOf, FullOutputsWithHdrAndGameLight) {
  for (bool jitter : {false, true}) {
    for (bool black : {false, true}) {
      Prepared p = plain();
      p.hdr_on = true;
      p.game_light = true;
      p.jitter_2d = jitter;
      if (black) p.output.bits |= O::BLACK_LEVEL;
      const SetKeys k = set_keys_in(2, p);
      // The jitter doubles the outputs and so does the black level: 2 × 1 × 16 = 32 with neither,
      // 4 × 2 × 16 = 128 with both.
      EXPECT_EQ(k.outputs.size(), (jitter ? 4u : 2u) * (black ? 2u : 1u) * 16u);
      // The jitter without the grey, as a frame without the Brightness Level grey carries it.
      const O alone{static_cast<std::uint16_t>(p.output.bits | O::HDR_PAST_WHITE | O::JITTER_2D)};
      EXPECT_EQ(std::count(k.outputs.begin(), k.outputs.end(), alone), jitter ? 1 : 0);
      for (O o : k.outputs) EXPECT_TRUE(o.bits & O::HDR_PAST_WHITE);
      EXPECT_EQ(k.outputs[0].bits, p.output.bits | O::HDR_PAST_WHITE);
      EXPECT_EQ(k.outputs[1].bits, p.output.bits | O::HDR_PAST_WHITE | O::HDR_LIFT);
      EXPECT_TRUE(k.outputs.back().bits & O::GREY);
    }
  }
  Prepared p = plain();
  // Without HDR and the game light only the grey varies, which leaves two outputs, the plain one
  // first.
  EXPECT_EQ(set_keys_in(2, p).outputs, (std::vector<O>{p.output, O{static_cast<std::uint16_t>(p.output.bits | O::GREY)}}));
}

// Splits a set into singles and joins them again. Equality with the original shows that no entry
// is lost, doubled or moved within its list.
TEST(SetKeysOf, SinglesHoldOneEntryEach) {
  Prepared p = plain();
  p.lit = p.hdr_on = p.dots = p.stencil = true;
  p.looks = {{0, Ways{7}}, {3, Ways{1}}};
  const SetKeys k = set_keys_in(2, p);
  const std::vector<SetKeys> singles = k.singles();
  const std::size_t all = k.looks.size() + k.scene.size() + k.area_marks.size() + k.ordered.size() + k.outputs.size();
  ASSERT_EQ(singles.size(), all);
  SetKeys joined;
  for (const SetKeys& s : singles) {
    EXPECT_EQ(s.looks.size() + s.scene.size() + s.area_marks.size() + s.ordered.size() + s.outputs.size(), 1u);
    EXPECT_EQ(s.format, k.format);
    EXPECT_EQ(s.hdr_on, k.hdr_on);
    joined.looks.insert(joined.looks.end(), s.looks.begin(), s.looks.end());
    joined.scene.insert(joined.scene.end(), s.scene.begin(), s.scene.end());
    joined.area_marks.insert(joined.area_marks.end(), s.area_marks.begin(), s.area_marks.end());
    joined.ordered.insert(joined.ordered.end(), s.ordered.begin(), s.ordered.end());
    joined.outputs.insert(joined.outputs.end(), s.outputs.begin(), s.outputs.end());
  }
  // The format and the HDR switch are not lists, so they are carried over by hand for the
  // comparison to hold.
  joined.format = k.format;
  joined.hdr_on = k.hdr_on;
  EXPECT_EQ(joined, k);
  // The order: looks first, outputs last.
  EXPECT_EQ(singles.front().looks.size(), 1u);
  EXPECT_EQ(singles.back().outputs.size(), 1u);
  EXPECT_TRUE(SetKeys{}.singles().empty());
}

// ---- The renderer's askers on the card --------------------------------------------

using Askers = gpu::testing::BuiltRenderer;

TEST_F(Askers, HdrOutputsWaitForTheHdrPartsAndAreStillMarked) {
  Renderer r = build();
  // Gives the caches their marked sets; marking alone would have nowhere to write.
  r.mark_asked();
  r.marking = true;
  const O paths{0x0003};
  EXPECT_FALSE(r.ask_final(TextureFormat::bgra8unorm, true, paths));
  EXPECT_FALSE(r.ask_shown(TextureFormat::bgra8unorm, true, paths));
  EXPECT_FALSE(r.ask_grade(true, paths));
  EXPECT_EQ(r.final_cache.changes + r.shown_cache.changes + r.grade_cache.changes, 0u);
  EXPECT_TRUE(r.final_cache.marked->contains(OutputKey{TextureFormat::bgra8unorm, true, paths}));
  EXPECT_TRUE(r.grade_cache.marked->contains(GradeKey{true, paths}));
  EXPECT_TRUE(r.final_cache.pending.empty() && r.grade_cache.pending.empty());
  // Without HDR they launch, once.
  EXPECT_TRUE(r.ask_final(TextureFormat::bgra8unorm, false, paths));
  EXPECT_TRUE(r.ask_final(TextureFormat::bgra8unorm, false, paths));
  EXPECT_TRUE(r.ask_grade(false, paths));
  // The builder may or may not have landed by now, so pending and made are added up; two asks
  // still make one key.
  EXPECT_EQ(r.final_cache.pending.size() + r.final_cache.made.size(), 1u);
  r.marking = false;
  r.final_cache.wait_all();
  r.grade_cache.wait_all();
  const auto* made = r.final_cache.get(OutputKey{TextureFormat::bgra8unorm, false, paths}, true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->label(), "final");
  EXPECT_EQ(r.programs(), (std::pair<std::uint64_t, std::uint64_t>{2, 2}));
  // Both were marked while asked: nothing goes.
  EXPECT_EQ(r.drop_unmarked(true), 0u);
  // Unmarked now: both go.
  r.grade_cache.marked.emplace();
  r.final_cache.marked.emplace();
  EXPECT_EQ(r.drop_unmarked(true), 2u);
  EXPECT_EQ(r.programs(), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
}

TEST_F(Askers, LooksBeforeTheLooksPartsLaunchTheSceneKeyAndAnswerFalse) {
  Renderer r = build();
  const Paths paths{0x0FFF};
  EXPECT_FALSE(r.ask_fit(paths, false, false, 3, Ways{7}));
  // The false answer is about the look only: the scene key underneath is launched all the same.
  EXPECT_TRUE(r.scene_cache.asked(SceneKey{paths, false, false}));
  EXPECT_TRUE(r.looks_cache.pending.empty() && r.looks_cache.made.empty());
  EXPECT_TRUE(r.ask_fit(paths, false, false, 0, Ways{7}));
  EXPECT_FALSE(r.ask_ordered(OrderedScene{false, 3}));
  EXPECT_TRUE(r.ordered_cache.pending.empty());
  EXPECT_TRUE(r.ask_ordered(Order{}));
  r.ask_area_marks(paths, std::nullopt);
  // The second ask_fit named a scene key already asked, so one scene, one ordered and one area
  // marks key are waited for.
  EXPECT_EQ(r.scene_cache.wait_all() + r.ordered_cache.wait_all() + r.area_marks_cache.wait_all(), 3u);
  // With true, get takes only an answer already sent and does not wait, so wait_all has to come
  // first.
  const ScenePipelines* order = r.ordered_cache.get(Order{}, true);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->pipelines.size(), 5u);
  ASSERT_NE(r.scene_cache.get(SceneKey{paths, false, false}, true), nullptr);
  ASSERT_NE(r.area_marks_cache.get(AreaMarksKey{paths, std::nullopt}, true), nullptr);
  // Marked just after asking: nothing is let go.
  r.mark_asked();
  EXPECT_EQ(r.drop_unmarked(false), 0u);
}

TEST_F(Askers, AskKeysOfAnEmptyListAsksNothing) {
  Renderer r = build();
  r.ask_keys(SetKeys{});
  EXPECT_EQ(r.programs(), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
}

TEST_F(Askers, AskKeysMasksEachOutputPass) {
  Renderer r = build();
  SetKeys k;
  k.format = TextureFormat::bgra8unorm;
  // Every bit is set, so what remains in each asked key is exactly that pass's mask.
  k.outputs = {O{0xFFFF}};
  k.ordered = {Order{}};
  r.ask_keys(k);
  EXPECT_TRUE(r.final_cache.asked(OutputKey{k.format, false, O{0x8007}}));
  EXPECT_TRUE(r.grade_cache.asked(GradeKey{false, O{0x41FC}}));
  EXPECT_TRUE(r.shown_cache.asked(OutputKey{k.format, false, O{0xFFFF}}));
  // The shown pass is asked twice, the second time without bits 0x5010: 0xFFFF less 0x5010 is
  // 0xAFEF.
  EXPECT_TRUE(r.shown_cache.asked(OutputKey{k.format, false, O{0xAFEF}}));
  // One final, one grade, two shown and one ordered key make five.
  EXPECT_EQ(r.final_cache.wait_all() + r.grade_cache.wait_all() + r.shown_cache.wait_all() +
                r.ordered_cache.wait_all(),
            5u);
}

}  // namespace
}  // namespace engine_gpu_renderer_askers_test

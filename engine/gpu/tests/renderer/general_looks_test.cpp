/*
 * Checks, on a built renderer, how general looks pipelines are asked for, made, counted and let
 * go. A key pairs a looks mask with an HDR flag; make_looks starts its set, which stays pending
 * until wait_up_front or up_front_making takes it into made. With makes_behind left off,
 * make_looks has the set in made when it returns. Marking is a separate pass: keys gathered in
 * looks_asked survive drop_unmarked and the others go.
 */
#include "engine/gpu/src/renderer/general_looks.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/looks.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/hdr.hpp"
#include "engine/gpu/tests/built.hpp"

namespace engine_gpu_renderer_general_looks_test {
namespace {

using namespace gpu::renderer;
using gpu::looks::BEAM;
using gpu::looks::LIGHTING;
using gpu::looks::SHADOWS;

class GeneralLooksOnTheCard : public gpu::testing::BuiltRenderer {
 protected:
  // REFUSED_STARTS is shared by the tests and outlives the fixture, so a count left over by a
  // failed test would make thread starts fail in the next one.
  void TearDown() override {
    REFUSED_STARTS = 0;
    BuiltRenderer::TearDown();
  }
};

using gpu::testing::starting;

TEST_F(GeneralLooksOnTheCard, TheFirstLooksMakeTheBasePartsThenEachPartWhenAsked) {
  Renderer r = build();
  r.makes_behind = true;
  // Lighting alone needs none of the three optional parts. The key is in asked() at once, while
  // its set may still be pending.
  r.make_looks(LIGHTING, false);
  ASSERT_TRUE(r.looks_gpu.has_value());
  EXPECT_FALSE(r.looks_gpu->shadows || r.looks_gpu->ground || r.looks_gpu->beam);
  EXPECT_TRUE(r.general_looks.asked().contains(GeneralKey{LIGHTING, false}));
  // Kept to compare after the second ask: the same handle shows that adding parts did not rebuild
  // the shared module.
  const auto module = r.looks_gpu->module.inner;
  // A wider mask is a different key, so this starts a second set and adds only the parts it names.
  // Ground is not in the mask and stays unmade.
  r.make_looks(LIGHTING | SHADOWS | BEAM, false);
  EXPECT_TRUE(r.looks_gpu->shadows && r.looks_gpu->beam);
  EXPECT_FALSE(r.looks_gpu->ground.has_value());
  EXPECT_EQ(r.looks_gpu->module.inner, module) << "the base parts are made once";
  r.wait_up_front();
  EXPECT_EQ(r.general_looks.made.size(), 2u);
}

TEST_F(GeneralLooksOnTheCard, APendingKeyStartsNoSecondThreadAndTheOtherHdrDoes) {
  Renderer r = build();
  r.makes_behind = true;
  r.make_looks(3, false);
  engine::log::Capture capture;
  // Each start from now on fails: a second thread for the same key would say so.
  REFUSED_STARTS = 1;
  // The first ask for this key has not been taken yet, so this one must return without trying to
  // start a thread. The counter staying at 1 proves that no start was tried.
  r.make_looks(3, false);
  EXPECT_EQ(REFUSED_STARTS, 1);
  EXPECT_EQ(starting(capture, "[looks] no thread"), 0u);
  // HDR is half of the key, so {3, true} is new and does try a start. That uses up the one
  // refusal, taking the counter from 1 to 0, and the set is made here instead.
  r.make_looks(3, true);
  EXPECT_EQ(REFUSED_STARTS, 0);
  EXPECT_TRUE(capture.contains(
      fmt::format("[looks] no thread for the pipelines ({}): made here", std::strerror(EAGAIN))));
  // Checked before wait_up_front, because after the wait a set made behind would be in made too.
  EXPECT_TRUE(r.general_looks.made.contains(GeneralKey{3, true})) << "made on the calling thread";
  r.wait_up_front();
  EXPECT_TRUE(r.general_looks.made.contains(GeneralKey{3, false}));
}

TEST_F(GeneralLooksOnTheCard, WaitingTakesTheSetWithItsLine) {
  Renderer r = build();
  engine::log::Capture capture;
  r.make_looks(3, true);
  r.make_looks(3, false);
  // The time differs from run to run, so only the start of the line is matched here and its ending
  // in the loop below. The HDR line has "with HDR" before "made in", so neither prefix matches the
  // other's line.
  EXPECT_EQ(starting(capture, "[looks] the pipelines for looks 3 with HDR made in "), 1u);
  EXPECT_EQ(starting(capture, "[looks] the pipelines for looks 3 made in "), 1u);
  for (const auto& line : capture.lines()) {
    if (line.rfind("[looks] the pipelines", 0) == 0) {
      EXPECT_TRUE(line.ends_with(" ms")) << line;
    }
  }
  EXPECT_TRUE(r.general_looks.pending.empty());
  EXPECT_EQ(r.general_looks.made.size(), 2u);
  // A start and a taking each.
  EXPECT_EQ(r.up_front.looks_changes, 4u);
  // Made already: asking again changes nothing.
  r.make_looks(3, true);
  // Still 4, two sets with two changes each: an ask for a set already made adds neither a start
  // nor a taking.
  EXPECT_EQ(r.up_front.looks_changes, 4u);
}

TEST_F(GeneralLooksOnTheCard, WeighedSetsCountAsProgramsUntilLetGo) {
  Renderer r = build();
  make_counted(gpu());
  r.make_looks(LIGHTING, false);
  const GeneralKey key{LIGHTING, false};
  ASSERT_TRUE(r.general_looks.made.contains(key));
  // A set weighs as many programs as it has pipelines, and programs() reports that weight in both
  // halves of its pair while this is the only set.
  const std::uint32_t weight = r.general_looks.weights.at(key);
  EXPECT_EQ(weight, r.general_looks.made.at(key).size());
  EXPECT_GT(weight, 1u);
  EXPECT_EQ(r.programs(), (std::pair<std::uint64_t, std::uint64_t>{weight, weight}));

  // Marked: kept.
  r.mark_asked();
  ASSERT_TRUE(r.looks_asked.has_value());
  EXPECT_EQ(*r.looks_asked, (std::set<GeneralKey>{key}));
  const std::uint64_t changes = r.up_front.looks_changes;
  // The key is marked, so nothing is dropped, yet the call uses up the marks and still counts as
  // one change. A later pass has to mark again.
  EXPECT_EQ(r.drop_unmarked(false), 0u);
  EXPECT_FALSE(r.looks_asked.has_value());
  EXPECT_EQ(r.up_front.looks_changes, changes + 1);

  // Asked with marking on: joins the marked set.
  r.looks_asked.emplace();
  // While marking is on, asking for a set that is already made still records its key. Without
  // that, a set in use could be dropped just because it needed no making.
  r.marking = true;
  r.make_looks(LIGHTING, false);
  r.marking = false;
  EXPECT_TRUE(r.looks_asked->contains(key));
  // Not marked: let go, weight forgotten, made again when asked again.
  r.looks_asked.emplace();
  // The mark set is present but empty, so no key is protected: the one made set goes, and the
  // returned count is 1.
  EXPECT_EQ(r.drop_unmarked(false), 1u);
  EXPECT_TRUE(r.general_looks.made.empty());
  EXPECT_TRUE(r.general_looks.weights.empty());
  EXPECT_EQ(r.programs(), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  r.make_looks(LIGHTING, false);
  EXPECT_TRUE(r.general_looks.made.contains(key));
}

TEST_F(GeneralLooksOnTheCard, WithoutTheLooksPartsNothingIsMarked) {
  Renderer r = build();
  // looks_gpu has not been made here, so mark_asked leaves looks_asked without a value, not with
  // an empty set.
  r.mark_asked();
  EXPECT_FALSE(r.looks_asked.has_value());
}

TEST_F(GeneralLooksOnTheCard, OnceThePartsExistTheLooksAskersLaunch) {
  Renderer r = build();
  const Paths paths{Paths::GENERAL};
  // Refused while the looks parts do not exist. The same call returns true further down, once
  // ask_keys has made them.
  EXPECT_FALSE(r.ask_fit(paths, false, false, 3, Ways{7}));
  SetKeys keys;
  keys.looks = {{3, false}};
  r.ask_keys(keys);
  ASSERT_TRUE(r.looks_gpu.has_value());
  EXPECT_TRUE(r.general_looks.made.contains(GeneralKey{3, false}));
  EXPECT_TRUE(r.ask_fit(paths, false, false, 3, Ways{7}));
  EXPECT_TRUE(r.ask_ordered(OrderedScene{false, 3}));
  r.wait_up_front();
  // The key holds the same values as the ask_fit call in another order: the looks and ways come
  // first, the paths later.
  const LooksPipelines* fitted = r.looks_cache.get(LooksKey{3, Ways{7}, false, paths, false}, true);
  ASSERT_NE(fitted, nullptr);
  EXPECT_FALSE(fitted->empty());
  ASSERT_NE(r.ordered_cache.get(OrderedScene{false, 3}, true), nullptr);
}

// A record's keys make the general set and the scene key; the fitted looks
// set is only marked, so a frame's own asking (in play too) makes it and
// no record's many forms are compiled besides.
TEST_F(GeneralLooksOnTheCard, ARecordMarksItsFittedLooksSetAndTheFrameMakesIt) {
  Renderer r = build();
  const Paths paths{Paths::GENERAL};
  SetKeys keys;
  keys.scene = {{paths, false, false, 3, Ways{7}}};
  const LooksKey key{3, Ways{7}, false, paths, false};
  // The looks' parts alone: no general set is made.
  r.looks_gpu = gpu::looks::LooksGpu::make(
      gpu().device, {r.scene_group, r.resources.picture_layout, r.resources.faces_layout, r.marks_group});
  // The fitted key has not been asked for at this point, so its mark below can only come from
  // ask_keys.
  r.mark_asked();
  r.marking = true;
  r.ask_keys(keys);
  r.marking = false;
  EXPECT_TRUE(r.scene_cache.asked(SceneKey{paths, false, false}));
  // The two caches differ here: the record's scene key is really asked for, while its looks key
  // only enters the marks.
  EXPECT_FALSE(r.looks_cache.asked(key));
  ASSERT_TRUE(r.looks_cache.marked.has_value());
  EXPECT_TRUE(r.looks_cache.marked->contains(key));
  // This stands for the frame's own ask, which is what starts the fitted set.
  EXPECT_TRUE(r.ask_fit(paths, false, false, 3, Ways{7}));
  EXPECT_TRUE(r.looks_cache.asked(key));
  r.wait_up_front();
  // Marked by the record: kept when the unmarked are let go.
  EXPECT_EQ(r.looks_cache.made.count(key), 1u);
  r.drop_unmarked(false);
  EXPECT_EQ(r.looks_cache.made.count(key), 1u);
}

TEST_F(GeneralLooksOnTheCard, MakingAheadAsksTheLooksSetsBehind) {
  Renderer r = build();
  engine::looks::Looks looks;
  looks.base.lighting = true;
  // make_ahead works with makes_behind on and puts the old value back. Asked sets include pending
  // ones, so the checks below need no wait.
  make_ahead(r, gpu_backend::TextureFormat::bgra8unorm, false, looks);
  EXPECT_FALSE(r.makes_behind) << "restored";
  ASSERT_TRUE(r.looks_gpu.has_value());
  EXPECT_EQ(r.general_looks.asked().size(), 1u);
  EXPECT_EQ(r.general_looks.asked().begin()->second, false);
  // Nothing lit: no looks parts.
  Renderer plain = build();
  make_ahead(plain, gpu_backend::TextureFormat::bgra8unorm, false, engine::looks::Looks{});
  EXPECT_FALSE(plain.looks_gpu.has_value());
  r.wait_up_front();
}

TEST_F(GeneralLooksOnTheCard, PollingTakesMadeSetsAndCountsThoseOnTheirWay) {
  Renderer r = build();
  r.makes_behind = true;
  r.make_looks(LIGHTING, false);
  // The thread may have finished before the first poll, so both 0 and 1 are right here. A poll
  // that takes nothing is not counted as a change, which keeps the total at 2 however often the
  // loop runs.
  std::size_t pending = r.up_front_making();
  EXPECT_LE(pending, 1u);
  while (pending != 0) pending = r.up_front_making();
  EXPECT_TRUE(r.general_looks.made.contains(GeneralKey{LIGHTING, false}));
  // A start and, once, a taking.
  EXPECT_EQ(r.up_front.looks_changes, 2u);
}

}  // namespace
}  // namespace engine_gpu_renderer_general_looks_test

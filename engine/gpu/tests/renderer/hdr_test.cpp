/*
 * Checks how a renderer comes by its HDR parts: on a thread behind the caller, on the spot when
 * that thread fails or cannot start, or ahead of need, and when it lets them go again. The tests
 * steer this through globals such as HDR_MAKER, REFUSED_STARTS and RECORDING, which point at or
 * count for one test, so those that hold a pointer must be cleared before its target dies. The
 * thread tests hold the maker at a gate, look at the renderer while it waits, then open the gate
 * and look at what arrived. The rest call the makers and setters directly and compare the
 * renderer's state.
 */
#include "engine/gpu/src/renderer/hdr.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "engine/core/src/log.hpp"
#include "engine/gpu/tests/built.hpp"

namespace engine_gpu_renderer_hdr_test {
namespace {

using namespace gpu::renderer;
using gpu_backend::TextureFormat;

class Hdr : public gpu::testing::BuiltRenderer {
 protected:
  void TearDown() override {
    // A test points this at a maker on its own stack, which is gone by the time TearDown runs;
    // left set, the next test would call a dead function.
    HDR_MAKER = nullptr;
    BuiltRenderer::TearDown();
  }
};

// Counts whole lines equal to the text, so a longer line that merely contains it adds nothing.
std::size_t count(const engine::log::Capture& c, std::string_view text) {
  std::size_t n = 0;
  for (const auto& line : c.lines()) n += line == text;
  return n;
}

// A maker held at a gate, counting the threads that ran it.
struct GatedMaker {
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<const void> made_module;
  std::shared_ptr<std::shared_ptr<const void>> module = std::make_shared<std::shared_ptr<const void>>();
  bool fail = false;
  // Declared last because its captures copy the gate, the counter and the module slot, which must
  // exist by then. It also captures this to read fail, so the struct must stay where it is until
  // the maker has returned.
  std::function<HdrGpu(HdrParts)> maker = [gate = gate, runs = runs, module = module, this](HdrParts parts) {
    *runs += 1;
    gate.wait();
    if (fail) throw std::runtime_error("no parts");
    // Makes real parts and notes their module's address, so a test can tell whether the renderer
    // holds this very copy or another.
    HdrGpu h = make_hdr_gpu(std::move(parts));
    *module = h.module.inner;
    return h;
  };
};

TEST_F(Hdr, WhileTheThreadRunsItAnswersFalseAndStartsNoSecond) {
  Renderer r = build();
  r.makes_behind = true;
  GatedMaker g;
  HDR_MAKER = &g.maker;
  // The gate is still shut, so none of these calls can find finished parts; a call that waited for
  // the thread would hang here.
  EXPECT_FALSE(hdr_made(r));
  EXPECT_FALSE(hdr_made(r));
  EXPECT_FALSE(hdr_made(r));
  EXPECT_TRUE(r.hdr_coming);
  g.open.set_value();
  while (!hdr_made(r)) std::this_thread::yield();
  EXPECT_EQ(*g.runs, 1);
  ASSERT_TRUE(r.hdr_gpu.has_value());
  // Read only after hdr_made has answered true, when the maker has finished writing the slot.
  EXPECT_EQ(r.hdr_gpu->module.inner, *g.module);
  EXPECT_FALSE(r.hdr_coming);
  EXPECT_TRUE(hdr_made(r));
}

TEST_F(Hdr, AThreadEndingWithoutThePartsHasThemMadeHere) {
  engine::log::Capture capture;
  Renderer r = build();
  r.makes_behind = true;
  GatedMaker g;
  // Set before the maker can run, since the thread reads it without a lock. The maker then throws
  // every time, so the parts found below cannot have come from it.
  g.fail = true;
  HDR_MAKER = &g.maker;
  EXPECT_FALSE(hdr_made(r));
  g.open.set_value();
  while (!hdr_made(r)) std::this_thread::yield();
  EXPECT_TRUE(r.hdr_gpu.has_value());
  EXPECT_FALSE(r.hdr_coming);
  EXPECT_EQ(count(capture, "[hdr] its drawing's thread ended without it: made here"), 1u);
}

TEST_F(Hdr, AThreadThatCannotStartHasThemMadeHere) {
  engine::log::Capture capture;
  Renderer r = build();
  r.makes_behind = true;
  REFUSED_STARTS = 1;
  EXPECT_TRUE(hdr_made(r));
  EXPECT_TRUE(r.hdr_gpu.has_value());
  // The reason stands between the parentheses and varies, so only the text on either side of it is
  // compared.
  EXPECT_TRUE(capture.contains("[hdr] no thread for its drawing ("));
  EXPECT_TRUE(capture.contains("): made here"));
}

TEST_F(Hdr, MakeAheadWaitsForTheRunningThreadInsteadOfMakingASecondCopy) {
  Renderer r = build();
  r.makes_behind = true;
  GatedMaker g;
  HDR_MAKER = &g.maker;
  EXPECT_FALSE(hdr_made(r));
  r.makes_behind = false;
  // The gate must open before make_ahead, which waits for the thread: the other way round, both
  // would wait forever.
  g.open.set_value();
  r.changed = false;
  make_ahead(r, TextureFormat::bgra8unorm, true, r.looks);
  EXPECT_FALSE(r.changed);  // the same looks
  ASSERT_TRUE(r.hdr_gpu.has_value());
  EXPECT_EQ(r.hdr_gpu->module.inner, *g.module);
  EXPECT_EQ(*g.runs, 1);
  EXPECT_TRUE(r.finals.contains(TextureFormat::bgra8unorm));
  EXPECT_TRUE(r.hdr_gpu->finals.contains(TextureFormat::bgra8unorm));
  EXPECT_TRUE(counted_made());
  // A copy with one more place is unequal to the renderer's looks, so this time the change is
  // noted and the new looks are stored.
  engine::looks::Looks other = r.looks;
  other.places.push_back({"map1_s02", {{"shadows", "on"}}});
  make_ahead(r, TextureFormat::bgra8unorm, false, other);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.looks, other);
}

TEST_F(Hdr, ThePartsAndTheirFinalsByFormat) {
  Renderer r = build(true);
  ASSERT_TRUE(r.general_hdr.has_value());
  // The address is taken before make_hdr empties general_hdr; finding it again among the new parts
  // shows that the pipeline was moved over.
  const auto* general = r.general_hdr->pipelines.begin()->second.inner.get();
  make_hdr(r);
  ASSERT_TRUE(r.hdr_gpu.has_value());
  // The construction's HDR general set is taken, not made again.
  EXPECT_FALSE(r.general_hdr.has_value());
  bool found = false;
  for (const auto& [k, p] : r.hdr_gpu->general.pipelines) found |= p.inner.get() == general;
  EXPECT_TRUE(found);
  const HdrGpu& h = *r.hdr_gpu;
  EXPECT_EQ(h.grade.label(), "hdr grade");
  EXPECT_EQ(h.canvas_light.label(), "hdr canvas light");
  EXPECT_EQ(h.numbers.size(), 48u);
  EXPECT_TRUE(h.finals.empty());
  for (const auto& p : h.canvas) EXPECT_TRUE(p);

  struct Case {
    TextureFormat format;
    bool in_light;
  };
  for (const Case c : {Case{TextureFormat::bgra8unorm, true}, Case{TextureFormat::bgra8unorm_srgb, false},
                       Case{TextureFormat::rgba16float, false}}) {
    std::vector<Recorded> made;
    RECORDING = &made;
    make_hdr_final(r, c.format);
    // The second call for the same format must find the first one's pipeline, so just one
    // descriptor is recorded.
    make_hdr_final(r, c.format);
    // Cleared before the first ASSERT, which may leave the test early, and before the vector it
    // points at goes out of scope.
    RECORDING = nullptr;
    ASSERT_EQ(made.size(), 1u);
    const auto& d = made[0].descriptor;
    EXPECT_EQ(d.label, "hdr final");
    EXPECT_EQ(d.fragment->entry_point, "fs_final_hdr");
    EXPECT_EQ(d.fragment->constants.size(), c.in_light ? 1u : 0u);
    EXPECT_EQ(d.fragment->targets.at(0).format, c.format);
  }
  // On the card, every HDR output variant is made from the "hdr" module.
  const gpu::picture::OutputPaths paths{0xFFFF};
  EXPECT_TRUE(r.ask_final(TextureFormat::bgra8unorm, true, paths.masked(0xBE07)));
  EXPECT_TRUE(r.ask_shown(TextureFormat::rgba16float, true, paths));
  EXPECT_TRUE(r.ask_grade(true, paths.masked(0x41FC)));
  r.final_cache.wait_all();
  r.shown_cache.wait_all();
  r.grade_cache.wait_all();
  // The key needs the same masked paths as the ask above; with the unmasked ones it would name a
  // different variant.
  EXPECT_NE(r.final_cache.get(OutputKey{TextureFormat::bgra8unorm, true, paths.masked(0xBE07)}, true), nullptr);
  EXPECT_NE(r.shown_cache.get(OutputKey{TextureFormat::rgba16float, true, paths}, true), nullptr);
  EXPECT_NE(r.grade_cache.get(GradeKey{true, paths.masked(0x41FC)}, true), nullptr);
}

TEST_F(Hdr, DropUnmarkedLetsGoOfPartsMadeOnlyAhead) {
  Renderer r = build();
  make_hdr(r);
  r.up_front.waits_for_hdr = true;
  r.mark_asked();
  // Two things hold the parts in turn: first the up-front wait for HDR, then HDR being on, even
  // when true is passed. Only with HDR off and true passed do they go, and the wait flag is
  // cleared with them.
  EXPECT_EQ(r.drop_unmarked(false), 0u);
  EXPECT_TRUE(r.hdr_gpu.has_value());
  r.hdr_on = HdrOn{};
  EXPECT_EQ(r.drop_unmarked(true), 0u);
  EXPECT_TRUE(r.hdr_gpu.has_value());
  r.hdr_on.reset();
  r.drop_unmarked(true);
  EXPECT_FALSE(r.hdr_gpu.has_value());
  EXPECT_FALSE(r.up_front.waits_for_hdr);
}

TEST_F(Hdr, SettersNoteChanges) {
  Renderer r = build();
  engine::hdr::ProfileLook lit;
  lit.power = 0.5f;
  struct Case {
    std::optional<HdrOn> before, after;
    bool changed;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, false},
      {std::nullopt, HdrOn{}, true},
      {HdrOn{}, std::nullopt, true},
      {HdrOn{}, HdrOn{}, false},
      {HdrOn{}, HdrOn{{}, 1.0f}, true},
      {HdrOn{}, HdrOn{lit, 0.0f}, true},
  };
  for (const Case& c : cases) {
    r.hdr_on = c.before;
    // Reset each round, so that the fourth case, which expects no change, cannot read a true left
    // by the third.
    r.changed = false;
    set_hdr(r, c.after);
    EXPECT_EQ(r.changed, c.changed);
    EXPECT_EQ(r.hdr_on, c.after);
  }
  gpu::flames::Flames a;
  a.own = {{"torch", {}}, {"lamp", {}}};
  gpu::flames::Flames b = a;
  // The same two flames in the other order count as a change, because the order of the list is
  // compared too.
  std::swap(b.own[0], b.own[1]);
  r.flames = a;
  r.changed = false;
  set_flames(r, a);
  EXPECT_FALSE(r.changed);
  set_flames(r, b);
  EXPECT_TRUE(r.changed);
}

}  // namespace
}  // namespace engine_gpu_renderer_hdr_test

/*
 * Checks how a renderer makes its sets ahead of play: sweeps over whole mixes of settings, batches
 * made behind play, and the log lines that report both. prepare_also starts a sweep, repeated
 * calls to up_front_making move the work on and return how much is pending, and wait_up_front runs
 * it to the end. State is read and set directly in r.up_front, so a test can start from the middle
 * of a run. The HDR cases hold the maker thread at a gate through the global HDR_MAKER. At the end
 * a child process is run once for each mode and judged by its exit status and output.
 */
#include "engine/gpu/src/renderer/up_front.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <future>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/hdr.hpp"
#include "engine/gpu/tests/built.hpp"
#include "engine/gpu/tests/child.hpp"

namespace engine_gpu_renderer_up_front_test {
namespace {

using namespace gpu::renderer;
using gpu_backend::TextureFormat;

class UpFrontMaking : public gpu::testing::BuiltRenderer {
 protected:
  void TearDown() override {
    // HDR_MAKER is global and points into an object local to a test's body. It is cleared here so
    // that no later renderer calls through a dangling pointer, even when a test stops early at a
    // failed ASSERT.
    HDR_MAKER = nullptr;
    BuiltRenderer::TearDown();
  }
};

Mix in_force() {
  Mix m;
  m.names = {"in force"};
  m.picture = starting_picture();
  return m;
}

using gpu::testing::starting;

TEST_F(UpFrontMaking, ASweepMadeAtFirstLookSaysSoOnce) {
  Renderer r = build();
  const Mix m = in_force();
  // The sets in force are noted as drawn already, so the sweep below finds none to ask, returns 0
  // and still has to start, report and finish.
  r.up_front.drawn = r.prepared_of(m, 640, 480, TextureFormat::rgba16float);
  ASSERT_FALSE(r.up_front.drawn.empty());
  engine::log::Capture capture;
  EXPECT_EQ(r.prepare_also({m}, 640, 480, false), 0u);
  EXPECT_TRUE(capture.contains(fmt::format("[up-front] every setting: the settings in force {0} of {0} as drawn; 0 "
                                           "settings of 1 asked besides (0 sets, let go once made: kept in the "
                                           "driver's store) in",
                                           r.up_front.drawn.size())));
  EXPECT_TRUE(r.up_front.busy);
  ASSERT_TRUE(r.up_front.sweep.has_value());
  // A second sweep while this one is in progress asks nothing and says nothing.
  const std::size_t lines = capture.lines().size();
  EXPECT_EQ(r.prepare_also({m, m}, 640, 480, true), 0u);
  EXPECT_EQ(capture.lines().size(), lines);

  // The first poll finds nothing pending and closes the sweep. The second shows that a closed
  // sweep is not reported again, as the counts of 1 below confirm.
  EXPECT_EQ(r.up_front_making(), 0u);
  EXPECT_EQ(r.up_front_making(), 0u);
  EXPECT_EQ(starting(capture, "[up-front] every setting made: 0 settings, 0 sets besides, "), 1u);
  EXPECT_EQ(starting(capture, "[up-front] every setting: 0 sets let go (the driver's store keeps their programs)"), 1u);
  EXPECT_TRUE(r.up_front.sweep->done);
  EXPECT_FALSE(r.up_front.busy);
}

TEST_F(UpFrontMaking, SetsTheCallerSkipsAreNotNew) {
  Renderer r = build();
  const Mix m = in_force();
  Mix other = in_force();
  other.names = {"smooth switched"};
  // Flipped relative to the settings in force, so the two mixes differ whatever the starting
  // picture holds.
  other.picture.smooth = !m.picture.smooth;
  const std::vector<Prepared> before = r.prepared_of(m, 640, 480, TextureFormat::rgba16float);
  std::vector<Prepared> fresh;
  for (const Prepared& p : r.prepared_of(other, 640, 480, TextureFormat::rgba16float))
    if (std::find(before.begin(), before.end(), p) == before.end()) fresh.push_back(p);
  // With nothing fresh, the equalities below would hold without testing anything.
  ASSERT_FALSE(fresh.empty());
  // The sets of the settings in force were made in an earlier run.
  const auto earlier = [&](const Prepared& p) { return std::find(before.begin(), before.end(), p) != before.end(); };
  // Both mixes are passed, but sets for which the last argument returns true are left out of the
  // count and of sweep_sets. fresh was gathered in prepared_of's order, and the comparison after
  // this keeps to that order.
  EXPECT_EQ(r.prepare_also({m, other}, 640, 480, true, earlier), fresh.size());
  EXPECT_EQ(r.up_front.sweep_sets, fresh);
  r.wait_up_front();
}

TEST_F(UpFrontMaking, ANewSetIsAskedAndReported) {
  Renderer r = build();
  engine::log::Capture capture;
  // Nothing is noted as drawn and no skip is given, so each set of the mix counts as new.
  EXPECT_EQ(r.prepare_also({in_force()}, 640, 480, true), r.prepared_of(in_force(), 640, 480, TextureFormat::rgba16float).size());
  EXPECT_GT(r.up_front.sweep->sets, 0u);
  EXPECT_EQ(r.up_front.besides.size(), r.up_front.sweep_sets.size());
  // One line for each set plus one for the sweep as a whole. The colon right after \"setting\" in
  // this prefix keeps out the closing line, which begins \"every setting made: \".
  EXPECT_EQ(starting(capture, "[up-front] every setting: "), r.up_front.sweep_sets.size() + 1);
  EXPECT_TRUE(capture.contains(", kept made) in "));
  r.wait_up_front();
  EXPECT_TRUE(r.up_front.all_made && r.up_front.waited);
  EXPECT_EQ(starting(capture, "[up-front] every setting made: "), 1u);
  // Kept: nothing let go.
  EXPECT_EQ(starting(capture, "[up-front] every setting: 0 sets let go"), 0u);
  EXPECT_TRUE(capture.contains(fmt::format("[up-front] every program made: {} sets in all, the first picture of play waited",
                                           r.sets_count())));
}

TEST_F(UpFrontMaking, AnEmptyQueueStartsNothing) {
  Renderer r = build();
  r.up_front.behind_on = true;
  EXPECT_TRUE(r.ask_final(TextureFormat::bgra8unorm, false, OutputPaths{0}));
  const std::size_t pending = r.up_front_making();
  // The final asked above may or may not be ready by this poll, so 0 and 1 are both right. What
  // matters is that an empty list starts no batch even with behind_on set.
  EXPECT_LE(pending, 1u);
  EXPECT_FALSE(r.up_front.batch);
  engine::log::Capture capture;
  r.wait_up_front();
  EXPECT_TRUE(capture.contains("[up-front] every program made: 1 sets in all, the first picture of play waited "));
}

TEST_F(UpFrontMaking, ABatchBehindPlayMakesAMixAndLetsItGo) {
  Renderer r = build();
  SetKeys keys;
  keys.format = TextureFormat::bgra8unorm;
  keys.outputs = {OutputPaths{0}};
  r.up_front.behind_on = true;
  // One mix waits, so the single call below both takes it from the list and launches its sets. The
  // 3 it returns are the same 3 that the closing line reports as let go.
  r.up_front.behind.push_back({"mix b", keys.singles(), false, false});
  engine::log::Capture capture;
  // One single asks the final, the grade and the shown (twice the same key).
  EXPECT_EQ(r.up_front_making(), 3u);
  EXPECT_TRUE(r.up_front.batch);
  r.wait_up_front();
  EXPECT_FALSE(r.up_front.batch);
  EXPECT_EQ(r.sets_count(), 0u);  // asked unmarked, let go once made
  // The mix's list ran empty within the batch, so the batch's end reports it.
  EXPECT_TRUE(capture.contains(
      "[up-front] behind: 1 settings made, 0 still to make; 3 sets let go (the driver's store keeps their programs)"));
  // With the list empty a further poll starts no second batch, and the mix stays noted in made by
  // its label.
  EXPECT_EQ(r.up_front_making(), 0u);
  EXPECT_FALSE(r.up_front.batch);
  EXPECT_EQ(r.up_front.made, std::vector<std::string>{"mix b"});
  EXPECT_TRUE(r.up_front.behind.empty());
}

// ---- Sweeps waiting for the HDR parts ------------------------------------------

Mix with_hdr() {
  Mix m = in_force();
  m.names = {"hdr on"};
  m.hdr = engine::hdr::ProfileLook{};
  m.room = 4.0f;
  return m;
}

// A maker of the HDR parts held at a gate; failing ends its thread without them.
struct GatedHdr {
  // The order of these members matters: gate is taken from open, and maker copies gate. maker also
  // keeps this to read fail, so the object must stay where it is and outlive the maker's thread.
  // Set fail before the gate opens, and open it only once, since a second set_value throws.
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  bool fail = false;
  std::function<HdrGpu(HdrParts)> maker = [this, gate = gate](HdrParts parts) {
    gate.wait();
    if (fail) throw std::runtime_error("no parts");
    return make_hdr_gpu(std::move(parts));
  };
};

TEST_F(UpFrontMaking, ASweepWaitsForTheHdrPartsThenAsksItsSetsAgain) {
  Renderer r = build(true);
  GatedHdr g;
  // Set before the sweep is asked, because asking for a mix with HDR is what brings the maker into
  // use.
  HDR_MAKER = &g.maker;
  engine::log::Capture capture;
  // The count is above 0 although the HDR parts are missing. Passing true keeps the sets once
  // made, so that hdr_final can still find them after the wait.
  ASSERT_GT(r.prepare_also({in_force(), with_hdr()}, 640, 480, true), 0u);
  EXPECT_TRUE(r.up_front.waits_for_hdr);
  EXPECT_FALSE(r.hdr_gpu.has_value());
  // Not yet there: the sweep is not done however often it is polled.
  EXPECT_GE(r.up_front_making(), 1u);
  EXPECT_GE(r.up_front_making(), 1u);
  EXPECT_FALSE(r.up_front.sweep->done);
  // Looks for a final whose key has its second element set. Both maps are searched, because a set
  // that was asked sits in pending until it is done and in made afterwards.
  const auto hdr_final = [&] {
    for (const auto& [key, made] : r.final_cache.made)
      if (std::get<1>(key)) return true;
    for (const auto& [key, pending] : r.final_cache.pending)
      if (std::get<1>(key)) return true;
    return false;
  };
  EXPECT_FALSE(hdr_final()) << "asked before the parts: nothing launched";
  // Until this line the maker's thread is blocked; waiting for the sweep any earlier would never
  // end.
  g.open.set_value();
  r.wait_up_front();
  EXPECT_TRUE(r.hdr_gpu.has_value());
  EXPECT_TRUE(r.up_front.sweep->done);
  EXPECT_TRUE(hdr_final()) << "asked again once the parts came";
  EXPECT_EQ(starting(capture, "[up-front] every setting made: "), 1u);
  EXPECT_EQ(starting(capture, "[up-front] every setting: HDR's drawing not made"), 0u);
}

TEST_F(UpFrontMaking, ASweepWhoseHdrThreadEndsWithoutThePartsLeavesTheirSetsOut) {
  Renderer r = build(true);
  GatedHdr g;
  // The maker throws once the gate opens, which ends its thread without parts. The sweep must then
  // stop waiting, leave out the HDR sets, and still finish and report itself once.
  g.fail = true;
  HDR_MAKER = &g.maker;
  engine::log::Capture capture;
  ASSERT_GT(r.prepare_also({in_force(), with_hdr()}, 640, 480, false), 0u);
  EXPECT_TRUE(r.up_front.waits_for_hdr);
  g.open.set_value();
  r.wait_up_front();
  EXPECT_EQ(starting(capture, "[up-front] every setting: HDR's drawing not made, its sets left out"), 1u);
  EXPECT_FALSE(r.up_front.waits_for_hdr);
  EXPECT_FALSE(r.hdr_coming);
  EXPECT_FALSE(r.hdr_gpu.has_value());
  EXPECT_TRUE(r.up_front.sweep->done);
  EXPECT_EQ(starting(capture, "[up-front] every setting made: "), 1u);
}

// ---- Ending the making of further mixes ------------------------------------------

BehindSettings behind(const std::string& label, bool further) {
  SetKeys keys;
  keys.format = TextureFormat::bgra8unorm;
  keys.outputs = {OutputPaths{0}};
  return {label, keys.singles(), false, further};
}

// The part of the message shared by both ways of ending: the reason comes before it and the number
// of mixes let go follows the bracket.
constexpr std::string_view ENDED_TAIL =
    ": the mixes further than one switch away are not made behind the title and the Options this run (";

TEST_F(UpFrontMaking, ABatchThatMadeStagesTheOldWayEndsFurtherMakingWithItsReason) {
  Renderer r = build();
  // Not allowed to go on behind play: the batch ends and nothing new starts.
  r.up_front.behind_on = false;
  // One near mix and two further ones. Ending the further making drops the two, which is the \"2
  // waiting\" in the message, and leaves \"near\" in the list.
  r.up_front.behind = {behind("near", false), behind("far a", true), behind("far b", true)};
  // A batch is on its way and its asks had three stages made by translating.
  r.up_front.batch = true;
  r.up_front.translated->store(3);
  engine::log::Capture capture;
  r.also_making(0, false);
  ASSERT_TRUE(r.up_front.ended.has_value());
  EXPECT_EQ(r.up_front.ended->reason, "a batch of further mixes had to make 3 stages the old way");
  EXPECT_TRUE(capture.contains(fmt::format("[up-front] behind: a batch of further mixes had to make 3 stages the old "
                                           "way{}2 waiting let go); the settings in force and those one switch "
                                           "away as before",
                                           ENDED_TAIL)));
  // The count is taken back to 0 once it has been used, so these 3 stages are not charged to a
  // later batch.
  EXPECT_EQ(r.up_front.translated->load(), 0u);
  ASSERT_EQ(r.up_front.behind.size(), 1u);
  EXPECT_EQ(r.up_front.behind.front().label, "near");
  // Once only.
  r.end_further({"no programs file is read"});
  EXPECT_EQ(r.up_front.ended->reason, "a batch of further mixes had to make 3 stages the old way");
  EXPECT_EQ(starting(capture, "[up-front] behind: no programs file"), 0u);
  r.wait_up_front();
}

TEST_F(UpFrontMaking, NoStageFromTheProgramsFileStopsFurtherMixesBeforeTheyStart) {
  Renderer r = build();
  r.up_front.behind_on = true;
  r.up_front.behind = {behind("far", true), behind("far too", true)};
  // Already known before any batch begins, so the first poll drops both mixes instead of launching
  // one and judging it afterwards: nothing pending, no batch and no sets.
  r.up_front.no_file_stage = true;
  engine::log::Capture capture;
  EXPECT_EQ(r.up_front_making(), 0u);
  EXPECT_FALSE(r.up_front.batch) << "nothing started";
  EXPECT_EQ(r.sets_count(), 0u);
  EXPECT_TRUE(r.up_front.behind.empty());
  EXPECT_TRUE(capture.contains(fmt::format(
      "[up-front] behind: no stage came from the programs file{}2 waiting let go); the settings in force and those "
      "one switch away as before",
      ENDED_TAIL)));
}

TEST_F(UpFrontMaking, WhetherTheProgramsFileGaveAStageIsDecidedOnceAFrameIsDrawn) {
  using gpu_backend::programs::PROGRAM_COUNTS;
  Renderer r = build();
  // The counts are global to the process, so the one added here is taken off again at the end. The
  // checks between are EXPECTs, which let the test run on to that line when they fail.
  PROGRAM_COUNTS.not_held += 1;
  r.also_making(0, false);
  EXPECT_FALSE(r.up_front.no_file_stage.has_value()) << "no frame of play drawn yet";
  // An empty Prepared is enough to stand for a drawn frame. no_file_stage is an optional, so \"not
  // decided yet\" is told apart from a decided false.
  r.up_front.current = Prepared{};
  r.also_making(0, false);
  EXPECT_EQ(r.up_front.no_file_stage, true);
  PROGRAM_COUNTS.not_held -= 1;
}

// ---- A whole up-front run in the modes that make no sweep ---------------------------

// The settings in force made ahead and asked as the frames of play ask them,
// then waited for; prints the sets made on standard output.
TEST(Child, UpFrontRun) {
  // Does its work only in a process started by the Modes test below; in an ordinary run of the
  // tests it is skipped.
  if (!gpu::testing::in_child()) GTEST_SKIP() << "run by the modes' runs";
  auto& g = gpu::testing::shared_gpu();
  // Read before the renderer exists and compared after it is gone and the device has been polled,
  // so messages raised while it is torn down count too. The inner block is there to end the
  // renderer before that poll and before its folder is removed.
  const std::uint64_t messages = gpu_backend::validation_messages();
  const auto folder = gpu::testing::fresh_folder("up-front-child");
  {
    auto [resources, sight] = Renderer::parts(g.device, g.queue, folder);
    Renderer r = Renderer::with(g, std::move(resources), std::move(sight), false);
    const Mix m = in_force();
    make_ahead(r, TextureFormat::bgra8unorm, false, m.looks);
    // drawn is still empty at this point, so in the full mode the sweep has sets to ask. The other
    // modes make no sweep, and 0 is printed.
    const std::size_t swept = r.prepare_also({m}, 1280, 720, false);
    for (const Prepared& p : r.prepared_of(m, 1280, 720, TextureFormat::bgra8unorm)) {
      // marking is on only for the ask itself. Sets asked unmarked in a batch are let go once
      // made, whereas the count printed below must show these.
      r.marking = true;
      r.ask_keys(r.set_keys(p));
      r.marking = false;
      r.up_front.drawn.push_back(p);
    }
    r.wait_up_front();
    EXPECT_TRUE(r.up_front.all_made);
    std::size_t failed = 0;
    // Generic because the caches have different key types. A set whose making failed keeps its
    // entry in made without a value, and each such entry adds 1.
    const auto count = [&](const auto& cache) {
      for (const auto& [key, made] : cache.made) failed += !made.has_value();
    };
    count(r.scene_cache), count(r.looks_cache), count(r.area_marks_cache), count(r.ordered_cache);
    count(r.grade_cache), count(r.final_cache), count(r.shown_cache);
    // The parent test searches for this line's exact words, so a change here has to be made there
    // as well.
    fmt::print("made: sets {} failed {} programs {} swept {}\n", r.sets_count(), failed, r.programs().first, swept);
  }
  g.device.poll(gpu_backend::Maintain::wait);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(gpu_backend::validation_messages(), messages);
  std::fflush(stdout);
}

// The child's log is read from its error stream and the line of counts from its standard output.
// The sweep's two prefixes must be present in the full mode and absent in the others, while the
// closing \"every program made\" is expected in each.
TEST(Modes, EachModeMakesEverySetOfTheSettingsInForceAndOnlyTheFullOneSweeps) {
  if (gpu::testing::in_child()) GTEST_SKIP();
  const auto folder = gpu::testing::fresh_folder("up-front-modes");
  for (const auto& [mode, number] : {std::pair{"off", 0}, std::pair{"simple", 1}, std::pair{"full", 2}}) {
    const auto ran = gpu::testing::run_child("UpFrontRun", {std::string("UP_FRONT=") + mode}, folder);
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_NE(ran.err.find(fmt::format("[up-front] mode {}\n", number)), std::string::npos) << ran.err;
    const bool sweeps = number == 2;
    EXPECT_EQ(ran.err.find("[up-front] every setting made: ") != std::string::npos, sweeps) << mode;
    EXPECT_EQ(ran.err.find("[up-front] every setting: ") != std::string::npos, sweeps) << mode;
    EXPECT_NE(ran.err.find("[up-front] every program made: "), std::string::npos);
    EXPECT_EQ(ran.err.find("could not be made"), std::string::npos) << ran.err;
    const auto at = ran.out.find("made: sets ");
    ASSERT_NE(at, std::string::npos) << ran.out;
    // Cuts out just the one line. If the newline were missing, the length would run past the end
    // and substr would take the rest of the output.
    const std::string line = ran.out.substr(at, ran.out.find('\n', at) - at);
    // The spaces on both sides matter: \"failed 10 \" does not contain \" failed 0 \". In the same
    // way a line ending in \"swept 10\" does not end with \" swept 0\".
    EXPECT_NE(line.find(" failed 0 "), std::string::npos) << line;
    EXPECT_EQ(line.find("made: sets 0 "), std::string::npos) << "sets were asked";
    EXPECT_EQ(line.ends_with(" swept 0"), !sweeps) << line;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace engine_gpu_renderer_up_front_test

#include "engine/gpu/src/renderer/up_front.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/tests/built.hpp"

namespace {

using namespace gpu::renderer;
using gpu_backend::TextureFormat;

using UpFrontMaking = gpu::testing::BuiltRenderer;

Mix in_force() {
  Mix m;
  m.names = {"in force"};
  m.picture = starting_picture();
  return m;
}

std::size_t starting(const engine::log::Capture& c, std::string_view text) {
  std::size_t n = 0;
  for (const auto& line : c.lines()) n += line.rfind(text, 0) == 0;
  return n;
}

TEST_F(UpFrontMaking, ASweepMadeAtFirstLookSaysSoOnce) {
  Renderer r = build();
  const Mix m = in_force();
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

  EXPECT_EQ(r.up_front_making(), 0u);
  EXPECT_EQ(r.up_front_making(), 0u);
  EXPECT_EQ(starting(capture, "[up-front] every setting made: 0 settings, 0 sets besides, "), 1u);
  EXPECT_EQ(starting(capture, "[up-front] every setting: 0 sets let go (the driver's store keeps their programs)"), 1u);
  EXPECT_TRUE(r.up_front.sweep->done);
  EXPECT_FALSE(r.up_front.busy);
}

TEST_F(UpFrontMaking, ANewSetIsAskedAndReported) {
  Renderer r = build();
  engine::log::Capture capture;
  EXPECT_EQ(r.prepare_also({in_force()}, 640, 480, true), r.prepared_of(in_force(), 640, 480, TextureFormat::rgba16float).size());
  EXPECT_GT(r.up_front.sweep->sets, 0u);
  EXPECT_EQ(r.up_front.besides.size(), r.up_front.sweep_sets.size());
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
  EXPECT_EQ(r.up_front_making(), 0u);
  EXPECT_FALSE(r.up_front.batch);
  EXPECT_EQ(r.up_front.made, std::vector<std::string>{"mix b"});
  EXPECT_TRUE(r.up_front.behind.empty());
}

}  // namespace

// What a headless run does beside its pictures, end to end on the software
// GPU over the synthetic data folder: the still readout in the margin, and
// the every-mix list that ends the process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/src/headless.hpp"
#include "app/src/png_read.hpp"
#include "app/tests/child.hpp"
#include "engine/core/src/files.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::headless::beside_test {
namespace {

namespace fs = std::filesystem;

struct Trial {
  ::testing::temp_folder::Folder folder{"qm-headless-beside"};
  Options options(std::uint64_t frames) const {
    auto written = ::testing::data_folder::stepping().write(folder.path() / "data");
    EXPECT_TRUE(written.ok()) << written.error();
    Options o;
    o.data = folder.path() / "data";
    o.out = folder.path() / "out";
    o.frames = frames;
    return o;
  }
};

// "list" ends the process once every program text is listed; the named
// values and the sound log are written out before it.
TEST(Beside, TheEveryMixListEndsTheProcessAfterWritingOut) {
  Trial r;
  Options o = r.options(3);
  o.named = r.folder.path() / "named.jsonl";
  o.sound_log = r.folder.path() / "sound.log";
  const auto ended = testing_child::in_child(r.folder.path() / "child", [&] {
    ::setenv("EVERY_MIX", "list", 1);
    engine::Status ran = run(o);
    return ran.ok() ? 3 : 4;  // either means the walk did not end the process
  });
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_NE(ended.err.find("[every-mix] every program text listed: "), std::string::npos) << ended.err;
  EXPECT_TRUE(fs::is_regular_file(*o.named));
  EXPECT_TRUE(fs::is_regular_file(*o.sound_log));
  EXPECT_FALSE(fs::exists(o.out / "counters.txt")) << "the run does not go on past the list";
}

// The still readout lies in the margin right of the picture, from row 8
// (4 points at 2 pixels a point).
TEST(Beside, TheStillReadoutLiesBesideThePicture) {
  Trial r;
  Options o = r.options(2);
  o.at = {2};
  o.width = 1600;
  o.height = 900;
  o.readout = 2;
  engine::Status ran = run(o);
  ASSERT_TRUE(ran.ok()) << ran.error();
  auto bytes = engine::files::read_whole(o.out / "frame-000002.png", 64 << 20);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  auto decoded = png_read::decode(bytes.value(), {});
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  const png_read::Decoded& p = decoded.value();
  ASSERT_EQ(p.width, 1600u);
  const auto lit_in = [&](std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1) {
    for (std::uint32_t y = y0; y < y1; ++y)
      for (std::uint32_t x = x0; x < x1; ++x) {
        const std::size_t i = (std::size_t{y} * p.width + x) * p.channels;
        if (p.bytes[i] | p.bytes[i + 1] | p.bytes[i + 2]) return true;
      }
    return false;
  };
  EXPECT_FALSE(lit_in(1400, 1600, 0, 8)) << "above the sheet";
  EXPECT_TRUE(lit_in(1400, 1600, 8, 60)) << "the frames line";
  EXPECT_TRUE(lit_in(1400, 1600, 400, 800)) << "the lower panels";
  EXPECT_FALSE(lit_in(0, 200, 0, 900)) << "nothing on the left";
}

}  // namespace
}  // namespace quellmoor_vantorel::headless::beside_test

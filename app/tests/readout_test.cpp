// The performance readout: the thirds rule, the kept histories, the sheet's
// size and placement, the sampler over a made-up machine and the thread.
#include "app/src/readout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

#include "engine/core/src/log.hpp"
#include "testing/src/hang.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::readout {
namespace {

namespace fs = std::filesystem;

const Faces& faces() {
  static const std::optional<Faces> f = load_faces();
  if (!f) std::abort();  // the setup installs the monospaced font
  return *f;
}

TEST(Readout, TheThirdsRule) {
  struct Case {
    double x;
    std::uint8_t tone;
  };
  for (const Case& c : {Case{std::numeric_limits<double>::quiet_NaN(), 2}, Case{0, 2}, Case{1.0 / 3.0, 2},
                        Case{0.34, 3}, Case{2.0 / 3.0, 3}, Case{0.67, 4}, Case{1, 4},
                        // temperatures as the power panels show them: (t - 30) / 70
                        Case{(53 - 30) / 70.0, 2}, Case{(100 - 30) / 70.0, 4}})
    EXPECT_EQ(thirds(c.x), c.tone) << c.x;
}

TEST(Readout, KeptSeries) {
  Kept kept;
  Reading r;
  r.clusters = {{"CPU", 2000, 0.505}};
  r.processor_watts = 2;
  r.processor_celsius = 40;
  kept.update(r);
  r.processor_watts = 4;
  r.processor_celsius = 50;
  kept.update(r);
  EXPECT_DOUBLE_EQ(kept.processor.watts, 3);  // the previous newest and the new reading
  r.processor_watts = 0;
  r.processor_celsius.reset();
  kept.update(r);
  EXPECT_DOUBLE_EQ(kept.processor.watts, 2);
  EXPECT_EQ(kept.processor.history, (std::vector<std::uint64_t>{0, 4000, 2000}));
  r.processor_watts = 1;
  kept.update(r);
  EXPECT_DOUBLE_EQ(kept.processor.watts, 1);  // after a 0: the reading alone
  // A missing temperature: the list smoothed from oldest to newest.
  // [50, 40] gives 0.2 × 40 + 0.8 × 50 = 48, and [48, 50, 40] gives 48 again.
  ASSERT_EQ(kept.processor_celsius.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(kept.processor_celsius[i], (std::array<float, 4>{48, 48, 50, 40}[i]));
  // Fewer than two values: nothing is pushed.
  Kept one;
  Reading none;
  none.graphics_celsius = 60;
  one.update(none);
  none.graphics_celsius.reset();
  one.update(none);
  EXPECT_EQ(one.graphics_celsius, (std::vector<float>{60}));
  EXPECT_TRUE(one.processor_celsius.empty());
  // Shares in whole percents, halves away from zero; clusters rebuilt when their count changes.
  EXPECT_EQ(kept.clusters.at(0).shares.history.front(), 51u);
  r.clusters = {{"E", 900, 0.25}, {"P", 3000, 0.75}};
  kept.update(r);
  ASSERT_EQ(kept.clusters.size(), 2u);
  EXPECT_EQ(kept.clusters[1].shares.history, (std::vector<std::uint64_t>{75}));
  // At most 64 values.
  for (int i = 0; i < 70; ++i) kept.update(r);
  EXPECT_EQ(kept.memory.size(), 64u);
  EXPECT_EQ(kept.processor_celsius.size(), 8u);
}

TEST(Readout, FansTexts) {
  struct Case {
    std::vector<std::uint32_t> rpm;
    std::string text;
  };
  for (const Case& c : {Case{{}, ""}, Case{{0, 0}, "fans off"}, Case{{1200, 0, 900}, "1200/0/900 rpm"}}) {
    Kept kept;
    Reading r;
    r.fans_rpm = c.rpm;
    kept.update(r);
    EXPECT_EQ(kept.fans, c.text);
  }
}

TEST(Readout, TheExampleReadings) {
  const Example e = example();
  EXPECT_EQ(e.pictures_a_second, 120u);
  const std::vector<Panel> panels = e.kept.panels();
  std::vector<std::string> titles;
  for (const Panel& p : panels) titles.push_back(p.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"E-CPU", "P-CPU", "GPU", "RAM", "CPU", "GPU", "ANE", "Total"}));
  // The newest sample is k = 13 (m = 1); the one before k = 12 (m = 4).
  EXPECT_EQ(panels[0].history.size(), 14u);
  EXPECT_EQ(panels[0].history.front(), 26u);
  EXPECT_EQ(panels[0].value, "26%");
  EXPECT_EQ(panels[0].extra->first, "@ 1382 MHz");
  EXPECT_EQ(panels[3].value, "41%");
  EXPECT_EQ(panels[3].extra->first, "9.88 GB");
  EXPECT_EQ(panels[3].history.front(), 40u);
  EXPECT_EQ(panels[3].top, 100u);
  EXPECT_EQ(panels[4].value, "2.55W");  // (2.50 + 2.60) / 2
  EXPECT_EQ(panels[4].extra, (std::pair{std::string("54°C"), std::uint8_t{3}}));
  EXPECT_EQ(panels[6].value, "0.00W");
  EXPECT_EQ(panels[6].top, 2000u);  // all below the floor: the floor fills the graph
  EXPECT_FALSE(panels[6].extra);
  EXPECT_EQ(panels[7].extra->first, "fans off");
}

// Whether a pixel of the picture has anything on it.
bool marked(const Picture& p, std::uint32_t x, std::uint32_t y) { return (*p.pixels)[(std::size_t{y} * p.width + x) * 4 + 3] != 0; }

TEST(Readout, ASheetWithoutPanels) {
  // 1600 wide, the picture on 200..1400: 200 pixels of room on either side.
  for (const bool left : {false, true}) {
    for (const std::optional<std::uint32_t> fps : {std::optional<std::uint32_t>(120), std::optional<std::uint32_t>()}) {
      const auto p = picture(1.0f, faces(), {1, left, {1600, 900}, {200, 1400}}, fps, nullptr);
      ASSERT_TRUE(p);
      EXPECT_EQ(p->pixels->size(), std::size_t{p->width} * p->height * 4);
      const std::uint32_t cell = p->width / 7;
      EXPECT_EQ(p->width, 7 * cell);
      EXPECT_EQ(p->top, 4);
      EXPECT_EQ(p->left, (left ? 0 : 1400) + static_cast<std::int32_t>(std::lround((200.0 - 16 * cell) / 2)));
      bool any = false;
      for (std::uint32_t y = 0; y < p->height; ++y)
        for (std::uint32_t x = 0; x < p->width; ++x) any = any || marked(*p, x, y);
      EXPECT_TRUE(any);
    }
  }
  // The glyph size: (room - 4) / 16 / digit advance, or the height's share.
  const auto tall = picture(1.0f, faces(), {1, false, {1600, 900}, {200, 1400}}, 120, nullptr);
  const auto short_window = picture(1.0f, faces(), {1, false, {1600, 400}, {200, 1400}}, 120, nullptr);
  ASSERT_TRUE(tall && short_window);
  EXPECT_LT(short_window->height, tall->height);
}

TEST(Readout, TooLittleRoomGivesNoPicture) {
  // Glyphs below 7 pixels a point: none. 60 pixels of room give size 6,
  // 70 give size 7 (the digit's advance is about half the size).
  EXPECT_FALSE(picture(1.0f, faces(), {1, false, {1600, 900}, {0, 1540}}, 60, nullptr));
  EXPECT_TRUE(picture(1.0f, faces(), {1, false, {1600, 900}, {0, 1530}}, 60, nullptr));
  EXPECT_FALSE(picture(2.0f, faces(), {1, true, {1600, 900}, {100, 1500}}, 60, nullptr));
  // The end column beyond the window leaves no room on the right.
  EXPECT_FALSE(picture(1.0f, faces(), {1, false, {1600, 900}, {0, 1700}}, 60, nullptr));
  EXPECT_TRUE(picture(1.0f, faces(), {1, false, {1600, 900}, {0, 1400}}, 60, nullptr));
}

// The least room and window height the sheet fits in: at both it fits, one
// pixel short of either it does not, on either side, at either scale.
TEST(Readout, TheSheetFitsFromItsLeastRoomAndHeightOn) {
  for (const float scale : {1.0f, 2.0f}) {
    const std::optional<Least> least = least_room(scale, faces());
    ASSERT_TRUE(least);
    const std::uint32_t W = 3000, first = 1000, end = 2000;
    struct Case {
      std::uint32_t room, rows;
      bool fits;
    };
    const Case cases[] = {
        {least->room - 1, least->rows, false}, {least->room, least->rows, true},
        {least->room + 1, least->rows, true},  {least->room, least->rows - 1, false},
        {least->room, least->rows + 1, true},  {least->room - 1, least->rows - 1, false},
    };
    for (const Case& c : cases)
      for (const std::uint8_t kind : {1, 2})
        for (const bool left : {false, true}) {
          // The room on the asked side; the other side far wider.
          const Layout layout{kind, left, {left ? c.room + (end - first) + W : end + c.room, c.rows},
                              left ? std::pair{c.room, c.room + (end - first)} : std::pair{first, end}};
          const Example e = example();
          EXPECT_EQ(picture(scale, faces(), layout, 120, &e.kept).has_value(), c.fits)
              << "scale " << scale << ", room " << c.room << ", rows " << c.rows << ", kind " << int(kind)
              << (left ? ", left" : ", right");
        }
  }
  // 2 pixels a point, as the still readout draws: a 720 rows high window is short.
  const std::optional<Least> still = least_room(2.0f, faces());
  ASSERT_TRUE(still);
  EXPECT_GT(still->rows, 720u);
}

TEST(Readout, TheFullSheetHasSixteenColumnsAndEveryPanel) {
  const Example e = example();
  const auto full = picture(2.0f, faces(), {2, false, {1600, 900}, {200, 1400}}, 120, &e.kept);
  const auto simple = picture(2.0f, faces(), {1, false, {1600, 900}, {200, 1400}}, 120, &e.kept);
  ASSERT_TRUE(full && simple);
  const std::uint32_t cell = simple->width / 7;
  EXPECT_EQ(full->width, 16 * cell);
  const std::uint32_t line = simple->height;
  // g graph lines per panel: rows = (900 - (8 + 20)) / line, per panel (rows - 1) / 8.
  const std::int64_t rows = (900 - 28) / line;
  const std::int64_t per = (rows - 1) / 8;
  const std::int64_t g = per < 3 ? 1 : std::min<std::int64_t>(per - 2, 8);
  EXPECT_EQ(full->height, line * (1 + (g + 2) * 8));
  EXPECT_LE(full->top + static_cast<std::int64_t>(full->height), 900);
}

TEST(Readout, PicturesASecond) {
  // A second with nothing presented: 0, and the remembered time moves on.
  std::uint64_t remembered = (std::uint64_t{5'000'000} << 24) | 10;
  EXPECT_EQ(pictures_a_second(remembered, remembered, 1'000'000), 0u);
  EXPECT_EQ(remembered, (std::uint64_t{6'000'000} << 24) | 10);
  // 60 pictures in the 0.5 s since: measured from the moved-on time.
  EXPECT_EQ(pictures_a_second(remembered, (std::uint64_t{6'500'000} << 24) | 70, 1'000'000), 120u);
  // Equal times take the time since the last sample; both 0 give 0.
  EXPECT_EQ(pictures_a_second(remembered, (std::uint64_t{6'500'000} << 24) | 100, 1'000'000), 30u);
  EXPECT_EQ(pictures_a_second(remembered, (std::uint64_t{6'500'000} << 24) | 101, 0), 0u);
  // The count wraps at 2^24.
  remembered = (std::uint64_t{1'000'000} << 24) | 0xFFFFFE;
  EXPECT_EQ(pictures_a_second(remembered, (std::uint64_t{2'000'000} << 24) | 2, 1'000'000), 4u);
}

// A machine of its own under a temporary root.
struct Machine {
  ::testing::temp_folder::Folder folder{"qm-readout"};
  std::chrono::steady_clock::time_point now{};
  fs::path root() const { return folder.path(); }
  void put(const std::string& name, const std::string& text) const {
    fs::create_directories((root() / name).parent_path());
    std::ofstream(root() / name) << text;
  }
  void stat(std::uint64_t busy0, std::uint64_t idle0, std::uint64_t busy1, std::uint64_t idle1) const {
    put("proc/stat", fmt::format("cpu  1 2 3 4 5 6 7 8 9 10\ncpu0 {} 0 0 {} 0 0 0 0 0 0\ncpu1 {} 0 0 {} 0 0 0 0 0 0\nintr 1\n",
                                 busy0, idle0, busy1, idle1));
  }
  Sampler::Clock clock() {
    return [this] { return now; };
  }
};

TEST(Readout, TheSamplerReadsTheMachinesFiles) {
  Machine m;
  m.stat(100, 100, 100, 100);
  m.put("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "2000000\n");
  m.put("sys/devices/system/cpu/cpu1/cpufreq/cpuinfo_max_freq", "4000000\n");
  m.put("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "1500000\n");
  m.put("sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "3200000\n");
  m.put("proc/meminfo", "MemTotal:       16000000 kB\nMemFree: 1 kB\nMemAvailable:    4000000 kB\n");
  m.put("proc/pressure/memory", "some avg10=12.60 avg60=1.00 avg300=0.00 total=1\nfull avg10=2.00 avg60=0 avg300=0 total=1\n");
  m.put("sys/class/powercap/intel-rapl:0/name", "package-0\n");
  m.put("sys/class/powercap/intel-rapl:0/energy_uj", "999000000\n");
  m.put("sys/class/powercap/intel-rapl:0/max_energy_range_uj", "1000000000\n");
  m.put("sys/class/hwmon/hwmon0/name", "coretemp\n");
  m.put("sys/class/hwmon/hwmon0/temp1_input", "61500\n");
  m.put("sys/class/hwmon/hwmon1/name", "fans\n");
  m.put("sys/class/hwmon/hwmon1/fan1_input", "1800\n");
  m.put("sys/class/hwmon/hwmon1/fan2_input", "0\n");
  auto made = Sampler::make(m.root(), m.clock());
  ASSERT_TRUE(made.ok()) << made.error();
  Sampler& s = made.value();
  m.stat(175, 125, 110, 190);
  m.put("sys/class/powercap/intel-rapl:0/energy_uj", "3000000\n");  // wrapped: 1 + 3 J
  m.now += std::chrono::seconds(2);
  const auto read = s.read();
  ASSERT_TRUE(read.ok()) << read.error();
  const Reading& r = read.value();
  ASSERT_EQ(r.clusters.size(), 2u);
  EXPECT_EQ(r.clusters[0].name, "E");
  EXPECT_EQ(r.clusters[0].mhz, 1500u);
  EXPECT_DOUBLE_EQ(r.clusters[0].usage, 0.75);
  EXPECT_EQ(r.clusters[1].name, "P");
  EXPECT_EQ(r.clusters[1].mhz, 3200u);
  EXPECT_DOUBLE_EQ(r.clusters[1].usage, 0.1);
  EXPECT_EQ(r.memory_total, 16000000ull * 1024);
  EXPECT_EQ(r.memory_used, 12000000ull * 1024);
  EXPECT_EQ(r.pressure, (std::pair{std::uint8_t{13}, std::uint8_t{1}}));
  EXPECT_DOUBLE_EQ(r.processor_watts, 2.0);
  EXPECT_DOUBLE_EQ(r.combined_watts, 2.0);
  EXPECT_EQ(r.total_watts, 0);
  EXPECT_EQ(r.processor_celsius, 61.5f);
  EXPECT_FALSE(r.graphics_celsius);
  EXPECT_EQ(r.fans_rpm, (std::vector<std::uint32_t>{1800, 0}));
}

TEST(Readout, TheSamplerLeavesOutWhatItCannotRead) {
  Machine m;
  EXPECT_FALSE(Sampler::make(m.root(), m.clock()).ok());
  m.stat(1, 1, 1, 1);
  m.put("proc/meminfo", "MemTotal: lots\nMemAvailable: 5 kB\n");
  m.put("proc/pressure/memory", "some avg10=nan\n");
  m.put("sys/class/hwmon/hwmon0/name", "coretemp\n");
  m.put("sys/class/hwmon/hwmon0/temp1_input", "-\n");
  auto made = Sampler::make(m.root(), m.clock());
  ASSERT_TRUE(made.ok());
  const auto read = made.value().read();
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read.value().clusters.size(), 1u);
  EXPECT_EQ(read.value().clusters[0].name, "CPU");
  EXPECT_EQ(read.value().clusters[0].usage, 0);
  EXPECT_EQ(read.value().memory_total, 0u);
  EXPECT_FALSE(read.value().pressure);
  EXPECT_FALSE(read.value().processor_celsius);
  fs::remove(m.root() / "proc/stat");
  EXPECT_FALSE(made.value().read().ok());
}

// The thread over a shared state, without a device: strips carry no pixels.
struct Running {
  std::shared_ptr<Shared> shared;
  std::thread thread;
  explicit Running(Params p, ThreadParts parts) : shared(std::make_shared<Shared>(p)) {
    thread = std::thread([s = shared, parts = std::move(parts)] { body(s, parts); });
  }
  ~Running() {
    shared->mode = 0;
    shared->wake.release();
    thread.join();
  }
  // The next strip left (a bound only against a hang).
  std::optional<Strip> next() {
    std::optional<Strip> left;
    ::testing::hang::eventually(
        [&] {
          std::lock_guard lock(shared->lock);
          if (!shared->strip || shared->taken) return false;
          shared->taken = true;
          left = shared->strip;
          return true;
        },
        std::chrono::milliseconds(10));
    return left;
  }
};

Params params(std::uint8_t mode, std::uint32_t w, std::uint32_t h, std::uint32_t first, std::uint32_t end) {
  return {mode, std::uint64_t{w} << 32 | h, 1.0f, std::uint64_t{first} << 32 | end};
}

TEST(Readout, TheThreadLeavesStripsAndEndsWhenTurnedOff) {
  engine::log::Capture capture;
  ThreadParts parts;
  parts.faces = [] { return std::optional<Faces>(faces()); };
  parts.sampler = []() -> engine::Result<Sampler> { return engine::fail("nothing here"); };
  {
    Running r(params(2, 1600, 900, 200, 1400), parts);
    const auto first = r.next();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->picture);
    EXPECT_EQ(first->params, params(2, 1600, 900, 200, 1400));
    EXPECT_GE(first->place[0], 1400u);
    // A resize: a strip for the new size, here without room.
    r.shared->size = std::uint64_t{1200} << 32 | 900;
    r.shared->wake.release();
    std::optional<Strip> later;
    do later = r.next();
    while (later && later->params.size != (std::uint64_t{1200} << 32 | 900));
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->picture);
  }
  EXPECT_TRUE(capture.contains("[readout] on columns "));
  EXPECT_TRUE(capture.contains(" of the window's 1600x900 pixels, 1 pixels a point; the picture on 200..1400"));
  const std::optional<Least> least = least_room(1.0f, faces());
  ASSERT_TRUE(least);
  EXPECT_TRUE(capture.contains(fmt::format(
      "[readout] no room beside the picture (on columns 200..1400 of the window's 1200x900 pixels, 1 pixels a point): "
      "nothing drawn: the sheet needs {} pixels beside the picture and a window {} pixels high, here 0 and 900",
      least->room, least->rows)));
  EXPECT_TRUE(capture.contains("[readout] the load sampler reads nothing on this machine (nothing here): the pictures a second alone"));
}

TEST(Readout, NoFontEndsTheThread) {
  engine::log::Capture capture;
  ThreadParts parts;
  parts.faces = [] { return std::optional<Faces>(); };
  auto shared = std::make_shared<Shared>(params(1, 1600, 900, 200, 1400));
  body(shared, parts);
  EXPECT_TRUE(shared->stopped.load());
  EXPECT_TRUE(capture.contains("[readout] no system font of even columns found: no readout"));
  EXPECT_FALSE(load_faces({"/no/such.ttf"}, {"/no/such-bold.ttf"}, ""));
}

// The headless run's still readout without a font: none, and one line says why.
TEST(Readout, TheStillReadoutWithoutAFontSaysWhy) {
  engine::log::Capture capture;
  const auto strip = still(2, false, {1296, 780}, {128, 1168}, example(), gpu_backend::Device{},
                           [] { return std::optional<Faces>(); });
  EXPECT_FALSE(strip);
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[readout] no system font of even columns found: no readout"});
}

}  // namespace
}  // namespace quellmoor_vantorel::readout

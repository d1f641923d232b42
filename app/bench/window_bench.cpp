// The window's own work once a refresh: every step of a drawn frame around a
// renderer that draws nothing, beside a refresh at 240 Hz (its share is
// the "share" counter; the aim is under 2 %). And the walk behind the title:
// one refresh's 16 steps over mixes that each bring new sets (aim: under
// 1 ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "app/src/window/making.hpp"
#include "app/src/window/window_draw.hpp"
#include "engine/core/src/log.hpp"

namespace window_bench {
namespace {

using namespace quellmoor_vantorel::window;

// Nanoseconds in one refresh at 240 Hz, about 4,166,667. The 2 % aim is therefore about 83,333 ns
// for a whole drawn frame.
constexpr double REFRESH_240_NS = 1e9 / 240.0;

// A renderer that answers at once and draws nothing.
struct Quiet final : Drawer {
  // A member because asked() returns a reference, which must outlive the call.
  std::vector<std::string> none;
  std::uint64_t next = 0;
  // The size is fixed at 1920 x 1080, the same as drawable_view() gives and the walk below plans
  // for, so no iteration meets a resize.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> next_drawable() override { return std::pair{1920u, 1080u}; }
  Target drawable_view() override { return {{}, 1920, 1080}; }
  void present() override {}
  // Dropped as if they had been taken up, so the list cannot grow from one iteration to the next
  // and weigh on the timing.
  void sync_textures(engine::draw2d::Textures& t) override { t.changes.clear(); }
  void set_flames(const gpu::flames::Flames&) override {}
  void set_hdr(std::optional<HdrHanded>) override {}
  bool repeats(const engine::scene::Frames&, const engine::draw2d::Canvas&, std::pair<std::uint32_t, std::uint32_t>,
               float) override {
    // No frame counts as a repeat of the last one.
    return false;
  }
  std::uint8_t way(bool, std::pair<std::uint32_t, std::uint32_t>) override { return 1; }
  Target held_picture() override { return {}; }
  void show(const Target&) override {}
  void draw_coming(const engine::draw2d::Canvas&, const Target&) override {}
  void ask(const engine::scene::Frame&) override {}
  std::pair<std::uint64_t, std::uint64_t> again_counts() const override { return {}; }
  const gpu::device::Gpu* gpu() const override { return nullptr; }
  gpu::renderer::Renderer* renderer() override { return nullptr; }
  void set_sizes(const std::vector<std::pair<std::uint32_t, std::uint32_t>>&) override {}
  bool has_up_front() const override { return true; }
  bool waited() override { return true; }
  bool making() override { return false; }
  void wait() override {}
  void every_setting(const std::vector<MixSettings>&, std::pair<std::uint32_t, std::uint32_t>, bool,
                     const Prepared&) override {}
  void behind(const std::vector<MixSettings>&, std::pair<std::uint32_t, std::uint32_t>, const Prepared&, bool,
              bool) override {}
  std::vector<std::uint64_t> sets_of(const MixSettings&, std::pair<std::uint32_t, std::uint32_t>) override {
    // A braced list is evaluated from left to right, so the increment comes before both products:
    // the first call gives 1, 7, 13 and the second 2, 14, 26.
    return {++next, next * 7, next * 13};
  }
  bool further_behind() override { return true; }
  std::size_t behind_length() const override { return 0; }
  std::pair<std::uint64_t, std::uint64_t> programs() override { return {}; }
  std::uint64_t cache_changes() const override { return 0; }
  const std::vector<std::string>& asked() const override { return none; }
  bool every_setting_under_way() const override { return false; }
  bool busy() const override { return false; }
  std::uint8_t pack_state() const override { return 2; }
  std::vector<std::string> newly_made() override { return {}; }
};

// The drawing is set up once, outside the timed loop. A clock of its own runs around the loop
// because the share counter needs the total time as a number.
void BM_WindowRefresh(benchmark::State& state) {
  engine::log::Capture quiet;
  auto two_d = std::make_shared<quellmoor_vantorel::play::TwoD>();
  Prepared record;
  record.first_start = false;
  WindowDraw drawing(std::make_unique<Quiet>(), two_d, std::move(record), Clock::now());
  drawing.asks = std::make_shared<platform::asks::WindowAsks>();
  engine::scene::Frames frames;
  bool flip = false;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The mix changes every other refresh: the planning runs half the time.
    two_d->shown_values.picture.smooth = (flip = !flip);
    drawing.draw({{}, frames, 0.5f, true});
  }
  // Read straight after the loop, before the counter is worked out.
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  // Percent of a 240 Hz refresh.
  state.counters["share"] = 100.0 * ns / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1)) / REFRESH_240_NS;
}
BENCHMARK(BM_WindowRefresh)->Unit(benchmark::kMicrosecond);

// Times the walk alone: the plan is made once before the loop, and the same planning then goes
// through all the iterations, each walk taking it as the one before left it.
void BM_WalkOneRefresh(benchmark::State& state) {
  engine::log::Capture quiet;
  Quiet maker;
  Prepared record;
  record.first_start = false;
  quellmoor_vantorel::play::ForDrawing values;
  values.title_or_options = true;
  engine::looks::Looks looks;
  std::optional<engine::hdr::Looks> profiles;
  const MakingNow now{values, {1920, 1080}, 1080, looks, profiles, 1.0f, 2, false, FirstStartHolds::OneSwitchAway,
                      Clock::now(), Clock::now()};
  Planning planning;
  plan(planning, maker, record, now);
  for (auto _ : state) walk(planning, maker, record, now);
}
BENCHMARK(BM_WalkOneRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace window_bench

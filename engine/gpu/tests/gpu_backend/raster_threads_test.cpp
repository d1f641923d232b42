// The software card's raster threads: off for an instance without a window,
// as the environment gave them for one with a window.
#include "engine/gpu/src/gpu_backend/raster_threads.hpp"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/gpu_backend/pipeline_cache.hpp"

namespace gpu_backend::raster_threads {
namespace {

// The threads of this process now.
int threads_now() {
  int count = 0;
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return -1;
  while (const dirent* entry = ::readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(tasks);
  return count;
}

// The variable as it was before a test, put back after it.
struct Kept {
  std::optional<std::string> was;
  Kept() {
    if (const char* v = std::getenv(NAME)) was = v;
  }
  ~Kept() { ::setenv(NAME, was.value_or("").c_str(), 1); }
};

TEST(RasterThreads, OffWithoutAWindowAndAsGivenWithOne) {
  struct Row {
    bool window;
    std::optional<std::string> given;
    std::string want;
  };
  const Row rows[] = {
      {false, std::nullopt, "0"}, {false, "0", "0"}, {false, "1", "0"}, {false, "4", "0"}, {false, "", "0"},
      {true, std::nullopt, ""},   {true, "0", "0"},  {true, "1", "1"},  {true, "4", "4"},  {true, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "window " << row.window << ", given " << row.given.value_or("(none)"));
    EXPECT_EQ(for_instance(row.window, row.given), row.want);
  }
}

TEST(RasterThreads, AnInstanceWithoutAWindowSetsThemOffWhateverTheEnvironmentAsked) {
  const Kept kept;
  // Already there as the library loaded: a later set only replaces it.
  EXPECT_NE(std::getenv(NAME), nullptr);
  for (const char* asked : {"4", "1", ""}) {
    ::setenv(NAME, asked, 1);
    auto instance = Instance::make();
    ASSERT_TRUE(instance) << instance.error();
    ASSERT_NE(std::getenv(NAME), nullptr);
    EXPECT_EQ(std::string(std::getenv(NAME)), "0") << "asked " << asked;
  }
}

TEST(RasterThreads, AWindowlessSoftwareCardStartsNoneOfTheRasterThreadsAsked) {
  const Kept kept;
  // A device of its own, not one the tests' pipeline cache holds for the process.
  const bool held = pipeline_cache::holds_devices();
  pipeline_cache::hold_devices(false);
  ::setenv(NAME, "4", 1);
  const int before = threads_now();
  auto opened = gpu::device::Gpu::headless();
  const int started = threads_now() - before;
  pipeline_cache::hold_devices(held);
  ASSERT_TRUE(std::holds_alternative<gpu::device::Gpu>(opened));
  const auto& gpu = std::get<gpu::device::Gpu>(opened);
  if (gpu.name.find("llvmpipe") == std::string::npos) GTEST_SKIP() << "not the software card: " << gpu.name;
  // The driver's own queue threads only: four raster threads would be more.
  EXPECT_LT(started, 4) << gpu.name;
}

}  // namespace
}  // namespace gpu_backend::raster_threads

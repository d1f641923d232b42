#pragma once
// What the GPU tests share: the validation layer on, one device per test
// program, and a fixture that fails a test on any validation message.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::testing {

// Set before any instance is made.
inline const bool validation_on = (setenv("QM_GPU_VALIDATION", "1", 1), true);

// The program's device, opened once.
inline gpu::device::Gpu& shared_gpu() {
  static gpu::device::Gpu* gpu = [] {
    auto opened = gpu::device::Gpu::headless();
    if (auto* failure = std::get_if<gpu::device::GpuFailure>(&opened)) {
      ADD_FAILURE() << "no GPU: " << failure->text;
      std::abort();
    }
    return new gpu::device::Gpu(std::get<gpu::device::Gpu>(std::move(opened)));
  }();
  return *gpu;
}

class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = gpu_backend::validation_messages(); }
  void TearDown() override {
    shared_gpu().device.poll(gpu_backend::Maintain::wait);
    EXPECT_EQ(gpu_backend::validation_messages(), before_) << "the validation layer spoke";
  }
  gpu::device::Gpu& gpu() { return shared_gpu(); }

 private:
  std::uint64_t before_ = 0;
};

template <typename T>
std::span<const std::byte> bytes_of(const std::vector<T>& v) {
  return std::as_bytes(std::span<const T>(v));
}

// Reads a whole buffer back through a mapped copy.
inline std::vector<std::byte> read_buffer(gpu::device::Gpu& gpu, const gpu_backend::Buffer& source,
                                          std::uint64_t size) {
  using namespace gpu_backend;
  Buffer back = gpu.device.create_buffer({"test read", size, BufferUsage::MAP_READ | BufferUsage::COPY_DST});
  CommandEncoder e = gpu.device.create_command_encoder("test read");
  e.copy_buffer_to_buffer(source, 0, back, 0, size);
  gpu.queue.submit({e.finish()});
  bool done = false;
  back.map_async(MapMode::read, 0, 0, [&](MapStatus s) { done = s == MapStatus::success; });
  gpu.device.poll(Maintain::wait);
  std::vector<std::byte> out;
  if (!done) return out;
  auto range = back.get_mapped_range();
  out.assign(range.begin(), range.end());
  back.unmap();
  return out;
}

}  // namespace gpu::testing

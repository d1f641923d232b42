#pragma once
// What the GPU tests share: the validation layer on, one device per test
// program, and a fixture that fails a test on any validation message.

#include <gtest/gtest.h>

#include <cmath>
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

namespace gpu::testing {

// A card held busy: a compute shader that spins until the host lets it go,
// so tests can see what happens when the card does not finish in time.
class HeldCard {
 public:
  explicit HeldCard(gpu::device::Gpu& gpu) : gpu_(gpu) {
    using namespace gpu_backend;
    layout_ = gpu.device.create_bind_group_layout(
        {"held", {{0, ShaderStage::COMPUTE, BufferBindingLayout{BufferBindingType::storage}}}});
    pipeline_ = gpu.device.create_compute_pipeline(
        {"held", gpu.device.create_pipeline_layout({"held", {layout_}}),
         gpu.device.create_shader_module({"held", R"(#version 450
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) buffer Hold { uint release; uint spins; };
void cs_hold() {
  // An atomic read the compiler cannot hoist. The software driver ends a
  // shader's loops after 65535 rounds in all, so many work groups spin one
  // after another; still bounded (some seconds) so a test that forgets to
  // let go ends.
  uint n = 0u;
  while (atomicAdd(release, 0u) == 0u && n < 65000u) n += 1u;
  atomicAdd(spins, n);
}
)"}),
         "cs_hold", {}});
    flag_ = gpu.device.create_buffer({"held", 16, BufferUsage::STORAGE | BufferUsage::MAP_WRITE});
    group_ = gpu.device.create_bind_group({"held", layout_, {{0, BufferBinding{flag_}}}});
  }
  ~HeldCard() { release(); }
  std::uint32_t word(int i) { return static_cast<volatile std::uint32_t*>(flag_.host_address_for_tests())[i]; }

  // Submits the spinning work.
  void hold() {
    set(0);
    gpu_backend::CommandEncoder e = gpu_.device.create_command_encoder("held");
    {
      gpu_backend::ComputePass pass = e.begin_compute_pass({"held", std::nullopt});
      pass.set_pipeline(pipeline_);
      pass.set_bind_group(0, group_);
      pass.dispatch_workgroups(3000);
    }
    gpu_.queue.submit({e.finish()});
  }
  // Lets the card go and waits for it.
  void release() {
    set(1);
    gpu_.device.poll(gpu_backend::Maintain::wait);
  }

 private:
  void set(std::uint32_t v) {
    auto* word = static_cast<volatile std::uint32_t*>(flag_.host_address_for_tests());
    *word = v;
  }
  gpu::device::Gpu& gpu_;
  gpu_backend::BindGroupLayout layout_;
  gpu_backend::ComputePipeline pipeline_;
  gpu_backend::Buffer flag_;
  gpu_backend::BindGroup group_;
};

// Half floats, little-endian, for hand-made texels.
inline std::uint16_t half(float f) {
  std::uint32_t x;
  std::memcpy(&x, &f, 4);
  std::uint32_t sign = (x >> 16) & 0x8000u;
  int exponent = static_cast<int>((x >> 23) & 0xFF) - 127 + 15;
  std::uint32_t mantissa = x & 0x7FFFFFu;
  if (f == 0.0f) return static_cast<std::uint16_t>(sign);
  if (exponent <= 0) return static_cast<std::uint16_t>(sign);
  if (exponent >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
  return static_cast<std::uint16_t>(sign | (exponent << 10) | (mantissa >> 13));
}

// The value of a half float's bits.
inline float half_value(std::uint16_t h) {
  const int e = (h >> 10) & 31, m = h & 1023;
  const float v = e == 0 ? std::ldexp(static_cast<float>(m), -24) : std::ldexp(1.0f + m / 1024.0f, e - 15);
  return (h & 0x8000) ? -v : v;
}

}  // namespace gpu::testing

#pragma once
// The performance readout beside the picture, drawn by its own thread
// "readout" into a strip the window's drawing takes without waiting. The
// readout's drawing is not built yet: the thread keeps its parameters and
// makes no strip, so nothing shows beside the picture.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <utility>

#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/overlay.hpp"

namespace quellmoor_vantorel::readout {

// What a strip was made for.
struct Params {
  std::uint8_t mode = 0;  // side × 16 + 1 simple, 2 full; 0 asks the thread to end
  std::uint64_t size = 0;  // height in the low 32 bits, width in the high 32
  float scale = 1.0f;
  std::uint64_t columns = 0;  // first in the high 32 bits, last in the low 32
  bool operator==(const Params&) const = default;
};

// A strip the thread left: none of its pixels when it found no room.
struct Strip {
  std::uint64_t number = 0;
  bool picture = false;
  std::array<std::uint32_t, 4> place{};
  Params params;
};

struct Shared {
  std::atomic<std::uint8_t> stopped{0};
  std::atomic<std::uint8_t> mode{0};
  std::atomic<std::uint64_t> heartbeat{0};
  std::atomic<std::uint64_t> size{0};
  std::atomic<std::uint32_t> scale{0};  // the bits of a 32-bit float
  std::atomic<std::uint64_t> columns{0};
  std::mutex lock;  // over the strip
  std::optional<Strip> strip;
  bool taken = false;
  std::counting_semaphore<> wake{0};

  explicit Shared(const Params& p);
};

// The thread's body: until asked to end, waits to be woken.
void body(std::shared_ptr<Shared> shared);

// The fixed readings a headless run shows in its still readout.
struct Example {
  double pictures_a_second = 120;
};
Example example();

// One strip made without a thread for a window `width` wide whose picture
// may cover `columns`; none for mode 0. The sheet is not drawn yet: none.
std::optional<gpu::overlay::Strip> still(std::uint8_t mode, bool left, std::uint32_t width,
                                         std::pair<std::uint32_t, std::uint32_t> columns, const Example& readings,
                                         const gpu_backend::Device& device);

}  // namespace quellmoor_vantorel::readout

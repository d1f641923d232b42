#pragma once
// The DualSense's own USB audio device: its speaker on channels 1–2 and,
// with four channels, the grips' actuators on 3–4, played at 48 kHz by the
// feel's cable player in the device's audio callback.

#include <atomic>
#include <cstdint>
#include <memory>

#include <SDL.h>

#include "engine/core/src/result.hpp"
#include "engine/platform/src/controllers/feel.hpp"

namespace platform::controllers::cable {

class Cable {
 public:
  virtual ~Cable() = default;
  virtual std::uint32_t channels() const = 0;
  // True once the device went away or failed; the stream is then paused.
  virtual bool disconnected() = 0;
};

// Opens the first audio output whose name holds "DualSense", as 4 and else
// 2 channels of f32 at 48 kHz (no changes allowed), playing `sound`.
engine::Result<std::unique_ptr<Cable>> open(std::shared_ptr<feel::Sound> sound);

}  // namespace platform::controllers::cable

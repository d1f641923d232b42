#pragma once
// Tests stand in a slow machine: while a pause is set on a thread, every
// making that thread hands to a thread of the background (the pipelines
// fitted, the looks' sets, HDR's drawing, the rooms' grounds and the still
// objects' grounding) first takes that pause there, told which making it is.

#include <functional>
#include <memory>

namespace gpu::slowed {

enum class Making : unsigned char { pipelines, looks, hdr, room_ground, still_ground };

using Pause = std::function<void(Making)>;

// The calling thread's pause; none: makings start at once.
extern thread_local std::shared_ptr<const Pause> SLOWED;

// Takes the pause carried from the asking thread, if any.
inline void pause(const std::shared_ptr<const Pause>& carried, Making making) {
  if (carried && *carried) (*carried)(making);
}

// Sets the calling thread's pause for a scope (the one before it is back after it).
struct Slowing {
  std::shared_ptr<const Pause> before;
  explicit Slowing(Pause pause) : before(SLOWED) { SLOWED = std::make_shared<const Pause>(std::move(pause)); }
  Slowing(const Slowing&) = delete;
  Slowing& operator=(const Slowing&) = delete;
  ~Slowing() { SLOWED = before; }
};

}  // namespace gpu::slowed

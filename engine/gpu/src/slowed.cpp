/*
 * Defines the per-thread pause, null on a new thread until set there.
 */
#include "engine/gpu/src/slowed.hpp"

namespace gpu::slowed {

thread_local std::shared_ptr<const Pause> SLOWED;

}  // namespace gpu::slowed

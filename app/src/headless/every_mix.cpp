#include "app/src/headless/every_mix.hpp"

namespace quellmoor_vantorel::headless {

std::optional<EveryMix> EveryMix::wanted(const Options&, const engine::hdr::Looks&,
                                         std::chrono::steady_clock::time_point) {
  return std::nullopt;
}

void EveryMix::ask(EveryMix, gpu::renderer::Renderer&, const window::Mix&, std::uint32_t, std::uint32_t,
                   std::uint32_t, const engine::looks::Looks&) {}

}  // namespace quellmoor_vantorel::headless

#include "app/src/watch.hpp"

namespace quellmoor_vantorel::watch {

engine::Result<Watch> Watch::make(const std::filesystem::path&, const std::optional<std::filesystem::path>&,
                                  gpu::renderer::Renderer&) {
  return engine::fail("--watch: the GPU watch is not built yet");
}

engine::Status Watch::end() { return {}; }

}  // namespace quellmoor_vantorel::watch

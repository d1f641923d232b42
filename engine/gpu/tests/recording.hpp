#pragma once
// Builders run against a recording maker: nothing reaches a card, and each
// pipeline's descriptor can be looked up by its handle.

#include <gtest/gtest.h>

#include <vector>

#include "engine/gpu/src/renderer/pipelines.hpp"

namespace gpu::testing {

struct Recording {
  std::vector<gpu::renderer::Recorded> made;
  Recording() { gpu::renderer::RECORDING = &made; }
  ~Recording() { gpu::renderer::RECORDING = nullptr; }
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  const gpu_backend::RenderPipelineDescriptor& of(const gpu_backend::RenderPipeline& p) const {
    for (const auto& r : made)
      if (r.handle.inner == p.inner) return r.descriptor;
    ADD_FAILURE() << "a pipeline not recorded";
    return made.front().descriptor;
  }
};

}  // namespace gpu::testing

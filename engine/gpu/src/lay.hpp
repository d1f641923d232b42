#pragma once
// Lay: a finished picture laid onto a rectangle of an output, with a fade
// to white or black (the place previews and the every-mix walk).

#include <map>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::lay {

struct Lay {
  gpu_backend::BindGroupLayout layout;  // "lay"
  gpu_backend::ShaderModule module;
  gpu_backend::PipelineLayout pipeline_layout;
  std::map<gpu_backend::TextureFormat, gpu_backend::RenderPipeline> pipelines;

  static Lay make_parts(const gpu_backend::Device& device);
  // The pipeline for an output format, made once.
  void make(const gpu::device::Gpu& gpu, gpu_backend::TextureFormat format);
};

}  // namespace gpu::lay

#pragma once
// A fixture for tests that need a whole renderer on the card, in a folder of
// its own that is removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/tests/scratch.hpp"
#include "engine/gpu/tests/support.hpp"

namespace gpu::testing {

class BuiltRenderer : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    folder_ = fresh_folder("built");
  }
  void TearDown() override {
    GpuTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  gpu::renderer::Renderer build(bool hdr = false) {
    auto [resources, sight] = gpu::renderer::Renderer::parts(gpu().device, gpu().queue, folder_);
    gpu::renderer::Renderer r = gpu::renderer::Renderer::with(gpu(), std::move(resources), std::move(sight), hdr);
    // A test's frames ask only the variants they draw with, unless it runs
    // as a child with a mode of its own or sets one.
    if (!std::getenv("QM_PROGRAMS_CHILD")) r.up_front.mode = 0;
    return r;
  }
  std::filesystem::path folder_;
};

// A frame of step `step` whose sight question is `point`, seen by a camera
// of projection 160 on a 320 by 240 screen.
inline engine::scene::Frame sight_frame(std::uint64_t step, engine::scene::Vec3 point) {
  engine::scene::Frame f;
  f.step = step;
  f.camera.projection = 160;
  f.camera.screen_width = 320;
  f.camera.screen_height = 240;
  f.sight_question = point;
  return f;
}

// The captured lines that begin with `text`.
inline std::size_t starting(const engine::log::Capture& c, std::string_view text) {
  std::size_t n = 0;
  for (const auto& line : c.lines()) n += line.rfind(text, 0) == 0;
  return n;
}

}  // namespace gpu::testing

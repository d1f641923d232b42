// A sight question's cost on a place of 400 boxes (rooms and models, each a
// mesh on the card) and 200 effects spread before the camera: `Renderer::ask`
// (the narrow gathering, the uploads, the one-pixel pass, the copy, and the
// answer read back) beside the frame's own gathering of the same place, and
// the narrow gathering alone. The asked lens should leave nearly every thing
// out before any draw, so a question costs a small part of a frame's gathering.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/ask.hpp"
#include "engine/gpu/src/renderer/gather.hpp"
#include "engine/gpu/src/resources/meshes.hpp"
#include "testing/src/temp_folder.hpp"

namespace ask_bench {
namespace {

using namespace gpu::renderer;

// The benchmark's records, removed with the folder when the program ends.
const std::filesystem::path& folder() {
  static const ::testing::temp_folder::Folder f{"qm-ask-bench"};
  return f.path();
}

// A 1 m box of twelve triangles.
engine::assets::Mesh box() {
  engine::assets::Mesh m;
  for (int k = 0; k < 8; ++k) {
    m.positions.insert(m.positions.end(), {k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f});
    m.normals.insert(m.normals.end(), {0, 0, -1});
    m.places.insert(m.places.end(), {0, 0});
    m.colours.insert(m.colours.end(), {128, 128, 128, 255});
    m.bones.push_back(0);
  }
  m.indices = {0, 1, 2, 2, 1, 3, 4, 6, 5, 5, 6, 7, 0, 2, 4, 4, 2, 6, 1, 5, 3, 3, 5, 7, 0, 4, 1, 1, 4, 5, 2, 3, 6, 6, 3, 7};
  engine::assets::MeshPart part;
  part.count = static_cast<std::uint32_t>(m.indices.size());
  m.parts.push_back(part);
  m.materials.push_back({});
  m.bounds = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  return m;
}

struct Setup {
  gpu::device::Gpu gpu = std::get<gpu::device::Gpu>(gpu::device::Gpu::headless());
  Renderer renderer = [this] {
    auto [resources, sight] = Renderer::parts(gpu.device, gpu.queue, folder());
    return Renderer::with(gpu, std::move(resources), std::move(sight), false);
  }();
  engine::scene::Frame frame;

  Setup() {
    auto& resources = renderer.resources;
    const auto id = resources.mesh_id("meshes/box", false);
    resources.meshes[id].item = gpu::resources::mesh_on_card(gpu.device, resources.faces_layout, box());
    resources.meshes[id].item->materials = {gpu::resources::MaterialDraw{}};
    resources.meshes[id].state = gpu::resources::Slot<gpu::resources::GpuMesh>::State::Ready;
    frame.camera.projection = 256;
    frame.camera.screen_width = 320;
    frame.camera.screen_height = 224;
    // A street of boxes: 20 × 20, 3 m apart, from 4 m to 61 m ahead.
    for (int i = 0; i < 400; ++i) {
      const float x = static_cast<float>(i % 20 - 10) * 3.0f, z = 4.0f + static_cast<float>(i / 20) * 3.0f;
      if (i % 2 == 0) {
        engine::scene::Room room;
        room.mesh = engine::scene::Name("meshes/box");
        room.transform.move = {x, 1.0f, z};
        room.shown_groups = {0};
        frame.hand_room(room);
      } else {
        engine::scene::Model model;
        model.mesh = engine::scene::Name("meshes/box");
        model.transform.move = {x, 0.0f, z};
        model.see_through = 2;
        frame.hand_model(model);
      }
    }
    for (int i = 0; i < 200; ++i) {
      engine::scene::Item item;
      engine::scene::Sprite sprite;
      sprite.centre = {static_cast<float>(i % 20 - 10) * 2.5f, -1.5f, 5.0f + static_cast<float>(i / 20) * 5.0f};
      sprite.width = sprite.height = 0.5f;
      item.shape = sprite;
      item.colour = {1, 1, 1, 0};
      frame.hand_item(item);
    }
    // The flare's point: between two boxes of the fifth row.
    frame.sight_question = engine::scene::Vec3{1.5f, 0.0f, 16.0f};
  }
};

void ask_question(benchmark::State& state) {
  Setup s;
  std::uint64_t step = 0;
  for (auto _ : state) {
    s.frame.step = ++step;
    s.renderer.ask(s.frame);
    benchmark::DoNotOptimize(s.renderer.sight.answer());
  }
  state.counters["things_kept"] = static_cast<double>(s.renderer.asking.opaque.size() + s.renderer.asking.blended.size());
}

void asked_gathering(benchmark::State& state) {
  Setup s;
  const auto rows = *gpu::camera::world_to_view(s.frame.camera);
  const auto lens = *asked_lens(s.frame.camera, rows, s.frame.sight_question);
  const AskedView asked{lens.lens, lens.pick};
  Scratch scratch;
  for (auto _ : state) benchmark::DoNotOptimize(gather(scratch, s.renderer.resources, s.frame, rows, 1.0f, nullptr, nullptr, &asked));
  state.counters["things_kept"] = static_cast<double>(scratch.opaque.size() + scratch.blended.size());
}

void frame_gathering(benchmark::State& state) {
  Setup s;
  const auto rows = *gpu::camera::world_to_view(s.frame.camera);
  Scratch scratch;
  for (auto _ : state) benchmark::DoNotOptimize(gather(scratch, s.renderer.resources, s.frame, rows));
  state.counters["things_kept"] = static_cast<double>(scratch.opaque.size() + scratch.blended.size());
}

}  // namespace

BENCHMARK(ask_question)->Name("ask/question_answered")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(asked_gathering)->Name("ask/narrow_gathering")->Unit(benchmark::kMicrosecond);
BENCHMARK(frame_gathering)->Name("ask/frame_gathering")->Unit(benchmark::kMicrosecond);

}  // namespace ask_bench

// Building one worn radio in a back pocket with its seats, in milliseconds
// (it runs inside a draw of the player; the console's frame is 33 ms): the
// pick, the item picture and mesh, and the seat of a hip part of 800
// triangles behind the pocket. The body part and picture are already read.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/src/loads.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"

namespace on_corve_bench {
namespace {

using namespace game::chars::on_corve;

std::shared_ptr<engine::assets::Mesh> hip() {
  auto m = std::make_shared<engine::assets::Mesh>();
  // A 20 x 20 grid of quads, 0.2 m square, behind bone 11 on its +x side.
  const int n = 20;
  for (int z = 0; z <= n; ++z) {
    for (int x = 0; x <= n; ++x) {
      m->positions.insert(m->positions.end(), {0.005f + 0.01f * static_cast<float>(x), -0.1f + 0.01f * static_cast<float>(z), -0.06f});
      m->normals.insert(m->normals.end(), {0, 0, -1});
      m->places.insert(m->places.end(), {static_cast<float>(x), static_cast<float>(z)});
    }
  }
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      const auto a = static_cast<std::uint32_t>(z * (n + 1) + x);
      m->indices.insert(m->indices.end(), {a, a + 1, a + n + 1, a + 1, a + n + 2, a + n + 1});
    }
  }
  m->materials.push_back({"pictures3d/corve_body", 0, 0, false, true, 0, false});
  m->parts.push_back({0, 0, static_cast<std::uint32_t>(m->indices.size()), 0, 0});
  return m;
}

void BM_WornRadioWithSeats(benchmark::State& state) {
  game::world::World world{std::make_shared<game::data::GameData>(testing::data_folder::game_data())};
  engine::loads::Loads loads{"/nonexistent", 0};
  engine::settings::Settings settings;
  settings.set("on_corve.radio", "Tin|Back");
  game::chars::models::KindModel model;
  model.name = "CORVE";
  model.kind = 1;
  model.model = std::make_shared<game::records::models::Models>();
  auto anim = std::make_shared<game::records::anims::Anim>();
  anim->bone_count = 18;
  anim->bones.resize(18, game::records::anims::Bone{0, -1, -1, {0, 0, 0}});
  model.anim = anim;
  model.skeleton.slots.push_back({11, 11, 0});
  model.skeleton.count = 1;
  world.chars.models.push_back(std::move(model));
  design::DesignFiles tin;
  tin.name = "Tin";
  tin.item_text = "item = radio";
  // A 6 x 10 x 2 cm box, its lower half below the pocket.
  tin.mesh_text =
      "v -3 -5 0\nv 3 -5 0\nv 3 5 0\nv -3 5 0\nv -3 -5 2\nv 3 -5 2\nv 3 5 2\nv -3 5 2\n"
      "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 4 8 5 1\n";
  tin.placements_text = "[Back]\nbone = hips\npocket = 0\nholder = trousers\nat = -8 0 -4\n";
  tin.pixels.assign(64 * 64, {200, 40, 40, 255});
  tin.width = tin.height = 64;
  auto& o = world.chars.on_corve;
  o.designs = {tin};
  game::chars::on_back::Read<engine::assets::Mesh> ready;
  ready.state = std::shared_ptr<const engine::assets::Mesh>(hip());
  o.body_part_reads.emplace_back(11, ready);
  o.body_picture.emplace("pictures3d/corve_body",
                         std::make_shared<engine::assets::Picture>(testing::data_folder::picture(128, 1800, 0x806040FF)));
  world.save.items[0].item = RADIO;
  world.save.item_toggles = 1;
  for (auto _ : state) {
    o.worn.reset();
    const Wearing w = wearing(world, loads, settings);
    if (w.swaps.size() != 1) state.SkipWithError("no seat was made");
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_WornRadioWithSeats)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace on_corve_bench

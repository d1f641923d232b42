/*
 * Prepares the park's artefact scene, keeps it hot between frames and runs its frames without the
 * rest of the game step. The record from record supplies the colour ramps; artefact_scene then
 * builds the place's state in the World, and step and refill work on that state. It must therefore
 * run before either of them.
 */
#include "testing/src/park_scene.hpp"

#include <cstdint>

#include "game/src/camera/follow.hpp"
#include "game/src/effects/heat.hpp"
#include "game/src/maps/places/map6_s04.hpp"
#include "game/src/maps/places/map6_s04_glow.hpp"
#include "game/src/maps/places/map6_s04_scenes.hpp"
#include "game/src/world.hpp"

namespace testing::park {

namespace place = game::maps::places::map6_s04;

game::records::maps::Map record() {
  game::records::maps::KindTables kind;
  kind.character = "quorvex";
  kind.numbers = {{"glow_colours", {}}, {"heat_colours", {}}};
  // Value 200 gives 0x3764C8 in the glow ramp and 0x3242C8 in the heat ramp, the lowest byte being
  // the first channel. The two indexes follow the order in which the ramps are named above.
  for (std::int32_t v = 0; v < 256; ++v) {
    kind.numbers[0].values.push_back(v | ((v / 2) << 8) | ((255 - v) << 16));
    kind.numbers[1].values.push_back(v | ((v / 3) << 8) | ((v / 4) << 16));
  }
  game::records::maps::Map made;
  made.name = "map6_s04";
  made.kind_tables = {kind};
  return made;
}

void artefact_scene(game::world::World& world, bool busy) {
  world.map.name = "map6_s04";
  game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {0, -300, -3000}}, true);
  world.projection_distance = 256;
  world.clock.delta_time = 68;
  world.clock.ticks = 1;
  world.random.state = 1;
  // The fresh state must be in place before st looks it up; this also drops what an earlier scene
  // left there.
  world.place = place::start_map_state();
  auto& s = place::st(world);
  s.glow = place::glow::fresh();
  s.artefact_place = {0, -8192, 20480};
  s.beam_start = {8192, -4096, 40960};
  world.chars.slots.resize(1);
  world.chars.slots[0].position = {16384, 0, 8192};
  if (!busy) return;
  s.glow.phase = 1;
  place::glow::start_quorvex_glow(world);
  place::glow::start_beam(world);
  // The glow and the beam are started in phase 1; the phase moves to 4 only after both.
  s.glow.phase = 4;
  place::scenes::start_cloud(s.glow);
  place::scenes::start_air_blast(world);
  world.corve.z = 40960;
  s.stop_blast = place::scenes::make_blast(world, 0, 40960, 16384, 8192);
}

void refill(game::world::World& world) {
  auto& s = place::st(world);
  for (auto& c : s.glow.cloud_grid) c = 200;
  for (auto* b : {s.air_blast.get(), s.stop_blast.get()}) {
    // A blast that was not made is skipped, so the refill also works on a scene set up without the
    // busy part.
    if (!b) continue;
    for (auto& spark : b->blast.sparks) {
      spark.heat = 255;
      spark.wait = -1;
      spark.place = {0, 0, 0};
    }
  }
  for (auto& g : s.glow.sources) g.size = 0;  // the beam's band starts again
}

// The canvas and the frame are emptied first, so what the last step drew must be read before the
// next call. The hand-over comes last, after the blasts, the glow and the cloud have moved on, so
// that the frame shows their state of this step.
void step(game::world::World& world, engine::scene::Frame& frame, engine::draw2d::Canvas& canvas) {
  ++world.clock.ticks;
  canvas.clear_step();
  frame.clear();
  place::scenes::update_blast(world, &place::State::air_blast);
  place::scenes::update_blast(world, &place::State::stop_blast);
  place::glow::pass(world, canvas);
  place::scenes::cloud(world, canvas);
  place::hand_over(world, frame);
}

}  // namespace testing::park

/*
 * Sets up heavy effect scenes by writing straight into a World's state and calling the effects'
 * own start functions. The common ground (map record, clock, view, random state) is laid first by
 * place; one of the scene functions then fills the bolts, the fight or the ending on top of it.
 * The refills change only entries and grids that already exist, so they have to follow the setup
 * of their own scene. Between frames they put back what fades or runs out, without changing a
 * container's size.
 */
#include "testing/src/last_fight_scenes.hpp"

#include <cstddef>
#include <cstdint>

#include "game/src/camera/follow.hpp"
#include "game/src/data.hpp"
#include "game/src/effects/bolts.hpp"
#include "game/src/effects/ending.hpp"
#include "game/src/effects/heat.hpp"
#include "game/src/maps/places/map7_s03_beams.hpp"
#include "game/src/world.hpp"

namespace testing::last_fight {

namespace bolts = game::effects::bolts;
namespace ending = game::effects::ending;

void place(game::world::World& world, game::data::GameData& data) {
  game::records::maps::Map m;
  m.name = "map7_s03";
  game::records::maps::KindTables t;
  t.character = "broodel";
  game::records::maps::KindNumbers heat{"heat_colours", {}};
  // The value packs three channels with the lowest byte first, each weaker than the one before:
  // 200 gives 200, 100 and 50, which is 0x3264C8.
  for (std::int32_t i = 0; i < 256; ++i) heat.values.push_back(i | ((i / 2) << 8) | ((i / 4) << 16));
  t.numbers.push_back(heat);
  m.kind_tables.push_back(t);
  data.maps.maps.push_back(m);
  constexpr std::size_t THUNDER_END = 1684 - game::data::FIRST_EFFECT;
  // The table only grows here, so a longer one keeps its length and its entries.
  if (data.sounds.sound_effects.size() < THUNDER_END) data.sounds.sound_effects.resize(THUNDER_END);
  world.map.name = "map7_s03";
  world.clock.ticks = 1;
  world.clock.delta_time = 68;
  world.projection_distance = 256;
  game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {0, -300, -3000}}, true);
  // A fixed random state, so that the scenes draw from the same sequence in each run.
  world.random.state = 1;
}

void lightning(game::world::World& world, bool busy) {
  auto& b = world.effects.bolts;
  b.owner = 1;
  b.harmless = 1;
  b.pictures_ready = 1;
  bolts::start_bolts(world);
  if (!busy) return;
  for (std::int32_t i = 0; i < 30; ++i) {
    // The starts move right while the ends move left, so the bolts cross: bolt 0 runs from x
    // -20000 to 20000, bolt 29 from 17700 to -17700.
    bolts::Point start{-20000 + 1300 * i, -8192, 0};
    bolts::cutscene_bolt(world, start, {20000 - 1300 * i, -4096, 30000}, 1228, 4096);
  }
  b.burst_origin = {0, -300, 0};
  b.burst_time = 1;
  bolts::update_burst(world);
  // Filled after the burst's update, so that the update cannot change the full heat the first
  // frame starts from.
  b.heat.assign(b.heat.size(), 255);
}

void lightning_refill(game::world::World& world) {
  auto& b = world.effects.bolts;
  for (auto& bolt : b.list) {
    if (bolt.kind == 0) continue;
    bolt.active = 1;
    bolt.time_left = 2048;
    bolt.tail = 0;
    for (auto& p : bolt.points) p.colour = 0xC0C0C0;
  }
  // A burst_time of 0 is left alone: the refill renews a burst but does not begin one.
  if (b.burst_time != 0) {
    b.burst_time = 2;
    for (auto& s : b.sparks) s.heat = 255;
    bolts::burst(world, {0, -4096, 4096}, true);
  }
}

void fight(game::world::World& world, const game::data::GameData& data) {
  world.view.eye = {35763, -600, -26800};
  // Five slots, because the highest one placed below is slot 4.
  world.chars.slots.resize(5);
  world.chars.slots[1].position = {573440, 0, -405504};
  world.chars.slots[2].position = {573440, 0, -409600};
  world.chars.slots[4].position = {572211, 0, -409600};
  world.effects.bolts.pictures_ready = 1;
  auto& f = world.fight;
  f.phase = 4;
  f.count = 1;
  f.clock = 80000;  // the highest bolt chance
  bolts::start_bolts(world);
  game::maps::places::map7_s03::beams::aim(world, 6);
  // Copied after aim, so that the second beam is aimed too; it then differs only in its start,
  // 2048 further along x.
  f.beams[1] = f.beams[0];
  f.beams[1].start[0] += 2048;
  game::effects::heat::start(f.blast, data, world.random, 572211, -405504, 572211, -409600);
  game::effects::heat::start_burst(f.burst, data, world.random, {572211, -4096, -409600});
}

void fight_refill(game::world::World& world) {
  auto& f = world.fight;
  // Assigning the grid's own size keeps its dimensions; a grid that was not started stays empty.
  f.blast.grid.assign(f.blast.grid.size(), 200);
  f.burst.grid.assign(f.burst.grid.size(), 200);
  f.beam_on = 0;  // the beams stay as set
}

void light_show(game::world::World& world) {
  auto& e = world.effects.ending;
  world.view.eye = {35840, -300, -24000};
  ending::start_particles(world);
  ending::clear_sparks(world);
  e.spark_base = {35840, -300, -14080};
  // Runs after start_particles, so these values replace whatever it gave the particles.
  for (std::size_t i = 0; i < e.particles.size(); ++i) {
    auto& p = e.particles[i];
    p.active = 1;
    p.kind = 2;
    p.phase = 1;
    p.mode = 1;
    p.anim = 36 + i % 8;
    p.size = 4096;
    p.brightness = 128;
    p.timer = 1 << 30;
    p.serial = static_cast<std::uint32_t>(i);
    // Here spark_base's x and z are scaled by 16. Particle 0 lies at x 573440 - 262144 - 32000 =
    // 279296, and particle 40, 32000 further, at 311296; all share z 36864.
    p.x = 35840 * 16 - 262144 + static_cast<std::int32_t>(i) * 800 - 32000;
    p.z = -14080 * 16 + 262144;
  }
}

void light_show_refill(game::world::World& world) {
  auto& e = world.effects.ending;
  for (std::size_t i = 0; i < e.sparks.size(); ++i) {
    const auto k = static_cast<std::int32_t>(i);
    // Twenty sparks to a row, spread by remainders so that the field is the same each time. Spark
    // 47 is column 7 of row 2: its first four numbers are -4800, 20233, 6000 and -2200.
    e.sparks[i] = ending::EndingSpark{(k % 20) * 1600 - 16000, 18433 + (k / 20) * 900, (k % 7) * 4000 - 14000,
                                      (k % 9) * 900 - 4000, -2000, 1000, 4095, 4096, -1, 1};
  }
  e.flash_count = 2;
}

}  // namespace testing::last_fight

/*
 * Builds a world with one chunk of ground and an effect slot list that is either full of mixed
 * effects or entirely free. The constructor lays the chunk, sets the step's context and the effect
 * settings around one centre, fills start and copies it into the world's slots. A step changes the
 * world's slots but not start, so refill can restore the same load before each further step.
 */
#include "testing/src/effect_slots_scene.hpp"

#include <cstddef>
#include <cstdint>

#include "testing/src/chunk_fixtures.hpp"
#include "testing/src/data_folder.hpp"

namespace testing::effect_slots {

namespace fx = game::effects;

constexpr std::size_t SLOTS = 300;

void lay_town_chunk(game::world::World& world) {
  auto& chunks = world.map.chunks;
  chunks.slots.resize(1);
  // The content is empty until made here, and the lines below write into it.
  chunks.slots[0].content.emplace();
  chunks.slots[0].content->name = "C0";
  chunks.slots[0].content->chunk = data_folder::town_chunk(0, 0);
  // The key is the cell and the value the index into slots, so it must name the slot filled above.
  chunks.grid[{0, 0}] = 0;
  world.map.physics.flags = 0xFFF7;
}

Busy::Busy(bool busy)
    : data(std::make_shared<game::data::GameData>(data_folder::game_data())), world{data} {
  lay_town_chunk(world);
  world.clock.ticks = 1;
  c.dt = 68;
  c.gravity = 45;
  c.projection = 256;
  c.view_z = 400;
  // The identity matrix, with 4096 as 1.0. The camera stands at the x and z that the glass place,
  // the fire and the steam share.
  c.matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  c.camera_x = 16000;
  c.camera_z = 96000;
  auto& e = world.effects;
  e.blood_arrived = {"blood_0", "blood_4", "blood_5", "blood_6", "blood_7", "blood_9", "blood_shape"};
  e.glass.ready = e.fire_flakes.ready = e.water_drops.ready = 1;
  e.acid_ready = 1;
  e.glass_places = {{16000, 96000, 300}};
  e.fire = fx::FireSettings{.name = {}, .centre_x = 16000, .centre_z = 96000, .drift_scale = 200, .turn_speed = 300,
                            .bits = 0, .rise = 200, .top_y = -8000, .base_y = 0, .half_x = 2000, .half_z = 2000,
                            .mode = 0, .narrow = 4, .narrow_share = 8, .brightness = 100};
  e.fire.span = -8000;
  e.steam = fx::SteamSettings{.centre_x = 16000, .centre_z = 96000, .delay = 100000, .top_y = -6000, .base_y = 0,
                              .spread = 500, .rise = -300, .size = 40};
  e.systems = fx::FIRE_RUNS;
  // Default slots count as free, and with busy false the list stays that way.
  start.resize(SLOTS);
  if (busy) {
    for (std::size_t i = 0; i < SLOTS; ++i) {
      const auto k = static_cast<std::int32_t>(i);
      // Each slot lies 37 and 23 further on, up to 27063 and 102877 at slot 299.
      const std::int32_t x = 16000 + 37 * k, z = 96000 + 23 * k;
      // Each case gets 30 of the 300 slots. The default is a second blood stain, so stains take 60
      // in all.
      switch (i % 10) {
        case 0: start[i] = fx::BloodStain{.x = x, .y = -100, .z = z, .look = 9, .size = 18, .picture = 6, .bias = 32, .age = k}; break;
        case 1: start[i] = fx::BloodDrop{.phase = 3, .word = 3264, .x = x, .z = z, .look = 5, .size = 10, .picture = 4, .alpha = 128}; break;
        case 2: start[i] = fx::BloodPool{.owner = -1, .x = x, .z = z, .spread = 80, .picture = 0, .time = 30000, .size = 80}; break;
        case 3: start[i] = fx::GunSmoke{.x = x, .y = -4000, .z = z, .age = 200, .spread = 300, .weapon = 15}; break;
        case 4: start[i] = fx::GlassPiece{.x = 10, .y = -3000, .z = 20, .speed_x = 100, .fall_speed = -200, .look = 23, .state = 0x23}; break;
        case 5: start[i] = fx::SlimeDrop{.x = x, .y = 0, .z = z, .fall_speed = 1000, .size = 30, .landed = 1}; break;
        case 6: start[i] = fx::AcidSplash{.x = x, .y = -500, .z = z, .age = 800, .speed = 1200, .look = 80}; break;
        case 7: start[i] = fx::FireBit{.offset_x = 100, .offset_z = -100, .frame = 255, .progress = static_cast<std::uint16_t>(40 * k % 4000), .kind = 8, .drift = 200, .reach = 200}; break;
        case 8: start[i] = fx::SteamPuff{.time = 1000, .mode = 14}; break;
        default: start[i] = fx::BloodStain{.x = x, .y = -200, .z = z, .look = 2, .size = 12, .picture = 0, .bias = 33, .age = k}; break;
      }
    }
  }
  e.slots = start;
}

// Copies and does not move, so start is still whole for the next call.
void Busy::refill() { world.effects.slots.assign(start.begin(), start.end()); }

}  // namespace testing::effect_slots

#pragma once
// Test support: the last place's busiest effect scenes, set up alike for the
// tests that count their warm frames' allocations and for the benchmarks
// that time them. Each `refill` puts back what a frame used up, so that
// every frame draws as much as the first.

namespace game::data { struct GameData; }
namespace game::world { struct World; }

namespace testing::last_fight {

// The last place's record with its heat ramp, the bolts' thunder in the sound
// table (a sound past it logs a line, and so allocates, every strike), a
// frame time step of 68 and a view from (0, -300, -3000).
void place(game::world::World& world, game::data::GameData& data);

// The boss's lightning: the bolts started and, when busy, thirty cutscene
// bolts and a hot burst.
void lightning(game::world::World& world, bool busy);
void lightning_refill(game::world::World& world);

// Phase 4 of the fight at its highest bolt chance with both beams aimed and
// the blast and the burst started.
void fight(game::world::World& world, const game::data::GameData& data);
void fight_refill(game::world::World& world);

// The endings' light show: every particle lit in front of the view, and a
// field of sparks with two flashes to come.
void light_show(game::world::World& world);
void light_show_refill(game::world::World& world);

}  // namespace testing::last_fight

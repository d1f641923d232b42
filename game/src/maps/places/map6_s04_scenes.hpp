#pragma once
// The park's three scenes after the fight (the companion's waking, the
// artefact coming alive, the scene with Brinne) and their pieces: the heat
// blasts, the smoke at a bone, the parasite's loop, the keyframe where the
// run stops and the smoke cloud over the screen.

#include <cstdint>
#include <span>

#include "game/src/maps/places/map6_s04.hpp"

namespace engine::draw2d { struct Canvas; }

namespace game::maps::places::map6_s04::scenes {

// Map message `message` with the voice lines of `lines` by `say_index`.
void say(world::World& world, StepIo& io, std::int32_t message, std::span<const std::uint32_t> lines);

// One frame of each scene from its step `step` on.
void wake_rest(world::World& world, StepIo& io, std::int32_t step);
void quorvex_rest(world::World& world, StepIo& io, std::int32_t step);
void brinne_rest(world::World& world, StepIo& io, std::int32_t step);

// A blast from ground point (x0, z0) toward (x1, z1), seeded by the World's
// random state.
std::unique_ptr<HeatBlast> make_blast(world::World& world, std::int32_t x0, std::int32_t z0, std::int32_t x1,
                                      std::int32_t z1);
void start_air_blast(world::World& world);
// The stop blast started once the track reaches the run's stop, and the
// blast held stepped.
void stop_blast_frame(world::World& world);
// One frame of a held blast.
void update_blast(world::World& world, std::unique_ptr<HeatBlast> State::*which);

// The steam at bone 1 of the monster Vessa (or the parasite once stopped):
// mode 0 starts it, 1 thins it, 2 keeps its source placed.
void smoke(world::World& world, std::int32_t mode);
// Sound 1624 kept at character slot 1.
void parasite_loop(world::World& world);
// The keyframe 105..162 where the player and Brinne stand nearest on the
// track, the first on ties.
std::int32_t run_stopped(const world::World& world);

// The smoke cloud started afresh: no particles, no emission yet.
void start_cloud(glow::Glow& g);
// The smoke cloud's frame: started, emitted, stepped, spread and drawn.
void cloud(world::World& world, engine::draw2d::Canvas& canvas);
// The cloud grid's one spreading pass (27 rows of 41 cells).
void spread_cloud(std::span<std::uint8_t> cells);
// The cloud grid's quads on the canvas; none without a colour list.
void draw_cloud(const std::vector<std::uint8_t>& cells, const std::vector<std::int32_t>* colours,
                engine::draw2d::Canvas& canvas);

}  // namespace game::maps::places::map6_s04::scenes

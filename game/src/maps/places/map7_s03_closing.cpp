// The closing scene with Vessa after the last fight (the place's script 6):
// on the "ENDC" track she comes back in slot 0 among sparks and particles,
// speaks her last line and leaves; the player is handed back. The scene stays
// in its closing phase, so a later call only closes again.

#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/effects/ending.hpp"
#include "game/src/events.hpp"
#include "game/src/maps/places/hospital_steps.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map7_s02.hpp"
#include "game/src/maps/places/map7_s03.hpp"
#include "game/src/maps/places/map7_s03_before_fight.hpp"
#include "game/src/maps/places/map7_s03_endings.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s03::endings {
namespace {

constexpr std::uint32_t LIST_F[] = {4814, 4815};

bool play(world::World& world, std::int32_t a, std::int32_t b, bool keep = false) {
  return before_fight::play(world, a, b, {20, keep, true});
}
void track_rule(world::World& world) { before_fight::play(world, 124, 400, {20, false, false}); }

// Sparks at the player's place, the particles started afresh.
void sparks_at_player(world::World& world) {
  auto& e = world.effects.ending;
  e.spark_base = {world.corve.x >> 4, world.corve.y >> 4, world.corve.z >> 4};
  effects::ending::clear_sparks(world);
  effects::ending::start_particles(world);
}

// The scene's steps; false when it waits for loads (the per-call effects
// are skipped then).
bool vessa_steps(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  std::int32_t& step = world.steps[5];
  switch (step) {
    case 0:
      chars::models::finish_loads(world, io.loads);
      if (!world.files.empty()) return false;
      f.track_name = "ENDC";
      before_fight::clear_character(world, 0, 27);
      f.scene_flags[VESSA] = 1;
      f.voice_count = 0;
      f.track_time = 0;
      sparks_at_player(world);
      f.spark_state = 0;
      f.running = 1;
      world.environment.spot_gain = 2867;
      next_step(world);
      break;
    case 1:
      map7_s02::set_move(world, 0, 26);
      hospital::steps::start_fade(world, 7);
      go_to_step(world, 2);
      [[fallthrough]];
    case 2: play(world, 0, 23); break;
    case 3:
      effects::ending::clear_sparks(world);
      go_to_step(world, 4);
      [[fallthrough]];
    case 4: play(world, 24, 39); break;
    case 5:
      map7_s02::set_move(world, 0, 25);
      talks::stop_corve(world, 173);
      go_to_step(world, 6);
      [[fallthrough]];
    case 6: play(world, 40, 122); break;
    case 7:
      f.track_time = 123 * 4096;
      if (last_area::timer_passes(world, 4096)) next_step(world);
      break;
    case 8:
      talks::stop_corve(world, 172);
      map7_s02::set_move(world, 0, 28);
      go_to_step(world, 9);
      [[fallthrough]];
    case 9: play(world, 124, 162, true); break;
    case 10:
      script::say_spoken(world, io, 98, LIST_F, f.voice_count);
      track_rule(world);
      break;
    case 11: play(world, 124, 258, true); break;
    case 12:
      track_rule(world);
      if (f.track_time > 375 * 4096 && hospital::steps::fade_wait(world, 3, 1228)) next_step(world);
      break;
    default:
      f.scene_phase = 2;
      stop_all_ending_sounds(world);
      f.running = 0;
      world.events.border_status = 22;
      corve::map_side::unfreeze(world, false);
      world.play_state = PlayState::Gameplay;
      clear_counters(world);
      map7_s02::remove_slot(world, 0);
      break;
  }
  return true;
}

}  // namespace

void stop_all_ending_sounds(world::World& world) {
  for (const std::uint32_t n : {1688u, 1689u, 1690u}) sound::requests::stop(world, n);
}

void vessa_scene(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  if (f.scene_phase >= 2) {
    world.play_state = PlayState::Gameplay;
    world.steps[5] = 0;
    clear_counters(world);
    world.save.set_story_flag(590);
    return;
  }
  if (f.scene_phase == 0) {
    world.events.border_status = 20;
    world.steps[5] = 0;
    f.scene_phase = 1;
    world.flags[0] |= events::BORDERS_KEEP_CAMERA;
  }
  if (vessa_steps(world, io) && f.running != 0) {
    if (f.spark_state < 2 && (world.random.next() & 0xE00000u) == 0) effects::ending::spark_burst(world);
    if (f.running == 1) {
      effects::ending::run_step_events(world, effects::ending::step_table(effects::ending::Table::D), 14,
                                       f.event_marks[3]);
    }
  }
  cutscene_tracks(world, io.loads);
}

}  // namespace game::maps::places::map7_s03::endings

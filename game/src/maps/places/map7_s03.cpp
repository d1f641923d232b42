/*
 * Turns the fight's current phase into beams, lightning and sparks, and also sets the place up,
 * picks its music and hands its drawables on. A phase is chosen through set_phase; after_camera
 * then does the phase's work, moves and draws the beams, and advances two timers, in that order.
 * The shared state is world.fight: step tells how far the phase has come, timer can be reset
 * between steps, and clock runs from the phase's start. Times are in 4096ths of a second. Phase -1
 * stops this work while the ending effects go on.
 */
#include "game/src/maps/places/map7_s03.hpp"

#include <algorithm>
#include <string>

#include "game/src/chars/models.hpp"
#include "game/src/effects/bolts.hpp"
#include "game/src/effects/ending.hpp"
#include "game/src/effects/heat.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/music.hpp"
#include "game/src/maps/places/map7_s03_beams.hpp"
#include "game/src/maps/places/map7_s03_endings.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s03 {
namespace {

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

// Bone 1 of the Broodel's model, in world units; none without the model.
Point boss_point(const world::World& world) {
  const chars::models::KindModel* model = chars::models::model_of(world.chars.models, 36);
  if (!model || model->bones.list.size() < 2) return {};
  // refresh needs bones it can change and the model is const here, hence the copy. The shift by 4
  // below gives the 16 times finer units of the fight's points, so a bone at 100 becomes 1600.
  anim::bones::Bones bones = model->bones;
  bones.refresh(1);
  const auto& t = bones.list[1].world_translation;
  return {maths::shl(t[0], 4), maths::shl(t[1], 4), maths::shl(t[2], 4)};
}

// Aims once: the first frame of the phase's step 0.
void once(world::World& world, std::size_t entry) {
  LastFight& f = world.fight;
  if (f.step != 0) return;
  f.step = 1;
  beams::aim(world, entry);
}

std::int32_t sine_at(const world::World& world, std::int32_t a, bool cosine) {
  const maths::Sines table = world.data->tables.sine;
  return cosine ? maths::cos(table, a) : maths::sin(table, a);
}

// Phase 4: bolts round the creature in slot 4, their chance growing.
void lightning_round_boss(world::World& world) {
  LastFight& f = world.fight;
  const std::int32_t dt = world.clock.delta_time;
  const std::int32_t chance = lightning_chance(f.clock);
  if (static_cast<std::int32_t>(f.random.next_if(dt) & 0xFFF) < chance) {
    // One angle serves both ends, so a bolt runs inward along a single spoke, from 7372 out to
    // 1638 out. The outer height lies between -11468 and 3275 whatever the creature's own height
    // is, while the inner end is taken from its y.
    const auto a = static_cast<std::int32_t>(f.random.next_if(dt) & 0xFFF);
    const auto h = static_cast<std::int32_t>(f.random.next_if(dt) & 0x7FFF) % 14744 - 11468;
    const Point boss = slot_at(world, 4);
    const std::int32_t s = sine_at(world, a, false), c = sine_at(world, a, true);
    const Point from{maths::add(boss[0], (s * 7372) >> 12), h, maths::add(boss[2], (c * 7372) >> 12)};
    const Point to{maths::add(boss[0], (s * 1638) >> 12), maths::sub(boss[1], 4505), maths::add(boss[2], (c * 1638) >> 12)};
    effects::bolts::cutscene_bolt(world, from, to, 614, 4096);
  }
  effects::bolts::update_bolts(world);
}

// Phases 5 and 10: sparks and bolts from the source toward slot 1 for the
// phase's first two seconds.
void sparks_and_bolts(world::World& world, bool fixed_source) {
  LastFight& f = world.fight;
  // Returning here also skips update_bolts, so after two seconds this function no longer steps
  // bolts that are still in flight.
  if (f.clock >= 8192) return;
  const std::int32_t dt = world.clock.delta_time;
  const Point boss = slot_at(world, 4);
  const Point source = fixed_source ? Point{571801, -15605, -408780} : Point{boss[0], maths::sub(boss[1], 4505), boss[2]};
  const Point one = slot_at(world, 1);
  const Point target{maths::sub(one[0], 2048), maths::sub(one[1], 4915), one[2]};
  // Here count is a frame counter, and bolts come on its even values. Phase 5 enters with 0 and
  // fires on its first frame; phase 10 enters with 1, set by phase_work, and fires first on its
  // second.
  const std::int32_t old = f.count;
  f.count = maths::add(f.count, 1);
  if ((old & 1) == 0) {
    f.random.next_if(dt);
    effects::bolts::cutscene_bolt(world, source, target, 2048, 2048);
    if (fixed_source) {
      f.random.next_if(dt);
      effects::bolts::cutscene_bolt(world, source, target, 2048, 2048);
    }
  }
  const std::uint16_t size = fixed_source ? 12288 : 14336;
  beams::spark(world, size, 4096, source);
  beams::spark(world, size, 2048, source);
  effects::bolts::update_bolts(world);
}

void phase_work(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  switch (f.phase) {
    // Aimed on every frame, not once: entry 0 jumps to slot 2 and its speed limits are 0, so step
    // alone would leave the beams behind when that character moves.
    case 0: beams::aim(world, 0); break;
    // In these phases the table entry has the phase's own number. Later the two drift apart, since
    // phase 3 uses two entries and phases 4 and 10 aim at none: phase 11 takes entry 10 and phase
    // 15 takes entry 17.
    case 1: case 2: case 6: case 7: case 9: once(world, static_cast<std::size_t>(f.phase)); break;
    case 3:
      if (f.step == 0) {
        // timer is not reset here, so the 2458 below, 0.6 seconds, counts from the phase's start.
        beams::aim(world, 3);
        f.step = 1;
      } else if (f.step == 1 && f.timer >= 2458) {
        f.step = 2;
        beams::aim(world, 4);
        f.timer = 0;
      }
      break;
    case 4:
    case 10:
      // set_phase zeroes count, so 0 marks a phase whose lightning has not been started yet.
      if (f.count == 0) {
        f.count = 1;
        start_lightning(world, io, {524288, -262144});
      }
      if (f.phase == 4) {
        lightning_round_boss(world);
      } else {
        sparks_and_bolts(world, true);
      }
      break;
    case 5:
      once(world, 5);
      sparks_and_bolts(world, false);
      break;
    case 8:
      // For the first half second the beams keep gliding to the entry aimed at before.
      if (f.step == 0 && f.timer > 2048) {
        f.step = 1;
        beams::aim(world, 8);
      }
      break;
    case 11: once(world, 10); break;
    case 12:
      if (f.step == 0) {
        f.step = 1;
        beams::aim(world, 11);
      } else if (f.step == 1 && f.timer >= 14337) {
        f.step = 2;
        beams::aim(world, 12);
        f.timer = 0;
      }
      break;
    case 13:
      // The beams flicker between entries 15 and 14 until the phase changes.
      if (f.step == 0) {
        beams::aim(world, 13);
        f.step = 1;
      } else if (f.step == 1 && f.timer > 8192) {
        beams::aim(world, 14);
        f.step = 2;
        f.timer = 0;
      } else if (f.step == 2 && f.timer > 12288) {
        // No aim here: the beams stay with entry 14 for three seconds before the flicker. After
        // that 14 holds for about a tenth of a second and 15 for a quarter, steps 3 and 4 taking
        // turns.
        f.step = 3;
        f.timer = 0;
      } else if (f.step == 3 && f.timer > 409) {
        beams::aim(world, 15);
        f.step = 4;
        f.timer = 0;
      } else if (f.step == 4 && f.timer > 1024) {
        beams::aim(world, 14);
        f.timer = 0;
        f.step = 3;
      }
      break;
    case 14:
      if (f.step == 0 && f.timer > 16384) {
        beams::aim(world, 16);
        f.step = 1;
      }
      break;
    case 15: once(world, 17); break;
    default: break;
  }
}

}  // namespace

Point slot_at(const world::World& world, std::size_t k) {
  return k < world.chars.slots.size() ? world.chars.slots[k].position : Point{};
}

void set_phase(world::World& world, std::int32_t phase) {
  LastFight& f = world.fight;
  // A scene may ask for the same phase on every frame. Without this return, step would fall back
  // to 0 each time and the aims would start over.
  if (f.phase == phase) return;
  f.phase = phase;
  f.step = f.timer = f.count = f.clock = 0;
}

std::int32_t lightning_chance(std::int32_t clock) {
  if (clock < 45056) return 245;
  // The limit of 24576, six seconds, ends the growth. Multiplying by 10923 and shifting by 16
  // divides by 6: 12288 gives 2048 and a chance of 245 + 614 = 859, and 24576 gives 4096 and 245 +
  // 1228 = 1473.
  const std::int32_t over = std::min(clock - 45056, 24576);
  return 245 + ((((over * 10923) >> 16) * 1228) >> 12);
}

void start_lightning(world::World& world, StepIo& io, const std::array<std::int32_t, 2>& corner) {
  effects::bolts::read_pictures(world, io.loads);
  auto& b = world.effects.bolts;
  b.place = corner;
  b.corve_at_start = {world.corve.x, world.corve.y, world.corve.z};
  b.owner = 2;
  b.harmless = 1;  // a scene's bolts pass through the player
  effects::bolts::start_bolts(world);
}

void init_world_objects(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  // The tracks are taken out before the record is reset and put back after it, so that names
  // already asked for are found below and not requested twice.
  std::vector<AskedTrack> tracks = std::move(f.tracks);
  f = LastFight{};
  f.tracks = std::move(tracks);
  world.last_fight = 0;  // on again only once the scene before the fight ends
  auto& e = world.effects.ending;
  e.flash_count = 0;
  e.voice_timers.fill(0);
  e.gap_long = 4915;
  e.gap_short = 2048;
  const bool bound = flag(world, 449), saw = flag(world, 391);
  for (std::size_t i = 0; i < OBJECT_COUNT; ++i) f.objects[i] = map::objects::set_model_name(world, OBJECT_NAMES[i]);
  // Gives 1 to 4: with flag 391 it is 1 when flag 449 is set and 2 when not, without flag 391 it
  // is 3 or 4 in the same way.
  f.ending = (saw ? 0 : 2) + (bound ? 1 : 2);
  flashlight::stand_at(world, {572211, -18432, -401817}, -1024, 0, 8192);
  for (const char* name : TRACKS) {
    const bool held = std::any_of(f.tracks.begin(), f.tracks.end(), [&](const AskedTrack& t) { return t.name == name; });
    if (held) continue;
    auto asked = files::queue::request_record<records::anims::Cutscene>(world.files, io.loads,
                                                                        std::string("cutscenes/") + name);
    // A request that answers nothing leaves no entry, so its name is tried again the next time
    // this function runs.
    if (asked) f.tracks.push_back({name, *asked, std::nullopt});
  }
}

void after_camera(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  const std::int32_t dt = world.clock.delta_time;
  if (f.phase != -1) {
    // Entries 7 and 8 point at the boss, so his point is renewed before phase_work and step read
    // it. In other phases the last value stays.
    if (f.phase == 7 || f.phase == 8) f.boss_point = boss_point(world);
    phase_work(world, io);
    if (f.beam_on == 1) beams::step(world);
    beams::draw(world, io.canvas);
    // The timers grow after the work, so the first frame worked in a new phase sees both at 0.
    f.timer = maths::add(f.timer, dt);
    f.clock = maths::add(f.clock, dt);
  }
  effects::ending::frame(world, {.effects_on = f.running != 0, .held = f.held != 0, .flash = f.flash == 1});
}

void hand_over(world::World& world, engine::scene::Frame& frame) {
  effects::ending::hand_over(world, frame);
  effects::heat::hand_over_grid(world, frame, world.fight.blast, effects::heat::BLAST_LOOK);
  effects::heat::hand_over_grid(world, frame, world.fight.burst, effects::heat::BURST_LOOK);
}

void update_world_objects(world::World& world, StepIo& io) { endings::update_world_objects(world, io); }

void event(world::World& world, StepIo& io, std::uint32_t script) { endings::event(world, io, script); }

void room_music(world::World& world, std::int32_t choose) {
  if (choose == 0) {
    music::nowhere(world);
    return;
  }
  world.sound.requests.chosen_song = flag(world, 391) ? 40 : 35;
}

}  // namespace game::maps::places::map7_s03

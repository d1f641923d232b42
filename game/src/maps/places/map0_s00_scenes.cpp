// The alley's event scenes: the trigger sound, the opening track, the
// footsteps heard from Wyndra's spot, her three sightings and the turn-backs,
// with the load job that spawns her once the track's loads are done.
#include <algorithm>
#include <span>

#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/events.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/frame.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps.hpp"
#include "game/src/maps/places/map0_s00.hpp"
#include "game/src/maps/places/map0_s00_scenes.hpp"
#include "game/src/maps/places/map0_s00_words.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map0_s00 {

using namespace words;

namespace scenes {

// Step words 5 to 9 belong to the running event: 5 is the step, 7 the border mark and 9 the timer.
// Every scene counts on finding them at 0, which close_event sees to.
std::int32_t& step(world::World& world) { return world.steps[5]; }

// Uses the uncapped delta, so waits keep their length while third_sighting halves delta_time.
void count_real(world::World& world) { world.steps[9] += world.clock.delta_time_uncapped; }

void wait(world::World& world, std::int32_t t) {
  count_real(world);
  // The time is added before the test, and reaching T exactly is not enough: wait(409) with deltas
  // of 136 stands at 408 after three calls and ends on the fourth, at 544.
  if (world.steps[9] > t) next_step(world);
}

void wait_or_rest(world::World& world) {
  // Adds nothing to the event timer here; the step moves on in the call in which corve_stopped
  // answers true.
  if (corve_stopped(world)) next_step(world);
}

void borders(world::World& world, std::int32_t b) { world.events.border_status = b; }

void message(world::World& world, StepIo& io, std::int32_t m) {
  // Has to be called again in each call while the message is up; a result below 1 keeps the step
  // where it is.
  if (events::messages::draw_map_message(world, io, m) >= 1) next_step(world);
}

void state(world::World& world, std::int32_t n, bool held) {
  auto& c = world.corve;
  // Entering comes first, so the fields cleared below hold these values whatever entering the
  // state put there.
  corve::enter(c, n);
  c.speed = 0;
  c.script_stop = 0;
  c.move_heading = 0;
  c.walk_phase = 0;
  c.script_move = held ? 1 : 0;
}

void end_with(world::World& world, bool pose) {
  corve::map_side::unfreeze(world, pose);
  close_event(world);
}

void close_event(world::World& world) {
  world.play_state = PlayState::Gameplay;
  // From here step() reads 0, so code later in the same call must not pick its branch by the step
  // again.
  for (std::size_t i = 5; i <= 9; ++i) world.steps[i] = 0;
}

void player_walk(world::World& world, std::span<const Point> points, std::uint16_t heading) {
  auto& walk = world.events.walk;
  // The list only grows. Entries past the given points remain from earlier walks, so the count
  // passed to walk_corve has to match the points written here.
  if (walk.size() < points.size()) walk.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) walk[i] = {points[i][0], points[i][1], points[i][2]};
  world.events.walk_heading = heading;
}

bool chunks_ready(world::World& world, StepIo& io) { return map::chunks::chunks_loaded(world, io.loads); }

}  // namespace scenes

using namespace scenes;

namespace {

constexpr std::uint32_t VOICES[] = {4109, 4131, 4132};
// Its x and z are also where after_loads spawns Wyndra. The footsteps are heard from this
// direction and fall silent near it.
constexpr Point SPOT{-120832, 0, 527155};

// Used at the end of the first sighting. The second and third end by giving her a new walk target
// instead.
void wyndra_free(world::World& world) {
  chars::Character& w = first_character(world);
  w.npc.words[chars::cast::DONE] = 1;
  w.npc.words[chars::cast::COMMAND] = 0;
  w.state_step = 0;
  w.npc.words[chars::cast::HELD] = 0;
}

// Sets a path of one target. Only the first entry is written, and the list is given that entry if
// it was empty.
void wyndra_walk_to(world::World& world, const Point& p, std::uint16_t heading) {
  auto& path = world.events.path;
  if (path.empty()) path.emplace_back();
  path[0] = {p[0], p[1], p[2]};
  world.events.path_heading = heading;
}

bool wyndra_walks(world::World& world, std::int32_t speed, std::int32_t state) {
  // The wanted speed is written again before each path step, so a new speed takes effect at once.
  // It is stored in 16 bits.
  chars::cast::wanted_speed(first_character(world)) = static_cast<std::int16_t>(speed);
  return events::actors::walk_path(world, state);
}

// The weather's room-entry set-up, which sets up the flies and bugs too.
void room_particles(world::World& world, StepIo& io) { maps::run_particles(world, io, 0); }

void trigger_sound(world::World& world) {
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      const Point at = event_place(world);
      sound::requests::sfx::play_at_with_pitch(world, 1355, at, 128, 0);
      go_to_step(world, 1);
      [[fallthrough]];
    }
    case 1:
      if (step(world) == 1) wait(world, 409);
      break;
    default: end_with(world, false); break;
  }
}

// The tail: the player and the camera follow the track at its time.
void follow_track(world::World& world) {
  State& s = st(world);
  // A negative time means that no track is playing, and the track is empty if its request was not
  // accepted. In both cases the player and the stored camera are left alone.
  if (s.track_time < 0 || !s.track) return;
  const auto at = shared::character_at(s.track, "HERO", s.track_time);
  // Runs after the opening's steps, so the track's position and angles replace whatever those
  // steps gave the player.
  world.corve.x = at.position[0];
  world.corve.y = at.position[1];
  world.corve.z = at.position[2];
  world.corve.angles = at.rotation;
  const auto key = shared::camera_along(world, *s.track, s.track_time);
  s.track_camera = {key.position[0], key.position[1], key.position[2],
                    key.look_at[0],  key.look_at[1],  key.look_at[2]};
}

void run_track(world::World& world, std::int32_t rate, std::int32_t top) {
  State& s = st(world);
  // Stopping at the top makes the callers' tests land on it exactly. At rate 10 and delta 136 the
  // time grows by 1360 a call: 66 calls give 89760, and the 67th would give 91120 but is held at
  // 0x16000, or 90112.
  s.track_time = std::min(s.track_time + rate * world.clock.delta_time, top);
}

void opening_closes(world::World& world, StepIo& io) {
  borders(world, 22);
  give_back(world, true);
  // Job 0 tells after_loads to spawn Wyndra. If the loads are not done yet, the job stays 0 and
  // resume_after_loads spawns her later.
  st(world).load_job = 0;
  if (after_loads(world, io.loads, io.textures) == 0) return;
  follow_track(world);
}

void opening(world::World& world, StepIo& io) {
  State& s = st(world);
  const std::int32_t at = step(world);
  // Skipping is allowed from step 3, when the track has been taken and its time started, up to the
  // last message in step 12. The final wait cannot be skipped.
  if (at >= 3 && at <= 12 && skip_pressed(world)) {
    s.track_time = -1;
    end_with(world, true);
    if ((world.fade.status & 7) == 5) {
      world.fade.speed = 0;
      world.fade.status = 7;
    }
    opening_closes(world, io);
    return;
  }
  switch (at) {
    case 0: {
      corve::scripts::freeze(world);
      // If the request is refused nothing is stored, and step 2 then has no load to take.
      if (const auto asked =
              files::queue::request_record<records::anims::Cutscene>(world.files, io.loads, "cutscenes/OPEN")) {
        s.requested = script::Requested{asked->load, asked->ticket};
      }
      borders(world, 20);
      world.fade.status = 4;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      // Goes on after the opening; alley_end keys it off.
      play(world, 1361, 144);
      go_to_step(world, 1);
      // When the chunks are already there, step 1 is passed over.
      if (chunks_ready(world, io)) go_to_step(world, 2);
      break;
    }
    case 1:
      if (chunks_ready(world, io)) go_to_step(world, 2);
      break;
    case 2:
      // The exchange empties the stored request while reading it, so the load is taken only once.
      if (const auto requested = std::exchange(s.requested, std::nullopt)) {
        s.track = io.loads.take<records::anims::Cutscene>(requested->load);
      }
      // The model after_loads needs for Wyndra. It is asked for now and can load while the track
      // plays; opening_closes is where the scene has to wait for it.
      chars::models::load_model(world, io.loads, 28);
      world.fade.speed = 0x3000;
      world.fade.status = 7;
      s.track_time = 0;
      go_to_step(world, 3);
      break;
    case 3:
      state(world, 53, true);
      go_to_step(world, 4);
      [[fallthrough]];
    case 4:
      if (step(world) != 4) break;
      run_track(world, 10, 0x16000);
      if (s.track_time >= 0x16000) go_to_step(world, 5);
      break;
    case 5:
      state(world, 74, false);
      go_to_step(world, 6);
      [[fallthrough]];
    case 6:
      run_track(world, 8, 0x1A000);
      if (s.track_time >= 0x1A000) go_to_step(world, 7);
      break;
    case 7:
      // Steps 7 to 10 all run toward the same end, so the track keeps moving while messages are
      // open or the timer counts. Step 10 then waits for whatever is left of it.
      run_track(world, 4, 0x48000);
      message(world, io, 15);
      break;
    case 8:
      run_track(world, 4, 0x48000);
      count_real(world);
      if (world.steps[9] >= 3277) go_to_step(world, 9);
      break;
    case 9:
      run_track(world, 4, 0x48000);
      message(world, io, 16);
      break;
    case 10:
      run_track(world, 4, 0x48000);
      if (s.track_time >= 0x48000) go_to_step(world, 11);
      break;
    // The track time rests at its end through these last steps, so follow_track keeps holding the
    // final pose and camera.
    case 11: wait(world, 6144); break;
    case 12: message(world, io, 19); break;
    case 13: wait(world, 4096); break;
    default:
      // Set before the player is given back, so that follow_track no longer moves him.
      s.track_time = -1;
      end_with(world, false);
      opening_closes(world, io);
      return;
  }
  follow_track(world);
}

// Has no height: footsteps_heard fills in the player's own y.
struct Footstep {
  std::int32_t x;
  std::uint16_t heading;
  std::int32_t z;
};
constexpr Footstep STEPS_3[] = {{-45056, 0x800, 577536}, {-47104, 0x800, 561152}, {-36864, 0x800, 544768},
                                {-43008, 0xFA00, 532480}, {-57344, 0xFC00, 528384}, {-73728, 0xFC00, 530432}};
constexpr Footstep STEPS_4[] = {
    {-24576, 0x800, 552960}, {-28672, 0xFC00, 536576}, {-45056, 0xFC00, 524288}, {-71680, 0xFC00, 530432}};
constexpr Footstep STEPS_5[] = {{20480, 0xFA00, 528384}, {-24576, 0xFC00, 524288}, {-71680, 0xFC00, 530432}};

// Plays a footstep at intervals from the direction of SPOT, with a little random variation in
// volume and pitch. It is called throughout the footsteps scenes, whatever their step.
void footsteps_sound(world::World& world) {
  State& s = st(world);
  const auto& c = world.corve;
  const std::int32_t dx = SPOT[0] - c.x, dz = SPOT[2] - c.z;
  const auto ax = static_cast<std::uint32_t>(dx >> 6), az = static_cast<std::uint32_t>(dz >> 6);
  // Close to SPOT nothing sounds and the interval is not counted either, so footstep_time keeps
  // its value until he is farther off. A zero offset is turned away before the distance is asked
  // for.
  if (ax * ax + az * az == 0 || scaled_distance(dx, dz, 6) < 0x400000) return;
  s.footstep_time += world.clock.delta_time;
  // With a delta of 136, 24 calls give 3264 and the 25th, at 3400, plays a step.
  if (s.footstep_time < 3277) return;
  const std::int32_t a = maths::atan2(dx, dz);
  // Sines are scaled to 4096, so the source lies 65536 units from the player toward SPOT, however
  // far away SPOT really is.
  const Point source{c.x + 16 * sin(world, a), 0, c.z + 16 * cos(world, a)};
  const std::uint32_t t = world.random.next(), u = world.random.next();
  const std::int32_t balance = sound::requests::sfx::stereo_balance(world, source);
  // The distance call gets a random 75 to 106, and the XOR with 255 turns its result round: 55
  // becomes 200.
  const std::int32_t volume =
      sound::requests::sfx::volume_at_distance(world, source, static_cast<std::int32_t>(((t >> 17) & 31) + 75)) ^ 255;
  // Ranges from -16 to 15.
  const auto pitch = static_cast<std::int32_t>((u >> 17) & 31) - 16;
  sound::requests::sfx::play_with_pitch(world, 1353, balance, volume, pitch);
  s.footstep_time = 0;
}


void turn_back(world::World& world, StepIo& io, std::uint16_t heading, std::int32_t dx, std::int32_t dz) {
  const auto& c = world.corve;
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      // The target is fixed once, relative to where he stands as the event starts. For script 7
      // that is 4096 units lower in z. The walk itself waits until the message in step 3 is
      // closed.
      player_walk(world, std::array<Point, 1>{Point{c.x + dx, c.y, c.z + dz}}, heading);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      count_real(world);
      if (world.steps[9] >= 1229) go_to_step(world, 2);
      break;
    case 2: wait_or_rest(world); break;
    case 3: message(world, io, 24); break;
    case 4: events::actors::walk_corve(world, 54, 1); break;
    default: end_with(world, false); break;
  }
}

void sighting_camera(world::World& world) {
  State& s = st(world);
  const chars::Character& w = first_character(world);
  const Point aim{w.position[0], w.position[1] - 4096, w.position[2]};
  switch (step(world)) {
    case 0:
      fixed_camera(world, {-0x16000, -9830, 532889}, aim);
      mode_f(world);
      cut(world);
      break;
    case 1:
    // The timers have to be 0 when step 4 begins, or the camera's glide would start partway.
    case 2: s.sight_timers = {}; break;
    case 3:
      world.camera.look = aim;
      mode_2(world);
      turn_afresh(world);
      break;
    case 4:
    case 5:
    case 6: {
      // The cap ends the glide at its final point even if the walk of step 6 takes longer.
      for (auto& t : s.sight_timers) t = std::min(t + world.clock.delta_time, 0x5000);
      const auto& t = s.sight_timers;
      // Each axis moves in proportion to its timer over 0x5000. At 0x2800 x has gone half of
      // 0x4000, from -0x16000 to -0x18000; at the cap y has gone from -9830 to -3686.
      fixed_camera(world,
                   {-0x16000 - t[0] * 0x4000 / 0x5000, -9830 + t[1] * 0x1800 / 0x5000, 532889 - t[2] * 0x4000 / 0x5000},
                   aim);
      mode_3(world);
      break;
    }
    default:
      // Reached from step 7 on, while the scene is still running. The switch counts for the first
      // of these calls only, since it is cleared right after.
      give_back(world, s.sighting_camera_switch == 1);
      s.sighting_camera_switch = 0;
      break;
  }
}

void first_sighting(world::World& world, StepIo& io) {
  sighting_camera(world);
  State& s = st(world);
  auto& c = world.corve;
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      world.events.path_walk = {};
      wyndra_walk_to(world, {-0x23000, c.y, 0x78000}, 0xFA00);
      s.voices = 0;
      // The player is moved for a moment so that choose_chunks picks the chunks around the place
      // where Wyndra will be seen, then put back before anything else uses his position.
      const std::int32_t x = c.x, z = c.z;
      c.x = -0x28000;
      c.z = 0x7F000;
      map::chunks::choose_chunks(world, io.loads);
      c.x = x;
      c.z = z;
      go_to_step(world, 1);
      break;
    }
    case 1:
      // Step 1 is left in the same call, so the set-up runs once per sighting.
      room_particles(world, io);
      go_to_step(world, 2);
      [[fallthrough]];
    case 2: spoken(world, io, 21); break;
    case 3: {
      const bool arrived = wyndra_walks(world, 7372, 2);
      count_real(world);
      // If the time runs out first she keeps walking in step 4, which is also when the camera
      // starts to glide.
      if (arrived || world.steps[9] >= 6145) go_to_step(world, 4);
      break;
    }
    case 4:
      if (wyndra_walks(world, 7372, 2)) go_to_step(world, 5);
      break;
    case 5:
      c.x = -0x1A000;
      c.z = 0x7F000;
      // The heading wraps to a signed 16-bit value: 0xFA00 is stored as -1536.
      c.angles[1] = static_cast<std::int16_t>(0xFA00 & 0xFFFF);
      player_walk(world, std::array<Point, 1>{Point{-0x1D000, c.y, 0x7D000}}, 0xFA00);
      go_to_step(world, 6);
      [[fallthrough]];
    case 6: events::actors::walk_corve(world, 54, 1); break;
    case 7:
      // Step 0 chose chunks for the sighting; now they are chosen for the player's new position,
      // and the scene waits until they are in.
      map::chunks::choose_chunks(world, io.loads);
      if (chunks_ready(world, io)) go_to_step(world, 8);
      break;
    case 8: spoken(world, io, 22); break;
    case 9:
      wyndra_walk_to(world, {-0x24000, c.y, 0x77800}, 0xFB00);
      go_to_step(world, 10);
      [[fallthrough]];
    case 10:
      // She walks slower here than before, 2252 against 7372, and with another walk state.
      if (wyndra_walks(world, 2252, 1)) go_to_step(world, 11);
      break;
    case 11: spoken(world, io, 23); break;
    default:
      borders(world, 22);
      set(world, 4);
      end_with(world, false);
      wyndra_free(world);
      break;
  }
}

void follow_camera(world::World& world) {
  State& s = st(world);
  const auto& c = world.corve;
  const std::int32_t ch = cos(world, c.angles[1]);
  // Height and distance follow his heading. With a cosine of 4096 the camera is at y -5079 and
  // 24576 beyond him in z; with -4096 it is at -9993 and 8192 beyond. The z is never more than
  // 0x82000.
  fixed_camera(world, {-0x3E000, ((ch * 2457) >> 12) - 7536, std::min(c.z + 2 * ch + 0x4000, 0x82000)},
               {c.x, -2867, c.z - 0x5000});
  if (s.walk_camera_switch == 1) {
    mode_f(world);
    cut(world);
  } else {
    // Clears bits 1, 2 and 7 and then sets bits 0 and 1, so bit 1 ends up set either way.
    world.camera.flags = (world.camera.flags & ~0x86u) | 0x03;
  }
  s.walk_camera_switch = 0;
}

void second_sighting(world::World& world) {
  auto& c = world.corve;
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      chars::Character& w = first_character(world);
      w.position[0] = -0x3E000;
      w.rotation[1] = 0x800;
      // She is placed relative to the player, 0x13000 units lower in z; her height is left as it
      // was.
      w.position[2] = c.z - 0x13000;
      borders(world, 18);
      go_to_step(world, 1);
      [[fallthrough]];
    }
    case 1: wait_or_rest(world); break;
    case 2:
      // The target is where he already stands, so only the final heading is left for the walk to
      // reach.
      player_walk(world, std::array<Point, 1>{Point{c.x, c.y, c.z}}, 0x800);
      fixed_camera(world, {c.x + 983, c.y - 16629, c.z - 20480}, {c.x - 2949, c.y - 8642, c.z - 6676});
      mode_f(world);
      cut(world);
      go_to_step(world, 3);
      [[fallthrough]];
    case 3: events::actors::walk_corve(world, 53, 1); break;
    case 4:
      // Only prepares the walk: he stands still through this wait, so writing the target anew in
      // each call gives the same point. Step 5 starts walking to it.
      player_walk(world, std::array<Point, 1>{Point{-0x3E000, c.y, c.z - 0xA000}}, 0x800);
      wait(world, 4096);
      break;
    case 5:
      events::actors::walk_corve(world, 54, 1);
      // walk_corve moves the step on by itself on arrival. Without this test the wait could
      // advance the step a second time in the same call and pass over step 6.
      if (step(world) == 5) wait(world, 4096);
      break;
    case 6:
      events::actors::walk_corve(world, 54, 1);
      follow_camera(world);
      break;
    default:
      end_with(world, false);
      borders(world, 22);
      set(world, 7);
      set(world, 8);
      // The path stays set after the event has closed, giving her a target farther along the same
      // x.
      wyndra_walk_to(world, {-0x3E000, c.y, 0x31000}, 0x800);
      break;
  }
}

// Has to be repeated in each call of a slowed step. A delta of 136 becomes 68 for whatever reads
// it afterwards, while the event timer, which adds the uncapped delta, runs on at full speed.
void halve_delta(world::World& world) { world.clock.delta_time >>= 1; }

void third_sighting(world::World& world) {
  auto& c = world.corve;
  // Stands ahead of the switch because step 0 leaves its step in the same call; the switch then
  // reads the step afresh.
  if (step(world) == 0) {
    fixed_camera(world, {-0x3E000, -9175, 0x75000}, {-0x3E000, -2867, 0x68000});
    mode_f(world);
    cut(world);
    st(world).sight_timers[2] = 0;
  }
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      borders(world, 18);
      player_walk(world, std::array<Point, 1>{Point{-0x3C800, c.y, c.z}}, 0xFC00);
      chars::Character& w = first_character(world);
      w.position[0] = -0x3E000;
      w.rotation[1] = 0x800;
      // Nearer than in the second sighting: 0x9000 units from him in z instead of 0x13000.
      w.position[2] = c.z - 0x9000;
      go_to_step(world, 1);
      [[fallthrough]];
    }
    case 1: wait_or_rest(world); break;
    case 2: events::actors::walk_corve(world, 54, 1); break;
    case 3:
      halve_delta(world);
      player_walk(world, std::array<Point, 1>{Point{c.x, c.y, c.z}}, 0xFA00);
      wait(world, 3276);
      break;
    case 4:
      halve_delta(world);
      set(world, 8);
      events::actors::walk_corve(world, 54, 1);
      break;
    case 5:
      halve_delta(world);
      wait(world, 4096);
      break;
    default:
      borders(world, 22);
      set(world, 7);
      wyndra_walk_to(world, {-0x3E000, c.y, 0x31000}, 0x800);
      end_with(world, false);
      break;
  }
}

void footsteps_heard(world::World& world, StepIo& io, std::uint16_t first_heading, std::span<const Footstep> points) {
  footsteps_sound(world);
  auto& c = world.corve;
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      borders(world, 18);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      if (step(world) == 1) wait(world, 0x3000);
      break;
    case 2: wait_or_rest(world); break;
    case 3:
      player_walk(world, std::array<Point, 1>{Point{c.x, c.y, c.z}}, first_heading);
      go_to_step(world, 4);
      [[fallthrough]];
    case 4: events::actors::walk_corve(world, 53, 1); break;
    case 5: message(world, io, 20); break;
    case 6: {
      auto& walk = world.events.walk;
      if (walk.size() < points.size()) walk.resize(points.size());
      for (std::size_t k = 0; k < points.size(); ++k) {
        walk[k] = {points[k].x, c.y, points[k].z};
        // Each point overwrites the heading, so the last one stands as the final heading of the
        // walk: 0xFC00 in all three lists.
        world.events.walk_heading = points[k].heading;
      }
      go_to_step(world, 7);
      [[fallthrough]];
    }
    case 7: events::actors::walk_corve(world, 54, static_cast<std::int32_t>(points.size())); break;
    // Closes without end_with, so the freeze from step 0 is not lifted here.
    default: close_event(world); break;
  }
}

}  // namespace

// The spoken lines share one voice list and one progress field, which first_sighting sets to 0 at
// its start.
void spoken(world::World& world, StepIo& io, std::int32_t message_number) {
  script::say_spoken(world, io, message_number, VOICES, st(world).voices);
}

// Returns 0 while loads are still running, leaving the job untouched, and 1 once they are finished
// and the job has been carried out.
std::int32_t after_loads(world::World& world, engine::loads::Loads& loads, engine::draw2d::Textures& textures) {
  const bool done = frame::wait_for_loads(world, loads, textures);
  if (!done) return 0;
  chars::models::finish_loads(world, loads);
  State& s = st(world);
  // Job 2 means nothing is left to spawn. Swapping it in while reading the old job keeps a later
  // call from spawning the same characters twice.
  const std::uint8_t job = std::exchange(s.load_job, std::uint8_t{2});
  if (job == 0) {
    chars::spawn::spawn(world, 28, 0, -120832, 527155, static_cast<std::int16_t>(0xFB00 & 0xFFFF), 1);
  } else if (job != 2) {
    // Job 1, set when the creatures' scene ends.
    spawn_creatures(world);
  }
  return 1;
}

bool waits_for_loads(world::World& world) {
  const State* s = peek<State>(world.place);
  // A place without state has nothing to wait for. Otherwise job 0 or 1 is still open.
  return s && s->load_job != 2;
}

bool resume_after_loads(world::World& world, StepIo& io) {
  // Read beforehand, because after_loads sets the job to 2 when it succeeds.
  const std::uint8_t job = st(world).load_job;
  const std::int32_t r = after_loads(world, io.loads, io.textures);
  if (job == 2) return r != 0;
  if ((r & 1) == 0) return false;
  if (job == 0) return true;
  // Matches what creatures does after its steps when the loads were done at once.
  creatures_model_check(world, io);
  return true;
}

// Called again for as long as an event runs: the script number picks the scene and the step words
// carry its progress between calls.
void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0: trigger_sound(world); break;
    case 2: opening(world, io); break;
    case 3: footsteps_heard(world, io, 0x800, STEPS_3); break;
    case 4: footsteps_heard(world, io, 0xFA00, STEPS_4); break;
    case 5: footsteps_heard(world, io, 0xFB00, STEPS_5); break;
    case 6: first_sighting(world, io); break;
    case 7: turn_back(world, io, 0x800, 0, -4096); break;
    case 8: turn_back(world, io, 0x400, 4096, 0); break;
    case 9: turn_back(world, io, 0xFC00, -4096, 0); break;
    case 10: turn_back(world, io, 0x600, 2867, -2867); break;
    case 11: second_sighting(world); break;
    case 12: third_sighting(world); break;
    case 13: creatures(world, io); break;
    case 14: lone_message(world, io); break;
    case 15: wheel_scene(world, io); break;
    case 16: alley_end(world, io); break;
    default:
      // Script 1 and those past 16 have no scene: the event ends at once.
      end_with(world, false);
      break;
  }
}

}  // namespace game::maps::places::map0_s00

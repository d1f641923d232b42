/*
 * Keeps one cutscene track in the World and plays scenes from it: a record is requested, waited
 * for under a mark, moved into the track, then sampled at the scene time to place player,
 * character, camera and light. Spoken messages run beside it, pairing pages with voice lines and
 * moving the event step on at the close.
 */
#include "game/src/maps/script.hpp"

#include <bit>
#include <cmath>
#include <utility>

#include "game/src/environment.hpp"
#include "game/src/events.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maths.hpp"
#include "game/src/sound/requests.hpp"

#include "game/src/maps/shared.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::script {

bool waits_for_loads(world::World& world) { return world.track.waiting != 0; }

// The mark is set before the poll, so a poll that fails leaves it standing for waits_for_loads.
// When the loads are already done the answer is 1 and no wait is left behind.
std::int32_t begin_wait(world::World& world, StepIo& io, std::uint32_t step) {
  world.track.waiting = 1;
  world.track.step = step;
  if (!shared::loads_done(world, io)) return 0;
  world.track.waiting = 0;
  return 1;
}

std::optional<Requested> request_track(world::World& world, StepIo& io, std::string_view name) {
  const auto asked = files::queue::request_record<records::anims::Cutscene>(world.files, io.loads, name);
  if (!asked) return std::nullopt;
  return Requested{asked->load, asked->ticket};
}

void ask_track(world::World& world, StepIo& io, std::string_view name) {
  world.track.requested = request_track(world, io, name);
}

void take_track(world::World& world, engine::loads::Loads& loads) {
  // The request is emptied as it is read, so a second call cannot take the same load twice or
  // replace the track.
  const auto requested = std::exchange(world.track.requested, std::nullopt);
  if (!requested) return;
  world.track.track = loads.take<records::anims::Cutscene>(requested->load);
}

// The mask drops the low six bits, so 0x1234 after the shift comes out as 0x1200.
std::int32_t aim_length(std::uint32_t v) { return static_cast<std::int32_t>((maths::root(v) >> 6) & 0x03FFFFC0u); }

std::int32_t flat_distance(std::int32_t h, std::int32_t g) {
  const auto sq = [](std::int32_t a) {
    // The shift rounds down: 63 becomes 0, but -1 stays -1 and squares to 1.
    const auto u = static_cast<std::uint32_t>(a >> 6);
    return u * u;
  };
  return aim_length(sq(h) + sq(g));
}

void follow_track(world::World& world, std::string_view first) {
  const auto& track = world.track.track;
  const std::int32_t time = world.track.time;
  shared::place_corve(world, track, time);
  // place_first would create a slot in an empty list, so the list is checked first.
  if (!first.empty() && !world.chars.slots.empty()) shared::place_first(world, track, first, time);
  if (track) shared::camera_along(world, *track, time);
}

void light_on_track(world::World& world, std::int32_t time) { light_on_track(world, world.track.track, time); }

void light_on_track(world::World& world, const std::optional<records::anims::Cutscene>& track, std::int32_t time) {
  const auto from = shared::character_at(track, "LIGH", time);
  const auto to = shared::character_at(track, "L_IN", time);
  auto& env = world.environment;
  env.origin_on_bone = 0;
  env.direction_flags = 0;
  env.offset = from.position;
  const auto d = [&](std::size_t i) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(to.position[i]) -
                                     static_cast<std::uint32_t>(from.position[i]));
  };
  const std::int32_t dx = d(0), dy = d(1), dz = d(2);
  const std::int32_t h = flat_distance(dx, dz);
  const std::int32_t yaw = maths::atan2(dx, dz);
  const std::int32_t pitch = maths::atan2(dy, h);
  // The pitch is negated and both angles are cut to 16 bits, so they wrap: -1 is stored as 65535.
  env.pitch = static_cast<std::uint16_t>(-pitch);
  env.yaw = static_cast<std::uint16_t>(yaw);
}

void say_spoken(world::World& world, StepIo& io, std::int32_t message) {
  say_spoken(world, io, message, SPOKEN_VOICES, world.track.voice);
}

void say_spoken(world::World& world, StepIo& io, std::int32_t message, std::span<const std::uint32_t> voices,
                std::uint8_t& count) {
  // This frame shows a spoken message: its close stops the voice line.
  world.frame_flags.set(flag_words::frame::SPOKEN);
  auto& t = world.track;
  const std::int32_t now = world.clock.ticks;
  // A message closed at tick 100 is passed over at ticks 100 and 101 and drawn anew at 102.
  // Passing it over renews the tick below, so calls on successive ticks keep it from showing
  // again.
  const bool just_closed = t.closed_set && t.closed_message == message && now - t.closed_tick >= 0 &&
                           now - t.closed_tick <= 1;
  if (!just_closed) {
    t.closed_set = false;
    const std::int32_t result = events::messages::draw_map_message(world, io, message);
    if (result == -1) {
      // Each -1 from the message takes one voice. The counter is not reset here, so a scene that
      // wants the first line again must zero it.
      const std::uint32_t voice = count < voices.size() ? voices[count] : 0;
      sound::requests::tasks::request(world, static_cast<std::uint16_t>(voice));
      ++count;
      return;
    }
    if (result != 1) return;
  }
  t.closed_set = true;
  t.closed_message = message;
  t.closed_tick = now;
  next_step(world);
}

}  // namespace game::maps::script

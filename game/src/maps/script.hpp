#pragma once
// The World's own scene track, which the places of maps 4 to 6 wait and play
// their scenes on: a cutscene record asked for, the track in use, a waiting
// mark and the scene's counters. A map take-over resets it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/core/src/loads.hpp"
#include "game/src/maps/paper.hpp"
#include "game/src/records/anims.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::script {

// A cutscene record asked of the file queue: its load and its ticket.
struct Requested {
  engine::loads::LoadId load = 0;
  std::uint32_t ticket = 0;
  friend bool operator==(const Requested&, const Requested&) = default;
};

// The place scripts' cutscene track.
struct Track {
  std::optional<Requested> requested;
  std::optional<records::anims::Cutscene> track;
  std::optional<std::int32_t> scene_value;  // a scene's own optional word
  std::uint32_t waiting = 0;  // 1 while a wait begun by `begin_wait` lasts
  std::uint32_t step = 0;  // the step handed to `begin_wait`
  std::int32_t time = 0;  // the scene time the scripts advance
  std::array<std::int32_t, 7> counters{};
  std::uint8_t voice = 0;  // the next voice line of `say_spoken`
  paper::Shown paper;  // the paper map a scene shows
  // The message `say_spoken` saw close last and the pass it closed in.
  bool closed_set = false;
  std::int32_t closed_message = 0;
  std::int32_t closed_tick = 0;
};

// The waiting mark: the load-wait slot of most places of maps 4 to 6.
bool waits_for_loads(world::World& world);

// Sets the waiting mark and step, then polls the loads; clears the mark when
// they are done. Answers the poll (0 while waiting).
std::int32_t begin_wait(world::World& world, StepIo& io, std::uint32_t step);

// Asks the file queue for cutscene record `name`: none when the data folder
// has no such record.
std::optional<Requested> request_track(world::World& world, StepIo& io, std::string_view name);
// The same, asked for the World's track.
void ask_track(world::World& world, StepIo& io, std::string_view name);

// Moves a requested record into the track (none when the loader has no
// cutscene for it); nothing when none was asked for.
void take_track(world::World& world, engine::loads::Loads& loads);

// Puts the scripted light at the track's "LIGH" character, aimed at its
// "L_IN" character; no longer attached to a character.
void light_on_track(world::World& world, std::int32_t time);
// The same along a track a place keeps of its own.
void light_on_track(world::World& world, const std::optional<records::anims::Cutscene>& track, std::int32_t time);

// The player (and, with `first` named, the first character slot at the
// track character of that name) and the camera where the track has them at
// its time: a missing character stands at the origin; without a track the
// camera is left alone. The cut key the track camera leaves tells the camera
// whether this step continues the shot or cuts.
void follow_track(world::World& world, std::string_view first = {});

// The flat length of a squared length v (1/64 units) as the console's
// normalised root gave it: the root of the top bits of v, shifted back, bits
// 6 to 25 kept.
std::int32_t aim_length(std::uint32_t v);
// The flat distance of an offset (h, g) by `aim_length`: to a multiple of 64
// units, the squares of the 1/64 offsets wrapping as the console's did.
std::int32_t flat_distance(std::int32_t h, std::int32_t g);

// The voice lines `say_spoken` asks for, by its counter.
inline constexpr std::uint32_t SPOKEN_VOICES[] = {4544, 4564, 4566, 4555};

// Shows map message `message` whose pages come with voice lines; the event
// step moves on once it has closed, and a message closed in this frame or
// the one before is not shown again. The voices come from `voices` by the
// counter `count` (sound 0 past the list).
void say_spoken(world::World& world, StepIo& io, std::int32_t message);
void say_spoken(world::World& world, StepIo& io, std::int32_t message, std::span<const std::uint32_t> voices,
                std::uint8_t& count);

}  // namespace game::maps::script

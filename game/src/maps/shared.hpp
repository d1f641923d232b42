#pragma once
// The waits and cutscene-track routines of the places that keep a script part
// in their State: a wait stores a continuation that runs once the loads are
// done; the track drives the player, the first character and the camera.

#include <cstdint>
#include <optional>
#include <string_view>

#include "game/src/anim/cutscene.hpp"
#include "game/src/maps/places.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::shared {

// The message a place's code stops the game with when it reaches for a script
// part its State does not have.
inline constexpr std::string_view NO_SCRIPT = "a place with a script";

// The script part of the held State; none, after stopping the game with
// NO_SCRIPT, when the State has none.
places::ScriptPart* script(world::World& world);

// The load poll: true once the frame's load wait has seen the file queue empty
// and the character model loads are finished with nothing more asked.
bool loads_done(world::World& world, StepIo& io);

// Asks the file queue for cutscene record `name` as the script part's
// pending track (none asked when the data folder has no such record).
void ask_track(world::World& world, StepIo& io, std::string_view name);

// Stores the continuation and polls; runs `finish_wait` at once when the loads
// are complete. Answers 0 while waiting, else what the continuation answers.
std::int32_t wait_then(world::World& world, StepIo& io, std::int32_t (*continuation)(world::World&, StepIo&));

// Moves a requested track into the track, then runs the continuation once.
std::int32_t finish_wait(world::World& world, StepIo& io);

// The load-wait hooks: a continuation is held; the wait is over.
bool waits_for_loads(world::World& world);
bool resume(world::World& world, StepIo& io);

// Track character names compare by their first four bytes, zero padded.
bool same_name(std::span<const std::uint8_t> a, std::string_view b);
// The first track character of that name, or none.
const records::anims::CharacterTrack* character_of(const records::anims::Cutscene& track, std::string_view name);
// The character's place and angles at a time; the origin and zero angles
// without a track or such a character.
anim::cutscene::CharacterAt character_at(const std::optional<records::anims::Cutscene>& track, std::string_view name,
                                         std::int32_t time);

void place_corve(world::World& world, std::int32_t time);
void place_first(world::World& world, std::string_view name, std::int32_t time);
// The same on a track a place keeps of its own.
void place_corve(world::World& world, const std::optional<records::anims::Cutscene>& track, std::int32_t time);
void place_first(world::World& world, const std::optional<records::anims::Cutscene>& track, std::string_view name,
                 std::int32_t time);

// The cut a time falls in: the first segment holding its frame, else the
// segment count with found 0.
struct Cut {
  std::uint32_t index = 0;
  bool found = false;
  friend bool operator==(const Cut&, const Cut&) = default;
};
Cut cut_at(const records::anims::Cutscene& track, std::int32_t time);

// Drives the game camera from the track, its move and turn values started
// again from its own and untilted, as a fixed view does; none without a track.
std::optional<anim::cutscene::CameraAt> camera_along_track(world::World& world, std::int32_t time);
// The same along a track the place keeps itself: none without one.
std::optional<anim::cutscene::CameraAt> camera_along_track(world::World& world,
                                                           const std::optional<records::anims::Cutscene>& track,
                                                           std::int32_t time);
anim::cutscene::CameraAt camera_along(world::World& world, const records::anims::Cutscene& track, std::int32_t time);

// Runs the script part's timer toward 0x8000 by 12 x delta; with `advance`,
// moves the event step on once it is full.
void advance_timer(world::World& world, bool advance);

}  // namespace game::maps::shared

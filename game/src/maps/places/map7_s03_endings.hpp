#pragma once
// The last place's closing: the cutscene tracks its scenes play on (taken
// in as they arrive, the cast, the two place objects, the camera and the
// light placed from them), the place objects shown each frame, and the
// scripts that hand the game over to the credits and to the results page.

#include <cstdint>

#include "game/src/maps/places/last_fight.hpp"

namespace engine::loads { class Loads; }
namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::places::map7_s03::endings {

// The scene switches by their track character.
enum Switch : std::size_t { HERO, VESSA, QUARA, BRNIA, DRO, OSK, USK, LITL, BOS, BIN, BABY, NU };

// The player frozen for a scene as the ending scenes start: his weapon put
// aside (a weapon code up to 31 taken modulo 10), the borders closed at
// once, the camera kept by the borders, his scene meshes.
void freeze_for_scene(world::World& world);

// Finished cutscene records go into the held tracks; one that finished as
// another type is dropped without a track.
void take_tracks(world::World& world, engine::loads::Loads& loads);
// The held track of that name, or none.
const records::anims::Cutscene* track_of(const world::World& world, std::string_view name);
// `take_tracks`, then the player, the switched-on slots, the two place
// objects, the camera and the light placed from the current track.
void cutscene_tracks(world::World& world, engine::loads::Loads& loads);

// Every frame: the tracks taken, the place objects shown, the boss camera.
void update_world_objects(world::World& world, StepIo& io);

// Script 4: the closing picture, one call; the credits roll is made ready
// under it, its song started, and its position moved on every call.
void closing_picture(world::World& world, StepIo& io);
// An ending scene's start: the player frozen with his weapon put aside, the
// borders closed, the event step 0, the blood cleared.
void cutscene_start(world::World& world);
// Script 3: the scene right after the fight on "LAST4", one call.
void after_fight(world::World& world, StepIo& io);
// A sound effect played with no place (noted while sounds are recorded).
void play_everywhere(world::World& world, std::uint32_t n);
// Script 5: the conversation on "LAST5", one call.
void conversation(world::World& world, StepIo& io);
// Script 6: the closing scene with Vessa on the "ENDC" track, one call; once
// played, a later call only closes again (story flag 590).
void vessa_scene(world::World& world, StepIo& io);
// The ending's three lasting sounds stopped.
void stop_all_ending_sounds(world::World& world);

// The event routine, by script number.
void event(world::World& world, StepIo& io, std::uint32_t script);
// Script 7: to the credits. Script 8: the cleared game's statistics, then
// the status menu (where the results page opens).
void to_credits(world::World& world, StepIo& io);
void after_credits(world::World& world, StepIo& io);

}  // namespace game::maps::places::map7_s03::endings

#pragma once
// The Wirenan and the Wirelath (kinds 16 and 17, routine 9; kinds 18 and 19,
// routine 10): one creature in two variants and three Wirenan builds. It
// paces near its home, watches, hunts the player, swings at him and holds
// him, flinches, falls, gets up once and dies at its second fall. Its
// numbers come from the running map's "wirenan" number lists, indexed by
// the slot's build.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine::mixer { class Mixer; }
namespace game::records::maps { struct KindTables; }
namespace game::world { struct World; }

namespace game::chars::wirenan {

// Sets the slot up as a Wirenan (variant 0) or a Wirelath (1).
void init(world::World& world, std::size_t slot, std::int32_t variant);
// One step: hits, decisions, motion, animation, shape and swing.
void frame(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);
// The decisions of one step (the frame asks again when a state starts).
void control(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);

// Entry `stats` of the named number list; a missing or short list stops the
// game and answers 0.
std::int32_t stat(world::World& world, std::size_t slot, std::string_view name);
// The running map's "wirenan" kind tables; nothing, with the game stopped,
// when it has none.
const records::maps::KindTables* kind_tables(world::World& world);
// The index of its animation table: "wirelath" for build 0, else "wirenan".
std::optional<std::size_t> anim_table(world::World& world, std::size_t slot);

// Plays sound `index` of its build's sound set at its place.
void play_sound(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot, std::int32_t index);
// The sound index its keyframe calls for: 6, 7 or 8, or 9 for none.
std::int32_t keyframe_sound(world::World& world, std::size_t slot);
// Shows its head build, plays its status row, scales it by its size and
// plays the keyframe's sound when it changes.
void animate(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);
// The fall (direction 0 ahead, 1 otherwise): down, then up again or dead.
void fall(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot, std::int32_t direction);
// A twitch (0 or 1) until its stance's end.
void twitch(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot, std::int32_t which);

// Whether it notices the player `distance_to` away, by sight or by a noise
// heard within the last second.
bool on_corve(world::World& world, std::size_t slot, std::int32_t distance_to);
// A clear heading of reach 4096 toward (x, z); 4096 when none. Draws twelve times.
std::int16_t heading_toward(world::World& world, std::size_t slot, std::int32_t x, std::int32_t z);
// The clear heading of reach 4096 nearest its facing; 4096 when none. Draws fifteen times.
std::int16_t clear_near(world::World& world, std::size_t slot);
// One in two draws aims it at the player again; turns a little toward its aim.
void turn_toward_corve(world::World& world, std::size_t slot);

}  // namespace game::chars::wirenan

#pragma once
// The player's scripted control states (51 to 189): a place script writes
// the state and two command bytes, and each step plays the state's special
// animation, its small events (a shown item, a story flag, blood, a muzzle
// flash), its steering of the walk, run and side steps, and its sounds.
// Which states a place may use, their start keyframes and their specials
// are tables.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace game::world { struct World; }
namespace game::corve::sounds { struct Sinks; }

namespace game::corve::map_states {

// A place and the scripted states enabled there.
struct PlaceList {
  std::string_view place;
  std::span<const std::uint8_t> states;
};

// A start keyframe of a state in a place.
struct StartKeyframe {
  std::string_view place;
  std::int32_t state = 0;
  std::int32_t keyframe = 0;
};

// How a generic row chooses its special.
enum class Chosen : std::uint8_t { Blend, Start };

// A state without a step of its own: its special, how it is chosen, its
// start keyframe (PLACE_KEYFRAME: asked of `keyframe_of`) and whether the
// meshes follow the stop.
struct GenericRow {
  std::int32_t state = 0;
  std::int32_t special = 0;
  Chosen chosen = Chosen::Blend;
  std::int32_t start = 0;
  bool meshes = false;
};
inline constexpr std::int32_t PLACE_KEYFRAME = -1;

std::span<const PlaceList> place_lists();
std::span<const StartKeyframe> start_keyframes();
std::span<const GenericRow> generic_rows();

// The states enabled in a place; empty for a place outside the table.
std::span<const std::uint8_t> enabled_states(std::string_view place);

// The start keyframe of a state in a place: its row, else the state's
// fallback, else 0.
std::int32_t keyframe_of(std::string_view place, std::int32_t state);

// The mesh code of a held weapon for the scripted scenes, or -1 for none.
std::int32_t held_mesh_code(std::uint8_t weapon);

// Sets the shown-item byte and the meshes: hidden with the held weapon's
// meshes in the stand (52), else shown with the hand code 21 (flag set and
// the upper keyframe past 957) or 17.
void show_held_item(world::World& world, bool flag);

// The start keyframe of the running place's player row for a status of 76
// and up; 0 otherwise.
std::int16_t map_anim_start(const world::World& world, std::int32_t status);

// One scripted sound point's record, made once a step.
struct SoundPoint {
  std::int32_t status = 0;  // the lower body's status
  std::int32_t keyframe = 0;  // the lower body's keyframe, signed
  std::array<std::int32_t, 3> position{};
  std::int32_t sound = 0;  // the footstep sound of the ground
};

// Bits of the player's `flags` the scripted sounds use.
inline constexpr std::uint32_t FIRST_POINT = 0x10;
inline constexpr std::uint32_t SECOND_POINT = 0x20;
inline constexpr std::uint32_t ONCE_EVENT = 0x40;  // blood and gunfire of a scene, once
inline constexpr std::uint32_t STEPPED = 0x8000;  // the last step sounded a walk or run footstep

// One step of the scripted state (`script_states(world, sinks)`), and its
// sound points (`script_states.step(...)`).
struct ScriptStates {
  void operator()(world::World& world, sounds::Sinks& sinks) const;
  // Plays the point's sound once as keyframe K1 and then K2 are passed with
  // status s and pitch byte y; answers 1 when a sound played this step.
  static std::int32_t step(world::World& world, sounds::Sinks& sinks, const SoundPoint& point, std::int32_t s,
                           std::int32_t k2, std::int32_t k1, std::int8_t y);
};
inline constexpr ScriptStates script_states{};

// The scripted sounds of the control state after its step, with the state's
// start keyframe v (step 4 of the scripted step).
void script_sounds(world::World& world, sounds::Sinks& sinks, std::int32_t v);

}  // namespace game::corve::map_states

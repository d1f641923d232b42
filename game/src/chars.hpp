#pragma once
// The characters: the slot record and the list. Each live slot runs its
// kind's routine from the routine table (chars/routines).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/src/named.hpp"
#include "game/src/anim/playback.hpp"
#include "game/src/chars/drawn.hpp"
#include "game/src/chars/extras.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/on_corve.hpp"
#include "game/src/chars/shared.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/combat.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::chars {

// An extra collision shape of a character: its own position and span.
struct ShapeRow {
  std::int32_t x = 0, y = 0, z = 0;  // world position
  std::int16_t bottom = 0, top = 0, radius = 0;
  std::int8_t kind = 0;
  friend bool operator==(const ShapeRow&, const ShapeRow&) = default;
};

// A body's collision and sight numbers: 0 top offset, 1 bottom offset, 4
// radius, 8 and 9 the centre's offsets; 2, 3, 5, 6, 7 the sight set. The kind
// byte: 0 no collision, 1 light, 4 meets neither 2 nor 3, 5 never slowed.
struct Shape {
  std::vector<ShapeRow> extras;
  std::array<std::int16_t, 10> values{};
  std::int8_t kind = 0;
  friend bool operator==(const Shape&, const Shape&) = default;
};

using AnimState = anim::playback::AnimState;

// The cast's walking and footstep words.
struct Npc {
  std::array<std::int32_t, 6> words{};
  std::array<std::int16_t, 2> halves{};
  friend bool operator==(const Npc&, const Npc&) = default;
};

// Bits of a slot's flags.
inline constexpr std::uint16_t DAMAGE_PENDING = 0x20;
inline constexpr std::uint16_t DEFEAT_COUNTED = 0x40;
inline constexpr std::uint16_t ATTACKING = 0x80;
inline constexpr std::uint16_t NOT_FOR_RADIO = 0x100;

// One character slot: a creature, one of the cast or an animated prop. Kind
// 0 is an empty slot. Slots are addressed by index; a routine that can add
// slots re-reads the list before touching one again.
struct Character {
  std::int32_t id = 0;  // serial number of the last reset
  std::uint8_t used = 0;  // taken by a spawn, a scripted spawn or a reservation
  std::int32_t kind = 0;
  std::int32_t spawn_point = 0;  // the spawn entry it came from; negative none
  std::uint8_t control_state = 0;  // 0: the routine has not started
  std::uint8_t state_step = 0;
  AnimState anim;
  std::int16_t heading = 0;  // kept by the routines
  std::int32_t move_speed = 0;
  std::int32_t fall_speed = 0;
  std::int32_t health = 0;  // defeated below 1
  std::int32_t damage = 0;  // received, not yet applied
  std::int32_t attack_received = 0;
  std::uint16_t flags = 0;
  std::uint16_t death_time = 0;
  std::int16_t fade = 0;
  std::int8_t palette = 0;
  std::array<std::int32_t, 3> position{};  // x, y (height, growing downward), z
  std::array<std::int16_t, 3> rotation{};  // about x, y, z; y is the facing
  std::array<std::int32_t, 3> push{};
  Shape shape;
  Npc npc;
  combat::Attack attack;
  std::uint8_t jumped = 0;  // moved by a jump: not blended from the last frame
  KindExtras extras;
  friend bool operator==(const Character&, const Character&) = default;
};

// A spawn entry moved by a place script.
struct MovedSpawn {
  std::uint32_t set = 0;  // bit 0: in force
  std::int32_t x = 0, z = 0;
  friend bool operator==(const MovedSpawn&, const MovedSpawn&) = default;
};

// A spawn entry's start step replaced by a place script.
struct SpawnStep {
  std::uint8_t set = 0;
  std::uint8_t step = 0;  // 0: the entry does not spawn
  friend bool operator==(const SpawnStep&, const SpawnStep&) = default;
};

// The character slots with what spawning and the kinds share.
struct Chars {
  std::optional<std::size_t> spawn_list;  // the running map's alternative spawn list
  std::vector<Character> slots;
  std::vector<std::int32_t> model_kinds;  // the kinds whose model is held
  std::vector<std::uint8_t> spawned;  // per spawn entry: alive or defeated, not to come back
  std::vector<SpawnStep> spawn_steps;
  std::vector<MovedSpawn> moved_spawns;
  std::size_t limit = 0;  // most live characters spawning allows
  std::int32_t next_id = 0;  // last id given
  std::int32_t wyndra_turn = 0;
  std::uint8_t quarra_blood_spilt = 0;
  std::uint8_t drossler_shot = 0;
  std::optional<std::uint8_t> first_kind;  // replaces the running map's first creature kind
  std::vector<models::KindModel> models;  // one per asked kind; the first of a kind is used
  models::Drawn drawn;  // the step's drawn records, handed to the frame
  std::unordered_map<std::string, models::Picture> pictures;  // shared by the models, by name
  models::PicturesIndex pictures3d;  // the pictures index the models' lists are made from
  // Loads still out for model entries that were dropped; let go by the next
  // taking of loads, so the loader does not keep them for ever.
  std::vector<engine::loads::LoadId> dropped_loads;
  // The running map's animation tables in its record's order, as status rows.
  std::vector<std::vector<anim::playback::StatusRow>> map_anims;
  // What the characters of one kind share.
  Dimmets dimmets;
  AirSkrells air_skrells;
  std::vector<std::array<std::int32_t, 3>> air_skrell_points;  // the Skrells' placed body points; never shrinks
  Tendraks tendraks;
  HovrakShared hovrak;
  Mirlets mirlets;
  HangedNoosels hanged_noosels;
  Holleks holleks;
  on_back::OnBack on_back;  // the possessed companion's back
  on_corve::OnCorve on_corve;  // the player's carried items made from the user's designs
};

// Holds slot `index` for a scripted character: the list grows with empty
// slots up to it and the slot is marked used without a kind, so spawning
// leaves it alone.
void reserve_place(world::World& world, std::size_t index);

// The characters' values of the named values, in their order.
engine::named::Values named(const world::World& world);

// The step's update of every character slot.
void update(world::World& world, StepIo& io);

}  // namespace game::chars

namespace game::chars::npc {
// The keyframe the current animation of character `index` ends on, from its
// kind's animation table (a backward row's first); nothing for a looping
// entry, an index out of range or a kind without a table.
std::optional<std::int32_t> end_keyframe(const world::World& world, std::size_t index);
}  // namespace game::chars::npc

namespace game::chars::models {
// Asks for a character kind's model (1 is the player character).
void ask_model(world::World& world, StepIo& io, std::int32_t kind);
// Draws the player character into the frame's drawn list.
void draw_corve(world::World& world, StepIo& io);
}  // namespace game::chars::models

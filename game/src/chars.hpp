#pragma once
// Not built yet: the characters (characters subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/src/named.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::chars {

// One character slot: the members the chunk wait reads.
struct Character {
  std::int32_t kind = 0;
  std::int32_t health = 0;
  std::int32_t state = 0;
  std::uint32_t ticket = 0;  // its model's load ticket
  bool has_model = false;
  bool model_loaded = false;
  bool model_shown = false;
  std::int32_t counters[2] = {0, 0};
  std::int32_t cell_x = 0, cell_z = 0;
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t heading = 0;
  std::int32_t scripted_state = 0;  // the scripted move it plays
  std::int32_t state_counters[2] = {0, 0};
  std::int32_t animation = 0;
  std::int32_t keyframe = 0;
};

// The character slots and the per-kind models.
struct Chars {
  std::vector<Character> slots;
  std::vector<std::int32_t> model_kinds;  // the kinds whose model is held
};

// The characters' values of the named values, in their order.
engine::named::Values named(const world::World& world);

// The step's update of every character slot.
void update(world::World& world, StepIo& io);

}  // namespace game::chars

namespace game::chars::npc {
// The end keyframe of the current animation of character `index`, from its
// kind's animation table; nothing for a looping entry, an index out of
// range or a kind without a table.
std::optional<std::int32_t> end_keyframe(const world::World& world, std::size_t index);
}  // namespace game::chars::npc

namespace game::chars::spawn {
// Spawns the place's creatures near the camera.
void spawn_nearby(world::World& world, std::int32_t count, std::uint32_t save_word, bool flag);
}  // namespace game::chars::spawn

namespace game::chars::models {
// Asks for a character kind's model (1 is the player character).
void ask_model(world::World& world, StepIo& io, std::int32_t kind);
// Draws the player character into the frame's drawn list.
void draw_corve(world::World& world, StepIo& io);
}  // namespace game::chars::models

// The character slots; the update, spawning and models do nothing until they land.
#include "game/src/chars.hpp"

#include "game/src/world.hpp"

namespace game::chars {

void reserve_place(world::World& world, std::size_t index) {
  auto& slots = world.chars.slots;
  if (slots.size() <= index) slots.resize(index + 1);
  slots[index].used = 1;
}

void update(world::World&, StepIo&) {}
// No character runs yet: nothing to name.
engine::named::Values named(const world::World&) { return {}; }
}  // namespace game::chars

namespace game::chars::spawn {

Character& fresh(Chars& chars, std::size_t index) {
  if (chars.slots.size() <= index) chars.slots.resize(index + 1);
  Character& slot = chars.slots[index];
  const std::uint8_t used = slot.used;
  slot = Character{};
  slot.used = used;
  chars.next_id = maths::add(chars.next_id, 1);
  slot.id = chars.next_id;
  return slot;
}

void spawn_nearby(world::World&, std::int32_t, std::uint32_t, bool) {}
}  // namespace game::chars::spawn

namespace game::chars::models {
void ask_model(world::World&, StepIo&, std::int32_t) {}
}  // namespace game::chars::models

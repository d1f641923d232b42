/*
 * Decodes a part list into slots, then builds the drawing order by searching the slots for each
 * part in turn.
 */
#include "game/src/anim/skeleton.hpp"

namespace game::anim::skeleton {

void Skeleton::assign_list(const records::models::Models& model, std::span<const std::uint8_t> parts) {
  std::size_t made = 0;
  std::size_t pos = 0;
  std::uint8_t v = 0xFF;  // the running value starts at −1
  for (;;) {
    count = static_cast<std::uint32_t>(made);
    if (pos >= parts.size()) break;
    const std::uint8_t byte = parts[pos];
    if (byte != 253) {
      v = byte;
      ++pos;
    } else {
      // Count up towards the next byte; stay on the 253 until it is reached.
      const std::int32_t end = pos + 1 < parts.size() ? static_cast<std::int8_t>(parts[pos + 1]) - 1 : -3;
      v = static_cast<std::uint8_t>(v + 1);
      if (static_cast<std::int8_t>(v) >= end) ++pos;
    }
    if (v == 254) break;
    if (slots.size() <= made) slots.resize(made + 1);
    slots[made].part = static_cast<std::int8_t>(v);
    ++made;
  }
  order.clear();
  for (std::size_t k = 0; k < model.models.size(); ++k) {
    // Slots sharing a part are all drawn, in slot order; a part named nowhere in the draw order is
    // left out.
    const std::int32_t wanted = k < model.draw_order.size() ? static_cast<std::int32_t>(model.draw_order[k]) : -1;
    for (std::uint32_t s = 0; s < count; ++s)
      if (slots[s].part == wanted) order.push_back(s);
  }
  for (auto& slot : slots) slot.hidden = 1;
}

}  // namespace game::anim::skeleton

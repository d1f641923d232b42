#pragma once
// A kind model's skeleton: which mesh part is drawn in which slot, on which
// bone, and the order the slots are drawn in.

#include <cstdint>
#include <span>
#include <vector>

#include "game/src/records/models.hpp"

namespace game::anim::skeleton {

struct SkeletonSlot {
  std::int32_t part = 0;  // mesh part of the kind's model record
  std::uint8_t bone = 0;
  std::uint8_t hidden = 0;  // 1: not drawn
  friend bool operator==(const SkeletonSlot&, const SkeletonSlot&) = default;
};

struct Skeleton {
  std::vector<SkeletonSlot> slots;  // only grows: slots past `count` may remain
  std::vector<std::uint32_t> order;  // slot indexes in drawing order
  std::uint32_t count = 0;

  // Rebuilds the slots from a run-coded part list (a byte 253 counts up from
  // the previous value to the next byte, 254 ends), orders them by the
  // model's draw order and hides every slot.
  void assign_list(const records::models::Models& model, std::span<const std::uint8_t> parts);
};

}  // namespace game::anim::skeleton

#include "app/src/x_note.hpp"

namespace quellmoor_vantorel::x_note {

std::optional<std::pair<std::shared_ptr<const std::vector<std::uint8_t>>, std::array<std::uint32_t, 4>>>
NoteDraw::overlay(const std::filesystem::path&, std::uint32_t, std::uint32_t, std::uint32_t) {
  return std::nullopt;
}

}  // namespace quellmoor_vantorel::x_note

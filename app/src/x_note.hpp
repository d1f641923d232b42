#pragma once
// The companion tool's note laid over the picture. The note's drawing is not
// built yet: there is never an overlay.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quellmoor_vantorel::x_note {

struct NoteDraw {
  // The overlay's shared pixels and rectangle; the same pixels come back
  // while the note is unchanged.
  std::optional<std::pair<std::shared_ptr<const std::vector<std::uint8_t>>, std::array<std::uint32_t, 4>>> overlay(
      const std::filesystem::path& source, std::uint32_t word, std::uint32_t width, std::uint32_t height);
};

}  // namespace quellmoor_vantorel::x_note

#pragma once
// Test support: the frame's items as text, one line per item, for golden
// files: shape and corners, texels, picture, Id, colour, light name, flags,
// mode and blend.

#include <string>
#include <vector>

#include "engine/core/src/scene.hpp"

namespace testing::frame_items {

// One item as one line.
std::string line(const engine::scene::Item& item);
// Every item of the frame, in order; `kinds` keeps only items whose Id kind is listed (empty: all).
std::vector<std::string> lines(const engine::scene::Frame& frame, const std::vector<std::uint16_t>& kinds = {});

}  // namespace testing::frame_items

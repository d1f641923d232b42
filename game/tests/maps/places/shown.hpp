#pragma once
// Test support for the places' world objects: the names of the objects the
// last update showed, and whether a name is among them.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "game/src/world.hpp"

namespace game::testing {

inline std::vector<std::string> shown_names(const world::World& world) {
  std::vector<std::string> out;
  for (const auto& e : world.map.objects.shown) out.push_back(world.map.objects.list[e.object].name);
  return out;
}

inline bool has(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace game::testing

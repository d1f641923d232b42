// The grounding bake is not built yet: nothing is baked and nothing bakes;
// only the sweep of cut-short bakes' folders works.
#include "app/src/grounding.hpp"

#include "app/src/leftovers.hpp"

namespace quellmoor_vantorel::grounding {

bool is_baked(const std::filesystem::path&) { return false; }

bool objects_baked(const std::filesystem::path&) { return false; }

engine::Status ready_told(const std::filesystem::path&, const Told&) {
  return engine::fail("the grounding bake is not built yet");
}

void step_beside(const std::filesystem::path&) {}

std::vector<std::string> sweep(const std::filesystem::path& data, const std::function<bool(std::uint32_t)>& running) {
  std::vector<std::string> lines;
  for (const char* base : {"grounding.making-", "grounding-objects.making-"}) {
    for (std::string& line : leftovers::remove_left(data, base, running, "a bake cut short"))
      lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace quellmoor_vantorel::grounding

#include "game/src/records/models.hpp"

namespace game::records::models {

const Model* Models::named(std::string_view name) const {
  for (auto it = models.rbegin(); it != models.rend(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}

}  // namespace game::records::models

#include "game/src/records/anims.hpp"

#include <algorithm>

namespace game::records::anims {

static std::string_view text_of(const std::vector<std::uint8_t>& bytes) {
  auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(end - bytes.begin()));
}

const CharacterTrack* Cutscene::character(std::string_view name) const {
  for (const CharacterTrack& c : characters) {
    if (text_of(c.name) == name) return &c;
  }
  if (name.size() < 4) return nullptr;
  for (const CharacterTrack& c : characters) {
    std::string_view own = text_of(c.name);
    if (own.size() >= 4 && own.substr(0, 4) == name.substr(0, 4)) return &c;
  }
  return nullptr;
}

}  // namespace game::records::anims

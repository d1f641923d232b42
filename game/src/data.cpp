// Not built yet here: the game records work owns this module.
#include "game/src/data.hpp"

#include <fmt/format.h>

namespace game::data {

std::string GameData::record_name(std::size_t n) const {
  if (n >= files.size()) return fmt::format("files/file-{}", n);
  const DiscFile& f = files[n];
  return fmt::format("{}/{}-{}", f.picture ? "pictures" : "files", f.folder, f.name);
}

}  // namespace game::data

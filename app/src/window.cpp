// The game window is not built yet: it says so.
#include "app/src/window.hpp"

namespace quellmoor_vantorel::window {

engine::Status open(const std::filesystem::path&, const std::optional<std::string>&, std::optional<std::uint64_t>,
                    bool) {
  return engine::fail("the game window is not built yet");
}

}  // namespace quellmoor_vantorel::window

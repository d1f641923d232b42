#pragma once
// The logos' drawing and the reading of the options from the settings file.
// Drawing a logo is not built yet: the screens work gives it its layout.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/src/named.hpp"
#include "engine/core/src/settings.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::logos {

// Draws a logo with the picture answered for its ticket, when present.
void draw_logo(world::World& world, StepIo& io, bool present, std::uint32_t texture);
// True once the logo's files are in: the file queue has answered every request.
bool wait_for_files(world::World& world, StepIo& io);

// Fills a record from the settings' "game." keys ("game.controls.3" for a
// list's element): a key present whose trimmed text parses for the field's
// type replaces the field; anything else leaves it as it was, unreported.
class FromKeys : public engine::named::Visitor {
 public:
  explicit FromKeys(const engine::settings::Settings& settings) : settings_(settings) {}
  void leaf(std::string_view name, engine::named::LeafRef value) override;
  void list(std::string_view name, std::size_t& count) override;

 private:
  const engine::settings::Settings& settings_;
  std::optional<std::string> list_;
  std::size_t index_ = 0;
};

}  // namespace game::screens::logos

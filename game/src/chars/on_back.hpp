#pragma once
// The companion's back and the player's carried items read their made and
// converted assets without ever waiting: a Read asks the background loader
// once, and a later step picks the finished asset up. A read that fails is
// said once and never asked again, so the caller keeps the game's own look.

#include <cstdint>
#include <memory>
#include <string_view>
#include <variant>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/loads.hpp"

namespace game::chars::on_back {

// A two-step read of one record: not asked, asked, ready or failed. It only
// moves forward; to read again its owner puts a fresh one in its place.
template <typename T>
struct Read {
  struct Asked {
    engine::loads::LoadId id = 0;
  };
  struct Failed {};
  std::variant<std::monostate, Asked, std::shared_ptr<const T>, Failed> state;

  // One step of the read of record `name`: the asset once it is in, else
  // nothing. The caller passes the same name every time.
  std::shared_ptr<const T> get(engine::loads::Loads& loads, std::string_view name);

  bool asked() const { return !std::holds_alternative<std::monostate>(state); }
  bool failed() const { return std::holds_alternative<Failed>(state); }
};

extern template struct Read<engine::assets::Mesh>;
extern template struct Read<engine::assets::Picture>;

}  // namespace game::chars::on_back

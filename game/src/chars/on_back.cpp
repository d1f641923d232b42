#include "game/src/chars/on_back.hpp"

#include "engine/core/src/log.hpp"

namespace game::chars::on_back {

template <typename T>
std::shared_ptr<const T> Read<T>::get(engine::loads::Loads& loads, std::string_view name) {
  if (std::holds_alternative<std::monostate>(state)) {
    state = Asked{loads.template request<T>(name)};
    return nullptr;
  }
  if (auto* asked = std::get_if<Asked>(&state)) {
    if (!loads.is_done(asked->id)) return nullptr;
    // take() says it when the record is of another type.
    std::optional<T> asset = loads.template take<T>(asked->id);
    if (!asset) {
      engine::log::line("made from the disc", "{}: not read: the game's own look is kept", name);
      state = Failed{};
      return nullptr;
    }
    state = std::shared_ptr<const T>(std::make_shared<T>(std::move(*asset)));
  }
  if (auto* ready = std::get_if<std::shared_ptr<const T>>(&state)) return *ready;
  return nullptr;
}

template struct Read<engine::assets::Mesh>;
template struct Read<engine::assets::Picture>;

}  // namespace game::chars::on_back

#include "game/src/chars/on_back.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "game/src/world.hpp"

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

std::string OnBack::parasite_name() const {
  return revision == 0 ? std::string(PARASITE_NAME) : fmt::format("{}-r{}", PARASITE_NAME, revision);
}

// The made backs and the parasite's meshes come with the companion's
// creature work; until then the back keeps the game's own look.
void load(world::World&, StepIo&) {}

void torn_back(world::World& world, std::size_t slot, bool torn) {
  auto& chars = world.chars;
  if (slot >= chars.slots.size()) return;
  const Character& c = chars.slots[slot];
  const models::KindModel* model = models::model_of(chars.models, c.kind);
  if (model == nullptr) return;
  const OnBack& back = chars.on_back;
  const auto her = std::find_if(back.hers.begin(), back.hers.end(), [model](const Her& h) { return h.model == model->name; });
  if (her == back.hers.end()) return;
  const std::uint8_t key = torn ? 1 : 0;
  const auto made = std::find_if(her->made.begin(), her->made.end(), [key](const auto& m) { return m.first == key; });
  if (made == her->made.end()) return;
  auto& drawn = chars.drawn;
  if (drawn.frame != static_cast<std::uint32_t>(world.clock.ticks)) return;
  const std::uint64_t id = models::key_of(models::CHARACTER_TAG, c.id);
  for (auto& record : drawn.records) {
    if (record.key != id) continue;
    const auto part = static_cast<std::int32_t>(her->back_part);
    const bool has = std::any_of(record.parts.begin(), record.parts.end(), [part](const auto& p) { return p.first == part; });
    if (has) record.swaps.assign(1, {part, made->second});
    return;
  }
}

}  // namespace game::chars::on_back

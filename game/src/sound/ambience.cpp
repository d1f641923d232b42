/*
 * Changes the background sound over several calls, one stage each, by requesting sound tasks:
 * first the cut, then the load for the new ambience. The stage lives in place_step, which the
 * song's start also uses, so it must be 0 when the change begins.
 */
#include "game/src/sound/ambience.hpp"

#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/world.hpp"

namespace game::sound::ambience {

namespace {
// The place whose ambience follows two story flags.
constexpr std::int32_t FLAGGED_MAP = 10;
}  // namespace

std::int32_t start(world::World& w) {
  if (requests::must_wait(w)) return -1;
  auto& r = w.sound.requests;
  std::int32_t& t = r.place_step;
  if (t == 0) {
    if (w.save.map == FLAGGED_MAP)
      r.chosen_ambience = w.save.story_flag(133) ? 11 : w.save.story_flag(181) ? 11 : 4;
    if (r.ambience_in_place == r.chosen_ambience) return 0;
    requests::tasks::request(w, 17);  // cut every effect
    t = 1;
    return 1;
  }
  if (t == 1) {
    r.ambience_in_place = static_cast<std::int8_t>(r.chosen_ambience);
    const auto& loads = w.data->sounds.ambience_loads;
    const std::int32_t a = r.chosen_ambience;
    // A choice outside the list, negative included, requests 0.
    requests::tasks::request(w, a >= 0 && static_cast<std::size_t>(a) < loads.size() ? loads[static_cast<std::size_t>(a)] : 0);
    t = 2;
    return 1;
  }
  return 0;
}

}  // namespace game::sound::ambience

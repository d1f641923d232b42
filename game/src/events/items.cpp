/*
 * Runs the taking of one item as a state machine on step word 6, one state per call. States 0 and
 * 1 freeze the player and wait for the map's chunks before the model is requested, 2 grows and
 * spins the view until the message is answered, 3 adds the item, and 4 or −1 cleans up and returns
 * to gameplay.
 */
#include "game/src/events/items.hpp"

#include <algorithm>

#include "game/src/corve.hpp"
#include "game/src/events.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/items/files.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map.hpp"
#include "game/src/play/play_states.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::events::items {

namespace {

void request_view(world::World& world, StepIo& io, std::int32_t item) {
  game::items::files::read_picked_up_model(world, io.loads, static_cast<std::uint8_t>(item));
}

}  // namespace

void take_item(world::World& world, StepIo& io, std::int32_t item, std::int32_t count, std::int32_t flag,
               std::int32_t message) {
  auto& s = world.steps;
  if (scene_time_stands(world)) world.clock.delta_time = 0;
  // The world may stand still; the service's own waits still run.
  const std::int32_t delta = play::play_states::delta(world);
  auto& view = world.events.item_view;
  switch (s[6]) {
    case 0:
      messages::freeze_corve(world);
      // No earlier copy of the view mesh is held: the file queue lets each
      // load go once it has finished.
      if (map::chunks::chunks_loaded(world, io.loads)) request_view(world, io, item);
      s[7] = s[8] = 0;
      s[6] = 1;
      return;
    case 1:
      if (!map::chunks::chunks_loaded(world, io.loads)) return;
      request_view(world, io, item);
      view = ItemView{};
      view.item = item;
      s[6] = 2;
      return;
    case 2: {
      if (view.zoom == 0) {
        // With a delta of 136 progress grows by 272 a call and reaches 2048 on the eighth, where
        // scale is 4096. The message is drawn from that same call on.
        view.progress = std::clamp(view.progress + 2 * delta, 0, 2048);
        view.scale = 2 * view.progress;
        if (view.progress >= 2048) view.zoom = 1;
      } else if (view.zoom == 1) {
        view.scale = 4096;
        view.zoom = 2;
      }
      view.shown = true;
      view.tick = world.clock.ticks;
      view.previous_spin = view.spin;
      view.spin = static_cast<std::uint16_t>(view.spin + delta / 2);
      // Set on each call of this state, before any answer is known, so a refusal has to clear it
      // again below.
      world.save.set_story_flag(flag);
      if (view.zoom > 0) {
        const std::int32_t answer = messages::draw_map_message(world, io, message);
        if (answer == 1) {
          s[6] = 3;
        } else if (answer == 2) {
          s[6] = -1;
        } else if (answer == 3) {
          // Starts the whole scene over, including the freeze and the model request.
          s[6] = 0;
        }
      }
      return;
    }
    case 3:
      game::items::inventory::add_to(world, static_cast<std::uint8_t>(item), static_cast<std::uint8_t>(count));
      s[6] = 4;
      return;
    default:
      if (s[6] == -1) world.save.clear_story_flag(flag);  // left lying: the item stays in the world
      view.shown = false;
      corve::map_side::unfreeze(world);
      world.play_state = PlayState::Gameplay;
      // Clearing word 5 as well puts the calling script back at its first step.
      s[5] = s[6] = s[7] = s[8] = s[9] = 0;
      return;
  }
}

}  // namespace game::events::items

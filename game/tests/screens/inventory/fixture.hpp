#pragma once
// The inventory screen over a hand-made item list: steps run as the game
// step runs the screen, the fade let to rest, the pad let go.

#include <initializer_list>
#include <utility>

#include "game/src/screens/inventory/flow.hpp"
#include "game/tests/screens/menu_fixture.hpp"

namespace game::screens::inventory {

struct Inventory : testing::Menu {
  explicit Inventory(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> list = {})
      : Menu(GameState::InventoryScreen, GameState::LoadStatusScreen) {
    world.options.control(Action::Item) = testing::ITEM;
    world.corve.health = 409600;
    world.save.map = 1;
    world.map.name = "map0_s00";
    std::size_t i = 0;
    for (const auto& [item, count] : list) world.save.items[i++] = {item, count, 0, 0};
    world.save.slots_used = static_cast<std::uint8_t>(list.size());
    data->tables.magazines.assign(64, 15);
  }
  // One step of the screen, the fade then at rest, the pad let go.
  void step() {
    canvas.clear_step();
    flow::update(world, io);
    if (world.fade.status == fade::IN) world.fade.status = fade::IDLE;
    ++world.clock.ticks;
    pad(0);
  }
  // Opens the screen and lets the highlight settle.
  void open() {
    world.steps[0] = 0;
    for (int i = 0; i < 9; ++i) step();
    effects();
  }
  void press(testing::ctl::Buttons b) {
    pad(b);
    step();
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  const game::saves::record::ItemSlot& slot(std::size_t i) const { return world.save.items[i]; }
};

}  // namespace game::screens::inventory

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/map.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"
#include "game/tests/golden.hpp"

namespace game::chars::air_skrell::traces_test {
namespace {

using namespace testing;

// One line per step and Skrell: its state, pose, place, speeds, health and
// flag word, then the step's sounds.
void line(std::vector<std::string>& out, cr::Bench& b, int i) {
  const auto& slots = b.world().chars.slots;
  for (std::size_t j = 0; j < slots.size(); ++j) {
    const Character& s = slots[j];
    if (s.used != 1 || (s.kind != SKRELL && s.kind != BIG_SKRELL)) continue;
    const auto* f = s.extras.get<Fields>();
    out.push_back(fmt::format(
        R"({{"step":{},"slot":{},"state":{},"state_step":{},"status":{},"keyframe":{},"x":{},"y":{},"z":{},"facing":{},"move":{},"fall":{},"health":{},"flags":{},"intent":{}}})",
        i, j, s.control_state, s.state_step, s.anim.status, s.anim.keyframe, s.position[0], s.position[1],
        s.position[2], s.rotation[1], s.move_speed, s.fall_speed, s.health, f ? f->flags : 0, f ? f->intent : 0));
  }
  for (const auto n : b.sounds()) out.push_back(fmt::format(R"({{"step":{},"sound":{}}})", i, n));
}

void set_status_of(cr::Bench& b, std::size_t j, std::uint8_t status) {
  Character& c = slot(b, j);
  c.anim.status = status;
  c.anim.keyframe = start_keyframe(b.world(), status);
  c.anim.time = c.anim.keyframe * 4096;
}

void trace(std::vector<std::string>& out, std::string_view name, cr::Bench& b, int steps,
           const std::function<void(int)>& each = {}) {
  out.push_back(fmt::format(R"({{"trace":"{}"}})", name));
  for (int i = 0; i < steps; ++i) {
    if (each) each(i);
    b.step(2);
    line(out, b, i);
  }
}

TEST(Traces, AgainstTheGoldenFile) {
  std::vector<std::string> out;
  {
    // It stands, sees the player ahead, goes for him, strikes; shot down it
    // falls, lies and dies, its spawn entry struck. Its spawn point's entry
    // stands where it is spawned: it keeps to its own ground.
    cr::Setup set = setup();
    set.data = [](data::GameData& d) {
      skrell_data(d);
      d.maps.maps[0].spawns.push_back({96000, 150000, SKRELL, 0, 1, 0});
    };
    cr::Bench b(set);
    auto& w = b.world();
    w.save.map = 0;
    w.save.enemy_states[0] = 0xFFFFFFFFu;
    const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
    // Its entry's start step is 1: a death always strikes it.
    const auto p = static_cast<std::size_t>(slot(b, j).spawn_point);
    if (w.chars.spawn_steps.size() <= p) w.chars.spawn_steps.resize(p + 1);
    w.chars.spawn_steps[p] = {1, 1};
    trace(out, "life", b, 260, [&](int i) {
      if (i == 1) fields(b, j).intent = 3;
      if (i == 150) b.hit(j, slot(b, j).health - 100000, {0, 0, 4000}, 33);
      if (i == 200) b.hit(j, 400000, {0, 0, 2000}, 33);
    });
    out.push_back(fmt::format(R"({{"spawn_bit":{}}})", (w.save.enemy_states[0] >> p) & 1));
  }
  {
    // The cafe's scene: spawned held, its first update run and its status
    // and step set as the place does; the place moves the step on; restarted
    // it meets the player, flies at him and strikes; struck down it falls.
    cr::Bench b(setup(0, "map0_s01"));
    auto& w = b.world();
    w.save.map = 1;
    const std::size_t j = b.spawn(SKRELL, 12, {96000, -20000, 150000, 2048});
    update(w, nullptr, j);
    set_status_of(b, j, 35);
    slot(b, j).state_step = 3;
    trace(out, "cafe", b, 240, [&](int i) {
      std::uint8_t& step = slot(b, j).state_step;
      if ((i == 10 || i == 30) && slot(b, j).control_state == 1 && (step == 3 || step == 5)) ++step;
      if (i == 120) b.hit(j, 500000, {0, 0, 3000}, 33);  // a recoil: in the cafe it falls only at 0
      if (i == 170) b.hit(j, slot(b, j).health, {0, 0, 3000}, 33);
    });
    EXPECT_EQ(slot(b, j).control_state, 2);
  }
  for (const std::uint8_t step : {6, 7, 10, 11}) {
    // The gliding entrances: around the player, behind him, anywhere, at the edge.
    cr::Bench b(setup());
    b.spawn(SKRELL, step, {96000, 0, 150000, 2048});
    trace(out, fmt::format("enter_{}", step), b, 60);
  }
  game::testing::golden("air_skrell.jsonl", out);
}

}  // namespace
}  // namespace game::chars::air_skrell::traces_test

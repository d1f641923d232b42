/*
 * Runs one larva per frame: it places the worm by its row, lets it cry on a timer, kills it at the
 * first damage and fits its collision shape to the posed model. The first frame turns the start
 * value in state_step into an index and stores it there, so later frames read it directly.
 * Animation, bone scaling and shape fitting come last and in that order, since each works on the
 * result of the one before.
 */
#include "game/src/chars/tendrak/larva.hpp"

#include <algorithm>

#include "game/src/chars/enemy.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/chars/tendrak/mod.hpp"
#include "game/src/effects/slots.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::chars::tendrak::larva {

namespace {

constexpr std::array<Row, 4> ROWS = {{{-62, 0, 1877, 614}, {-409, -91, -1365, 1228}, {-696, 80, 341, 819}, {0, 0, 0, 0}}};

std::int16_t s16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// The collision shape from bone 11's point (64, 89, 0), scaled by the row.
void fit_shape(world::World& w, std::size_t slot, std::int32_t scale) {
  std::array<std::int32_t, 3> p{};
  if (auto* model = models::model_of(w.chars.models, w.chars.slots[slot].kind)) {
    p = models::bone_point(*model, 11, {64, 89, 0});
  }
  Character& c = w.chars.slots[slot];
  auto& v = c.shape.values;
  v[1] = v[2] = 0;
  v[4] = 0;
  v[8] = v[9] = 0;
  // The bone point counts in units of 16, so the shift by 8 both brings it to world units and
  // applies the scale, of which 4096 is one.
  v[0] = s16((std::int64_t{scale} * p[1]) >> 8);
  v[3] = s16(v[0] + 122);
  v[5] = 204;
  v[6] = s16(((std::int64_t{c.position[0]} - 16 * std::int64_t{p[0]}) * scale) >> 12);
  v[7] = s16(((std::int64_t{c.position[2]} - 16 * std::int64_t{p[2]}) * scale) >> 12);
}

}  // namespace

Row row(std::int32_t i) { return i >= 0 && i <= 3 ? ROWS[static_cast<std::size_t>(i)] : Row{}; }

std::int16_t shade(const world::World& world, std::size_t slot, std::int32_t index) {
  const auto& p = world.chars.slots[slot].position;
  const std::int32_t base = index == 1 ? 3072 : 4096;
  const std::int32_t dark = effects::view::lit_level(world, p[0] >> 4, p[1] >> 4, p[2] >> 4);
  // Index 1 reaches zero at level 192, the others at 256; level 100 on a base of 4096 gives 2496.
  return s16(std::max(base - 16 * dark, 0));
}

void update(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return;
  Character& c = world.chars.slots[slot];
  const std::int32_t i = c.control_state == 0 ? c.state_step - 18 : c.state_step;
  const Row r = row(i);
  c.position[1] = r.depth;
  if (c.control_state == 0) {
    c.control_state = 1;
    c.anim.status = 13;
    c.anim.time = 163 << 12;
    c.anim.keyframe = 163;
    c.health = 1;
    c.shape.kind = 3;
    c.state_step = static_cast<std::uint8_t>(i);
    c.rotation[0] = r.tilt;
    c.rotation[1] = r.facing;
  }
  c.fade = shade(world, slot, i);
  auto& v = c.extras.as<extras::Tendrak>();
  const std::int32_t dt = world.clock.delta_time;
  bool cried = false;
  if (c.health > 0) {
    if (c.damage >= 1) {
      c.health = 0;
      c.anim.status = 14;
    } else if (v.cry_timer == 0) {
      // CRY_A needs both tested bits clear, so CRY_B is played about three times in four.
      const std::uint32_t d = world.random.next();
      sound::requests::sfx::play_at_with_pitch(world, (d & 0x60000) != 0 ? CRY_B : CRY_A, c.position, 128, 0);
      v.cry_timer = 4096 + static_cast<std::int32_t>(world.random.next15() % 3276);
      cried = true;
    }
  }
  // The cry test asks for exactly zero, so the timer must stop there and not run below it.
  if (!cried) v.cry_timer = std::max(maths::sub(v.cry_timer, dt), 0);
  const auto& target = world.corve.target;
  // The death is settled once: health -1 fails this test on later frames. It waits while the
  // target still names this larva.
  if (c.anim.status == 41 && c.health == 0 && !(target.present != 0 && target.id == c.id)) {
    c.health = -1;
    c.shape.kind = 0;
    strike_spawn(world, c.spawn_point);
  }
  animate(world, slot);
  if (auto* model = models::model_of(world.chars.models, c.kind); model && !model->bones.list.empty())
    physics::movement::scale_bone(model->bones, 0, r.scale, r.scale, r.scale);
  fit_shape(world, slot, r.scale);
}

}  // namespace game::chars::tendrak::larva

/*
 * Steps the shared fade by one update and pushes its rectangle onto the canvas. Callers start a
 * fade by writing a status; the steps then follow by themselves until it is held or idle. The idle
 * paths return before drawing.
 */
#include "game/src/fade.hpp"

#include "game/src/world.hpp"

namespace game::fade {

void update_fade(world::World& world, engine::draw2d::Canvas& canvas) {
  Fade& f = world.fade;
  f.previous = f.progress;
  if (f.status == 0) {
    f.speed = 0;
    f.status = IDLE;
    f.progress = 0;
    return;
  }
  if (f.status == IDLE) return;

  const std::int32_t delta = world.clock.delta_time_uncapped;
  // Black and white fades share the cases below; the increments act on f.status itself, so the
  // white bit survives them.
  const std::int32_t s = f.status & ~WHITE;
  switch (s) {
    case 2:
    case 3: {
      if (s == 2) {
        f.progress = 0;
        ++f.status;
      }
      std::int32_t rate = f.speed;
      if (rate <= 0) {
        // The fade-out slows while loads are pending; the queue never counts
        // more answers than requests, so the divisor is at least 1.
        const std::uint32_t out = world.files.requested - world.files.answered + 1;
        // With two loads unanswered the divisor is 3 and the rate drops from 12288 to 4096. A
        // speed set by the caller skips this.
        rate = static_cast<std::int32_t>(static_cast<std::uint32_t>(DEFAULT_RATE) / (out == 0 ? 1 : out));
      }
      f.progress = maths::add(f.progress, static_cast<std::int32_t>((static_cast<std::int64_t>(delta) * rate) >> 12));
      if (f.progress > 4094) {
        f.progress = 4095;
        ++f.status;
      }
      break;
    }
    case 4:
      f.speed = 0;
      f.progress = 4095;
      ++f.status;
      break;
    case 5:
      break;
    case 6:
    case 7: {
      if (s == 6) {
        f.progress = 4095;
        ++f.status;
      }
      const std::int32_t rate = f.speed > 0 ? f.speed : DEFAULT_RATE;
      f.progress = maths::sub(f.progress, static_cast<std::int32_t>((static_cast<std::int64_t>(rate) * delta) >> 12));
      if (f.progress < 1) {
        // Clears the white bit as well, and the next update turns 0 into idle.
        f.status = 0;
        f.progress = 0;
        return;
      }
      break;
    }
    default:
      break;  // statuses 8 and 9 only draw
  }

  engine::draw2d::Draw d;
  d.kind = engine::draw2d::Kind::Rectangle;
  // Brings 0 to 4095 down to 0 to 255.
  const auto grey = static_cast<std::uint8_t>(f.progress >> 4);
  d.colour = {grey, grey, grey};
  d.rect = {static_cast<std::int32_t>(canvas.width / 2) - 320, static_cast<std::int32_t>(canvas.height / 2) - 240,
            640, 480};
  d.tag = 5;
  d.order = 3;
  d.blend = (f.status & WHITE) ? engine::draw2d::Blend::Add : engine::draw2d::Blend::Subtract;
  canvas.draws.push_back(d);
}

}  // namespace game::fade

/*
 * Carries look requests from the places to the frame as packed 64-bit words kept in the World. The
 * asking functions stamp a word with the current tick, and the hand-over unpacks it only in the
 * step with that tick, so old requests lapse without being cleared. There is one word for the look
 * and one for the kept picture, so a second ask of the same sort in a step replaces the first.
 */
#include "game/src/frame/looks.hpp"

#include "engine/core/src/scene.hpp"
#include "game/src/frame/describe.hpp"
#include "game/src/world.hpp"

namespace game::frame::looks {

namespace {

// The motion blur lays the last picture unchanged: 128 of 128.
constexpr std::uint8_t WHOLE_LEVEL = 128;

// Both sides are cut to 32 bits, which drops the level, kind and mark from the word and matches
// how the tick was packed.
bool of_this_step(std::uint64_t word, const world::World& world) {
  return static_cast<std::uint32_t>(word) == static_cast<std::uint32_t>(world.clock.ticks);
}

void hand_over_look(const world::World& world, engine::scene::Frame& frame) {
  const std::uint64_t r = world.look_request;
  if (!of_this_step(r, world)) return;
  const auto level = static_cast<std::uint8_t>(r >> 32);
  const auto kind = static_cast<std::uint8_t>(r >> 40);
  const bool cut = ((r >> 48) & 1u) != 0;
  if (kind != LIT_OVER && kind != MOTION_BLUR) return;
  // Set before the cut is looked at, so a step that cuts still gets its grey. The level is a share
  // of 255: 51 gives 0.2.
  frame.grey = level > 0;
  frame.grey_level = static_cast<float>(level) / 255.0f;
  if (cut) {
    // No picture of the old view is laid over the new one; the look starts
    // again from the new view in the next step.
    frame.no_blend = 1;
    return;
  }
  if (kind == LIT_OVER) {
    frame.relit = true;
  } else if (level == 0) {
    frame.blur = true;
    frame.blur_level = WHOLE_LEVEL;
  }
}

void hand_over_kept(const world::World& world, engine::scene::Frame& frame) {
  const std::uint64_t k = world.kept_request;
  if (!of_this_step(k, world)) return;
  const auto kind = static_cast<std::uint8_t>(k >> 32);
  if (kind != KEEP && kind != LAY) return;
  frame.kept = engine::scene::Kept{kind, static_cast<std::uint8_t>(k >> 40)};
}

}  // namespace

// Each field is widened before its shift, as a byte promoted to int cannot be shifted by 32. Tick
// 5, level 0x10, kind 0x80 and a cut give 0x0001801000000005.
std::uint64_t request(std::uint32_t tick, std::uint8_t level, std::uint8_t kind, bool cut) {
  return std::uint64_t{tick} | (std::uint64_t{level} << 32) | (std::uint64_t{kind} << 40) |
         (std::uint64_t{cut ? 1u : 0u} << 48);
}

void ask(world::World& world, std::uint8_t level, std::uint8_t kind, bool cut) {
  world.look_request = request(static_cast<std::uint32_t>(world.clock.ticks), level, kind, cut);
}

std::uint8_t faded_grey(const world::World& world) {
  // With brightness 3 the factor is 8 * 3 + 4 = 28: a shown fade level of 0 gives 28, 2048 gives
  // 14 and 4096 gives 0.
  return static_cast<std::uint8_t>(describe::dimming(world.options.brightness, 4096 - world.fade.previous));
}

std::uint64_t kept_request(std::uint32_t tick, std::uint8_t kind, std::uint8_t share) {
  // The kind lies where the look request has its level, so the two words cannot be read by each
  // other's code.
  return std::uint64_t{tick} | (std::uint64_t{kind} << 32) | (std::uint64_t{share} << 40);
}

void ask_kept(world::World& world, std::uint8_t kind, std::uint8_t share) {
  world.kept_request = kept_request(static_cast<std::uint32_t>(world.clock.ticks), kind, share);
}

void hand_over(const world::World& world, engine::scene::Frame& frame) {
  hand_over_look(world, frame);
  hand_over_kept(world, frame);
}

}  // namespace game::frame::looks

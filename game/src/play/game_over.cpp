/*
 * Runs the game over sequence as a state machine advanced by one call of run at a time, with its
 * state in world.steps[5] and a frame count in steps[8]. It fades out, shows the text, then a
 * picture with a tip, and returns to gameplay through a warm boot. The tip is drawn by weighted
 * chance and its picture requested in the first step, so that it can load while the text is shown.
 * Tips already seen are remembered in the options.
 */
#include "game/src/items/inventory.hpp"
#include "game/src/play/game_over.hpp"

#include "game/src/corve.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/play/play_states.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::play::game_over {

namespace {

constexpr std::uint16_t ALL_SEEN = 0x7FFF;

void game_over_text(world::World& world, StepIo& io) {
  auto& t = world.text;
  t.x = -56;
  t.y = -8;
  t.line_start = -56;
  text::draw_glyphs(world, io.canvas, "\x07GAME_OVER", 99);
}

bool entered(const world::World& world, std::int32_t id) {
  // With no pads the answer is false; otherwise only the first pad counts, through the player's
  // own control settings.
  return !world.pads.empty() && (world.pads[0].pressed & world.options.control(static_cast<Action>(id))) != 0;
}

bool enter_or_cancel(const world::World& world) {
  return entered(world, static_cast<std::int32_t>(Action::Enter)) ||
         entered(world, static_cast<std::int32_t>(Action::Cancel));
}

// Fades to black at `speed` unless a fade out is under way; true once black.
bool to_black(world::World& world, std::int32_t speed) {
  const std::int32_t s = world.fade.status & 7;
  if (s == fade::HELD) return true;
  // Called again on each run of a step, so the fade is started only if none is under way;
  // restarting it every time would keep it from finishing.
  if (s < fade::OUT || s > 4) {
    world.fade.status = fade::GOING_OUT;
    world.fade.speed = speed;
  }
  return false;
}

void fade_in(world::World& world, std::int32_t speed) {
  world.fade.status = 7;
  world.fade.speed = speed;
}

}  // namespace

std::uint8_t choose_tip(world::World& world) {
  std::uint16_t seen = world.options.tips_seen;
  // Starts a new round once all 15 bits are set; otherwise seen tips would all weigh 0 and the
  // modulus below could be 0.
  if ((seen & ALL_SEEN) == ALL_SEEN) {
    seen = 0;
    world.options.tips_seen = 0;
    world.options_changed = true;
  }
  // Without the light and the radio the first tips fit better.
  const bool bare = (world.corve.item_bits & (items::inventory::CARRIES_RADIO | items::inventory::CARRIES_LIGHT)) == 0;
  std::uint32_t weights[TIPS];
  std::uint32_t sum = 0;
  for (std::int32_t k = 0; k < TIPS; ++k) {
    std::uint32_t w = k < 13 ? (bare ? 3 : 1) : (bare ? 1 : 3);
    if ((seen >> k & 1u) != 0) w = 0;
    weights[k] = w;
    sum += w;
  }
  // Picks a point in the summed weights and walks to the tip that covers it. With weights 3, 0, 1
  // the sum is 4, and r = 3 passes the first two and lands on the third, so a seen tip cannot be
  // chosen.
  const std::uint32_t r = (world.random.next() >> 17) % sum;
  std::uint32_t reach = 0;
  for (std::int32_t k = 0; k < TIPS; ++k) {
    reach += weights[k];
    if (r < reach) return static_cast<std::uint8_t>(k);
  }
  return 0;
}

void draw_tip(world::World& world, StepIo& io) {
  const auto& g = world.events.game_over;
  if (g.requested == 1) {
    // Until the picture is available nothing is drawn, but the full screen flag below is still
    // set.
    if (auto texture = world.files.picture(g.ticket)) {
      engine::draw2d::Draw d;
      d.kind = engine::draw2d::Kind::Picture;
      d.texture = *texture;
      const auto w = static_cast<std::int32_t>(io.canvas.width);
      // The 240 rows are doubled for each full 256 rows of canvas and centred: a canvas of 448
      // gives a height of 480, placed at -16.
      const std::int32_t h = 240 << ((io.canvas.height >> 8) & 31);
      d.rect = {0, (static_cast<std::int32_t>(io.canvas.height) - h) / 2, w, h};
      d.source = {0, 0, 320, 240};
      d.order = 1;
      io.canvas.draws.push_back(d);
    }
  }
  world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
}

void run(world::World& world, StepIo& io) {
  auto& step = world.steps[5];
  auto& frames = world.steps[8];
  auto& g = world.events.game_over;
  // Kept because the switch changes step, and the check at the end needs to know which step ran.
  const std::int32_t ran = step;
  switch (step) {
    case 0:
      events::messages::freeze_corve(world);
      frames = 0;
      if (g.continues < 99) ++g.continues;
      world.title.selected = 1;
      g.tip = choose_tip(world);
      g.ticket = world.files.request_picture(io.loads, world.data->record_name(FIRST_TIP_FILE + g.tip));
      g.requested = 1;
      for (std::size_t i = 6; i <= 9; ++i) world.steps[i] = 0;
      step = 1;
      world.fade.status = fade::GOING_OUT;
      world.fade.speed = 2048;
      // Must follow the loop above, which clears this entry as well.
      world.steps[7] = 1;  // the fade has started
      break;
    case 1:
      if (fade::held(world.fade)) {
        for (std::size_t i = 6; i <= 9; ++i) world.steps[i] = 0;
        step = 2;
      }
      break;
    case 2:
      fade_in(world, 2048);
      step = 3;
      break;
    case 3:
      game_over_text(world, io);
      frames += world.clock.frames;
      if (frames > 240 || enter_or_cancel(world)) step = 4;
      break;
    case 4:
      game_over_text(world, io);
      if (to_black(world, 8192)) step = 5;
      break;
    case 5:
      if (world.save.difficulty == 1) {
        // No case matches -1, so the next call goes to the default branch and ends the sequence.
        step = -1;  // hard: no tip
        break;
      }
      // Waits in this step, with the screen still black, until the file queue is empty, so that
      // the picture is there when the fade in starts.
      if (!world.files.empty()) break;
      sound::requests::stop_radio(world);
      fade_in(world, 8192);
      frames = 0;
      draw_tip(world, io);
      step = 6;
      break;
    case 6:
      draw_tip(world, io);
      if (world.fade.status == fade::IDLE) step = 7;
      break;
    case 7:
      draw_tip(world, io);
      frames += world.clock.frames;
      if (frames > 480 || enter_or_cancel(world)) {
        // The tip counts as seen only once its display has ended, by time or by button.
        world.options.tips_seen = static_cast<std::uint16_t>(world.options.tips_seen | (1u << g.tip));
        world.options_changed = true;
        step = 8;
      }
      break;
    case 8:
      draw_tip(world, io);
      if (to_black(world, 8192)) step = 9;
      break;
    default:
      corve::map_side::unfreeze(world);
      world.play_state = PlayState::Gameplay;
      // Resets steps[5] too, so the next game over begins at case 0.
      for (std::size_t i = 5; i <= 9; ++i) world.steps[i] = 0;
      states::warm_boot(world, io);
      break;
  }
  const bool shown = (ran >= 3 && ran <= 8) || ran == 9 || ran < 0;
  // After the step that returns to gameplay, steps[5] is low again, and in the game the flag is
  // then left unset so that this frame is not forced to full screen 2D.
  if (shown && !(world.steps[5] <= 1 && world.game_state == GameState::InGame)) {
    world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
  }
}

}  // namespace game::play::game_over

#include "game/src/step.hpp"

#include <limits>

#include "game/src/frame.hpp"
#include "game/src/frame/describe.hpp"
#include "game/src/frame/logos.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game {

namespace {

// A bad minimum of 0 frames would catch up for ever; a step runs its pass
// at most this many times.
constexpr int MOST_RUNS = 8;

void ask_flare_answer(world::World& world) {
  auto& f = world.flare;
  if (!world.answers) return;
  // The question pending is the one the last frame handed carried.
  if (const auto a = world.answers->now(); a.answer != 255) {
    f.answer_state = 2;
    f.seen = effects::flare::counts_as_seen(a, f.previous_asked, f.previous_id) ? 1 : 0;
  } else {
    f.answer_state = f.previous_asked;
    f.copied_id = f.previous_id;
  }
}

}  // namespace

bool step(world::World& world, StepIo& io, std::span<const input::PadReading> pads) {
  ask_flare_answer(world);
  // The sound side sends through these for the length of the step only.
  world.sound.links = {&io.loads, io.sound, io.sound_heard};
  struct Unlink {
    world::World& w;
    ~Unlink() { w.sound.links = {}; }
  } unlink{world};

  if (world.stopped) return true;  // a stopped game takes no more steps
  const std::uint64_t elapsed = std::exchange(io.host_elapsed, 0u);
  world.sound.requests.display_ticks = static_cast<std::uint32_t>(std::min<std::uint64_t>(elapsed, 0xFFFFFFFFu));
  auto& sum = world.clock.frame_sum;
  sum = sum > std::numeric_limits<std::uint64_t>::max() - elapsed ? std::numeric_limits<std::uint64_t>::max()
                                                                  : sum + elapsed;
  world.files.start_step();

  bool result = false;
  bool pass = true;
  if (world.game_state == GameState::Init && world.warning.stage != 3) {
    frame::logos::boot_warning(world, io);
    pass = world.warning.stage == 3;
  }
  if (pass) {
    for (std::size_t i : {3u, 4u, 10u}) world.steps[i] = maths::add(world.steps[i], 1);
    world.held_reset = maths::add(world.held_reset, 1);
    if (world.demo.step_counter < std::numeric_limits<std::int32_t>::max()) ++world.demo.step_counter;

    if (world.warm_boot_stage != 0) {
      states::warm_boot(world, io);
      if (world.warm_boot_stage == 0) input::read(world, pads);
      result = false;
    } else {
      world.run_again = false;
      result = frame::tick(world, io, pads);
      for (int runs = 1; std::exchange(world.run_again, false) && runs < MOST_RUNS; ++runs) {
        io.canvas.clear_step();
        io.canvas.screen_kind = engine::draw2d::ScreenKind::Play;
        result = frame::tick(world, io, pads) && result;
      }
    }
  }

  sound::notes::run_ticks(world, io, static_cast<std::uint32_t>(std::min<std::uint64_t>(elapsed, 0xFFFFFFFFu)));
  io.canvas.text = {1, text::TEXT_TAG};
  io.canvas.grey = {1, frame::describe::GREY_TAG};
  io.canvas.full_colour = {1, 34};
  frame::shows(world, io.canvas);
  return result;
}

}  // namespace game

/*
 * Turns the settings and the application's wishes into motor levels and plays them from a detached
 * thread. The main thread sends levels and outputs through the link made by start(); the thread
 * drains them into Keeper::turn, which applies the newest levels and answers how long to sleep.
 * When an output fails or throws, turn lets it go and, once the backoff has passed, asks the main
 * thread for a new one. An output that was sent belongs to the thread from then on, and end() must
 * drop the sender for the thread to finish.
 */
#include "engine/platform/src/controllers/rumble.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include <SDL.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/setting_values.hpp"
#include "engine/core/src/threads.hpp"

namespace platform::controllers::rumble {

using namespace std::chrono_literals;

namespace {

// Decimal digits with an optional leading "+", at most 255.
std::optional<std::uint8_t> byte_value(std::string_view text) {
  // One plus is dropped, so "+40" gives 40, while "+" and "++1" give nothing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked at each digit, so a long run of digits cannot overflow: "256" stops at its third.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

bool says_off(std::string_view text) {
  text = engine::setting_values::trim(text);
  if (text.size() != 3) return false;
  return std::tolower(static_cast<unsigned char>(text[0])) == 'o' &&
         std::tolower(static_cast<unsigned char>(text[1])) == 'f' &&
         std::tolower(static_cast<unsigned char>(text[2])) == 'f';
}

std::uint8_t level_byte(float x) {
  // Only NaN differs from itself; clamp would pass it on and the cast would be undefined.
  // Otherwise 0.5 gives 127.5, rounded to 128.
  if (!(x == x)) return 0;
  return static_cast<std::uint8_t>(std::round(std::clamp(x, 0.0f, 1.0f) * 255.0f));
}

// The look without feel: a bar the feel coloured set once more to the idle
// colour, a trigger effect the feel set ended, no audio haptics, no speaker.
dualsense::ReportState idle_state(const feel::Pass& pass) {
  dualsense::ReportState state;
  state.light = pass.sent_light ? 1 : 0;
  state.red = dualsense::IDLE_COLOUR[0];
  state.green = dualsense::IDLE_COLOUR[1];
  state.blue = dualsense::IDLE_COLOUR[2];
  if (pass.sent_trigger) {
    state.trigger_on = 1;
    state.trigger = dualsense::TRIGGER_END;
  }
  return state;
}

Instant clock_now() {
  return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

// A value that is missing, unreadable or out of range leaves that key's default in force.
RumbleTuning RumbleTuning::from_settings(const engine::settings::Settings& settings) {
  RumbleTuning t;
  // Off wins: the other keys are not read. Callers must look at `on`, since values() doesn't carry
  // it.
  if (auto v = settings.get("rumble"); v && says_off(*v)) {
    t.on = false;
    return t;
  }
  if (auto v = settings.get("rumble.big")) {
    auto f = engine::setting_values::finite_f32(engine::setting_values::trim(*v));
    if (f && *f >= 0) t.big = *f;
  }
  if (auto v = settings.get("rumble.small"))
    if (auto b = byte_value(engine::setting_values::trim(*v))) t.small = *b;
  if (auto v = settings.get("rumble.thump"))
    if (auto b = byte_value(engine::setting_values::trim(*v))) t.thump = *b;
  return t;
}

// With big at 4.5, a large motor at 40 gives 180, sent on as 180/255, and one at 100 gives 450,
// held to 255. The small motor alone, with the default tuning, gives 40/255 on big and 10/255 on
// small.
RumbleLevels levels_of(const feel::Tuning& tuning, const PadWishes& wishes) {
  RumbleLevels out;
  double large_level = std::min(std::round(static_cast<double>(tuning.big) * wishes.large), 255.0);
  double small_level = 0;
  if (wishes.small_on & 1) {
    large_level = std::max(large_level, static_cast<double>(tuning.thump));
    small_level = tuning.small;
  }
  out.big = static_cast<float>(large_level / 255.0);
  out.small = static_cast<float>(small_level / 255.0);
  out.feel = wishes.feel;
  out.tuning = tuning;
  out.small_on = wishes.small_on;
  out.large = wishes.large;
  return out;
}

std::unique_ptr<Motor> Motor::of_controller(std::int32_t instance_id) {
  return std::make_unique<Motor>([instance_id](std::uint16_t low, std::uint16_t high, std::uint32_t ms) -> engine::Status {
    // The lock spans lookup and rumble, so the controller cannot be closed between the two.
    SDL_LockJoysticks();
    SDL_GameController* c = SDL_GameControllerFromInstanceID(instance_id);
    const int r = c ? SDL_GameControllerRumble(c, low, high, ms) : 0;
    // Copied at once, because a later SDL call may replace the text.
    std::string said = r != 0 ? SDL_GetError() : "";
    SDL_UnlockJoysticks();
    if (!c) return engine::fail("the controller is gone");
    if (r != 0) return engine::fail("{}", said);
    return {};
  });
}

engine::Result<Instant> Motor::apply(const RumbleLevels& levels, Instant now) {
  const auto level = [](float x) {
    if (!(x == x)) return std::uint16_t{0};
    return static_cast<std::uint16_t>(std::round(std::clamp(x, 0.0f, 1.0f) * 65535.0f));
  };
  const std::uint16_t low = level(levels.big), high = level(levels.small);
  if (low == 0 && high == 0) {
    // If the stop fails, started_ stays set, so let_go() tries once more.
    if (started_) {
      if (auto r = play_(0, 0, 0); !r) return std::move(r).take_error();
    }
    low_ = high_ = 0;
    started_.reset();
    return Instant{1s};
  }
  // A 30-second play is renewed after 24 s even when unchanged.
  if (started_ && low == low_ && high == high_ && now - *started_ <= 24s) return Instant{1s};
  // The level is remembered only after a play that worked. The wait of 1 s brings the thread back
  // often enough to renew before the 30 s are over.
  if (auto r = play_(low, high, 30'000); !r) return std::move(r).take_error();
  low_ = low;
  high_ = high;
  started_ = now;
  return Instant{1s};
}

void Motor::let_go() {
  if (started_) (void)play_(0, 0, 0);
  low_ = high_ = 0;
  started_.reset();
}

engine::Result<Instant> DualSense::apply(const RumbleLevels& levels, Instant now) {
  if (!reports_) {
    auto opened = dualsense::open(hid_);
    if (!opened) return std::move(opened).take_error();
    reports_ = std::move(opened->reports);
  }
  dualsense::Reports& reports = *reports_;
  if (!levels.feel) {
    drop_cable();
    sound_->quiet();
    // Read from the flags before they are cleared below; later turns without feel then leave light
    // and trigger alone.
    const dualsense::ReportState state = idle_state(pass_);
    pass_.sent_trigger = false;
    pass_.sent_light = false;
    pass_.sent_colour = dualsense::IDLE_COLOUR;
    if (auto r = reports.send(level_byte(levels.small), level_byte(levels.big), state); !r)
      return std::move(r).take_error();
    return Instant{1s};
  }
  bool stream = false, actuators = true;
  if (reports.bluetooth) {
    drop_cable();
  } else {
    if (cable_ && cable_->disconnected()) cable_.reset();
    if (!cable_ && (!retry_at_ || now >= *retry_at_)) {
      auto opened = opener_(sound_);
      // Set whether or not the opening works, so the device is tried at most every 2 s.
      // drop_cable() clears it, and the next try is then immediate.
      retry_at_ = now + Instant{2s};
      if (opened) {
        cable_ = std::move(*opened);
      } else if (!told_) {
        engine::log::line("feel", "the DualSense's sound device didn't open: its speaker and the cable's grips are off");
        told_ = true;
      }
    }
    stream = cable_ != nullptr;
    actuators = stream && cable_->channels() >= 4;
    if (!actuators) sound_->quiet();
  }
  const auto out =
      pass_.step(levels.small_on, levels.large, *levels.feel, levels.tuning, *sound_, stream, actuators, now);
  if (auto r = reports.send(out.right, out.left, out.state); !r) return std::move(r).take_error();
  Instant wait = out.wait;
  if (reports.bluetooth) {
    // Over Bluetooth the sound travels in reports of its own, which may need an earlier wake than
    // the pass asked for.
    auto next = wireless_.reports(*sound_, reports, now);
    if (!next) return std::move(next).take_error();
    if (*next) wait = std::min(wait, **next);
  }
  return wait;
}

// Runs again from the destructor after Keeper::release(); by then reports_ is empty and nothing
// more is sent.
void DualSense::let_go() {
  if (reports_) {
    const dualsense::ReportState state = idle_state(pass_);
    reports_->last_light = 2;  // written even if unchanged
    (void)reports_->send(0, 0, state);
    reports_.reset();
  }
  drop_cable();
  pass_ = {};
  wireless_ = {};
  sound_->quiet();
}

Instant backoff(std::uint32_t failures) {
  // Capped before the shift, which would be undefined from 64 on. 3 failures give 8 s, 6 or more
  // give 64 s.
  const std::uint32_t power = std::min<std::uint32_t>(failures, 31);
  const std::uint64_t seconds = std::min<std::uint64_t>(std::uint64_t{1} << power, 64);
  return std::chrono::seconds(seconds);
}

void Keeper::release() {
  if (held) held->let_go();
  held.reset();
}

// Messages are taken in order, so the last levels win. They outlive a change of output: a new one
// starts with the levels in force.
Instant Keeper::turn(std::vector<ToRumble>& messages, Instant now, const std::function<void()>& ask) {
  for (ToRumble& m : messages) {
    if (auto* out = std::get_if<NewOutput>(&m)) {
      release();
      held = std::move(out->output);
    } else {
      levels = std::get<RumbleLevels>(m);
    }
  }
  messages.clear();
  if (!held) {
    if (retry && now >= *retry) {
      ask();
      // Cleared so that one failure asks once; the answer comes as a NewOutput message.
      retry.reset();
    }
    return Instant{1s};
  }
  engine::Result<Instant> result = engine::fail("no result");
  // An exception leaving the thread's function would end the whole process, so it is treated as a
  // failed output.
  try {
    result = held->apply(levels, now);
  } catch (const std::exception& e) {
    result = engine::fail("exception {}", e.what());
  } catch (...) {
    result = engine::fail("an exception without an object");
  }
  if (result) {
    // Silence proves nothing, since Motor answers it without touching the device. Only a sounding
    // level resets the delay.
    if (levels.big > 0 || levels.small > 0) {
      if (failures > 0) engine::log::line("rumble", "the controller's rumble plays again");
      failures = 0;
      retry.reset();
    }
    return *result;
  }
  // Uses the count before it grows: the first failure waits 1 s, the second 2 s. Only the first is
  // logged.
  retry = now + backoff(failures);
  if (failures == 0)
    engine::log::line("rumble",
                      "the controller's rumble failed ({}): the game goes on without rumble until it is set up again",
                      result.error());
  release();
  failures += 1;
  return Instant{1s};
}

std::optional<Link> start() {
  auto [to, from] = engine::channel::make<ToRumble>();
  auto [ask_tx, ask_rx] = engine::channel::make<Empty>();
  auto [done_tx, done_rx] = engine::channel::make<Empty>();
  try {
    std::thread thread = engine::threads::start(
        "rumble", [from = std::move(from), ask = std::move(ask_tx), done = std::move(done_tx)]() mutable {
          Keeper keeper;
          Instant wait{1s};
          std::vector<ToRumble> messages;
          for (;;) {
            auto first = from.recv_until(std::chrono::steady_clock::now() + wait);
            // An empty answer is also what a plain timeout gives; finished() tells the two apart.
            // The output is released before `done` is sent, so whoever waits on it finds the
            // device let go.
            if (!first && from.finished()) {
              keeper.release();
              done.send(Empty{});
              return;
            }
            if (first) messages.push_back(std::move(*first));
            while (auto more = from.try_recv()) messages.push_back(std::move(*more));
            wait = keeper.turn(messages, clock_now(), [&] { ask.send(Empty{}); });
          }
        });
    // Detached, so a device that hangs cannot hold up the application's end; end() waits on `done`
    // instead.
    thread.detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  return Link{std::move(to), std::move(ask_rx), std::move(done_rx)};
}

void end(Link& link, std::chrono::milliseconds limit) {
  link.to.send(NewOutput{});
  link.to.reset();
  (void)link.done.recv_for(limit);
}

}  // namespace platform::controllers::rumble

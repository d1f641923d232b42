/*
 * Polls SDL into one reading per controller and feeds the first controller's output from the same
 * call. `read` first brings `pads_` into line with SDL's device list, then samples each pad,
 * merges the held keys into the first reading and ends with `output_step`. Key and focus events
 * arrive between reads and change `held_keys_`, `in_front_` and `state_`; losing the front also
 * sends an empty output at once. Messages for the rumble side go through `send`, which starts the
 * thread's link only when there is a real output to hand over.
 */
#include "engine/platform/src/controllers.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/src/log.hpp"

namespace platform::controllers {

namespace pad = engine::controller;

namespace keyboard {

// Unmapped keys give nothing, which `key` uses to keep them out of `held_keys_`. Right Shift and
// Backspace share one bit, so it stays set until both are up.
std::optional<pad::Buttons> button_of(std::uint32_t code) {
  switch (code) {
    case SDL_SCANCODE_UP: return pad::UP;
    case SDL_SCANCODE_DOWN: return pad::DOWN;
    case SDL_SCANCODE_LEFT: return pad::LEFT;
    case SDL_SCANCODE_RIGHT: return pad::RIGHT;
    case SDL_SCANCODE_Z: return pad::CROSS;
    case SDL_SCANCODE_X: return pad::CIRCLE;
    case SDL_SCANCODE_A: return pad::SQUARE;
    case SDL_SCANCODE_S: return pad::TRIANGLE;
    case SDL_SCANCODE_RETURN: return pad::START;
    case SDL_SCANCODE_RSHIFT: return pad::SELECT;
    case SDL_SCANCODE_BACKSPACE: return pad::SELECT;
    case SDL_SCANCODE_Q: return pad::L1;
    case SDL_SCANCODE_W: return pad::R1;
    case SDL_SCANCODE_1: return pad::L2;
    case SDL_SCANCODE_2: return pad::R2;
    default: return std::nullopt;
  }
}

}  // namespace keyboard

namespace {

float unit(Sint16 v) {
  const float f = static_cast<float>(v) / 32767.0f;
  // The negative end reaches -32768, and -32768 / 32767 is just below -1, so the clamp is needed.
  return std::clamp(f, -1.0f, 1.0f);
}

struct ButtonBit {
  SDL_GameControllerButton button;
  pad::Buttons bit;
};

// L2 and R2 are absent because SDL reports the triggers as axes; `read` derives their bits through
// `trigger_held`.
constexpr std::array<ButtonBit, 15> BUTTONS{{
    {SDL_CONTROLLER_BUTTON_DPAD_UP, pad::UP},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, pad::RIGHT},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, pad::DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, pad::LEFT},
    {SDL_CONTROLLER_BUTTON_A, pad::CROSS},
    {SDL_CONTROLLER_BUTTON_B, pad::CIRCLE},
    {SDL_CONTROLLER_BUTTON_X, pad::SQUARE},
    {SDL_CONTROLLER_BUTTON_Y, pad::TRIANGLE},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, pad::L1},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, pad::R1},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, pad::L3},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, pad::R3},
    {SDL_CONTROLLER_BUTTON_START, pad::START},
    {SDL_CONTROLLER_BUTTON_BACK, pad::SELECT},
    {SDL_CONTROLLER_BUTTON_GUIDE, pad::HOME},
}};

}  // namespace

// With the default thresholds, the values 0.70, 0.76, 0.70, 0.64 starting from released give
// released, held, held, released. The gap keeps a trigger resting near one threshold from
// flickering.
bool trigger_held(float value, const Pad& p, bool held) {
  if (value >= p.trigger_on) return true;
  if (value <= p.trigger_off) return false;
  return held;
}

std::pair<float, float> axes(SDL_GameController* c, SDL_GameControllerAxis x, SDL_GameControllerAxis y) {
  if (!SDL_GameControllerHasAxis(c, x) || !SDL_GameControllerHasAxis(c, y)) return {0.0f, 0.0f};
  return {unit(SDL_GameControllerGetAxis(c, x)), unit(SDL_GameControllerGetAxis(c, y))};
}

std::unique_ptr<rumble::Output> make_output(SDL_GameController* controller,
                                            std::shared_ptr<engine::controller_sound::Feed> feed) {
  // The type is tested before the rumble capability, so a DualSense gets its own output whatever
  // SDL says about its rumble. A null result means the controller has no output.
  if (SDL_GameControllerGetType(controller) == SDL_CONTROLLER_TYPE_PS5)
    return std::make_unique<rumble::DualSense>(dualsense::system_hid(), feel::Sound::make(std::move(feed)));
  if (!SDL_GameControllerHasRumble(controller)) return nullptr;
  return rumble::Motor::of_controller(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)));
}

std::unique_ptr<GameControllers> GameControllers::open(rumble::RumbleTuning tuning,
                                                       std::shared_ptr<rumble::PadWishes> wishes,
                                                       std::shared_ptr<engine::controller_sound::Feed> feed) {
  // One writer per DualSense: SDL's own driver for it would write reports too.
  SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_PS5, "0");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
  auto c = std::make_unique<GameControllers>(tuning, std::move(wishes), std::move(feed));
  // Set only after SDL has started, so the destructor quits only what `open` began; an object
  // built directly leaves the subsystem alone.
  c->started_sdl_ = true;
  return c;
}

GameControllers::GameControllers(rumble::RumbleTuning tuning, std::shared_ptr<rumble::PadWishes> wishes,
                                 std::shared_ptr<engine::controller_sound::Feed> feed, MakeOutput make)
    : state_(tuning.on ? 0 : 2),
      feed_(std::move(feed)),
      tuning_(tuning.values()),
      wishes_(std::move(wishes)),
      make_(std::move(make)) {
  // Every DualSense output plays from a feed, if only an empty one.
  if (!feed_) feed_ = std::make_shared<engine::controller_sound::Feed>();
  held_keys_.reserve(16);
  pads_.reserve(8);
  listed_.reserve(8);
  scratch_.reserve(8);
}

GameControllers::~GameControllers() {
  // The rumble link ends while the controllers are still open, and the subsystem is quit last
  // because closing them needs it.
  if (state_ != 2 && link_) rumble::end(*link_);
  for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
  pads_.clear();
  if (started_sdl_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Action 0 presses, 1 releases and 2 lets go of all keys; other values do nothing. A repeated
// press is not stored twice, so a single release is enough to clear the key.
void GameControllers::key(std::uint8_t action, std::uint32_t code) {
  if (action == 0) {
    if (!keyboard::button_of(code)) return;
    if (std::find(held_keys_.begin(), held_keys_.end(), code) != held_keys_.end()) return;
    held_keys_.push_back(code);
  } else if (action == 1) {
    auto at = std::find(held_keys_.begin(), held_keys_.end(), code);
    if (at != held_keys_.end()) held_keys_.erase(at);
  } else if (action == 2) {
    held_keys_.clear();
  }
}

void GameControllers::front(bool in_front) {
  if (in_front == in_front_) return;
  in_front_ = in_front;
  if (state_ == 2) return;
  // State 0 makes the next `output_step` in front build the output afresh, and forgetting
  // `last_sent_` makes the levels go out again. The empty output is sent here because
  // `output_step` sends nothing while the window is behind.
  state_ = 0;
  last_sent_.reset();
  if (!in_front) send(rumble::NewOutput{});
}

void GameControllers::read(std::vector<runner::PadInput>& readings) {
  SDL_GameControllerUpdate();
  // Pairs each lasting instance id with its device index. The index can shift when devices come or
  // go, so it is gathered anew on each read and used only to open.
  listed_.clear();
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i)
    if (SDL_IsGameController(i)) listed_.emplace_back(SDL_JoystickGetDeviceInstanceID(i), i);

  // Gone controllers leave (their trigger memory with them); new ones join at the end.
  std::erase_if(pads_, [&](Pad& p) {
    const bool listed = std::any_of(listed_.begin(), listed_.end(), [&](const auto& l) { return l.first == p.id; });
    if (listed && SDL_GameControllerGetAttached(p.controller)) return false;
    SDL_GameControllerClose(p.controller);
    return true;
  });
  for (const auto& listed : listed_) {
    const auto& id = listed.first;
    if (std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; })) continue;
    SDL_GameController* c = SDL_GameControllerOpen(listed.second);
    // A controller that fails to open is not remembered, so the next read tries it again.
    if (!c) continue;
    pads_.push_back(Pad{id, c});
  }

  scratch_.clear();
  for (Pad& p : pads_) {
    SDL_GameController* c = p.controller;
    pad::Buttons bits = 0;
    for (const ButtonBit& b : BUTTONS)
      if (SDL_GameControllerGetButton(c, b.button)) bits |= b.bit;
    if (SDL_GameControllerHasButton(c, SDL_CONTROLLER_BUTTON_TOUCHPAD) &&
        SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_TOUCHPAD))
      bits |= pad::TOUCH_PAD;
    const float lt = SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT)
                         ? unit(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT))
                         : 0.0f;
    const float rt = SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
                         ? unit(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT))
                         : 0.0f;
    // The held state lives in the pad because the next refresh needs it. A missing trigger axis
    // reads 0, which counts as released.
    p.left_trigger_held = trigger_held(lt, p, p.left_trigger_held);
    p.right_trigger_held = trigger_held(rt, p, p.right_trigger_held);
    if (p.left_trigger_held) bits |= pad::L2;
    if (p.right_trigger_held) bits |= pad::R2;
    // SDL's y already grows downward.
    const auto [lx, ly] = axes(c, SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY);
    const auto [rx, ry] = axes(c, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY);
    scratch_.push_back(runner::PadInput{bits, lx, ly, rx, ry, 1});
  }

  pad::Buttons keys = 0;
  for (std::uint32_t code : held_keys_) keys |= keyboard::button_of(code).value_or(0);
  // Without a controller the keys still make one reading, with centred sticks and a last value of
  // 0 instead of 1.
  if (scratch_.empty()) scratch_.push_back(runner::PadInput{keys, 0, 0, 0, 0, 0});
  else scratch_.front().buttons |= keys;
  // Appended, so whatever the caller already has in `readings` stays.
  readings.insert(readings.end(), scratch_.begin(), scratch_.end());

  output_step();
}

void GameControllers::send(rumble::ToRumble message) {
  if (watch_) {
    if (auto* out = std::get_if<rumble::NewOutput>(&message)) watch_->output(out->output != nullptr);
    else watch_->set(std::get<rumble::RumbleLevels>(message));
    return;
  }
  // Until a first real output exists, levels and empty outputs are dropped, as there is nothing
  // for them to act on.
  if (!link_) {
    auto* out = std::get_if<rumble::NewOutput>(&message);
    if (!out || !out->output) return;
    link_ = rumble::start();
    if (!link_) return;
  }
  (void)link_->to.send(std::move(message));
}

void GameControllers::output_step() {
  // Takes a waiting tuning once and clears the wish. It also runs while rumble is off or the
  // window is behind, so the tuning is not left stale.
  auto take_update = [&] {
    if (wishes_ && wishes_->tuning_update) tuning_ = *std::exchange(wishes_->tuning_update, std::nullopt);
  };
  if (state_ == 2 || !in_front_) {
    take_update();
    return;
  }
  const Pad* front_pad = pads_.empty() ? nullptr : &pads_.front();
  if (link_) {
    // Drains the queue, so several requests lead to one rebuild.
    bool asked = false;
    while (link_->ask_again.try_recv()) asked = true;
    if (asked) state_ = 0;
  }
  // Rebuilds on request, when the front pad's id changes, or when the last pad has gone. If pads 3
  // and 5 are known and 3 leaves, `for_pad_` is 3 but the front is 5, so an output for 5 is made.
  if ((front_pad && (state_ == 0 || for_pad_ != front_pad->id)) || (!front_pad && state_ == 1)) {
    state_ = front_pad ? 1 : 0;
    for_pad_ = front_pad ? front_pad->id : -1;
    // A new output knows none of the earlier levels, so they must be sent again below, after it.
    last_sent_.reset();
    std::unique_ptr<rumble::Output> out;
    if (front_pad && make_) out = make_(front_pad->controller, feed_);
    send(rumble::NewOutput{std::move(out)});
  }
  take_update();
  rumble::RumbleLevels levels;
  if (state_ == 1 && wishes_) levels = rumble::levels_of(tuning_, *wishes_);
  else levels.tuning = tuning_;
  // This runs at each read; unchanged levels are not sent again.
  if (last_sent_ && *last_sent_ == levels) return;
  last_sent_ = levels;
  send(std::move(levels));
}

}  // namespace platform::controllers

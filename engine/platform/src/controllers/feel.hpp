#pragma once
// The controller side of the application's feel for a DualSense: the pass
// that chooses motors, lightbar, right-trigger effect and speaker at every
// wake of the rumble thread, and the haptic audio synthesis (tones and
// touches) that plays on the grips, in the cable's audio callback at
// 48 kHz or in Bluetooth haptic reports at 3 kHz.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/src/controller_sound.hpp"
#include "engine/core/src/result.hpp"
#include "engine/platform/src/controllers/dualsense.hpp"

namespace platform::controllers::feel {

using Instant = std::chrono::nanoseconds;  // on the rumble thread's clock
using engine::controller_sound::Tone;

// One effect line of the feel settings, with its id.
struct Effect {
  std::uint64_t id = 0;
  bool light = false;
  std::uint8_t red = 0, green = 0, blue = 0;
  std::uint16_t strength = 0, left = 0, right = 0, sharp = 0, ring = 0, pulse = 0;
  std::uint8_t style = 0;  // bit 0: a haptic tone; else a plain rumble
  bool operator==(const Effect&) const = default;
};

// The reserved id of the record that stands for the console's own motors.
inline constexpr std::uint64_t DEFAULT_ID = ~std::uint64_t{0};
Effect default_effect();

// One trigger line of the feel settings.
struct Trigger {
  std::uint16_t length = 0;  // ms
  std::uint8_t start = 0, give = 0, force = 0, kick = 0, buzz = 0;
  std::uint8_t pull = 0;  // 0 off, 1 resist, 2 gun
  bool operator==(const Trigger&) const = default;
};

// The feel state of one step, as the application writes it.
struct State {
  std::optional<Effect> a;  // with the console's small motor
  std::optional<Effect> b;  // with the console's large motor
  std::optional<Trigger> trigger;
  std::optional<Trigger> vibration;
  std::uint32_t counter = 0;  // a changed value is a new vibration request
  bool operator==(const State&) const = default;
};

// The plain-rumble tuning the pass maps the console's motors with.
struct Tuning {
  float big = 4.5f;
  std::uint8_t small = 10;
  std::uint8_t thump = 40;
  bool operator==(const Tuning&) const = default;
};

// The two tones of the console's motors and the feel's two slots.
std::array<Tone, 2> tones(std::uint8_t small_on, std::uint8_t large, const State* state);

struct Sine {
  std::uint64_t id = 0;
  float target_left = 0, target_right = 0;
  float frequency = 0, decay = 0;
  float left = 0, right = 0;  // current levels
  float phase = 0;
};

struct Sines {
  std::vector<Sine> list;
  // One frame at `rate`: each side in [-1, 1].
  std::pair<float, float> frame(float rate);
};

struct Touch {
  float age = 0, phase = 0;
  std::uint16_t strength = 0, tone = 0, length = 0, left = 0, right = 0;
  std::uint8_t shape = 0;
};

// Starts the started marks: touches join the list, tone marks retarget the sines.
void start_with_sound(std::vector<engine::controller_sound::Mark>& started, std::vector<Touch>& touches,
                      Sines& sines);
// One frame of the touches at `rate` (sums unclamped); finished touches go.
std::pair<float, float> effects_frame(std::vector<Touch>& touches, float rate);

// What a DualSense output shares with its player.
struct Sound {
  std::shared_ptr<engine::controller_sound::Feed> feed;
  std::mutex touches_lock;
  std::vector<Touch> touches;
  std::atomic<bool> speaker_playing{false}, grips_playing{false}, tones_playing{false};

  static std::shared_ptr<Sound> make(std::shared_ptr<engine::controller_sound::Feed> feed);
  void quiet() {
    speaker_playing = false;
    grips_playing = false;
    tones_playing = false;
  }
};

// The pass memory kept between wakes.
struct Pass {
  bool light_on = false;
  std::uint64_t light_id = 0;
  std::optional<Instant> last_pass;
  Instant light_start{0};
  std::array<std::uint8_t, 3> colour{};
  std::uint16_t pulse = 0;
  float level = 0;
  bool vibration_seen = false;
  std::uint32_t counter = 0;
  std::optional<Trigger> vibration;
  Instant vibration_end{0};
  bool sent_light = false;
  std::array<std::uint8_t, 3> sent_colour = dualsense::IDLE_COLOUR;
  bool sent_trigger = false;
  std::array<std::uint8_t, 11> sent_trigger_bytes{};

  struct Out {
    std::uint8_t right = 0, left = 0;
    dualsense::ReportState state;
    Instant wait{0};
  };
  Out step(std::uint8_t small_on, std::uint8_t large, const State& feel, const Tuning& tuning, Sound& sound,
           bool cable_stream, bool actuators, Instant now);
};

// The cable stream's player.
struct CablePlay {
  Sines sines;
  engine::controller_sound::Queue queue;
  std::shared_ptr<Sound> sound;
  std::uint32_t channels = 4;
  double phase = 0;
  engine::controller_sound::Frame prev, cur;
  float smoothed_left = 0, smoothed_right = 0;
  bool primed = false;

  static constexpr float SMOOTHING = 0.03219527f;
  // Fills `frames` interleaved frames of `channels` f32 values at 48 kHz.
  void fill(float* buffer, std::size_t frames);
};

// The Bluetooth haptic audio state.
struct Wireless {
  Sines sines;
  engine::controller_sound::Queue queue;
  std::optional<Instant> next;
  double phase = 0;
  float smoothed_left = 0, smoothed_right = 0;
  bool primed = false;
  std::uint8_t counter = 0;

  static constexpr float SMOOTHING = 0.40761518f;
  static constexpr Instant PERIOD{10'666'667};
  // Makes and writes the reports due by `now`; the time until the next one,
  // or none when nothing plays.
  engine::Result<std::optional<Instant>> reports(Sound& sound, dualsense::Reports& out, Instant now);
};

// NaN-safe clamp: NaN gives 0.
inline float clamp_sample(float v, float lo, float hi) {
  if (!(v == v)) return 0.0f;
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace platform::controllers::feel

/*
 * Collects one feel record for each game step, then replays them offline together with the sound
 * commands and writes a readable log and a sound file. The replay renders each step's sound into a
 * feed, runs the feel pass on the same sound object and lets the cable player fill that step's
 * channels. Records and commands are paired by position, so both must start at the same step and
 * gain one entry per step. Time comes from the step number and not from a clock.
 */
#include "app/src/feel/record.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "engine/core/src/controller_sound.hpp"
#include "engine/core/src/files.hpp"
#include "engine/platform/src/controllers/feel.hpp"
#include "engine/sound/src/render.hpp"
#include "engine/sound/src/steps.hpp"
#include "engine/sound/src/wav.hpp"

namespace quellmoor_vantorel::feel::record {
namespace {

namespace fs = std::filesystem;
namespace c = platform::controllers::feel;
namespace cs = engine::controller_sound;

// Largest number of frames rendered at once; the scratch buffer holds two floats for each of them.
constexpr std::size_t PIECE = 4096;

// "-" means the motor is not running, and an index past the part table reads as "plain".
std::string part_name(bool running, std::uint8_t index) {
  if (!running) return "-";
  if (index < PARTS.size()) return std::string(PARTS[index]);
  return "plain";
}

// The same bytes 10 and 255 read "[10, 255]" in decimal and "[0A, FF]" in hex.
std::string byte_list(std::span<const std::uint8_t> bytes, bool hex) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ", ";
    out += hex ? fmt::format("{:02X}", bytes[i]) : fmt::format("{}", bytes[i]);
  }
  return out + "]";
}

std::string debug_list(bool some, std::span<const std::uint8_t> bytes) {
  return some ? fmt::format("Some({})", byte_list(bytes, false)) : "None";
}

}  // namespace

engine::Status write(const fs::path& folder, const std::vector<Hand>& hands,
                     const std::vector<engine::mixer::StepCommands>& commands, const engine::mixer::Samples& samples,
                     const engine::mixer::Streams& streams, const c::Tuning& tuning) {
  // With an error code the call reports failure instead of throwing, and a folder that already
  // exists is no error.
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return engine::fail("{}: {}", folder.string(), ec.message());

  auto feed = std::make_shared<cs::Feed>();
  // The pass and the cable player share this one object, so both work on the sound pushed into the
  // feed.
  std::shared_ptr<c::Sound> sound = c::Sound::make(feed);
  c::CablePlay cable;
  cable.sound = sound;
  cable.channels = CHANNELS;
  c::Pass pass;
  // Steps without a feel run through a pass of their own, so they do not touch the state of the
  // one used with a feel.
  c::Pass plain;
  engine_sound::render::Renderer renderer(RATE);
  renderer.deferred_frees = false;
  engine_sound::steps::Prepare prepare = engine_sound::steps::Prepare::offline(RATE);

  std::string text = std::string(HEADER) + "\n";
  std::vector<float> wav;
  // Entries beyond the shorter list have no partner and are left out.
  const std::size_t steps = std::min(hands.size(), commands.size());
  wav.reserve(steps * FRAMES_A_STEP * CHANNELS);
  std::vector<float> scratch(2 * PIECE);
  std::vector<cs::Frame> frames;
  std::vector<std::pair<std::uint32_t, cs::Mark>> marks;
  // Kept across steps: the sines last asked for stay in the log until another motor command
  // replaces them.
  std::array<cs::Tone, 2> sines{};
  bool any_sines = false;
  // The previous step's outputs, needed to notice the step on which a light or trigger goes out.
  bool light_left = false, trigger_left = false;
  std::vector<float> buffer(FRAMES_A_STEP * CHANNELS);

  for (std::size_t n = 0; n < steps; ++n) {
    const Hand& hand = hands[n];
    // 1. The grips' sines the step asked for last.
    for (const auto& timed : commands[n].commands) {
      if (const auto* motors = std::get_if<engine::mixer::ControllerMotors>(&timed.command)) {
        // Each motor command overwrites the one before, so the last in the step counts.
        sines = cs::tones_of(*motors);
        any_sines = true;
      }
    }
    // 2. The step's sound, pushed into the controllers' feed block by block.
    engine::mixer::StepCommands step_commands = commands[n];
    engine_sound::steps::Step step = prepare.step(std::move(step_commands), samples, streams);
    renderer.latest_end = std::max(renderer.latest_end, step.end);
    // Read before the step is moved into the renderer.
    const std::uint64_t until = step.end;
    renderer.steps.push_back(std::move(step));
    std::uint64_t touches = 0;
    while (renderer.now < until) {
      // A step of 5000 frames is rendered as 4096 and then 904. The loop ends because rendering
      // moves renderer.now forward.
      const std::uint64_t count = std::min<std::uint64_t>(until - renderer.now, PIECE);
      renderer.render(scratch.data(), 2 * count);
      frames.clear();
      for (std::size_t f = 0; f < count && f < renderer.tap_frames.size(); ++f) {
        const auto& t = renderer.tap_frames[f];
        frames.push_back(cs::Frame{t.mono, t.left, t.right});
      }
      // Fills up with default frames when the tap gave fewer than were rendered, so the feed still
      // gets exactly count frames.
      frames.resize(count);
      marks.clear();
      for (const auto& [at, mark] : renderer.marks) {
        // Only tone marks count as touches, but every mark is passed on to the feed.
        if (std::holds_alternative<engine::mixer::ControllerTone>(mark)) ++touches;
        marks.emplace_back(static_cast<std::uint32_t>(at), mark);
      }
      feed->push_with(RATE, frames, marks);
    }
    // 3.-4. The feel pass at the step's time.
    const c::Instant now{static_cast<std::int64_t>(n * STEP_NANOSECONDS)};
    const std::optional<c::State> state = state_of(hand);
    // Without a state the pass gets an empty one, and the two motor values still go through.
    const c::Pass::Out out = state ? pass.step(hand.small_on, hand.large, *state, tuning, *sound, true, true, now)
                                   : plain.step(hand.small_on, hand.large, c::State{}, tuning, *sound, true, true, now);
    // 5. The cable player's four channels.
    cable.fill(buffer.data(), FRAMES_A_STEP);
    std::array<float, CHANNELS> peaks{};
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      // The samples are interleaved, so the remainder picks the channel: with four channels,
      // sample 5 belongs to channel 1.
      peaks[i % CHANNELS] = std::max(peaks[i % CHANNELS], std::fabs(buffer[i]));
    }
    // 6. The line.
    const bool light = out.state.light != 0;
    const bool trigger = out.state.trigger_on != 0;
    const std::array<std::uint8_t, 3> colour{out.state.red, out.state.green, out.state.blue};
    if (state) {
      const bool something = hand.small_on != 0 || hand.large != 0 || light || trigger || touches != 0 ||
                             std::any_of(peaks.begin(), peaks.end(), [](float p) { return p > 0; });
      // Quiet steps get no line, so gaps in the step numbers are normal in the log.
      if (something) {
        std::string sine_text = "-";
        if (any_sines) {
          std::vector<std::string> parts;
          for (const cs::Tone& t : sines) {
            // Shows the stronger side's level, then the frequency and the id; sines that are off
            // are left out.
            if (t.on) parts.push_back(fmt::format("{:.2f} {:.2f} {}", std::max(t.left, t.right), t.frequency, t.id));
          }
          if (!parts.empty()) sine_text = fmt::format("{}", fmt::join(parts, " + "));
        }
        text += fmt::format("{} | {} {} | {} {} | {} | {} | {} | {} | {} | {} | {:.2f} {:.2f} {:.2f} {:.2f}\n", n,
                            part_name(hand.small_on != 0 && hand.first.light.tag != 2, hand.first_index),
                            part_name(hand.large != 0 && hand.second.light.tag != 2, hand.second_index), out.right,
                            out.left, light ? byte_list(colour, false) : "-",
                            trigger ? byte_list(out.state.trigger, true) : "-", out.state.audio_haptics ? "off" : "on",
                            out.state.speaker ? "on" : "-", sine_text, touches, peaks[0], peaks[1], peaks[2], peaks[3]);
      }
    } else if (out.right != 0 || out.left != 0 || (light_left && !light) || (trigger_left && !trigger)) {
      text += fmt::format("{} | no feel | {} {} | {} | {}\n", n, out.right, out.left, debug_list(light, colour),
                          debug_list(trigger, out.state.trigger));
    }
    light_left = light;
    trigger_left = trigger;
    // 7.
    wav.insert(wav.end(), buffer.begin(), buffer.end());
  }
  // The log goes first; if it cannot be written, the sound file is not attempted.
  if (engine::Status written = engine::files::write_replacing(folder / "feel.txt", text); !written) {
    return engine::fail("feel.txt: {}", written.error());
  }
  engine_sound::wav::Wav out{std::move(wav), RATE, static_cast<std::uint16_t>(CHANNELS)};
  return out.write(folder / "controller.wav");
}

Recorder Recorder::with(const std::optional<std::string>& text, const engine::settings::Settings& settings) {
  Recorder recorder;
  // When the settings turn the feel off, nothing is put in force and every Hand is marked as
  // having no feel.
  recorder.steps.replace(Feel::from_studio(text, settings));
  return recorder;
}

// Call exactly once per game step, since the position in hands is the step number. It also
// refreshes the play driver's tables, as the live path does, but leaves the controllers' wishes
// alone.
void Recorder::after_step(play::Play& play) {
  const auto& vibration = play.world.vibration;
  Hand hand;
  Steps::after(steps, game::input::feel::moment(play.world), vibration.motor0_on ? 1 : 0, vibration.motor1_level, hand,
               play.feel, play.world.sound.requests.feel_pairs);
  hands.push_back(hand);
}

// Changes nothing in the recorder, so the same recording can be written again with another tuning.
engine::Status Recorder::write(const fs::path& folder, const std::vector<engine::mixer::StepCommands>& commands,
                               const engine::mixer::Mixer& mixer, const c::Tuning& tuning) const {
  return record::write(folder, hands, commands, mixer.samples, mixer.streams, tuning);
}

}  // namespace quellmoor_vantorel::feel::record

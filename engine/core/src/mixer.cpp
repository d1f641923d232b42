/*
 * Queues the game's sound commands, works out envelope levels, and predicts which started voices
 * still sound. Senders append to a pending list under the mutex; closing the step takes that list,
 * sorts it by time, plays it onto the voice models and returns it with the step's index. Levels
 * come from walking envelope segments from key-on, so they depend on elapsed time alone and gather
 * no rounding from step to step. A voice counts as playing from its start call until a closed step
 * finds it finished.
 */
#include "engine/core/src/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::mixer {
namespace {

// Kept between its own start and target: a rising segment never goes below
// where it started nor above its target, a falling one the other way. A NaN
// (an infinite time times zero) comes out as the starting level.
double clamp_between(double x, double from, double to, bool rising) {
  return rising ? std::fmin(std::fmax(x, from), to) : std::fmax(std::fmin(x, from), to);
}

bool exponential_fall(const EnvelopeSegment& s) {
  // The curve hands over to a straight line at twice the floor, which must lie below 1; any other
  // floor makes the fall linear.
  return s.exponential && !s.rising && s.floor > 0.0f && s.floor < 0.5f;
}

// The seconds a segment needs from level L to its target.
double time_needed(const EnvelopeSegment& s, double L) {
  const double to = s.to_level;
  const double time = s.time;
  // The time test is negated so that a NaN time counts as moving and reaches the infinite case
  // below.
  const bool moving = (s.rising ? L < to : L > to) && !(time <= 0.0);
  if (!moving) return 0.0;
  if (std::isinf(time) || std::isnan(time)) return std::numeric_limits<double>::infinity();
  if (s.exponential && s.rising) {
    // The rise is four times slower above 0.75.
    const double g = time / 1.75;
    // `time` is that of a full rise from 0 to 1: 0.75 g + 4 × 0.25 g = 1.75 g.
    return g * std::max(std::min(to, 0.75) - L, 0.0) + 4.0 * g * std::max(to - std::max(L, 0.75), 0.0);
  }
  if (exponential_fall(s)) {
    const double r = s.floor;
    // Scaled so that a fall from 1 to 0 takes `time`: the curve down to 2r takes the logarithm
    // times u, the line from 2r to 0 takes u.
    const double u = time / (std::log((1.0 + r) / (3.0 * r)) + 1.0);
    if (L <= 2.0 * r) return (L - to) * u / (2.0 * r);
    if (to >= 2.0 * r) return std::log((L + r) / (to + r)) * u;
    return std::log((L + r) / (3.0 * r)) * u + (2.0 * r - to) * u / (2.0 * r);
  }
  return std::fabs(to - L) * time;
}

// The level R seconds into a segment that would need longer than R.
double inside(const EnvelopeSegment& s, double L, double R) {
  const double time = s.time;
  double x;
  if (s.exponential && s.rising) {
    const double g = time / 1.75;
    const double early = std::max(0.75 - L, 0.0) * g;
    // `early` is the time spent below 0.75; what is left of R runs at a quarter of the speed.
    x = R <= early ? L + R / g : std::max(L, 0.75) + (R - early) / (4.0 * g);
  } else if (exponential_fall(s)) {
    const double r = s.floor;
    const double u = time / (std::log((1.0 + r) / (3.0 * r)) + 1.0);
    const double curve = L > 2.0 * r ? std::log((L + r) / (3.0 * r)) * u : 0.0;
    x = curve >= R ? (L + r) * std::exp(-R / u) - r : std::min(L, 2.0 * r) - 2.0 * r * (R - curve) / u;
  } else {
    x = s.rising ? L + R / time : L - R / time;
  }
  return clamp_between(x, L, s.to_level, s.rising);
}

}  // namespace

WalkPlan plan(std::span<const EnvelopeSegment> segments, double level) {
  WalkPlan p;
  p.count = std::min<std::size_t>(segments.size(), 3);
  double L = level;
  for (std::size_t i = 0; i < p.count; ++i) {
    const EnvelopeSegment& s = segments[i];
    p.from[i] = L;
    p.needed[i] = time_needed(s, L);
    // A segment whose target lies the wrong way needs no time and leaves the level as it is, so a
    // rise to 0.5 entered at 0.8 stays at 0.8.
    L = s.rising ? std::max(L, static_cast<double>(s.to_level)) : std::min(L, static_cast<double>(s.to_level));
  }
  p.end = L;
  return p;
}

double walk(const WalkPlan& p, std::span<const EnvelopeSegment> segments, double seconds) {
  double R = seconds;
  for (std::size_t i = 0; i < p.count; ++i) {
    // Strictly less, so a segment needing no time is passed over even at 0 seconds: an instant
    // attack to 1 already gives 1 at key-on.
    if (R < p.needed[i]) return inside(segments[i], p.from[i], R);
    R -= p.needed[i];
  }
  return p.end;
}

double walk(std::span<const EnvelopeSegment> segments, double level, double seconds) {
  return walk(plan(segments, level), segments, seconds);
}

double level_at(const Envelope& envelope, bool released, double held, double seconds) {
  const auto ads = envelope.held();
  const double e = std::max(seconds, 0.0);
  if (!released) return walk(ads, 0.0, e);
  const double h = std::max(held, 0.0);
  double level = walk(ads, 0.0, std::min(h, e));
  // The release starts from the level reached at `held`, which may still be in the middle of the
  // attack.
  if (e > h) level = walk(std::span(&envelope.release, 1), level, e - h);
  return level;
}

bool ControllerMotors::any_on() const {
  for (const MotorSetting& m : motors) {
    if (m.present && (m.strengths[0] != 0.0f || m.strengths[1] != 0.0f)) return true;
  }
  return false;
}

std::uint8_t kind_of(const Command& command) {
  return std::visit([](const auto& c) { return std::remove_cvref_t<decltype(c)>::kind; }, command);
}

Mixer::Mixer(double step_seconds) : step_seconds_(step_seconds) {}

void Mixer::send(Command command, When when) {
  std::lock_guard lock(mutex_);
  inner_.pending.push_back(Timed{std::move(command), when});
}

VoiceId Mixer::start_voice(StartVoice start, When when) {
  std::lock_guard lock(mutex_);
  // The id is taken and the command queued under one lock, so voices started for the same tick
  // keep their id order through the stable sort.
  const VoiceId id = inner_.next_voice++;
  const auto ads = start.envelope.held();
  inner_.started[id] = VoiceState{static_cast<float>(walk(ads, 0.0, 0.0))};
  start.id = id;
  inner_.pending.push_back(Timed{std::move(start), when});
  return id;
}

VoiceId Mixer::start_stream(std::uint32_t stream, std::uint64_t start, float left, float right) {
  std::lock_guard lock(mutex_);
  const VoiceId id = inner_.next_stream++;
  inner_.pending.push_back(Timed{StartStream{stream, left, right, id, start}, 0});
  return id;
}

bool Mixer::playing(VoiceId id) const {
  std::lock_guard lock(mutex_);
  return inner_.started.contains(id) || inner_.levels.contains(id);
}

namespace {

void advance(Model& model, double t) {
  if (t > model.last) {
    // Position counts sample frames at the pitch in force since `last`, so this must run before
    // the pitch changes.
    model.position += (t - model.last) * model.rate * model.pitch;
    model.last = t;
  }
}

}  // namespace

StepCommands Mixer::end_step() {
  std::lock_guard lock(mutex_);
  Inner& in = inner_;
  const double t0 = static_cast<double>(in.steps) * step_seconds_;
  const double t_end = t0 + step_seconds_;

  std::vector<Timed> commands = std::move(in.pending);
  in.pending = {};
  std::stable_sort(commands.begin(), commands.end(), [](const Timed& a, const Timed& b) { return a.when < b.when; });

  for (const Timed& timed : commands) {
    const double t = t0 + static_cast<double>(timed.when) / WHEN_RATE;
    std::visit(
        [&](const auto& c) {
          using C = std::remove_cvref_t<decltype(c)>;
          if constexpr (std::is_same_v<C, StartVoice>) {
            const auto sample = samples.get(c.sound.sample);
            Model model;
            model.ends = c.sound.loop_kind == 0;
            // A voice that plays once and has no sample gets length 0 and is finished when this
            // step closes.
            model.length = sample && model.ends ? static_cast<double>(sample->pcm.size()) : 0.0;
            model.envelope = c.envelope;
            model.pitch = c.pitch;
            model.start = model.last = t;
            model.rate = sample ? static_cast<double>(sample->rate) : 0.0;
            in.models[c.id] = model;
          } else if constexpr (std::is_same_v<C, SetPitch> || std::is_same_v<C, Release> ||
                               std::is_same_v<C, Stop>) {
            const auto found = in.models.find(c.id);
            // The model ignores commands for voices it no longer holds, but they are still
            // returned with the step.
            if (found == in.models.end()) return;
            Model& model = found->second;
            advance(model, t);
            if constexpr (std::is_same_v<C, Stop>) {
              model.stopped = true;
            } else if constexpr (std::is_same_v<C, Release>) {
              // Only the first release counts; a later one must not move the time at which the
              // release began.
              if (!model.released) {
                model.released = true;
                model.held = std::max(t - model.start, 0.0);
              }
            } else {
              model.pitch = c.pitch;
            }
          }
        },
        timed.command);
  }

  std::map<VoiceId, VoiceState> levels;
  for (auto it = in.models.begin(); it != in.models.end();) {
    Model& model = it->second;
    advance(model, t_end);
    bool finished = model.stopped || (model.ends && model.position >= model.length);
    double level = 0.0;
    if (!finished) {
      const double e = std::max(t_end - model.start, 0.0);
      const double h = std::max(model.held, 0.0);
      level = walk(model.envelope.held(), 0.0, model.released ? std::min(h, e) : e);
      if (model.released && e > h) level = walk(std::span(&model.envelope.release, 1), level, e - h);
      // Silence ends a voice only after its release; a held voice at level 0 goes on.
      if (model.released && level <= 0.0) finished = true;
    }
    if (finished) {
      it = in.models.erase(it);
      continue;
    }
    levels.emplace(it->first, VoiceState{static_cast<float>(std::max(level, 0.0))});
    ++it;
  }
  in.levels = std::move(levels);
  // The started voices have been modelled by now: those still sounding are in `levels`, and one
  // that ended within its first step is in neither map.
  in.started.clear();

  StepCommands result{std::move(commands), in.steps};
  in.steps += 1;
  return result;
}

}  // namespace engine::mixer

/*
 * Decides what a DualSense does at a given moment and synthesises the haptic sound for its grips.
 * `Pass::step` maps the console's motor values and the feel state to motor bytes and a
 * ReportState, remembering between calls what fades, expires or must be switched off. Separately,
 * `CablePlay::fill` and `Wireless::reports` drain a queue from the shared feed, start the marks
 * that come with it, and mix the sound with sines and touches at 48 kHz or 3 kHz. Both sides meet
 * in `Sound`: the players publish what is audible, and the pass reads it to choose speaker and
 * motors. The touches are guarded by `touches_lock`, which both players hold while mixing.
 */
#include "engine/platform/src/controllers/feel.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace platform::controllers::feel {

namespace cs = engine::controller_sound;
using namespace std::chrono_literals;

// Style stays 0, so this is a plain rumble. The values must match the `plain` test in
// `Pass::step`, or the console's own motors would be treated as a custom effect.
Effect default_effect() {
  Effect e;
  e.id = DEFAULT_ID;
  e.strength = 100;
  e.left = 100;
  e.right = 100;
  e.sharp = 50;
  e.ring = 80;
  e.pulse = 60;
  return e;
}

namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

// The two effect slots: B is kept even when it repeats A's id, so that the
// levels can still see it; `b_used` says whether it counts on its own.
struct Slots {
  std::optional<Effect> a, b;
  bool b_used = false;

  // A slot given by the feel state is taken even when its motor is off; its drive is then 0. The
  // default effect fills a slot only while that motor runs.
  Slots(std::uint8_t small_on, std::uint8_t large, const State* state) {
    if (state && state->a) a = state->a;
    else if (small_on & 1) a = default_effect();
    if (state && state->b) b = state->b;
    else if (large != 0) b = default_effect();
    b_used = b && !(a && a->id == b->id);
  }
  // How hard the console drives an effect with this id.
  float drive(std::uint64_t id, std::uint8_t small_on, std::uint8_t large) const {
    float d = 0;
    if ((small_on & 1) && a && a->id == id) d = 1.0f;
    if (b && b->id == id) d = std::max(d, large / 255.0f);
    return d;
  }
};

// Sharp 50 gives 165 Hz and ring 80 a fall of 0.08 s. Levels stop at 2, and a plain rumble or a
// tone silent on both sides comes back as off.
Tone tone_of(const Effect& e, float level) {
  const float s = e.strength / 100.0f * level;
  const float left = std::min(e.left / 100.0f * s, 2.0f);
  const float right = std::min(e.right / 100.0f * s, 2.0f);
  if (!(e.style & 1) || !(left > 0 || right > 0)) return Tone{};
  return Tone{true, e.id, left, right, e.sharp * 2.7f + 30.0f, e.ring / 1000.0f};
}

std::uint8_t byte_of(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

// The fraction of a phase that is at least 0 (truncation is its floor).
float fraction(float p) {
  if (!(p < 8388608.0f)) return 0.0f;  // past the float's whole numbers, or NaN
  return p - static_cast<float>(static_cast<std::int32_t>(p));
}

// e^x for the envelopes' x ≤ 0: 2^i by the exponent bits and e^g on
// |g| ≤ ln 2 / 2 by its series to the sixth power (relative error near
// 1e-7), summed in pairs so that the terms do not wait on each other.
float exp_down(float x) {
  // The cut also keeps the exponent bits valid: just above -87, `i` is at least -126, so the
  // biased exponent is still 1 or more. For x = -1, `i` is -1 and `g` about -0.307, giving 0.736 ×
  // 0.5 = 0.368.
  if (!(x > -87.0f)) return 0.0f;  // below the float's range, or NaN
  if (x > 0.0f) return std::exp(x);
  const float t = x * 1.44269504f;
  const auto i = static_cast<std::int32_t>(t - 0.5f);  // t ≤ 0: truncation rounds up, so this rounds to nearest
  const float g = (t - static_cast<float>(i)) * 0.693147181f;
  const float g2 = g * g, g4 = g2 * g2;
  const float p = (1.0f + g) + g2 * (0.5f + g * (1.0f / 6)) + g4 * ((1.0f / 24 + g * (1.0f / 120)) + g2 * (1.0f / 720));
  float scale;
  const std::uint32_t bits = static_cast<std::uint32_t>(i + 127) << 23;
  std::memcpy(&scale, &bits, 4);
  return p * scale;
}

// sin(2π p) for a phase in turns, by an odd polynomial on a quarter turn
// (error below 1e-7): the synthesis calls it twelve times a frame.
float sin_turns(float p) {
  float x = p >= 0.5f ? p - 1.0f : p;  // the phase is kept in 0 … 1: -0.5 … 0.5
  // Folds the outer quarters back, since the sine mirrors around a quarter turn: phase 0.3 becomes
  // 0.2, and 0.7 becomes -0.3 and then -0.2.
  if (x > 0.25f) x = 0.5f - x;
  else if (x < -0.25f) x = -0.5f - x;
  const float y = TWO_PI * x, y2 = y * y, y4 = y2 * y2, y8 = y4 * y4;
  return y * ((1.0f - y2 * (1.0f / 6)) + y4 * (1.0f / 120 - y2 * (1.0f / 5040)) +
              y8 * (1.0f / 362880 - y2 * (1.0f / 39916800)));
}

double seconds(Instant d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

// A lone B moves into the first place. When both slots share an id there is one tone, at the
// stronger of the two drives, rather than the same tone twice.
std::array<Tone, 2> tones(std::uint8_t small_on, std::uint8_t large, const State* state) {
  const Slots slots(small_on, large, state);
  std::array<Tone, 2> out{};
  const Effect* first = slots.a ? &*slots.a : (slots.b_used ? &*slots.b : nullptr);
  const Effect* second = slots.a && slots.b_used ? &*slots.b : nullptr;
  if (first) out[0] = tone_of(*first, slots.drive(first->id, small_on, large));
  if (second) out[1] = tone_of(*second, slots.drive(second->id, small_on, large));
  return out;
}

// Expects `now` from one clock across calls, as fades and deadlines are measured between passes.
// `wait` in the result is the longest time until the next pass, at most 8 ms.
Pass::Out Pass::step(std::uint8_t small_on, std::uint8_t large, const State& feel, const Tuning& tuning, Sound& sound,
                     bool cable_stream, bool actuators, Instant now) {
  Out out;
  // 1. A new timed vibration of the trigger.
  if (!vibration_seen) {
    // The first pass just records the counter, so a request already standing in the state is not
    // played as new.
    vibration_seen = true;
    counter = feel.counter;
  } else if (feel.counter != counter) {
    counter = feel.counter;
    // A changed counter with no vibration, or with kick 0, is used up without stopping one that is
    // still running.
    if (feel.vibration && feel.vibration->kick != 0) {
      vibration = feel.vibration;
      vibration_end = now + std::chrono::milliseconds(feel.vibration->length);
    }
  }

  // 2. Plain rumble sums and the light candidate.
  const Slots slots(small_on, large, &feel);
  std::array<std::uint8_t, 2> default_sum{}, custom_sum{};  // big, small
  const Effect* lit = nullptr;
  float candidate = 0;
  const Effect* each[2] = {slots.a ? &*slots.a : nullptr, slots.b_used ? &*slots.b : nullptr};
  for (const Effect* e : each) {
    if (!e) continue;
    const float drive = slots.drive(e->id, small_on, large);
    if (!(e->style & 1)) {
      const bool with_a = (small_on & 1) && slots.a && slots.a->id == e->id;
      // Looks at `slots.b` itself and not at `b_used`: when A and B share an id, the large motor
      // must still count for that one record.
      const bool with_b = slots.b && slots.b->id == e->id;
      // With the default tuning, large 40 gives 180 and large 57 already reaches 255. A running
      // small motor lifts the big one to at least `thump`.
      double big = std::min(std::round(static_cast<double>(tuning.big) * (with_b ? large : 0)), 255.0);
      double small = 0;
      if (with_a) {
        big = std::max(big, static_cast<double>(tuning.thump));
        small = tuning.small;
      }
      const std::uint8_t b = byte_of(std::min(std::round(big * e->left / 100.0 * e->strength / 100.0), 255.0));
      const std::uint8_t s = byte_of(std::min(std::round(small * e->right / 100.0 * e->strength / 100.0), 255.0));
      // Records with the default values and no light stand for the console's own motors.
      const bool plain = !e->light && e->strength == 100 && e->left == 100 && e->right == 100 && e->sharp == 50 &&
                         e->ring == 80 && e->pulse == 60;
      // Records are merged by maximum, not added. The two groups stay apart because step 9 may
      // drop the default one.
      auto& sum = plain ? default_sum : custom_sum;
      sum[0] = std::max(sum[0], b);
      sum[1] = std::max(sum[1], s);
    }
    if (e->light && drive > 0) {
      const float c = e->strength / 100.0f * drive;
      // The strict comparison leaves the light with slot A on a tie.
      if (!lit || c > candidate) {
        lit = e;
        candidate = c;
      }
    }
  }

  // 3. Tones.
  const auto t = tones(small_on, large, &feel);
  const bool tones_play = t[0].on || t[1].on;

  // 4. The light's level decays with exp(-4 t).
  const double since = last_pass ? std::max(0.0, seconds(now - *last_pass)) : 0.0;
  float decayed = static_cast<float>(level * std::exp(-4.0 * since));
  if (lit) {
    const bool same = light_on && light_id == lit->id;
    light_on = true;
    light_id = lit->id;
    colour = {lit->red, lit->green, lit->blue};
    pulse = lit->pulse;
    light_start = now;
    // The same effect does not dip below its own fading level: at 0.7, a new candidate of 0.4
    // leaves 0.7. Another effect starts straight at 0.4.
    level = std::max(std::min(candidate, 1.0f), same ? decayed : 0.0f);
  } else {
    level = decayed;
  }
  last_pass = now;

  // 5. The light out.
  bool light = false;
  std::array<std::uint8_t, 3> shown{};
  // `light_start` is renewed on passes with a lit effect, so the 1.5 s run from the last of them.
  if (light_on && now - light_start < 1500ms) {
    // `pulse` is the share of brightness that follows the level. With pulse 60 and level 0 the
    // factor is 0.4, so a colour value of 200 shows as 80.
    const double v = 1.0 - pulse / 100.0 * (1.0 - level);
    for (std::size_t i = 0; i < 3; ++i) shown[i] = byte_of(std::min(std::round(colour[i] * v), 255.0));
    light = true;
  } else {
    light_on = false;
  }

  // 6. The speaker, only with a cable stream.
  const std::uint64_t spoke = sound.feed ? sound.feed->speaker_at() : 0;
  // `spoke` can be nonzero only with a feed, so this test also guards the pointer used after it.
  const bool recent = spoke != 0 && sound.feed->since_start(std::chrono::steady_clock::now()) - spoke < 120'000'000;
  const bool speaker = cable_stream && (recent || sound.speaker_playing.load());

  // 7. The trigger effect.
  std::optional<std::array<std::uint8_t, 11>> effect;
  out.wait = 8ms;
  // A timed vibration takes precedence over the lasting trigger effect, which returns once the
  // deadline has passed.
  if (vibration && now < vibration_end) {
    std::array<std::uint8_t, 11> e{0x26, 0xFF, 0x03};
    // Kick is nonzero here because step 1 stored it that way, so the subtraction cannot wrap. Kick
    // 3 puts the value 2 into ten 3-bit fields, 0x12492492 in all, sent low byte first as 92 24 49
    // 12.
    const std::uint32_t a = std::min<std::uint32_t>(vibration->kick, 8) - 1;
    std::uint32_t fields = 0;
    for (int z = 0; z < 10; ++z) fields |= a << (3 * z);
    for (int i = 0; i < 4; ++i) e[3 + i] = static_cast<std::uint8_t>(fields >> (8 * i));
    e[9] = std::max<std::uint8_t>(vibration->buzz, 1);
    effect = e;
    // Shortens the wait so that the next pass falls on the end of the vibration: with 3 ms left it
    // is 3 ms, not 8.
    out.wait = std::min<Instant>(vibration_end - now, 8ms);
  } else if (feel.trigger && feel.trigger->pull != 0) {
    const Trigger& r = *feel.trigger;
    const std::uint32_t strength = std::clamp<std::uint32_t>(r.force, 1, 8);
    std::array<std::uint8_t, 11> e{};
    if (r.pull == 1) {
      std::uint32_t mask = 0, fields = 0;
      // Sets the zones from `start` to 9; a start beyond 9 still leaves zone 9. Start 6 gives the
      // mask 0x3C0, split into 0xC0 and 0x03.
      for (std::uint32_t z = std::min<std::uint32_t>(r.start, 9); z <= 9; ++z) {
        mask |= 1u << z;
        fields |= (strength - 1) << (3 * z);
      }
      e[0] = 0x21;
      e[1] = static_cast<std::uint8_t>(mask);
      e[2] = static_cast<std::uint8_t>(mask >> 8);
      for (int i = 0; i < 4; ++i) e[3 + i] = static_cast<std::uint8_t>(fields >> (8 * i));
    } else {
      const std::uint32_t s = std::clamp<std::uint32_t>(r.start, 2, 7);
      // The second zone must lie above the first. Start 3 with give 6 marks zones 3 and 6, mask
      // 0x48; with give 2 it falls back to zone 4, mask 0x18.
      const std::uint32_t e_zone = r.give > s ? std::min<std::uint32_t>(r.give, 8) : s + 1;
      const std::uint32_t mask = (1u << s) | (1u << e_zone);
      e[0] = 0x25;
      e[1] = static_cast<std::uint8_t>(mask);
      e[2] = static_cast<std::uint8_t>(mask >> 8);
      e[3] = static_cast<std::uint8_t>(strength - 1);
    }
    effect = e;
  }

  // 8. What the report shows, against what was sent.
  auto& st = out.state;
  if (effect) {
    st.trigger_on = 1;
    st.trigger = *effect;
    sent_trigger = true;
    sent_trigger_bytes = *effect;
  } else if (sent_trigger) {
    st.trigger_on = 1;
    st.trigger = dualsense::TRIGGER_END;
    sent_trigger = false;
  }
  if (light) {
    st.light = 1;
    st.red = shown[0];
    st.green = shown[1];
    st.blue = shown[2];
    sent_light = true;
    sent_colour = shown;
  } else if (sent_light) {
    st.light = 1;
    st.red = dualsense::IDLE_COLOUR[0];
    st.green = dualsense::IDLE_COLOUR[1];
    st.blue = dualsense::IDLE_COLOUR[2];
    sent_light = false;
    sent_colour = dualsense::IDLE_COLOUR;
  }

  // 9. Motors: with tones on available actuators only the custom effects rumble.
  const bool haptic = (tones_play || sound.tones_playing.load()) && actuators;
  const std::uint8_t big = haptic ? custom_sum[0] : std::max(custom_sum[0], default_sum[0]);
  const std::uint8_t small = haptic ? custom_sum[1] : std::max(custom_sum[1], default_sum[1]);
  out.right = small;
  out.left = big;
  st.audio_haptics = 1;
  st.speaker = speaker ? 1 : 0;
  return out;
}

// Advances the sines by one frame and moves their levels towards the targets in linear steps. At
// 48 kHz a rise from 0 to 1 takes 144 frames, and a fall with decay 0.08 takes 3840. Above 1 the
// steps grow with the level.
std::pair<float, float> Sines::frame(float rate) {
  float left = 0, right = 0;
  const float rise = 1.0f / (rate * 0.003f);  // a 3 ms rise
  for (Sine& s : list) {
    s.phase = fraction(s.phase + s.frequency / rate);
    const float v = sin_turns(s.phase);
    const float fall = 1.0f / (rate * std::max(s.decay, 0.001f));
    auto move = [&](float& current, float target) {
      const float m = std::max(current, 1.0f);
      if (target > current) current = std::min(current + m * rise, target);
      else current = std::max(current - m * fall, target);
    };
    move(s.left, s.target_left);
    move(s.right, s.target_right);
    left += clamp_sample(v * s.left, -1, 1);
    right += clamp_sample(v * s.right, -1, 1);
  }
  // The exact comparison with 0 works because the moves stop on the target itself. A sine is kept
  // until both sides have faded out.
  std::erase_if(list, [](const Sine& s) {
    return s.target_left == 0 && s.target_right == 0 && s.left == 0 && s.right == 0;
  });
  return {clamp_sample(left, -1, 1), clamp_sample(right, -1, 1)};
}

// The caller must hold `touches_lock`. A motor mark describes the full set of tones: sines it does
// not name get target 0 and fade. Those it names keep phase and level, which avoids a jump in the
// wave, and new ones rise from 0.
void start_with_sound(std::vector<cs::Mark>& started, std::vector<Touch>& touches, Sines& sines) {
  for (const cs::Mark& mark : started) {
    if (const auto* entry = std::get_if<engine::mixer::ControllerTone>(&mark)) {
      const cs::TouchMark t = cs::touch_of(*entry);
      if (t.strength != 0 && t.shape != 0) touches.push_back(Touch{0, 0, t.strength, t.tone, t.length, t.left, t.right, t.shape});
      continue;
    }
    const auto pair = cs::tones_of(std::get<engine::mixer::ControllerMotors>(mark));
    for (Sine& s : sines.list) {
      const Tone* own = nullptr;
      for (const Tone& t : pair)
        if (t.on && t.id == s.id) own = &t;
      if (own) {
        s.target_left = own->left;
        s.target_right = own->right;
        s.frequency = own->frequency;
        s.decay = own->decay;
      } else {
        s.target_left = 0;
        s.target_right = 0;
      }
    }
    for (const Tone& t : pair) {
      if (!t.on || !(t.left > 0 || t.right > 0)) continue;
      const bool known = std::any_of(sines.list.begin(), sines.list.end(), [&](const Sine& s) { return s.id == t.id; });
      if (!known) sines.list.push_back(Sine{t.id, t.left, t.right, t.frequency, t.decay, 0, 0, 0});
    }
  }
  started.clear();
}

// The caller must hold `touches_lock`. Age counts seconds, and each shape derives an envelope and
// a pitch factor from it; the phase is accumulated, so a changing pitch leaves no jumps in the
// wave.
std::pair<float, float> effects_frame(std::vector<Touch>& touches, float rate) {
  float left = 0, right = 0;
  const float step = 1.0f / rate;
  bool ended = false;
  for (Touch& t : touches) {
    const float L = t.length * 0.001f;
    // A touch without length sounds nothing (0 / 0 would be NaN).
    if (L > 0) {
      const float per_l = 1.0f / L;
      const float p = std::clamp(t.age * per_l, 0.0f, 1.0f);
      float envelope = 0, pitch = 1;
      switch (t.shape) {
        case 0: break;
        // Falls to e^-4, about 2 %, at the end of the length; shape 2 does the same twice, once in
        // each half.
        case 1: envelope = exp_down(t.age * per_l * -4.0f); break;
        // fmod(age, L / 2) / (L / 8) is 4 × the fraction of 2 age / L.
        case 2: envelope = exp_down(fraction(2.0f * t.age * per_l) * -4.0f); break;
        case 3:
          // Swells in level and pitch up to the length, then drops away at a higher pitch. That
          // tail is why the removal tests below grant this shape another 25 ms.
          if (t.age < L) {
            envelope = 0.3f + 0.7f * p;
            pitch = 0.4f + 0.6f * p;
          } else {
            envelope = exp_down((t.age - L) * -120.0f);  // a time constant of 1/120 s
            pitch = 1.5f;
          }
          break;
        case 4:
          // The factor 200 makes a 5 ms rise from silence; the default shape uses it at both ends.
          envelope = std::min(t.age * 200.0f, 1.0f) * (1 - p);
          pitch = 1 - 0.5f * p;
          break;
        default: envelope = std::clamp(std::min(t.age, L - t.age) * 200.0f, 0.0f, 1.0f); break;
      }
      t.phase = fraction(t.phase + pitch * (t.tone * 2.7f + 30.0f) * step);
      const float v = clamp_sample(envelope * sin_turns(t.phase) * (t.strength * 0.01f), -1, 1);
      left += v * (t.left * 0.01f);
      right += v * (t.right * 0.01f);
    }
    t.age += step;
    ended = ended || t.age >= (t.shape == 3 ? L + 0.025f : L);
  }
  if (ended)
    std::erase_if(touches, [](const Touch& t) {
      const float L = t.length * 0.001f;
      return t.age >= (t.shape == 3 ? L + 0.025f : L);
    });
  return {left, right};
}

std::shared_ptr<Sound> Sound::make(std::shared_ptr<cs::Feed> feed) {
  auto s = std::make_shared<Sound>();
  s->feed = std::move(feed);
  return s;
}

// Needs a sound with a feed. The feed's frames are resampled to 48 kHz by linear interpolation
// between `prev` and `cur`, with `phase` as the position between them; `phase`, the levels and the
// queue carry over to the next buffer.
void CablePlay::fill(float* buffer, std::size_t frames) {
  cs::Feed& feed = *sound->feed;
  feed.take(queue);
  const std::uint32_t rate = feed.rate();
  const std::size_t block = feed.block();
  double step = 1.0;
  if (rate != 0) {
    step = rate / 48000.0;
    // Bounds the delay when the feed runs ahead: beyond six blocks, the oldest frames go until
    // three blocks remain.
    if (queue.size() > 6 * block) queue.drop_front(queue.size() - 3 * block);
  }
  const std::size_t width = std::max<std::uint32_t>(channels, 1);
  bool speaker = false, grips = false;
  {
    std::lock_guard lock(sound->touches_lock);
    for (std::size_t f = 0; f < frames; ++f) {
      const float frac = static_cast<float>(phase);
      const float spk = prev.speaker + (cur.speaker - prev.speaker) * frac;
      const float gl = prev.left + (cur.left - prev.left) * frac;
      const float gr = prev.right + (cur.right - prev.right) * frac;
      smoothed_left += (gl - smoothed_left) * SMOOTHING;
      smoothed_right += (gr - smoothed_right) * SMOOTHING;
      // At a feed rate of 44100 the phase grows by 0.91875 a frame, so now and then no new source
      // frame is taken.
      phase += step;
      while (phase >= 1.0) {
        phase -= 1.0;
        prev = cur;
        cur = cs::Frame{};
        if (rate == 0) continue;
        // Playing starts once more than one block is waiting and stops when the queue runs dry.
        // Without this reserve, a slow feed would chop the sound into single frames. Until then
        // `cur` is silence.
        if (!primed && queue.size() > block) primed = true;
        if (primed && queue.size() == 0) primed = false;
        if (primed) cur = queue.take_one();
      }
      start_with_sound(queue.started, sound->touches, sines);
      const auto [sl, sr] = sines.frame(48000.0f);
      const auto [el, er] = effects_frame(sound->touches, 48000.0f);
      float* out = buffer + f * width;
      std::fill(out, out + width, 0.0f);
      out[0] = clamp_sample(spk, -1, 1);
      if (width >= 2) out[1] = out[0];
      // With fewer than four channels the sines and touches above still advance and expire, but
      // are not heard.
      if (width >= 4) {
        out[2] = clamp_sample(smoothed_left + sl + el, -1, 1);
        out[3] = clamp_sample(smoothed_right + sr + er, -1, 1);
        grips = grips || std::fabs(out[2]) >= cs::QUIET || std::fabs(out[3]) >= cs::QUIET;
      }
      speaker = speaker || std::fabs(out[0]) >= cs::QUIET;
    }
  }
  sound->speaker_playing = speaker;
  sound->grips_playing = grips;
  sound->tones_playing = !sines.list.empty();
}

// Needs a sound with a feed. A report holds 32 sample pairs at 3 kHz, which is 10.667 ms or one
// `PERIOD`, and the loop writes as many as have fallen due. A failed write ends the call with its
// error.
engine::Result<std::optional<Instant>> Wireless::reports(Sound& sound, dualsense::Reports& out, Instant now) {
  cs::Feed& feed = *sound.feed;
  feed.take(queue);
  const std::uint32_t rate = feed.rate();
  const std::size_t block = feed.block();
  if (rate != 0 && queue.size() > 6 * block) queue.drop_front(queue.size() - 3 * block);
  std::lock_guard lock(sound.touches_lock);
  // Checked under the lock because `touches` is shared. Clearing `next` makes later sound start at
  // its own `now`.
  if (sines.list.empty() && queue.size() == 0 && sound.touches.empty()) {
    next.reset();
    sound.grips_playing = false;
    sound.tones_playing = false;
    return std::optional<Instant>{};
  }
  // More than 100 ms behind, the schedule starts afresh instead of sending the whole backlog; up
  // to that limit at most ten reports are caught up.
  if (!next || now - *next > std::chrono::milliseconds(100)) next = now;
  bool any = false;
  while (*next <= now) {
    std::array<std::int8_t, 64> samples{};
    for (std::size_t i = 0; i < 32; ++i) {
      float vl = 0, vr = 0;
      if (rate != 0) {
        // Averages the source frames that fall into one output sample, 16 of them at a feed rate
        // of 48000. While not primed, the phase still runs and the sample stays silent.
        phase += rate / 3000.0;
        float suml = 0, sumr = 0;
        int taken = 0;
        while (phase >= 1.0) {
          phase -= 1.0;
          if (!primed && queue.size() > block) primed = true;
          if (primed && queue.size() == 0) primed = false;
          if (!primed) continue;
          const cs::Frame f = queue.take_one();
          suml += f.left;
          sumr += f.right;
          ++taken;
        }
        if (taken) {
          vl = suml / taken;
          vr = sumr / taken;
        }
      }
      start_with_sound(queue.started, sound.touches, sines);
      smoothed_left += (vl - smoothed_left) * SMOOTHING;
      smoothed_right += (vr - smoothed_right) * SMOOTHING;
      const auto [sl, sr] = sines.frame(3000.0f);
      const auto [el, er] = effects_frame(sound.touches, 3000.0f);
      // Clamping first keeps the result within -127 … 127, which fits the signed byte.
      samples[2 * i] = static_cast<std::int8_t>(std::round(clamp_sample(smoothed_left + sl + el, -1, 1) * 127.0f));
      samples[2 * i + 1] = static_cast<std::int8_t>(std::round(clamp_sample(smoothed_right + sr + er, -1, 1) * 127.0f));
      any = any || samples[2 * i] != 0 || samples[2 * i + 1] != 0;
    }
    counter = static_cast<std::uint8_t>(counter + 1);
    const auto report = dualsense::haptic_report(counter, samples);
    *next += PERIOD;
    if (auto r = out.device->write(report); !r) return std::move(r).take_error();
  }
  sound.grips_playing = any;
  sound.tones_playing = !sines.list.empty();
  // The loop left `next` later than `now`, so the wait is positive.
  return std::optional<Instant>{*next - now};
}

}  // namespace platform::controllers::feel

/*
 * Mixes voices and streams into interleaved stereo floats, in time with queued events.
 * `Renderer::render` cuts each call into chunks at event times: it applies what is due, mixes the
 * live voices and streams up to the next event, then runs mono, reverb and master level over the
 * chunk. Time is counted in output frames; `now` moves on at the end of a call, so a moment inside
 * it is `now` plus an offset. Finished objects pass through `throw_away`, so that freeing them can
 * be put off. `render_offline` drives the same renderer over a whole list of steps.
 */
#include "engine/sound/src/render.hpp"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace engine_sound::render {
namespace {

// Brings 16-bit values to the range -1 to just under 1: 16384 becomes 0.5.
constexpr float SAMPLE_SCALE = 1.0f / 32768.0f;
// Must equal the half width of `Kernel::windowed_sinc`: the window buffers, the bounds checks and
// the end of a sample are all worked out from it, while the reads go by the kernel's own width.
constexpr std::uint64_t KERNEL_HALF = 8;
constexpr std::uint64_t OFFLINE_RATE = 48000;
constexpr std::uint64_t OFFLINE_PIECE = 512;
constexpr std::uint64_t OFFLINE_TAIL = 24000;

// The envelope level x output frames after key-on: the walk over attack,
// decay and sustain, then from the release on the release from the level
// reached, with times rounded to 32-bit float.
float envelope_level(const Voice& v, std::uint64_t x, std::uint32_t rate) {
  // x counts from the voice's start. On a released voice, times up to and including the release
  // still walk the held curve; later ones walk the single release segment, with time counted from
  // the release.
  const float t = static_cast<float>(static_cast<double>(x) / rate);
  const float tt = std::max(t, 0.0f);
  if (v.released) {
    const float h = std::max(static_cast<float>(v.held), 0.0f);
    if (tt > h) return static_cast<float>(mixer::walk(v.release_plan, std::span(&v.envelope.release, 1), tt - h));
  }
  return static_cast<float>(mixer::walk(v.held_plan, v.held_segments, tt));
}

#if defined(__x86_64__)
// Eight consecutive frames of one voice into the bus (and the reverb send),
// eight lanes at once: each sample goes through the same products and the
// same single addition as frame by frame.
__attribute__((target("avx2"))) void mix_eight_wide(const float values[8], const float levels[8], float gain_left,
                                                     float gain_right, float* bus, float* send) {
  // The brackets follow the frame-by-frame code, level times (value times scale), as another
  // grouping could round differently.
  const __m256 vl = _mm256_mul_ps(_mm256_loadu_ps(levels),
                                  _mm256_mul_ps(_mm256_loadu_ps(values), _mm256_set1_ps(SAMPLE_SCALE)));
  const __m256 left = _mm256_mul_ps(vl, _mm256_set1_ps(gain_left));
  const __m256 right = _mm256_mul_ps(vl, _mm256_set1_ps(gain_right));
  // Interleaving works inside each 128-bit half: `low` holds frames 0, 1, 4, 5 and `high` frames
  // 2, 3, 6, 7. The permutes put them back in order, frames 0 to 3 in `first` and 4 to 7 in
  // `second`.
  const __m256 low = _mm256_unpacklo_ps(left, right);
  const __m256 high = _mm256_unpackhi_ps(left, right);
  const __m256 first = _mm256_permute2f128_ps(low, high, 0x20);
  const __m256 second = _mm256_permute2f128_ps(low, high, 0x31);
  _mm256_storeu_ps(bus, _mm256_add_ps(_mm256_loadu_ps(bus), first));
  _mm256_storeu_ps(bus + 8, _mm256_add_ps(_mm256_loadu_ps(bus + 8), second));
  if (send) {
    _mm256_storeu_ps(send, _mm256_add_ps(_mm256_loadu_ps(send), first));
    _mm256_storeu_ps(send + 8, _mm256_add_ps(_mm256_loadu_ps(send + 8), second));
  }
}
#endif

}  // namespace

void StepQueue::push_back(steps::Step step) {
  if (count_ == slots_.size()) {
    // Past the reserve: grow, keeping the order. This allocates (and frees
    // the smaller ring) on the caller's thread; 64 waiting steps are a
    // second of game steps, which a device that plays never lets pile up.
    std::vector<steps::Step> grown(slots_.size() * 2);
    // The i-th waiting step lands in slot i, which is why the head goes back to 0 afterwards.
    for (std::size_t i = 0; i < count_; ++i) grown[i] = std::move((*this)[i]);
    slots_ = std::move(grown);
    head_ = 0;
  }
  // The free slot after the newest step, wrapped round the ring: with 64 slots, head 62 and 3
  // waiting, it is slot 1.
  slots_[(head_ + count_) % slots_.size()] = std::move(step);
  count_ += 1;
}

// Needs a step in the queue. The slot is not cleared, so whatever the step still owns stays there
// until the slot is written again; `render` empties it first.
void StepQueue::pop_front() {
  head_ = (head_ + 1) % slots_.size();
  count_ -= 1;
}

Renderer::Renderer(std::uint32_t rate_)
    : voice_kernel(std::make_shared<const kernel::Kernel>(kernel::Kernel::windowed_sinc())),
      stream_kernel(std::make_shared<const kernel::Kernel>(kernel::Kernel::windowed_sinc())),
      rate(rate_) {
  // Room taken up front so that ordinary calls need not allocate. More than 256 voices, or a call
  // that outgrows these buffers, still works but makes the vectors grow while rendering.
  voices.reserve(256);
  streams.reserve(16);
  trash.reserve(1024);
  tap_frames.reserve(4096);
  marks.reserve(16);
  reverb_send.reserve(2 * 4096);
  unfaded_bus.reserve(2 * 4096);
  reverb.reserve();
}

// With `deferred_frees` the item moves to `trash` and its memory outlives the call; otherwise it
// is destroyed here, in the middle of rendering.
void Renderer::throw_away(Trash item) {
  if (deferred_frees) trash.push_back(std::move(item));
}

// Finds the step whose next event is the earliest, or null when none has events left. A step's
// next event is its last element, so its events must be ordered latest first; taking one is then a
// cheap `pop_back`.
steps::Step* Renderer::candidate() {
  steps::Step* best = nullptr;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps::Step& s = steps[i];
    if (s.events.empty()) continue;
    // Strictly earlier only: a tie goes to the older step.
    if (!best || s.events.back().at < best->events.back().at) best = &s;
  }
  return best;
}

// Null when the voice has already gone, which is how late commands for it come to nothing. The
// pointer holds only until `voices` is next added to or swept.
Voice* Renderer::voice_of(mixer::VoiceId id) {
  for (Voice& v : voices) {
    if (v.id == id) return &v;
  }
  return nullptr;
}

Playing* Renderer::stream_of(mixer::VoiceId id) {
  for (Playing& p : streams) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

// Closes the gaps while keeping the order. With A, B and C where B has ended, B's sample is thrown
// away, C moves to slot 1 and the size becomes 2. The sample is moved out first, because the slot
// is then overwritten or cut off by the resize. Pointers and references into both vectors are
// stale afterwards.
void Renderer::sweep() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < voices.size(); ++i) {
    if (voices[i].ended) {
      throw_away(std::move(voices[i].sample));
    } else {
      // Skips moving an element onto itself, which could leave its members empty.
      if (kept != i) voices[kept] = std::move(voices[i]);
      ++kept;
    }
  }
  voices.resize(kept);
  kept = 0;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (streams[i].stopped) {
      throw_away(std::move(streams[i].stream));
    } else {
      if (kept != i) streams[kept] = std::move(streams[i]);
      ++kept;
    }
  }
  streams.resize(kept);
}

// The event is taken by non-const reference because several branches move its contents out. A kind
// without a branch passes with no effect.
void Renderer::apply(steps::Event& event, std::uint64_t cursor) {
  const std::uint64_t at = event.at;
  std::visit(
      [&](auto& e) {
        using E = std::remove_cvref_t<decltype(e)>;
        if constexpr (std::is_same_v<E, steps::StartVoice>) {
          Voice v;
          const std::uint64_t frames = e.sample->pcm.size();
          // Looping needs a start inside the sample, so the loop is at least one frame long.
          // `mix_voice` relies on this when it divides by the loop length and when it wraps the
          // position.
          v.loop = e.sound.loop_kind == 1 && e.sound.loop_start < frames;
          v.loop_start = e.sound.loop_start;
          // The due time, not the moment of applying: a voice started late begins with its
          // envelope already under way.
          v.start = at;
          // Sample frames per output frame: pitch 1 on a 24000 Hz sample at a 48000 Hz output
          // gives 0.5. It is read here because the sample is moved out of the event further down.
          v.step = static_cast<double>(e.pitch) * e.sample->rate / rate;
          v.envelope = e.envelope;
          v.held_segments = e.envelope.held();
          v.held_plan = mixer::plan(v.held_segments, 0.0);
          v.left = e.left;
          v.right = e.right;
          v.pitch = e.pitch;
          v.reverb = e.reverb;
          v.id = e.id;
          v.sample = std::move(e.sample);
          voices.push_back(std::move(v));
        } else if constexpr (std::is_same_v<E, mixer::SetPitch>) {
          if (Voice* v = voice_of(e.id)) {
            v->pitch = e.pitch;
            v->step = static_cast<double>(e.pitch) * v->sample->rate / rate;
          }
        } else if constexpr (std::is_same_v<E, mixer::SetLevels>) {
          if (Voice* v = voice_of(e.id)) {
            v->left = e.left;
            v->right = e.right;
          }
        } else if constexpr (std::is_same_v<E, mixer::SetReverb>) {
          if (Voice* v = voice_of(e.id)) v->reverb = e.reverb;
        } else if constexpr (std::is_same_v<E, mixer::Release>) {
          Voice* v = voice_of(e.id);
          // Only the first release counts; a second would restart the fade.
          if (v && !v->released) {
            v->released = true;
            // The difference goes through a signed type so that a release dated before the start
            // comes out negative and is then held at 0.
            v->held = static_cast<double>(static_cast<std::int64_t>(at - v->start)) / rate;
            // The cached block levels belong to the held curve, so the next frame must work out
            // both ends again.
            v->block_valid = false;
            const float h = std::max(static_cast<float>(v->held), 0.0f);
            // The fade starts from the level the held curve has at this moment, with the time
            // rounded as in `envelope_level`, so the two curves meet.
            const double reached = mixer::walk(v->held_plan, v->held_segments, h);
            v->release_plan = mixer::plan(std::span(&v->envelope.release, 1), reached);
          }
        } else if constexpr (std::is_same_v<E, mixer::Stop>) {
          if (Voice* v = voice_of(e.id)) {
            v->ended = true;
            // The sweep leaves `v` pointing at another voice or past the end, so nothing may use
            // it after this.
            sweep();
          }
        } else if constexpr (std::is_same_v<E, mixer::Unfaded>) {
          if (Voice* v = voice_of(e.id)) v->unfaded = true;
        } else if constexpr (std::is_same_v<E, mixer::FeedController>) {
          if (Voice* v = voice_of(e.id)) {
            v->tap = true;
            v->mono_gain = e.mono_gain;
            v->side_gain = e.side_gain;
          }
        } else if constexpr (std::is_same_v<E, mixer::ControllerTone>) {
          marks.emplace_back(cursor, e);
          // A tone of 250 ms at 48000 Hz holds the tap for 12000 frames from this point; style 3
          // adds 25 ms. The maximum keeps a short tone from cutting a longer hold.
          const float seconds = static_cast<float>(e.duration_ms()) / 1000.0f + (e.style() == 3 ? 0.025f : 0.0f);
          const auto frames = static_cast<std::uint64_t>(std::ceil(static_cast<double>(seconds) * rate));
          tap_hold = std::max(tap_hold, now + cursor + frames);
        } else if constexpr (std::is_same_v<E, mixer::ControllerMotors>) {
          marks.emplace_back(cursor, e);
          motors_on = e.any_on();
        } else if constexpr (std::is_same_v<E, steps::SetReverbSettings>) {
          depth_left = e.depth_left;
          depth_right = e.depth_right;
          // Same program: only the depths change, and the reverb is not reset, so its state
          // carries on.
          if (e.ready == reverb_program) {
            // Only the extra reference goes; the program in force keeps it alive.
            e.ready.reset();
          } else {
            std::vector<float> retired;
            reverb.reset(*e.ready, retired);
            // Storage handed back by the reset goes through `throw_away` like the old program, so
            // that neither has to be freed during the call.
            if (retired.capacity() > 0) throw_away(std::move(retired));
            if (reverb_program) throw_away(std::move(reverb_program));
            reverb_program = std::move(e.ready);
          }
        } else if constexpr (std::is_same_v<E, mixer::MasterLevel>) {
          master = e.level;
        } else if constexpr (std::is_same_v<E, mixer::SetMono>) {
          mono = e.mono;
        } else if constexpr (std::is_same_v<E, steps::StartStream>) {
          Playing p;
          p.id = e.id;
          p.start = p.position = static_cast<double>(e.start);
          // Must come before the stream is moved out of the event below.
          p.step = static_cast<double>(e.stream->rate) / rate;
          p.left = e.left;
          p.right = e.right;
          p.stream = std::move(e.stream);
          streams.push_back(std::move(p));
        } else if constexpr (std::is_same_v<E, mixer::SetStreamLevels>) {
          if (Playing* p = stream_of(e.id)) {
            p->left = e.left;
            p->right = e.right;
          }
        } else if constexpr (std::is_same_v<E, mixer::StopStream>) {
          if (Playing* p = stream_of(e.id)) {
            p->stopped = true;
            sweep();
          }
        }
      },
      event.body);
}

void Renderer::mix_voice(Voice& v, float* out, std::uint64_t from, std::uint64_t to) {
  constexpr std::int64_t WIDTH = 2 * KERNEL_HALF;
  const kernel::Kernel& k = *voice_kernel;
  const std::int16_t* pcm = v.sample->pcm.data();
  const std::int64_t n = static_cast<std::int64_t>(v.sample->pcm.size());
  const std::int64_t s = static_cast<std::int64_t>(v.loop_start);
  const std::int64_t m = n - s;
  const double dn = static_cast<double>(n);
  // A one-shot plays on past its last frame until the window has left it: at position n + 8 the
  // window starts at n + 1.
  const double end_of_one_shot = dn + static_cast<double>(KERNEL_HALF);
  // `out` starts at the call's frame 0, the two side buffers at the chunk's. The offset lets one
  // frame number index all three.
  float* bus = v.unfaded ? unfaded_bus.data() - 2 * from : out;
  float* send = reverb_send.data() - 2 * from;
  // The voice's moving state in locals: the output stores below could
  // otherwise alias it for the compiler.
  double position = v.position;
  const double step = v.step;
  const bool loop = v.loop;
  bool wrapped = v.wrapped;
  bool ended = false;
  const float gain_left = v.left;
  const float gain_right = v.right;
  const std::uint64_t start = v.start;
  const bool reverb_on = v.reverb;
  const bool tap_on = v.tap;
  const float mono_gain = v.mono_gain;
  const float side_gain = v.side_gain;
  constexpr int LANES = 8;
  const bool wide = kernel::wide();
  // One buffer a lane, as the reads happen after all lanes are gathered.
  std::int16_t gathered[LANES][WIDTH];
  std::uint64_t i = from;
  while (i < to && !ended) {
    // Up to eight frames are gathered, then read side by side.
    const std::int16_t* windows[LANES];
    double fractions[LANES];
    float levels[LANES];
    std::uint64_t frames[LANES];
    int lanes = 0;
    // The common case in one go: eight frames with every window inside the
    // sample and no wrap and no end among them, inside this envelope block
    // or running on into the next.
    const std::uint64_t e0 = now + i - start;
    // Envelope blocks are 16 frames counted from the voice's start: frame 44 lies in block 32 at
    // offset 12, so eight frames from there put four in block 32 and four in block 48.
    const std::uint64_t block0 = e0 & ~std::uint64_t{15};
    const double limit = loop ? dn : end_of_one_shot;
    // The cached block must be this one or the one just before, whose end level is this one's
    // start. With a position of at least 8 and no backward step, the cast to integer is a floor,
    // and the first and last windows bound the others.
    if (i + LANES <= to && step >= 0.0 && v.block_valid && (v.block == block0 || v.block + 16 == block0) &&
        position >= static_cast<double>(KERNEL_HALF)) {
      double p = position;
      double positions[LANES];
      for (int l = 0; l < LANES; ++l) {
        positions[l] = p;
        p += step;
      }
      // After the first wrap, frames before the loop start must come from the loop's end, so such
      // a window cannot be read straight from the sample.
      const std::int64_t lowest = loop && wrapped ? s : 0;
      const std::int64_t first_low = static_cast<std::int64_t>(positions[0]) - static_cast<std::int64_t>(KERNEL_HALF) + 1;
      const std::int64_t first_high =
          static_cast<std::int64_t>(positions[LANES - 1]) - static_cast<std::int64_t>(KERNEL_HALF) + 1;
      // p is the position after all eight frames, so a wrap or an end that falls due after the
      // last of them also goes to the slow road.
      bool fits = p < limit && first_low >= lowest && first_high + WIDTH <= n;
      const std::uint64_t within = e0 & 15;
      const bool crosses = within + LANES > 16;
      // The levels of this block and, when the frames run into it, the next.
      float here_from = v.block_from;
      float here_to = v.block_to;
      float next_from = 0.0f;
      float next_to = 0.0f;
      if (fits && v.block != block0) {
        here_from = v.block_to;
        here_to = envelope_level(v, block0 + 16, rate);
        // A voice fading out to silence there ends on the slow road.
        fits = !(v.released && here_from <= 0.0f && here_to <= 0.0f);
      }
      if (fits && crosses) {
        next_from = here_to;
        next_to = envelope_level(v, block0 + 32, rate);
        fits = !(v.released && next_from <= 0.0f && next_to <= 0.0f);
      }
      // Nothing in the voice has changed up to here, so when the test fails the slow road starts
      // from the same state.
      if (fits) {
        for (int l = 0; l < LANES; ++l) {
          const auto base = static_cast<std::int64_t>(positions[l]);
          fractions[l] = positions[l] - static_cast<double>(base);
          windows[l] = pcm + base - static_cast<std::int64_t>(KERNEL_HALF) + 1;
          frames[l] = i + static_cast<std::uint64_t>(l);
        }
        const int in_here = crosses ? static_cast<int>(16 - within) : LANES;
        const float here_rise = here_to - here_from;
        const float next_rise = next_to - next_from;
        for (int l = 0; l < in_here; ++l) {
          // 0.0625 is 1 / 16. From level 0.2 to 0.6, offset 4 gives 0.2 + 0.4 x 4 / 16 = 0.3.
          levels[l] = here_from + here_rise * static_cast<float>(static_cast<int>(within) + l) * 0.0625f;
        }
        for (int l = in_here; l < LANES; ++l) {
          levels[l] = next_from + next_rise * static_cast<float>(l - in_here) * 0.0625f;
        }
        v.block = crosses ? block0 + 16 : block0;
        v.block_from = crosses ? next_from : here_from;
        v.block_to = crosses ? next_to : here_to;
        position = p;
        i += LANES;
        lanes = LANES;
      }
    }
    while (lanes < LANES && i < to) {
      // Envelope: evaluated in closed form at both ends of a block of 16
      // frames and interpolated between them.
      const std::uint64_t e = now + i - start;
      const std::uint64_t block = e & ~std::uint64_t{15};
      if (!v.block_valid || v.block != block) {
        // Going on to the next block reuses the old end level, saving a walk of the envelope.
        // After a release the cache is invalid and both ends are worked out.
        v.block_from = v.block_valid && block == v.block + 16 ? v.block_to : envelope_level(v, block, rate);
        v.block_to = envelope_level(v, block + 16, rate);
        v.block = block;
        v.block_valid = true;
        // A released voice silent at both ends of a block is over. Frames gathered before this are
        // still read and mixed below.
        if (v.released && v.block_from <= 0.0f && v.block_to <= 0.0f) {
          ended = true;
          break;
        }
      }
      levels[lanes] = v.block_from + (v.block_to - v.block_from) * static_cast<float>(e & 15) * 0.0625f;

      // The sample under the kernel's window, read directly, wrapped into
      // the loop, or as 0 outside the sample.
      std::int64_t base = static_cast<std::int64_t>(position);
      // The cast rounds towards zero, so a position with a fraction below zero needs one less:
      // -0.25 gives base -1 and fraction 0.75.
      if (static_cast<double>(base) > position) base -= 1;
      fractions[lanes] = position - static_cast<double>(base);
      const std::int64_t first = base - static_cast<std::int64_t>(KERNEL_HALF) + 1;
      const std::int64_t lowest = loop && wrapped ? s : 0;
      if (first >= lowest && first + WIDTH <= n) {
        windows[lanes] = pcm + first;
      } else {
        std::int16_t* w = gathered[lanes];
        for (std::int64_t j = 0; j < WIDTH; ++j) {
          const std::int64_t f = first + j;
          std::int16_t x = 0;
          if (loop && wrapped && f < s) {
            // The remainder of a negative number is negative, so the length is added and the
            // remainder taken again. With s = 100, m = 50 and f = 97: -3, then 47, so frame 147,
            // three before the loop's end.
            x = pcm[s + (((f - s) % m) + m) % m];
          } else if (f >= 0 && f < n) {
            x = pcm[f];
          } else if (loop && f >= n) {
            x = pcm[s + (f - n) % m];
          }
          w[j] = x;
        }
        windows[lanes] = w;
      }
      frames[lanes] = i;
      ++lanes;
      ++i;

      position += step;
      if (loop) {
        if (position >= dn) {
          // Stays set from now on: the frames before the loop start are no longer what comes
          // before the position. The subtraction repeats because a step may be longer than the
          // loop.
          wrapped = true;
          while (position >= dn) position -= static_cast<double>(m);
        }
      } else if (position >= end_of_one_shot) {
        ended = true;
        break;
      }
    }
    float values[LANES];
    // Fewer than eight lanes are left at the end of the range or of the voice. Five go as four
    // together and one alone; none at all skips both reads and the mixing.
    if (lanes == LANES) {
      k.read8(windows, fractions, values);
    } else {
      int l = 0;
      if (lanes >= 4) {
        k.read4(windows, fractions, values);
        l = 4;
      }
      for (; l < lanes; ++l) values[l] = k.read(windows[l], fractions[l]);
    }
#if defined(__x86_64__)
    // A full set of lanes is eight frames in a row, so the first frame number places them all. A
    // voice feeding the tap goes frame by frame instead, as the tap needs each sample.
    if (lanes == LANES && !tap_on && wide) {
      const std::uint64_t f = frames[0];
      mix_eight_wide(values, levels, gain_left, gain_right, bus + 2 * f, reverb_on ? send + 2 * f : nullptr);
      continue;
    }
#endif
    for (int l = 0; l < lanes; ++l) {
      const std::uint64_t f = frames[l];
      const float vl = levels[l] * (values[l] * SAMPLE_SCALE);
      const float left = vl * gain_left;
      const float right = vl * gain_right;
      bus[2 * f] += left;
      bus[2 * f + 1] += right;
      if (reverb_on) {
        send[2 * f] += left;
        send[2 * f + 1] += right;
      }
      if (tap_on) {
        TapFrame& t = tap_frames[f];
        t.mono += (left + right) * 0.5f * mono_gain;
        t.left += left * side_gain;
        t.right += right * side_gain;
        tap_written = true;
      }
    }
  }
  v.position = position;
  v.wrapped = wrapped;
  v.ended = ended;
}

void Renderer::mix_stream(Playing& p, float* out, std::uint64_t from, std::uint64_t to) {
  constexpr std::int64_t WIDTH = 2 * KERNEL_HALF;
  const kernel::Kernel& k = *stream_kernel;
  const mixer::Stream& st = *p.stream;
  const std::int64_t frames = static_cast<std::int64_t>(st.frames());
  const std::int16_t* pcm = st.pcm.data();
  // Room for stereo pairs; a mono window uses the first half.
  std::int16_t window[2 * WIDTH];
  constexpr int LANES = 8;
  std::uint64_t i = from;
  // Eight frames at a time while every window lies inside the stream.
  while (i + LANES <= to && p.step >= 0.0 && p.position >= static_cast<double>(KERNEL_HALF)) {
    double positions[LANES];
    double q = p.position;
    for (int l = 0; l < LANES; ++l) {
      positions[l] = q;
      q += p.step;
    }
    const std::int64_t last_first =
        static_cast<std::int64_t>(positions[LANES - 1]) - static_cast<std::int64_t>(KERNEL_HALF) + 1;
    // The step is not negative, so the last window reaches furthest and speaks for all eight.
    if (last_first + WIDTH > frames) break;
    const std::int16_t* windows[LANES];
    double fractions[LANES];
    for (int l = 0; l < LANES; ++l) {
      const auto base = static_cast<std::int64_t>(positions[l]);
      fractions[l] = positions[l] - static_cast<double>(base);
      const std::int64_t first = base - static_cast<std::int64_t>(KERNEL_HALF) + 1;
      windows[l] = pcm + (st.stereo ? 2 * first : first);
    }
    float lefts[LANES];
    float rights[LANES];
    if (st.stereo) {
      k.read8_stereo(windows, fractions, lefts, rights);
    } else {
      k.read8(windows, fractions, lefts);
      for (int l = 0; l < LANES; ++l) rights[l] = lefts[l];
    }
    for (int l = 0; l < LANES; ++l) {
      out[2 * (i + l)] += lefts[l] * SAMPLE_SCALE * p.left;
      out[2 * (i + l) + 1] += rights[l] * SAMPLE_SCALE * p.right;
    }
    p.position = q;
    i += LANES;
  }
  for (; i < to; ++i) {
    // The remaining frames are left as they are, and the sweep after the chunk removes the stream.
    if (p.position >= static_cast<double>(frames) + static_cast<double>(KERNEL_HALF)) {
      p.stopped = true;
      return;
    }
    const double floor_p = std::floor(p.position);
    const std::int64_t first = static_cast<std::int64_t>(floor_p) - static_cast<std::int64_t>(KERNEL_HALF) + 1;
    const double fraction = p.position - floor_p;
    const bool inside = first >= 0 && first + WIDTH <= frames;
    float left;
    float right;
    if (st.stereo) {
      const std::int16_t* at = pcm + 2 * first;
      // Frames before the stream or past its end are read as silence, through a copy of the
      // window.
      if (!inside) {
        for (std::int64_t j = 0; j < WIDTH; ++j) {
          const std::int64_t f = first + j;
          const bool here = f >= 0 && f < frames;
          window[2 * j] = here ? pcm[2 * f] : 0;
          window[2 * j + 1] = here ? pcm[2 * f + 1] : 0;
        }
        at = window;
      }
      k.read2(at, fraction, left, right);
    } else {
      const std::int16_t* at = pcm + first;
      if (!inside) {
        for (std::int64_t j = 0; j < WIDTH; ++j) {
          const std::int64_t f = first + j;
          window[j] = f >= 0 && f < frames ? pcm[f] : 0;
        }
        at = window;
      }
      left = right = k.read(at, fraction);
    }
    out[2 * i] += left * SAMPLE_SCALE * p.left;
    out[2 * i + 1] += right * SAMPLE_SCALE * p.right;
    p.position += p.step;
  }
}

// `length` counts floats, two a frame. The buffer is cleared first because every source adds to
// it.
void Renderer::render(float* out, std::size_t length) {
  const std::uint64_t frames = length / 2;
  std::fill(out, out + length, 0.0f);
  tap_frames.assign(frames, TapFrame{});
  tap_written = false;
  marks.clear();
  std::uint64_t cursor = 0;
  while (cursor < frames) {
    // Apply the events that are due, earliest first; a tie goes to the
    // older step.
    for (;;) {
      steps::Step* s = candidate();
      if (!s) break;
      const std::uint64_t here = now + cursor;
      const std::uint64_t at = s->events.back().at;
      if (at > here) break;
      if (at < here) {
        late_events += 1;
        most_late = std::max(most_late, here - at);
      }
      steps::Event event = std::move(s->events.back());
      s->events.pop_back();
      apply(event, cursor);
    }
    // Steps leave only from the front, so one that runs dry early waits for the older ones. The
    // event storage is thrown away and the slot reset here, because `pop_front` clears nothing.
    while (!steps.empty() && steps.front().events.empty()) {
      throw_away(std::move(steps.front().events));
      steps.front() = steps::Step{};
      steps.pop_front();
    }
    std::uint64_t end = frames;
    // The chunk stops where the next event falls due. With `now` 1000, 256 frames and an event at
    // 1100, the chunks are 0 to 100 and 100 to 256. Whatever was due has been applied above, so
    // `end` lies past the cursor.
    if (steps::Step* s = candidate()) end = std::min(frames, s->events.back().at - now);
    if (end <= cursor) continue;
    const std::uint64_t chunk = end - cursor;

    // Sized and cleared for each chunk, before any voice adds to them.
    reverb_send.assign(2 * chunk, 0.0f);
    unfaded_bus.assign(2 * chunk, 0.0f);
    for (Voice& v : voices) {
      if (!v.ended) mix_voice(v, out, cursor, end);
    }
    for (Playing& p : streams) {
      if (!p.stopped) mix_stream(p, out, cursor, end);
    }
    float* o = out + 2 * cursor;
    // Both buses are averaged, but the reverb send keeps its two channels.
    if (mono) {
      for (std::uint64_t i = 0; i < chunk; ++i) {
        const float m = (o[2 * i] + o[2 * i + 1]) * 0.5f;
        o[2 * i] = o[2 * i + 1] = m;
        const float u = (unfaded_bus[2 * i] + unfaded_bus[2 * i + 1]) * 0.5f;
        unfaded_bus[2 * i] = unfaded_bus[2 * i + 1] = u;
      }
    }
    if (reverb_program) reverb.run(*reverb_program, reverb_send.data(), o, chunk, depth_left, depth_right);
    for (std::uint64_t i = 0; i < 2 * chunk; ++i) o[i] *= master;
    // Added after the master level, so voices marked unfaded escape it; the mono setting has
    // reached them already.
    for (std::uint64_t i = 0; i < 2 * chunk; ++i) o[i] += unfaded_bus[i];
    // The tap follows the master level too. The flag may come from an earlier chunk of this call,
    // in which case zeros are scaled.
    if (tap_written) {
      for (std::uint64_t i = cursor; i < end; ++i) {
        tap_frames[i].mono *= master;
        tap_frames[i].left *= master;
        tap_frames[i].right *= master;
      }
    }
    // Voices and streams that ended while mixing stay in place until here, as removing them inside
    // the loops above would upset the iteration.
    sweep();
    cursor = end;
  }
  // Kept on purpose: the call's length in samples (2 x frames) is added
  // to a frame count, so a mark holds the tap open for two calls' worth.
  if (!marks.empty()) tap_hold = std::max(tap_hold, now + 2 * frames);
  // Tones and running motors keep the flag up even when no voice wrote to the tap. The test uses
  // the call's first frame, so it must come before `now` moves on.
  tap_written = tap_written || now < tap_hold || motors_on;
  now += frames;
  // The clock has run past the end of the last step received, so this call had nothing queued for
  // part of its time.
  if (now > latest_end) starved_calls += 1;
}

std::vector<float> render_offline(std::vector<mixer::StepCommands> list, const mixer::Samples& samples,
                                  const mixer::Streams& streams) {
  std::vector<mixer::StepCommands> taken = std::move(list);
  steps::Prepare prepare = steps::Prepare::offline(OFFLINE_RATE);
  Renderer renderer(OFFLINE_RATE);
  renderer.deferred_frees = false;
  std::vector<float> scratch(2 * OFFLINE_PIECE);
  std::vector<float> result;
  std::uint64_t end = OFFLINE_TAIL;
  if (!taken.empty()) {
    const std::uint64_t last = steps::end_of(taken.back().step, prepare.step_nanoseconds, prepare.rate, 0);
    result.reserve(2 * (std::max(last, end) + OFFLINE_TAIL));
  } else {
    result.reserve(2 * end);
  }
  auto render_to = [&](std::uint64_t until) {
    while (renderer.now < until) {
      // Pieces of at most 512 frames, cut short to land exactly on `until`: 1600 frames go as
      // three of 512 and one of 64.
      const std::uint64_t frames = std::min(until - renderer.now, OFFLINE_PIECE);
      renderer.render(scratch.data(), 2 * frames);
      result.insert(result.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(2 * frames));
    }
  };
  for (mixer::StepCommands& commands : taken) {
    steps::Step step = prepare.step(std::move(commands), samples, streams);
    end = step.end;
    // Raised before rendering, so the frames of this step do not count as starved.
    renderer.latest_end = std::max(renderer.latest_end, end);
    renderer.steps.push_back(std::move(step));
    render_to(end);
  }
  // The half second of tail follows a last step only, so an empty list gives
  // exactly 24,000 frames.
  if (!taken.empty()) end += OFFLINE_TAIL;
  render_to(end);
  return result;
}

}  // namespace engine_sound::render

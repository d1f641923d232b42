/*
 * Turns the renderer's send into reverb in three stages joined by sample histories: down to the
 * network rate, through the feedback network, and back up to the output rate. Input and network
 * frames are counted absolutely from the last reset, so a chunk may end anywhere and the next one
 * carries on from the counters and histories. A prepared program holds the kernels, wrapped cell
 * offsets and latency, while the running state holds the cells and counters. The state must be
 * reset with a program before running it, because the offsets index a work memory of exactly that
 * program's size.
 */
#include "engine/sound/src/reverb.hpp"

#include <algorithm>
#include <cmath>

namespace engine_sound::reverb {
namespace {

// The remainder in C++ takes the sign of the dividend, so a negative one is lifted by one memory
// length: -1 in a memory of 100 gives 99. A size of 0 is answered first, since it cannot divide.
std::uint32_t wrap(std::int64_t value, std::uint32_t memory) {
  if (memory == 0) return 0;
  std::int64_t m = value % static_cast<std::int64_t>(memory);
  if (m < 0) m += memory;
  return static_cast<std::uint32_t>(m);
}

// The network feeds its cells back into itself, so bounding each sum keeps the loop from growing
// without limit.
inline float clamp1(float x) { return std::min(std::max(x, -1.0f), 1.0f); }

// Values this small are stored as 0, as the chip's cells would hold them.
inline float flush(float x) { return std::fabs(x) < 1.0000000031710769e-30f ? 0.0f : x; }

}  // namespace

std::shared_ptr<const Ready> Ready::make(const engine::mixer::ReverbSettings& s, std::uint32_t rate) {
  auto ready = std::make_shared<Ready>();
  ready->in = kernel::Kernel::between(rate, NETWORK_RATE);
  ready->out = kernel::Kernel::between(NETWORK_RATE, rate);
  const std::uint32_t M = s.memory;
  for (int side = 0; side < 2; ++side) {
    auto& o = ready->offsets[side];
    for (int c = 0; c < 4; ++c) o[COMB_1 + c] = wrap(s.echoes[side][c], M);
    o[ALL_PASS_1_WRITE] = wrap(s.diffusers[0].to[side], M);
    o[ALL_PASS_2_WRITE] = wrap(s.diffusers[1].to[side], M);
    // Writes move up one cell per frame, so the cell span places behind the write offset holds
    // what this diffuser stored span frames ago.
    o[ALL_PASS_1_READ] = wrap(std::int64_t{s.diffusers[0].to[side]} - s.diffusers[0].span, M);
    o[ALL_PASS_2_READ] = wrap(std::int64_t{s.diffusers[1].to[side]} - s.diffusers[1].span, M);
    o[OWN_READ] = wrap(s.own_from[side], M);
    o[OWN_WRITE] = wrap(s.own_to[side], M);
    // One cell behind the write offset lies the value stored a frame earlier, which the smoothing
    // needs.
    o[OWN_PREVIOUS] = wrap(std::int64_t{s.own_to[side]} - 1, M);
    o[CROSS_READ] = wrap(s.cross_from[side], M);
    o[CROSS_WRITE] = wrap(s.cross_to[side], M);
    o[CROSS_PREVIOUS] = wrap(std::int64_t{s.cross_to[side]} - 1, M);
  }
  // The input kernel must see half a window ahead, and the output kernel half a window of network
  // frames plus one, converted to output frames and rounded up. With a half of 16 and a rate of
  // 48,000 the second term is 48,000 * 17 / 22,050 = 37.01, so 38. Waiting this long ensures that
  // the network frames an output frame reads have already been made.
  ready->latency =
      ready->in.half + (std::uint64_t{rate} * (ready->out.half + 1) + NETWORK_RATE - 1) / NETWORK_RATE;
  ready->rate = rate;
  ready->settings = s;
  return ready;
}

void History::trim(std::int64_t from) {
  // Also catches a negative `from`, as early in a run, before the unsigned cast below.
  if (from <= static_cast<std::int64_t>(first)) return;
  const std::uint64_t drop = std::min<std::uint64_t>(static_cast<std::uint64_t>(from) - first, values.size());
  // Erasing shifts all the values that stay, so small drops are left to add up.
  if (drop < 4096) return;
  values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(drop));
  first += drop;
}

void State::reserve() {
  for (History* h : {&in_left, &in_right, &out_left, &out_right}) h->values.reserve(16384);
  window.reserve(16 * 256);
}

void State::reset(const Ready& ready, std::vector<float>& retired) {
  const std::size_t M = ready.settings.memory;
  // Compares with the capacity, not the size: within it, assign reuses the buffer and allocates
  // nothing.
  if (M > memory.capacity()) {
    retired = std::move(memory);
    memory = std::vector<float>(M, 0.0f);
  } else {
    memory.assign(M, 0.0f);
  }
  position = 0;
  inputs = 0;
  outputs = 0;
  for (History* h : {&in_left, &in_right, &out_left, &out_right}) h->reset();
  // Eight left and eight right windows, each wide enough for the wider of the two kernels.
  window.resize(16 * 2 * std::max(ready.in.half, ready.out.half));
}

const float* State::window_at(const kernel::Kernel& kernel, const History& history, std::int64_t base, int slot) {
  // The window starts half - 1 frames before the base: with a half of 16 and base 5 it starts at
  // -10, so its first ten values are read as 0.
  const std::int64_t from = base - static_cast<std::int64_t>(kernel.half) + 1;
  const std::int64_t width = static_cast<std::int64_t>(kernel.width());
  const std::int64_t first = static_cast<std::int64_t>(history.first);
  const std::int64_t end = static_cast<std::int64_t>(history.end());
  if (from >= first && from + width <= end) return history.values.data() + (from - first);
  float* w = window.data() + slot * width;
  for (std::int64_t j = 0; j < width; ++j) {
    const std::int64_t k = from + j;
    w[j] = k >= first && k < end ? history.values[static_cast<std::size_t>(k - first)] : 0.0f;
  }
  return w;
}

void State::read_pairs(const kernel::Kernel& kernel, const History& left, const History& right, int count,
                       const std::int64_t bases[8], const double fractions[8], float lefts[8], float rights[8]) {
  const float* l[8];
  const float* r[8];
  for (int i = 0; i < count; ++i) {
    l[i] = window_at(kernel, left, bases[i], i);
    // The right side's slots start at 8, so that its scratch windows do not overwrite the left's
    // before both are read.
    r[i] = window_at(kernel, right, bases[i], 8 + i);
  }
  if (count == 8) {
    kernel.read8(l, fractions, lefts);
    kernel.read8(r, fractions, rights);
  } else {
    for (int i = 0; i < count; ++i) kernel.read2(l[i], r[i], fractions[i], lefts[i], rights[i]);
  }
}

std::array<float, 2> State::network(const Ready& ready, float left, float right) {
  const auto& s = ready.settings;
  const std::uint32_t M = s.memory;
  // A program without work memory has no cells to index and gives silence.
  if (M == 0) return {0.0f, 0.0f};
  // The settings in locals: the stores into the cells below could otherwise
  // alias them for the compiler.
  const float smoothing = s.smoothing;
  const float keep = 1.0f - smoothing;
  const float reflection = s.reflection;
  const float e0 = s.echo_gains[0];
  const float e1 = s.echo_gains[1];
  const float e2 = s.echo_gains[2];
  const float e3 = s.echo_gains[3];
  const float g1 = s.diffusers[0].gain;
  const float g2 = s.diffusers[1].gain;
  const float gains[2] = {s.input[0], s.input[1]};
  float* cells = memory.data();
  const std::uint64_t pos = position;
  const float inputs_[2] = {left, right};
  std::array<float, 2> result{};
  // The left side stores its cells before the right side reads, so the order of the sides matters
  // wherever their offsets meet.
  for (int side = 0; side < 2; ++side) {
    std::uint64_t a[OFFSETS];
    for (std::size_t i = 0; i < OFFSETS; ++i) {
      const std::uint64_t x = ready.offsets[side][i] + pos;
      // Offset and position are both below M, so one subtraction is enough to wrap.
      a[i] = x >= M ? x - M : x;
    }
    const float in = clamp1(inputs_[side]);
    const float lin = gains[side] * in;
    const float own = clamp1(smoothing * clamp1(lin + reflection * cells[a[OWN_READ]]) + keep * cells[a[OWN_PREVIOUS]]);
    // Both cross cells are read before the own store below, which could otherwise change them
    // within the same frame.
    const float cross_read = cells[a[CROSS_READ]];
    const float cross_previous = cells[a[CROSS_PREVIOUS]];
    cells[a[OWN_WRITE]] = flush(own);
    const float cross = clamp1(smoothing * clamp1(lin + reflection * cross_read) + keep * cross_previous);
    cells[a[CROSS_WRITE]] = flush(cross);
    float comb = e0 * cells[a[COMB_1]];
    comb += e1 * cells[a[COMB_2]];
    comb += e2 * cells[a[COMB_3]];
    comb += e3 * cells[a[COMB_4]];
    const float a1 = cells[a[ALL_PASS_1_READ]];
    const float a2 = cells[a[ALL_PASS_2_READ]];
    // With a gain of 0.5, a delayed value of 0.2 and an input of 0.4, t1 is 0.3 and the output is
    // 0.5 * 0.3 + 0.2 = 0.35.
    const float t1 = clamp1(comb - g1 * a1);
    const float o1 = g1 * t1 + a1;
    const float t2 = clamp1(o1 - g2 * a2);
    result[side] = clamp1(g2 * t2 + a2);
    cells[a[ALL_PASS_1_WRITE]] = flush(t1);
    cells[a[ALL_PASS_2_WRITE]] = flush(t2);
  }
  position = pos + 1 >= M ? 0 : pos + 1;
  return result;
}

void State::run(const Ready& ready, const float* send, float* out, std::size_t frames, float depth_left,
                float depth_right) {
  if (frames == 0) return;
  const std::uint64_t rate = ready.rate;
  const std::uint64_t half_in = ready.in.half;
  const std::uint64_t half_out = ready.out.half;
  const std::uint64_t first_input = inputs;
  for (std::size_t i = 0; i < frames; ++i) {
    in_left.values.push_back(send[2 * i]);
    in_right.values.push_back(send[2 * i + 1]);
  }
  inputs += frames;
  const std::uint64_t last_input = inputs - 1;

  // Every network frame whose input window is now whole, eight at a time.
  constexpr int LANES = 8;
  std::int64_t bases[LANES];
  double fractions[LANES];
  float lefts[LANES];
  float rights[LANES];
  for (;;) {
    int count = 0;
    for (; count < LANES; ++count) {
      const std::uint64_t j = outputs + static_cast<std::uint64_t>(count);
      // Computed afresh from the absolute frame number, so no rounding error builds up. At 48,000
      // Hz, network frame 3 lies at 144,000 / 22,050: input frame 6 with a fraction of 11,700 /
      // 22,050, about 0.53.
      const std::uint64_t q = (j * rate) / NETWORK_RATE;
      // The window reaches half_in frames past its base; a network frame still short of input
      // waits for a later chunk.
      if (q + half_in > last_input) break;
      bases[count] = static_cast<std::int64_t>(q);
      fractions[count] = static_cast<double>((j * rate) % NETWORK_RATE) / NETWORK_RATE;
    }
    if (count == 0) break;
    read_pairs(ready.in, in_left, in_right, count, bases, fractions, lefts, rights);
    // The frames are resampled together but pass through the network one by one, as each depends
    // on the cells left by the one before.
    for (int c = 0; c < count; ++c) {
      const auto wet = network(ready, lefts[c], rights[c]);
      out_left.values.push_back(wet[0]);
      out_right.values.push_back(wet[1]);
    }
    outputs += static_cast<std::uint64_t>(count);
  }

  // The chunk's output frames from the latency on, eight at a time.
  std::uint64_t n = std::max(first_input, ready.latency);
  std::int64_t last_base = -1;
  while (n <= last_input) {
    int count = 0;
    std::size_t at[LANES];
    for (; count < LANES && n <= last_input; ++count, ++n) {
      const std::uint64_t position = (n - ready.latency) * NETWORK_RATE;
      bases[count] = static_cast<std::int64_t>(position / rate);
      fractions[count] = static_cast<double>(position % rate) / static_cast<double>(rate);
      at[count] = static_cast<std::size_t>(n - first_input);
    }
    read_pairs(ready.out, out_left, out_right, count, bases, fractions, lefts, rights);
    for (int c = 0; c < count; ++c) {
      out[2 * at[c]] += lefts[c] * depth_left;
      out[2 * at[c] + 1] += rights[c] * depth_right;
    }
    last_base = bases[count - 1];
  }
  if (last_base >= 0) {
    // Later bases are never lower than this one and their windows start at base - half + 1, so
    // nothing still needed is dropped.
    const std::int64_t keep_out = last_base - static_cast<std::int64_t>(half_out);
    out_left.trim(keep_out);
    out_right.trim(keep_out);
  }
  // Counts back from the base of the next network frame to be made, the oldest one that will still
  // read input.
  const std::int64_t keep_in =
      static_cast<std::int64_t>((outputs * rate) / NETWORK_RATE) - static_cast<std::int64_t>(half_in);
  in_left.trim(keep_in);
  in_right.trim(keep_in);
}

}  // namespace engine_sound::reverb

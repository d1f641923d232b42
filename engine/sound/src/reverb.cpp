#include "engine/sound/src/reverb.hpp"

#include <algorithm>
#include <cmath>

namespace engine_sound::reverb {
namespace {

std::uint32_t wrap(std::int64_t value, std::uint32_t memory) {
  if (memory == 0) return 0;
  std::int64_t m = value % static_cast<std::int64_t>(memory);
  if (m < 0) m += memory;
  return static_cast<std::uint32_t>(m);
}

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
    o[ALL_PASS_1_READ] = wrap(std::int64_t{s.diffusers[0].to[side]} - s.diffusers[0].span, M);
    o[ALL_PASS_2_READ] = wrap(std::int64_t{s.diffusers[1].to[side]} - s.diffusers[1].span, M);
    o[OWN_READ] = wrap(s.own_from[side], M);
    o[OWN_WRITE] = wrap(s.own_to[side], M);
    o[OWN_PREVIOUS] = wrap(std::int64_t{s.own_to[side]} - 1, M);
    o[CROSS_READ] = wrap(s.cross_from[side], M);
    o[CROSS_WRITE] = wrap(s.cross_to[side], M);
    o[CROSS_PREVIOUS] = wrap(std::int64_t{s.cross_to[side]} - 1, M);
  }
  ready->latency =
      ready->in.half + (std::uint64_t{rate} * (ready->out.half + 1) + NETWORK_RATE - 1) / NETWORK_RATE;
  ready->rate = rate;
  ready->settings = s;
  return ready;
}

void History::trim(std::int64_t from) {
  if (from <= static_cast<std::int64_t>(first)) return;
  const std::uint64_t drop = std::min<std::uint64_t>(static_cast<std::uint64_t>(from) - first, values.size());
  if (drop < 4096) return;
  values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(drop));
  first += drop;
}

void State::reserve() {
  for (History* h : {&in_left, &in_right, &out_left, &out_right}) h->values.reserve(16384);
  window.reserve(256);
}

void State::reset(const Ready& ready, std::vector<float>& retired) {
  const std::size_t M = ready.settings.memory;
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
  window.resize(2 * std::max(ready.in.half, ready.out.half));
}

float State::read(const kernel::Kernel& kernel, const History& history, std::int64_t base, double fraction) {
  const std::int64_t from = base - static_cast<std::int64_t>(kernel.half) + 1;
  const std::int64_t width = static_cast<std::int64_t>(kernel.width());
  const std::int64_t first = static_cast<std::int64_t>(history.first);
  const std::int64_t end = static_cast<std::int64_t>(history.end());
  if (from >= first && from + width <= end) return kernel.read(history.values.data() + (from - first), fraction);
  for (std::int64_t j = 0; j < width; ++j) {
    const std::int64_t k = from + j;
    window[static_cast<std::size_t>(j)] = k >= first && k < end ? history.values[static_cast<std::size_t>(k - first)] : 0.0f;
  }
  return kernel.read(window.data(), fraction);
}

std::array<float, 2> State::network(const Ready& ready, float left, float right) {
  const auto& s = ready.settings;
  const std::uint32_t M = s.memory;
  if (M == 0) return {0.0f, 0.0f};
  float* cells = memory.data();
  const std::uint64_t pos = position;
  auto at = [&](std::uint32_t offset) -> float& {
    std::uint64_t a = offset + pos;
    if (a >= M) a -= M;
    return cells[a];
  };
  const float inputs_[2] = {left, right};
  std::array<float, 2> result{};
  const float keep = 1.0f - s.smoothing;
  for (int side = 0; side < 2; ++side) {
    const auto& o = ready.offsets[side];
    const float in = clamp1(inputs_[side]);
    const float lin = s.input[side] * in;
    const float own = clamp1(s.smoothing * clamp1(lin + s.reflection * at(o[OWN_READ])) + keep * at(o[OWN_PREVIOUS]));
    const float cross_read = at(o[CROSS_READ]);
    const float cross_previous = at(o[CROSS_PREVIOUS]);
    at(o[OWN_WRITE]) = flush(own);
    const float cross = clamp1(s.smoothing * clamp1(lin + s.reflection * cross_read) + keep * cross_previous);
    at(o[CROSS_WRITE]) = flush(cross);
    float comb = s.echo_gains[0] * at(o[COMB_1]);
    comb += s.echo_gains[1] * at(o[COMB_2]);
    comb += s.echo_gains[2] * at(o[COMB_3]);
    comb += s.echo_gains[3] * at(o[COMB_4]);
    const float a1 = at(o[ALL_PASS_1_READ]);
    const float a2 = at(o[ALL_PASS_2_READ]);
    const float g1 = s.diffusers[0].gain;
    const float g2 = s.diffusers[1].gain;
    const float t1 = clamp1(comb - g1 * a1);
    const float o1 = g1 * t1 + a1;
    const float t2 = clamp1(o1 - g2 * a2);
    result[side] = clamp1(g2 * t2 + a2);
    at(o[ALL_PASS_1_WRITE]) = flush(t1);
    at(o[ALL_PASS_2_WRITE]) = flush(t2);
  }
  position = pos + 1 >= M ? 0 : pos + 1;
  return result;
}

void State::run(const Ready& ready, const float* send, float* out, std::size_t frames, float depth_left,
                float depth_right) {
  const std::uint64_t rate = ready.rate;
  const std::uint64_t half_in = ready.in.half;
  const std::uint64_t half_out = ready.out.half;
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint64_t n = inputs;
    in_left.values.push_back(send[2 * i]);
    in_right.values.push_back(send[2 * i + 1]);
    inputs += 1;
    for (;;) {
      const std::uint64_t j = outputs;
      const std::uint64_t q = (j * rate) / NETWORK_RATE;
      if (q + half_in > n) break;
      const double fraction = static_cast<double>((j * rate) % NETWORK_RATE) / NETWORK_RATE;
      const float l = read(ready.in, in_left, static_cast<std::int64_t>(q), fraction);
      const float r = read(ready.in, in_right, static_cast<std::int64_t>(q), fraction);
      const auto wet = network(ready, l, r);
      out_left.values.push_back(wet[0]);
      out_right.values.push_back(wet[1]);
      outputs += 1;
    }
    if (n >= ready.latency) {
      const std::uint64_t at = (n - ready.latency) * NETWORK_RATE;
      const std::uint64_t base = at / rate;
      const double fraction = static_cast<double>(at % rate) / static_cast<double>(rate);
      const float l = read(ready.out, out_left, static_cast<std::int64_t>(base), fraction);
      const float r = read(ready.out, out_right, static_cast<std::int64_t>(base), fraction);
      out[2 * i] += l * depth_left;
      out[2 * i + 1] += r * depth_right;
      const std::int64_t keep_out = static_cast<std::int64_t>(base) - static_cast<std::int64_t>(half_out);
      out_left.trim(keep_out);
      out_right.trim(keep_out);
    }
    const std::int64_t keep_in =
        static_cast<std::int64_t>((outputs * rate) / NETWORK_RATE) - static_cast<std::int64_t>(half_in);
    in_left.trim(keep_in);
    in_right.trim(keep_in);
  }
}

}  // namespace engine_sound::reverb

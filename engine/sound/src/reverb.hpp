#pragma once
// The reverb: the console sound chip's feedback network of reflections, comb
// echoes and two all-pass diffusers in one shared work memory, run at
// 22,050 Hz. The renderer's reverb send is resampled down to it, run through
// the network, resampled back up to the output rate and scaled by the depths.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/src/mixer.hpp"
#include "engine/sound/src/kernel.hpp"

namespace engine_sound::reverb {

inline constexpr std::uint32_t NETWORK_RATE = 22050;

// Offsets of one side, in the order they are listed.
enum Offset : std::size_t {
  COMB_1,
  COMB_2,
  COMB_3,
  COMB_4,
  ALL_PASS_1_WRITE,
  ALL_PASS_2_WRITE,
  ALL_PASS_1_READ,
  ALL_PASS_2_READ,
  OWN_READ,
  OWN_WRITE,
  OWN_PREVIOUS,
  CROSS_READ,
  CROSS_WRITE,
  CROSS_PREVIOUS,
  OFFSETS,
};

// A prepared program, shared read-only once made (built on the game thread).
struct Ready {
  kernel::Kernel in;   // output rate -> 22,050 Hz
  kernel::Kernel out;  // 22,050 Hz -> output rate
  std::array<std::array<std::uint32_t, OFFSETS>, 2> offsets{};
  std::uint64_t latency = 0;  // output frames
  std::uint32_t rate = 0;
  engine::mixer::ReverbSettings settings;

  static std::shared_ptr<const Ready> make(const engine::mixer::ReverbSettings& settings, std::uint32_t rate);
};

// A signal kept from an absolute frame on.
struct History {
  std::vector<float> values;
  std::uint64_t first = 0;

  std::uint64_t end() const { return first + values.size(); }
  void reset() {
    values.clear();
    first = 0;
  }
  // Drops the values before frame `from` when at least 4096 can go at once.
  void trim(std::int64_t from);
};

// The reverb's running state inside the renderer.
struct State {
  std::vector<float> memory;
  std::uint64_t position = 0;
  std::uint64_t inputs = 0;
  std::uint64_t outputs = 0;
  History in_left, in_right, out_left, out_right;
  std::vector<float> window;  // scratch of kernel reads near a history's edge: 16 windows

  // Room for ordinary use, so that the audio side does not allocate.
  void reserve();
  // Puts a program in force: memory of its size zeroed, counters and
  // histories emptied. When the memory must grow, the old buffer is moved into
  // `retired` rather than freed here.
  void reset(const Ready& ready, std::vector<float>& retired);
  // Runs `frames` output frames of interleaved stereo `send` and adds the
  // return times the depths into `out`. The whole chunk's input is taken
  // first, then every network frame it allows, then the chunk's output:
  // the same values as frame by frame, since no output frame reads a
  // network frame made after it and the histories keep what is read.
  void run(const Ready& ready, const float* send, float* out, std::size_t frames, float depth_left,
           float depth_right);

  // One pass of the network on a 22,050 Hz frame; answers (left, right).
  std::array<float, 2> network(const Ready& ready, float left, float right);

 private:
  // The window of `kernel` around frame `base` of `history`: in place when
  // it is all stored, else copied into scratch window `slot` with 0 outside.
  const float* window_at(const kernel::Kernel& kernel, const History& history, std::int64_t base, int slot);
  // Reads both sides of a history pair at up to eight positions.
  void read_pairs(const kernel::Kernel& kernel, const History& left, const History& right, int count,
                  const std::int64_t bases[8], const double fractions[8], float lefts[8], float rights[8]);
};

}  // namespace engine_sound::reverb

/*
 * Packs controller tones and touches into little-endian bytes and back, and moves sound frames
 * from a renderer to its consumers through two queues. A push goes into the shared queue when its
 * lock is free and into the staging queue otherwise; the next push that gets the lock moves the
 * staged blocks across first, so the order holds. Taking empties the shared queue alone. Marks
 * carry absolute positions, so whatever adds or removes samples must keep `base` in step with
 * them.
 */
#include "engine/core/src/controller_sound.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>

namespace engine::controller_sound {

namespace {

// The casts come before the shifts: a byte promotes to int, and one of 128 or more shifted by 24
// would run into the sign bit.
std::uint32_t word_at(const std::array<std::uint8_t, 20>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

void put_word(std::array<std::uint8_t, 20>& bytes, std::size_t at, std::uint32_t word) {
  for (std::size_t b = 0; b < 4; ++b) bytes[at + b] = static_cast<std::uint8_t>(word >> (8 * b));
}

float float_of(std::uint32_t word) {
  float f;
  std::memcpy(&f, &word, 4);
  return f;
}

std::uint32_t word_of(float f) {
  std::uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

std::uint16_t half_at(const std::array<std::uint8_t, 12>& e, std::size_t at) {
  return static_cast<std::uint16_t>(e[at] | (e[at + 1] << 8));
}

}  // namespace

std::array<Tone, 2> tones_of(const engine::mixer::ControllerMotors& command) {
  std::array<Tone, 2> tones{};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& m = command.motors[i];
    Tone& t = tones[i];
    t.on = m.present != 0;
    t.id = word_at(m.timing, 0);
    t.left = m.strengths[0];
    t.right = m.strengths[1];
    t.frequency = float_of(word_at(m.timing, 4));
    t.decay = float_of(word_at(m.timing, 8));
  }
  return tones;
}

engine::mixer::ControllerMotors tones_command(const Tone& first, const Tone& second) {
  engine::mixer::ControllerMotors command;
  const Tone* tones[2] = {&first, &second};
  for (std::size_t i = 0; i < 2; ++i) {
    const Tone& t = *tones[i];
    auto& m = command.motors[i];
    m.present = t.on ? 1 : 0;
    m.strengths = {t.left, t.right};
    // The entry has room for 32 bits of the id, so only ids below 2^32 come back whole from
    // tones_of.
    put_word(m.timing, 0, static_cast<std::uint32_t>(t.id));
    put_word(m.timing, 4, word_of(t.frequency));
    put_word(m.timing, 8, word_of(t.decay));
  }
  return command;
}

TouchMark touch_of(const engine::mixer::ControllerTone& tone) {
  const auto& e = tone.entry;
  // The values follow TouchMark's field order (strength, tone, length), not the entry's, where the
  // length comes first.
  return TouchMark{half_at(e, 4), half_at(e, 6), half_at(e, 2), e[8], e[9], e[10]};
}

engine::mixer::ControllerTone touch_entry(const TouchMark& touch, std::uint16_t key) {
  engine::mixer::ControllerTone out;
  auto& e = out.entry;
  const std::uint16_t halves[4] = {key, touch.length, touch.strength, touch.tone};
  for (std::size_t i = 0; i < 4; ++i) {
    e[2 * i] = static_cast<std::uint8_t>(halves[i]);
    e[2 * i + 1] = static_cast<std::uint8_t>(halves[i] >> 8);
  }
  e[8] = static_cast<std::uint8_t>(std::min<std::uint16_t>(touch.left, 255));
  e[9] = static_cast<std::uint8_t>(std::min<std::uint16_t>(touch.right, 255));
  e[10] = touch.shape;
  return out;
}

// With 50 samples from base 100 here and `from` at base 30, the shift is 120: a mark at 35 lands
// on 155, still the sixth sample of the moved run. `from` counts on from where it stopped, so its
// later marks stay in step.
void Queue::append(Queue& from) {
  const std::uint64_t shift = base + samples.size() - from.base;
  const std::uint64_t moved = from.samples.size();
  samples.insert(samples.end(), from.samples.begin(), from.samples.end());
  from.samples.clear();
  for (auto& [at, mark] : from.marks) marks.emplace_back(at + shift, std::move(mark));
  from.marks.clear();
  from.base += moved;
}

void Queue::drop_front(std::size_t n) {
  n = std::min(n, samples.size());
  samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n));
  base += n;
  // From base 100, dropping 10 makes the base 110: a tone mark at 103 returns at 110, ahead of
  // marks already there, so position order holds.
  std::optional<Mark> last_tone;
  while (!marks.empty() && marks.front().first < base) {
    if (is_tone_mark(marks.front().second)) last_tone = std::move(marks.front().second);
    marks.pop_front();
  }
  if (last_tone) marks.emplace_front(base, std::move(*last_tone));
}

// The queue must not be empty. Marks are compared before `base` moves on, so a mark starts
// together with its own sample.
Frame Queue::take_one() {
  Frame f = samples.front();
  samples.pop_front();
  while (!marks.empty() && marks.front().first <= base) {
    started.push_back(std::move(marks.front().second));
    marks.pop_front();
  }
  base += 1;
  return f;
}

std::uint64_t Feed::since_start(Clock::time_point at) const {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at - start_).count();
  // Held at 1 or more because 0 in the stamps means never.
  return ns < 1 ? 1 : static_cast<std::uint64_t>(ns);
}

void Feed::push_with(std::uint32_t rate, std::span<const Frame> frames,
                     std::span<const std::pair<std::uint32_t, Mark>> marks) {
  rate_.store(rate, std::memory_order_release);
  block_.store(static_cast<std::uint32_t>(frames.size()), std::memory_order_release);
  std::unique_lock staging(staging_lock_);
  // Only tried: while a consumer holds this lock, the block goes to staging instead.
  std::unique_lock shared(shared_lock_, std::try_to_lock);
  Queue* target = &staging_;
  if (shared.owns_lock()) {
    shared_.append(staging_);
    staging.unlock();
    target = &shared_;
  }
  // Read after the staged samples have moved across, so the offsets count from this block's first
  // frame.
  const std::uint64_t at = target->base + target->samples.size();
  target->samples.insert(target->samples.end(), frames.begin(), frames.end());
  for (const auto& [offset, mark] : marks) target->marks.emplace_back(at + offset, mark);
  // At most twelve blocks of this size wait, the oldest going first: blocks of 256 frames keep
  // 3072.
  const std::size_t cap = 12 * frames.size();
  if (target->samples.size() > cap) target->drop_front(target->samples.size() - cap);
  if (shared.owns_lock()) shared.unlock();
  if (staging.owns_lock()) staging.unlock();

  bool speaker = false, haptic = !marks.empty();
  for (const Frame& f : frames) {
    speaker = speaker || std::fabs(f.speaker) >= QUIET;
    haptic = haptic || std::fabs(f.left) >= QUIET || std::fabs(f.right) >= QUIET;
  }
  if (speaker || haptic) {
    const std::uint64_t now = since_start(Clock::now());
    if (speaker) speaker_at_.store(now, std::memory_order_release);
    if (haptic) haptic_at_.store(now, std::memory_order_release);
  }
}

void Feed::take(Queue& into) {
  std::lock_guard lock(shared_lock_);
  into.append(shared_);
}

std::size_t Feed::waiting() {
  std::scoped_lock lock(staging_lock_, shared_lock_);
  return shared_.samples.size() + staging_.samples.size();
}

}  // namespace engine::controller_sound

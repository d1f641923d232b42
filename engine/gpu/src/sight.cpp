/*
 * Runs each question through a slot: take claims one, fill records the texel copy into its buffer,
 * submitted asks for the mapping, and the completion marks it back so that take_in can read it.
 * Questions are numbered as they come, and the highest number answered so far decides the answer
 * kept. The public calls other than make hold one lock for their whole run, waiting included, so a
 * slow read-back also holds up other callers. The completion takes no lock and touches nothing but
 * the slot's atomic state.
 */
#include "engine/gpu/src/sight.hpp"

#include <cstring>
#include <thread>

#include "engine/core/src/log.hpp"

namespace gpu::sight {

namespace BufferUsage = gpu_backend::BufferUsage;
using Clock = std::chrono::steady_clock;

// 15359 is 0x3BFF, the half float just below 1.0 (0x3C00). The bits of positive halves rise with
// their value, so comparing integers gives the order without decoding; a set sign bit makes the
// integer negative.
bool seen_in(const std::byte* texel) {
  for (int c = 0; c < 3; ++c) {
    std::int16_t v;
    std::memcpy(&v, texel + 2 * c, 2);
    if (v <= 15359) return false;
  }
  return true;
}

void Inner::take_in() {
  for (Slot& slot : slots) {
    if (slot.state->load(std::memory_order_acquire) != BACK) continue;
    auto bytes = slot.buffer.get_mapped_range(0, 8);
    // Six bytes hold the three channels seen_in reads; a shorter range counts as not seen.
    bool seen = bytes.size() >= 6 && seen_in(bytes.data());
    slot.buffer.unmap();
    // Freed after the unmap, so that the next question's copy does not target a mapped buffer.
    slot.state->store(FREE, std::memory_order_release);
    // An older question's answer never replaces a newer one.
    if (!answer || slot.number > answer->number) answer = Answer{slot.number, slot.key, seen};
  }
}

void Inner::wait() {
  Slot* newest = nullptr;
  for (Slot& slot : slots) {
    if (slot.state->load(std::memory_order_acquire) == ASKED &&
        (!newest || slot.number > newest->number))
      newest = &slot;
  }
  if (newest) {
    auto deadline = Clock::now() + limit;
    while (true) {
      device.poll(gpu_backend::Maintain::poll);
      if (newest->state->load(std::memory_order_acquire) != ASKED) break;
      // At the limit the slot stays ASKED, and its completion can still bring the answer in for a
      // later call.
      if (Clock::now() >= deadline) {
        engine::log::line("sight", "the card has not read the pixel back in {} s: not waited for longer",
                          gpu::device::seconds_text(limit));
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  take_in();
}

Given Inner::given() const {
  if (!answer) return Given{Given::Is::none, 0, false};
  return Given{Given::Is::answered, answer->key, answer->seen};
}

Sight Sight::make(const gpu_backend::Device& device, std::chrono::nanoseconds limit) {
  Sight s;
  s.shared = std::make_shared<Shared>();
  Inner& inner = s.shared->inner;
  inner.device = device;
  inner.limit = limit;
  for (Slot& slot : inner.slots) {
    slot.buffer = device.create_buffer({"sight", 256, BufferUsage::MAP_READ | BufferUsage::COPY_DST, false});
    slot.state = std::make_shared<std::atomic<std::uint8_t>>(FREE);
  }
  return s;
}

Given Sight::answer_now() const {
  std::lock_guard lock(shared->lock);
  Inner& inner = shared->inner;
  inner.device.poll(gpu_backend::Maintain::poll);
  inner.take_in();
  for (const Slot& slot : inner.slots) {
    // An older question still out also gives not yet, even if a newer one has its answer.
    if (slot.state->load(std::memory_order_acquire) == ASKED) return Given{Given::Is::not_yet, 0, false};
  }
  return inner.given();
}

Given Sight::answer() const {
  std::lock_guard lock(shared->lock);
  shared->inner.wait();
  return shared->inner.given();
}

std::optional<std::size_t> Sight::take(std::uint64_t key) const {
  std::lock_guard lock(shared->lock);
  Inner& inner = shared->inner;
  inner.take_in();
  auto free_slot = [&]() -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < inner.slots.size(); ++i) {
      if (inner.slots[i].state->load(std::memory_order_acquire) == FREE) return i;
    }
    return std::nullopt;
  };
  auto index = free_slot();
  if (!index) {
    inner.wait();
    index = free_slot();
  }
  inner.asked += 1;
  if (!index) {
    engine::log::line("sight", "every slot still out after {} s: the question is answered as not seen",
                      gpu::device::seconds_text(inner.limit));
    // This takes the highest number, so slots still out cannot overwrite it: with 1 to 4 in
    // flight, question 5 stands when 4 comes back.
    inner.answer = Answer{inner.asked, key, false};
    return std::nullopt;
  }
  Slot& slot = inner.slots[*index];
  slot.state->store(TAKEN, std::memory_order_release);
  slot.key = key;
  slot.number = inner.asked;
  return index;
}

void Sight::fill(gpu_backend::CommandEncoder& encoder, std::size_t slot,
                 const gpu_backend::Texture& answer_picture) const {
  std::lock_guard lock(shared->lock);
  encoder.copy_texture_to_buffer({answer_picture, 0, {0, 0, 0}, gpu_backend::TextureAspect::all},
                                 {shared->inner.slots[slot].buffer, {0, 256, 1}}, {1, 1, 1});
}

void Sight::submitted() const {
  std::lock_guard lock(shared->lock);
  for (Slot& slot : shared->inner.slots) {
    if (slot.state->load(std::memory_order_acquire) != TAKEN) continue;
    // Set before the mapping is asked for, since a completion that ran first would have its BACK
    // or FREE overwritten.
    slot.state->store(ASKED, std::memory_order_release);
    auto state = slot.state;
    slot.buffer.map_async(gpu_backend::MapMode::read, 0, 8, [state](gpu_backend::MapStatus status) {
      state->store(status == gpu_backend::MapStatus::success ? BACK : FREE, std::memory_order_release);
    });
  }
}

void Sight::answer_at_once(std::uint64_t key) const {
  std::lock_guard lock(shared->lock);
  Inner& inner = shared->inner;
  inner.take_in();
  inner.asked += 1;
  inner.answer = Answer{inner.asked, key, false};
}

}  // namespace gpu::sight

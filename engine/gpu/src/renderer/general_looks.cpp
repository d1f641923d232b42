/*
 * Builds the general looks pipelines and moves each set from `pending` to `made`. make_looks
 * starts a builder thread for a key found in neither map, then asks take for the answer, waiting
 * or only looking as `makes_behind` says. poll_all and wait_all run the same take over the pending
 * keys. A key whose builder ends empty drops out of `pending`, so the next make_looks for it
 * starts afresh.
 */
#include "engine/gpu/src/renderer/general_looks.hpp"

#include <vector>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/fitted.hpp"

namespace gpu::renderer {

namespace {

// A start later than now gives 0, because a negative count cast to unsigned would turn huge.
// Fractions are cut off: 1.9 ms gives 1.
std::uint64_t whole_ms(std::chrono::steady_clock::time_point since) {
  const auto now = std::chrono::steady_clock::now();
  if (now < since) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count());
}

void made_line(const GeneralKey& key, std::uint64_t ms) {
  engine::log::line("looks", "the pipelines for looks {}{} made in {} ms", key.first, key.second ? " with HDR" : "",
                    ms);
}

}  // namespace

GeneralLooks::Taken GeneralLooks::take(const GeneralKey& key, bool wait) {
  auto p = pending.find(key);
  if (p == pending.end()) return Taken::not_yet;
  std::optional<LooksPipelines> set = wait ? p->second.answer->recv() : p->second.answer->try_recv();
  // An empty try_recv alone does not tell a builder still at work from one that ended with
  // nothing, so `finished` decides.
  if (!set && !wait && !p->second.answer->finished()) return Taken::not_yet;
  const auto start = p->second.start;
  pending.erase(p);
  if (!set) return Taken::forgotten;
  made_line(key, whole_ms(start));
  made[key] = std::move(*set);
  return Taken::made;
}

std::size_t GeneralLooks::poll_all() {
  // The keys are copied first because take erases from `pending`, which would break a loop over
  // the map itself.
  std::vector<GeneralKey> keys;
  for (const auto& [k, v] : pending) keys.push_back(k);
  std::size_t taken = 0;
  for (const GeneralKey& k : keys) taken += take(k, false) != Taken::not_yet;
  return taken;
}

std::size_t GeneralLooks::wait_all() {
  std::vector<GeneralKey> keys;
  for (const auto& [k, v] : pending) keys.push_back(k);
  for (const GeneralKey& k : keys) take(k, true);
  return keys.size();
}

std::size_t GeneralLooks::drop_unmarked(const std::set<GeneralKey>& keep) {
  const std::size_t let_go = std::erase_if(made, [&](const auto& m) { return !keep.contains(m.first); });
  // A set still on its way keeps its weight even when unmarked, as its answer joins `made` later
  // without being weighed again.
  std::erase_if(weights, [&](const auto& w) { return !keep.contains(w.first) && !pending.contains(w.first); });
  return let_go;
}

std::set<GeneralKey> GeneralLooks::asked() const {
  std::set<GeneralKey> keys;
  for (const auto& [k, v] : made) keys.insert(k);
  for (const auto& [k, v] : pending) keys.insert(k);
  return keys;
}

void Renderer::make_looks(std::uint8_t looks_byte, bool hdr) {
  const gpu_backend::Device& device = gpu.device;
  // 1-5. The parts the looks need.
  if (!looks_gpu)
    looks_gpu = gpu::looks::LooksGpu::make(
        device, {scene_group, resources.picture_layout, resources.faces_layout, marks_group});
  looks_gpu->make_parts(device, looks_byte);
  // 6.
  const GeneralKey key{looks_byte, hdr};
  // Marked ahead of the early return, so a set already made is recorded as asked for too.
  if (marking && looks_asked) looks_asked->insert(key);
  // 7.
  if (general_looks.made.contains(key)) return;
  // 9. Weigh and launch.
  if (!general_looks.pending.contains(key)) {
    // Holds copies of what it uses, because the detached thread can still be running it after this
    // call returns.
    auto build = [device, module = looks_gpu->module, meshes = looks_gpu->meshes,
                  marks = looks_gpu->marks_meshes, depth = depth_format, key] {
      return looks_pipelines(device, module, module, meshes, marks, depth, key.first, key.second,
                             Paths{Paths::GENERAL}, Ways{Ways::BY_VIEW}, 2, false);
    };
    std::uint32_t weight = 1;
    if (counted_made()) {
      // A missing or zero count leaves the weight at 1. COUNTING is reset before the real build,
      // or the fallback below would count on this thread instead of making.
      COUNTING = 0u;
      static_cast<void>(build());  // counted, not made
      const std::optional<std::uint32_t> count = COUNTING;
      COUNTING.reset();
      if (count && *count > 0) weight = *count;
    }
    general_looks.weights[key] = weight;
    up_front.looks_changes += 1;
    // A builder that fails answers nothing: the set is forgotten.
    auto [job, answer] = engine::channel::awaited<LooksPipelines>(
        until_ended<LooksPipelines>(watched<LooksPipelines>(build, OLD_WAY_INTO), general_looks.ending,
                                    gpu::slowed::Making::looks));
    auto started = start_thread("looks pipelines", std::move(job), true);
    // 10.
    if (!started) {
      engine::log::line("looks", "no thread for the pipelines ({}): made here", started.error());
      general_looks.made[key] = build();
      return;
    }
    started->detach();
    general_looks.pending.insert_or_assign(key, GeneralLooks::Pending{std::move(answer),
                                                                      std::chrono::steady_clock::now()});
  }
  // 8. Take the answer: only if it is there while variants are made behind.
  if (general_looks.take(key, !makes_behind) == GeneralLooks::Taken::made) up_front.looks_changes += 1;
}

}  // namespace gpu::renderer

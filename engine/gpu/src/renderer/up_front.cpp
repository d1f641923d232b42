/*
 * Makes pipeline sets ahead of need, so that a change of settings need not wait for them.
 * prepare_also asks a sweep of sets besides those drawn; up_front_making polls the caches, and
 * wait_up_front blocks on them. Both hand over to also_making, which closes the sweep, then closes
 * a batch of queued settings and, when not waiting, starts the next. Their shared state is
 * up_front, and a count of zero from also_making means that nothing is left to wait for at that
 * moment.
 */
#include "engine/gpu/src/renderer/up_front.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "engine/core/src/log.hpp"
#include "engine/core/src/processors.hpp"
#include "engine/gpu/src/gpu_backend/programs.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/hdr.hpp"

namespace gpu::renderer {

namespace {

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) out += (out.empty() ? "" : ", ") + t;
  return out;
}

std::uint64_t whole_ms(std::chrono::steady_clock::time_point since) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// The general looks are not among these caches, so callers that need them add them by hand.
template <typename F>
void each_cache(Renderer& r, F f) {
  f(r.scene_cache);
  f(r.looks_cache);
  f(r.area_marks_cache);
  f(r.ordered_cache);
  f(r.grade_cache);
  f(r.final_cache);
  f(r.shown_cache);
}

std::size_t pending_count(Renderer& r) {
  std::size_t n = 0;
  each_cache(r, [&](auto& cache) { n += cache.pending.size(); });
  return n + r.general_looks.pending.size();
}

}  // namespace

// Counts sets made and sets pending alike, so the difference across ask_keys is what was newly
// asked, even if some were finished at once. The general looks are left out.
std::uint64_t Renderer::sets_count() const {
  return scene_cache.made.size() + scene_cache.pending.size() + looks_cache.made.size() + looks_cache.pending.size() +
         area_marks_cache.made.size() + area_marks_cache.pending.size() + ordered_cache.made.size() +
         ordered_cache.pending.size() + grade_cache.made.size() + grade_cache.pending.size() +
         final_cache.made.size() + final_cache.pending.size() + shown_cache.made.size() + shown_cache.pending.size();
}

std::size_t Renderer::prepare_also(const std::vector<Mix>& mixes, std::uint32_t width, std::uint32_t height,
                                   bool keep, const std::function<bool(const Prepared&)>& skip) {
  UpFront& u = up_front;
  // One sweep at a time: a second call gives 0 until also_making has marked the first done.
  if (fit_mode() != 2 || (u.sweep && !u.sweep->done)) return 0;
  const auto start = std::chrono::steady_clock::now();
  const auto drawn = [&](const Prepared& p) { return std::find(u.drawn.begin(), u.drawn.end(), p) != u.drawn.end(); };

  struct New {
    Prepared set;
    std::vector<std::string> labels;
  };
  std::vector<New> news;
  std::size_t first_drawn = 0, first_all = 0;
  for (std::size_t i = 0; i < mixes.size(); ++i) {
    const std::string label = joined(mixes[i].names);
    const std::vector<Prepared> sets = prepared_of(mixes[i], width, height, TextureFormat::rgba16float);
    // The first mix is reported as the settings in force, so it must come first in mixes; its
    // counts go only to the log.
    if (i == 0) {
      first_all = sets.size();
      first_drawn = static_cast<std::size_t>(std::count_if(sets.begin(), sets.end(), drawn));
    }
    for (const Prepared& p : sets) {
      if (drawn(p) || (skip && skip(p))) continue;
      // Two mixes that need the same set share one entry with both labels, so the set is asked
      // once and the log names both.
      auto same = std::find_if(news.begin(), news.end(), [&](const New& n) { return n.set == p; });
      if (same != news.end())
        same->labels.push_back(label);
      else
        news.push_back({p, {label}});
    }
  }

  // The HDR parts come behind; their sets are asked again when they arrive.
  if (!hdr_gpu && std::any_of(news.begin(), news.end(), [](const New& n) { return n.set.hdr_on; })) {
    // The old value is put back instead of false, as making behind may already have been on.
    const bool behind = makes_behind;
    makes_behind = true;
    hdr_made(*this);
    makes_behind = behind;
    if (!hdr_gpu) u.waits_for_hdr = true;
  }

  mark_asked();
  if (!counted_made()) make_counted(gpu);
  std::uint64_t added = 0;
  for (const New& n : news) {
    // Both counts are read before the asking, so the log tells what this one set added; a set
    // whose keys are all there already adds 0.
    const auto programs_before = programs();
    const std::uint64_t before = sets_count();
    ask_keys(set_keys(n.set));
    u.besides.push_back(to_string(n.set));
    const std::uint64_t grew = sets_count() - before;
    added += grew;
    engine::log::line("up-front", "every setting: {} new sets ({} programs) for {} ({})", grew,
                      programs().second - programs_before.second, joined(n.labels), to_string(n.set));
  }

  u.busy = true;
  u.all_made = false;
  // Set even when nothing new was asked; the next also_making with nothing pending then closes it.
  // The sets are kept because they are asked again once the HDR parts arrive.
  u.sweep = Sweep{start, news.size(), added, keep, false};
  u.sweep_sets.clear();
  for (const New& n : news) u.sweep_sets.push_back(n.set);
  engine::log::line("up-front",
                    "every setting: the settings in force {} of {} as drawn; {} settings of {} asked besides ({} "
                    "sets{}) in {} ms",
                    first_drawn, first_all, news.size(), mixes.size(), added,
                    keep ? ", kept made" : ", let go once made: kept in the driver's store", whole_ms(start));
  return news.size();
}

std::size_t Renderer::up_front_making() {
  std::size_t pending = 0;
  // Here poll_all's result is taken as what is still pending, whereas for the general looks it
  // only signals a change and their pending list is counted separately.
  each_cache(*this, [&](auto& cache) { pending += cache.poll_all(); });
  if (looks_gpu) {
    if (general_looks.poll_all() != 0) up_front.looks_changes += 1;
    pending += general_looks.pending.size();
  }
  up_front.pending = also_making(pending, false);
  return up_front.pending;
}

void Renderer::wait_up_front() {
  const auto start = std::chrono::steady_clock::now();
  std::size_t waited_for = 0;
  // Goes round again only when the HDR parts have just arrived and their sets were asked, as those
  // need a wait of their own. With wait true, also_making starts no new batch.
  do {
    each_cache(*this, [&](auto& cache) { waited_for += cache.wait_all(); });
    if (looks_gpu) {
      const std::size_t general = general_looks.wait_all();
      up_front.looks_changes += general;
      waited_for += general;
    }
  } while (also_making(0, true) != 0);
  up_front.all_made = true;
  up_front.waited = true;
  up_front.in_play = true;
  engine::log::line("up-front", "every program made: {} sets in all, the first picture of play waited {} ms for the last {}",
                    sets_count(), whole_ms(start), waited_for);
  const auto& counts = gpu_backend::programs::PROGRAM_COUNTS;
  if (counts.from_file || counts.not_held || counts.not_loaded)
    engine::log::line("programs",
                      "{} stages from the programs file, {} it does not hold, {} this machine did not load (those made "
                      "as before)",
                      counts.from_file.load(), counts.not_held.load(), counts.not_loaded.load());
}

// Gives what is still to be waited for; callers come back while it is above zero. The order
// matters: a sweep or batch is closed only once nothing is pending, and a new batch starts only
// after the last is closed.
std::size_t Renderer::also_making(std::size_t pending, bool wait) {
  UpFront& u = up_front;
  // 1. The sweep.
  if (u.sweep && !u.sweep->done) {
    if (u.waits_for_hdr && !hdr_gpu) {
      std::optional<HdrGpu> taken;
      if (hdr_coming) {
        taken = wait ? hdr_coming->recv() : hdr_coming->try_recv();
        // The HDR parts are still being made; the added 1 keeps the sweep open even when every
        // cache is empty of pending sets.
        if (!taken && !wait && !hdr_coming->finished()) return pending + 1;
      }
      hdr_coming.reset();
      // Nothing came and nothing will, so the sweep goes on without HDR instead of waiting for
      // ever.
      if (!taken) {
        engine::log::line("up-front", "every setting: HDR's drawing not made, its sets left out");
        u.waits_for_hdr = false;
      } else {
        hdr_gpu = std::move(taken);
        // Sets asked before the parts came are asked again now. They are not yet in pending, so
        // the added 1 brings the caller back to poll them.
        for (const Prepared& p : u.sweep_sets) ask_keys(set_keys(p));
        return pending + 1;
      }
    }
    if (pending == 0) {
      u.sweep->done = true;
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - u.sweep->start).count();
      engine::log::line("up-front", "every setting made: {} settings, {} sets besides, {:.2f} s after they were asked; {} programs in all",
                        u.sweep->settings, u.sweep->sets, seconds, programs().second);
      // The sets are dropped while the log line's arguments are worked out, so removing the line
      // would also keep the sets.
      if (!u.sweep->keep)
        engine::log::line("up-front", "every setting: {} sets let go (the driver's store keeps their programs)",
                          drop_unmarked(true));
    }
  }
  // 2.
  if (pending != 0) return pending;
  u.busy = false;
  // 3. Whether the programs file gave any stage, once play has drawn.
  if (!u.no_file_stage && u.current) {
    const auto& c = gpu_backend::programs::PROGRAM_COUNTS;
    // True needs a stage the file failed to give: 3 not held and 0 from the file is true, while
    // all counts at 0 is false.
    u.no_file_stage = (c.not_held + c.not_loaded) > 0 && c.from_file == 0;
  }
  // 4. The batch's end.
  if (u.batch) {
    u.batch = false;
    // Reads and zeroes the batch's count in one step. Any stage made the old way ends the further
    // mixes, before the remaining queue is looked at below.
    if (const std::uint64_t old_way = u.translated->exchange(0))
      end_further({fmt::format("a batch of further mixes had to make {} stages the old way", old_way)});
    const bool with_hdr = std::none_of(u.behind.begin(), u.behind.end(), [](const auto& b) { return b.needs_hdr; });
    const std::size_t let_go = drop_unmarked(with_hdr);
    if (!u.batch_made.empty()) {
      engine::log::line("up-front", "behind: {} settings made, {} still to make; {} sets let go (the driver's store keeps their programs)",
                        u.batch_made.size(), u.behind.size(), let_go);
      // Labels wait in batch_made until nothing is pending, so made names no settings whose sets
      // are still under way.
      u.made.insert(u.made.end(), u.batch_made.begin(), u.batch_made.end());
      u.batch_made.clear();
    }
  }
  // 5.
  if (wait || !u.behind_on || u.behind.empty()) return 0;
  // 6.
  if (u.behind.front().further && u.no_file_stage == true) {
    end_further({"no stage came from the programs file"});
    return 0;
  }
  // 7.
  if (!hdr_gpu && std::any_of(u.behind.begin(), u.behind.end(), [](const auto& b) { return b.needs_hdr; })) {
    const bool behind = makes_behind;
    makes_behind = true;
    const bool made = hdr_made(*this);
    makes_behind = behind;
    if (!made) {
      u.waits_for_hdr = true;
      return 1;
    }
  }
  // 8. A batch no larger than the builder pool.
  mark_asked();
  u.batch = true;
  u.all_made = false;
  u.translated->store(0);
  // A batch holds either further mixes or nearer ones, never both, because only the further ones
  // have their old-way stages counted.
  const bool further = u.behind.front().further;
  if (further) OLD_WAY_INTO = u.translated;
  const std::size_t workers = pool_size(engine::processors::usable());
  std::size_t started = 0;
  // With 4 workers and sets that each add one pending entry, it stops after four. Keys already
  // there add nothing, so the loop goes on to the next; one key group may also overshoot the
  // limit.
  while (started < workers && !u.behind.empty() && u.behind.front().further == further) {
    BehindSettings& front = u.behind.front();
    if (!front.singles.empty()) {
      // Moved out before pop_back destroys the element.
      const SetKeys keys = std::move(front.singles.back());
      front.singles.pop_back();
      const std::size_t before = pending_count(*this);
      ask_keys(keys);
      started += pending_count(*this) - before;
    }
    // A mix leaves the queue in the batch that asked its last sets, however
    // few workers the pool has: a small pool would otherwise report it made
    // only by a batch of its own that asks nothing.
    if (front.singles.empty()) {
      u.batch_made.push_back(front.label);
      u.behind.pop_front();
    }
  }
  // Ends the counting, so that stages asked for later are not charged to the further mixes.
  OLD_WAY_INTO.reset();
  // May be 0 when every set was there already; the batch is then closed on the next call.
  return started;
}

// Only the first reason counts; later calls return at once. Nearer settings stay queued: of 5
// waiting with 3 further, 3 are let go and 2 remain.
void Renderer::end_further(NoFurther reason) {
  UpFront& u = up_front;
  if (u.ended) return;
  const std::size_t before = u.behind.size();
  std::erase_if(u.behind, [](const BehindSettings& b) { return b.further; });
  engine::log::line("up-front",
                    "behind: {}: the mixes further than one switch away are not made behind the title and the "
                    "Options this run ({} waiting let go); the settings in force and those one switch away as before",
                    reason.reason, before - u.behind.size());
  // Moved last, since the log line above still reads the reason.
  u.ended = std::move(reason);
}

}  // namespace gpu::renderer

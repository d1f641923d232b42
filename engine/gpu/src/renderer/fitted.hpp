#pragma once
// Fitted caches: one family of pipeline variants, keyed by its variant key,
// each made by a builder on another thread (the builder pool, or a thread of
// its own when the up-front mode is "off") and taken when someone looks at
// it. A builder is first run dry on the asking thread to weigh it: while the
// thread counts, the shared pipeline maker makes nothing and hands out the
// one "counted" pipeline.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/src/channel.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/stop.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/gpu_backend/programs.hpp"
#include "engine/gpu/src/renderer/keys.hpp"
#include "engine/gpu/src/slowed.hpp"

namespace gpu::renderer {

// While present, `pipeline` counts instead of making (see pipelines.hpp).
extern thread_local std::optional<std::uint32_t> COUNTING;
// The asking thread's tally of stages made from text by its jobs.
using Tally = std::shared_ptr<std::atomic<std::uint64_t>>;
extern thread_local Tally OLD_WAY_INTO;

// A renderer's end, shared with the makings it handed to other threads. Once
// asked (the renderer going, or the stop it was made under: the window's
// end), a making not yet begun is dropped unmade and one under way stops
// before its next pipeline, so the renderer's end waits only for the
// pipeline in hand and never for a full queue.
using Ending = engine::stop::Stop;
// The ending of the making this thread runs (none outside one).
extern thread_local const Ending* ENDED_WITH;
// Thrown by the pipeline maker when the making's renderer has gone.
struct NoLongerWanted {};
// Stops the making this thread runs (throws NoLongerWanted) when its renderer
// has gone; nothing outside a making.
inline void stop_if_ended() {
  if (ENDED_WITH && ENDED_WITH->asked()) throw NoLongerWanted{};
}

// The making this thread runs from here to the scope's end belongs to
// `ending` (the one it ran before is back after it).
struct MakingFor {
  const Ending* before;
  explicit MakingFor(const Ending& ending) : before(ENDED_WITH) { ENDED_WITH = &ending; }
  MakingFor(const MakingFor&) = delete;
  MakingFor& operator=(const MakingFor&) = delete;
  ~MakingFor() { ENDED_WITH = before; }
};

// Asks the ending when it goes: the renderer's last field, so that it is the
// first let go. Moved, the end goes with it.
struct EndsFirst {
  Ending ending;
  explicit EndsFirst(Ending e) : ending(std::move(e)) {}
  EndsFirst(EndsFirst&&) noexcept = default;
  EndsFirst& operator=(EndsFirst&& other) noexcept {
    if (this != &other) {
      end();
      ending = std::move(other.ending);
    }
    return *this;
  }
  ~EndsFirst() { end(); }
  void end() { ending.ask(); }
};

// The builder a making runs for a renderer with that ending: dropped (no
// answer) when the renderer has gone before it began; while it runs, the
// pipeline maker stops it once the renderer goes. It takes the asking
// thread's pause first (tests standing in a slow machine).
template <typename V>
std::function<V()> until_ended(std::function<V()> builder, Ending ending,
                               gpu::slowed::Making kind = gpu::slowed::Making::pipelines) {
  return [builder = std::move(builder), ending = std::move(ending), slowed = gpu::slowed::SLOWED,
          kind]() mutable -> V {
    gpu::slowed::pause(slowed, kind);
    if (ending.asked()) throw NoLongerWanted{};
    const MakingFor making(ending);
    return builder();
  };
}

// Tests stand in a system that refuses threads: while above 0, each thread
// start on this thread fails (and lowers it by one).
extern thread_local int REFUSED_STARTS;

// Starts a named thread running `body`, detached or joinable as asked; the
// system's error text when it cannot. A making `behind` play runs behind the
// picture (engine::threads::behind_this).
engine::Result<std::thread> start_thread(const std::string& name, std::function<void()> body, bool behind = false);

// The builder pool's size for the processors the system reports (0: it
// does not tell).
unsigned pool_size(unsigned processors);
// Puts a task on the builder pool's queue, starting the pool on first use;
// false when the queue takes nothing (the task is dropped unrun).
bool to_pool(std::function<void()> task);
// The workers started (tests).
unsigned pool_workers();

// Makes the process's counted pipeline once; later calls return at once.
void make_counted(const gpu::device::Gpu& gpu);
bool counted_made();
// The counted pipeline (empty before it is made).
const gpu_backend::RenderPipeline& counted();

// The builder a job runs: with a tally, adds the stages its run made the old
// way on this thread to it.
template <typename V>
std::function<V()> watched(std::function<V()> builder, Tally tally) {
  if (!tally) return builder;
  return [builder = std::move(builder), tally = std::move(tally)]() mutable {
    const std::uint64_t before = gpu_backend::programs::OLD_WAY;
    V value = builder();
    tally->fetch_add(gpu_backend::programs::OLD_WAY - before);
    tally.reset();
    return value;
  };
}

// ---- Keys in messages and in hash maps --------------------------------------

inline std::string debug_form(bool b) { return b ? "true" : "false"; }
inline std::string debug_form(std::uint8_t v) { return std::to_string(v); }
inline std::string debug_form(Paths p) { return picture::to_string(p); }
inline std::string debug_form(OutputPaths p) { return picture::to_string(p); }
inline std::string debug_form(Ways w) { return looks::to_string(w); }
inline std::string debug_form(const Ordered& o) { return to_string(o); }
inline std::string debug_form(TextureFormat f) { return gpu_backend::format_name(f); }
inline std::string debug_form(const std::optional<bool>& b) {
  return b ? "Some(" + debug_form(*b) + ")" : std::string("None");
}
template <typename... T>
std::string debug_form(const std::tuple<T...>& t) {
  std::string out = "(";
  std::apply([&](const auto&... field) {
    std::size_t i = 0;
    ((out += (i++ ? ", " : "") + debug_form(field)), ...);
  }, t);
  return out + ")";
}

inline std::size_t hash_part(bool b) { return b; }
inline std::size_t hash_part(std::uint8_t v) { return v; }
inline std::size_t hash_part(Paths p) { return p.bits; }
inline std::size_t hash_part(OutputPaths p) { return p.bits; }
inline std::size_t hash_part(Ways w) { return w.bits; }
inline std::size_t hash_part(TextureFormat f) { return static_cast<std::size_t>(f); }
inline std::size_t hash_part(const std::optional<bool>& b) { return b ? 1 + *b : 0; }
inline std::size_t hash_part(const Ordered& o) {
  if (const auto* s = std::get_if<OrderedScene>(&o)) return 0x100 | s->looks << 1 | s->lit;
  if (const auto* m = std::get_if<OrderedMarks>(&o)) return 0x200 | hash_part(m->target);
  return 0x300;
}
template <typename... T>
std::size_t hash_part(const std::tuple<T...>& t) {
  std::size_t h = 0xcbf29ce484222325ull;
  std::apply([&](const auto&... field) { ((h = (h ^ hash_part(field)) * 0x100000001b3ull), ...); }, t);
  return h;
}
struct KeyHash {
  template <typename K>
  std::size_t operator()(const K& k) const noexcept {
    return hash_part(k);
  }
};

// ---- The cache --------------------------------------------------------------

template <typename K, typename V>
struct Fitted {
  struct Pending {
    engine::channel::Awaited<V> answer;
    std::chrono::steady_clock::time_point start;
  };

  // The renderer's end (one of its own by default, never asked: its makings
  // run to the end whatever happens).
  Ending ending;
  std::unordered_map<K, std::optional<V>, KeyHash> made{};
  std::unordered_map<K, Pending, KeyHash> pending{};
  std::unordered_map<K, std::uint32_t, KeyHash> weights{};
  std::optional<std::unordered_set<K, KeyHash>> marked{};
  std::uint64_t changes = 0;

  // Launches the builder for a key neither made nor on its way, under the
  // run's up-front mode.
  void ask(const K& key, std::function<V()> builder) { ask_in(fit_mode(), key, std::move(builder)); }

  void ask_in(std::uint8_t mode, const K& key, std::function<V()> builder) {
    changes += 1;
    // Weigh: a dry run that makes nothing while the thread counts.
    std::uint32_t weight = 1;
    if (counted_made()) {
      COUNTING = 0u;
      static_cast<void>(builder());
      const std::optional<std::uint32_t> count = COUNTING;
      COUNTING.reset();
      if (count && *count > 0) weight = *count;
    }
    weights[key] = weight;
    Tally tally = OLD_WAY_INTO;
    // The job owns the sending end: dropped unrun or unwinding, it closes
    // the channel and the key reads as failed; a builder that fails answers
    // nothing.
    auto [job, answer] =
        engine::channel::awaited<V>(until_ended<V>(watched<V>(std::move(builder), std::move(tally)), ending));
    if (mode == 0) {
      auto started = start_thread("fitted pipelines", std::move(job), true);
      if (!started) {
        engine::log::line("pipelines", "no thread for the pipelines fitted to {} ({}): the general ones draw it",
                          debug_form(key), started.error());
        made[key] = std::nullopt;
        return;
      }
      started->detach();
    } else {
      to_pool(std::move(job));
    }
    pending.insert_or_assign(key, Pending{std::move(answer), std::chrono::steady_clock::now()});
  }

  bool asked(const K& key) const { return made.contains(key) || pending.contains(key); }

  // Takes the key's answer if one is due, then gives the made value.
  const V* get(const K& key, bool poll) {
    if (auto p = pending.find(key); p != pending.end()) {
      std::optional<V> value;
      bool gone = false;
      if (poll) {
        value = p->second.answer->try_recv();
        if (!value) {
          if (!p->second.answer->finished()) return nullptr;
          gone = true;
        }
      } else {
        value = p->second.answer->recv();
        gone = !value;
      }
      if (gone) {
        // Stopped by the renderer's end, they are simply not wanted any more.
        if (!ending.asked())
          engine::log::line("pipelines", "the pipelines fitted to {} could not be made: the general ones draw it",
                            debug_form(key));
        made[key] = std::nullopt;
      } else {
        const auto now = std::chrono::steady_clock::now();
        const auto start = p->second.start;
        const std::uint64_t ms =
            now < start ? 0 : static_cast<std::uint64_t>(
                                  std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
        engine::log::line("pipelines", "fitted to {} made in {} ms", debug_form(key), ms);
        made[key] = std::move(value);
      }
      pending.erase(p);
      changes += 1;
    }
    if (auto m = made.find(key); m != made.end() && m->second) return &*m->second;
    return nullptr;
  }

  void mark() {
    std::unordered_set<K, KeyHash> keys;
    keys.reserve(made.size() + pending.size());
    for (const auto& [k, v] : made) keys.insert(k);
    for (const auto& [k, v] : pending) keys.insert(k);
    marked = std::move(keys);
  }

  std::size_t drop_unmarked() {
    if (!marked) return 0;
    std::unordered_set<K, KeyHash> keep = std::move(*marked);
    marked.reset();
    changes += 1;
    std::size_t removed = 0;
    for (auto it = made.begin(); it != made.end();) {
      if (keep.contains(it->first)) {
        ++it;
      } else {
        it = made.erase(it);
        ++removed;
      }
    }
    std::erase_if(weights, [&](const auto& w) { return !keep.contains(w.first) && !pending.contains(w.first); });
    return removed;
  }

  std::pair<std::uint64_t, std::uint64_t> weighed() const {
    auto w = [&](const K& k) -> std::uint64_t {
      auto f = weights.find(k);
      return f == weights.end() ? 1 : f->second;
    };
    std::uint64_t made_sum = 0, pending_sum = 0;
    for (const auto& [k, v] : made) made_sum += w(k);
    for (const auto& [k, v] : pending) pending_sum += w(k);
    return {made_sum, made_sum + pending_sum};
  }

  std::size_t wait_all() {
    std::vector<K> keys;
    for (const auto& [k, v] : pending) keys.push_back(k);
    for (const K& k : keys) get(k, false);
    return keys.size();
  }

  std::size_t poll_all() {
    std::vector<K> keys;
    for (const auto& [k, v] : pending) keys.push_back(k);
    for (const K& k : keys) get(k, true);
    return pending.size();
  }
};

}  // namespace gpu::renderer

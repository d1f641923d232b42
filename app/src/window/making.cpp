/*
 * Drives the making of GPU programs ahead of need and reports how far it has come. plan compares
 * the mix in force with the recorded one and asks the Maker for its neighbours, walk widens from
 * the mix that plan left in the Planning, and progress polls the Maker, fills the game's fields
 * and hands names to the record. All three work on one Planning, and walk does nothing until plan
 * has set its mixes. MakingNow carries the facts of a single refresh.
 */
#include "app/src/window/making.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "game/src/screens/options/graphics_page.hpp"

namespace quellmoor_vantorel::window {
namespace {

namespace page = game::screens::options::graphics_page;
using std::chrono::steady_clock;

// The walk's steps in one refresh: a frame never pays for the whole walk.
constexpr int WALK_STEPS = 16;
// An every-setting making whose names the record knows shows no progress
// before this: the system's store may give them back at once.
constexpr std::chrono::seconds QUIET{2};

// Gives 0 when the times are in the wrong order, so a log line shows no negative span.
double seconds(steady_clock::time_point from, steady_clock::time_point to) {
  return to < from ? 0.0 : std::chrono::duration<double>(to - from).count();
}

// Keeps the order of the mixes, so the settings in force stay first, as every_setting expects.
std::vector<MixSettings> settings_of_all(const std::vector<NamedMix>& mixes, const MakingNow& now) {
  std::vector<MixSettings> all;
  all.reserve(mixes.size());
  for (const NamedMix& m : mixes) {
    all.push_back(settings_of(m.name, m.mix, now.profiles, now.looks, now.profiles ? now.headroom : 1.0f));
  }
  return all;
}

}  // namespace

// The share counts from the making's start, so programs made earlier do not fill it. With made 30,
// wanted 80 and at_start 20 it is 10 of 60, and 10000 / 60 gives 166. When wanted grows the share
// can fall; the last value is then kept. The floor of 1 avoids a division by zero when nothing is
// wanted beyond the start.
std::uint32_t progress_of(std::uint32_t last, std::uint64_t made, std::uint64_t wanted, std::uint64_t at_start) {
  const std::uint64_t done = made > at_start ? made - at_start : 0;
  const std::uint64_t to_do = std::max<std::uint64_t>(wanted > at_start ? wanted - at_start : 0, 1);
  const std::uint64_t now = std::min<std::uint64_t>(done * 1000 / to_do, 999);
  return std::max<std::uint32_t>(last, static_cast<std::uint32_t>(now));
}

// Steps each row on its own from `before` until it gives `after` or a picture already met. Without
// `met`, a row that wraps round or whose step changes nothing would loop for ever.
std::optional<int> switched_row(const engine::picture::Picture& before, const engine::picture::Picture& after,
                                std::uint32_t height) {
  for (int row = 0; row < static_cast<int>(page::ROWS.size()); ++row) {
    std::vector<engine::picture::Picture> met{before};
    engine::picture::Picture at = before;
    for (;;) {
      at = page::step_picture(at, row, 1, height);
      if (at == after) return row;
      if (std::find(met.begin(), met.end(), at) != met.end()) break;
      met.push_back(at);
    }
  }
  return std::nullopt;
}

void plan(Planning& planning, Maker& maker, Prepared& record, const MakingNow& now) {
  const Mix current{now.values.picture, now.values.black_level, now.values.hdr};
  // False at the first call, when nothing is recorded yet; planned_once covers that case.
  const bool changed = planning.recorded && !same_programs(*planning.recorded, current);
  const bool keep = now.every && *now.every;
  // An empty `every` turns planning off, and with keep only the first pass plans. While the
  // renderer has no up-front record planned_once stays false, so the first plan waits for it.
  if (now.every && maker.has_up_front() && (!planning.planned_once || (changed && !keep))) {
    std::optional<int> row;
    if (changed && !(planning.recorded->picture == current.picture)) {
      // The row found becomes the cursor to sort by. A change of black level or HDR alone leaves
      // the list unsorted.
      row = switched_row(planning.recorded->picture, current.picture, now.height);
    }
    const std::vector<MixSettings> mixes =
        settings_of_all(one_switch_from(current, now.height, row.has_value(), row.value_or(0)), now);
    // Asking for everything at once belongs to the first plan alone. Later plans go through
    // behind, with `fresh` set so that the queue of the previous mix is dropped.
    const bool every =
        !planning.planned_once && (keep || (record.first_start && now.holds != FirstStartHolds::InForceOnly));
    if (every) {
      if (now.up_front == 2) maker.every_setting(mixes, now.size, keep, record);
    } else if (now.up_front == 2) {
      maker.behind(mixes, now.size, record, true, false);
    }
    planning.planned_once = true;
    if (keep) {
      planning.mixes.reset();
    } else {
      planning.mixes = Mixes::from(current, now.height);
    }
  }
  // Stored last, since the comparison and switched_row above need the mix of the refresh before.
  planning.recorded = current;
}

void walk(Planning& planning, Maker& maker, const Prepared& record, const MakingNow& now) {
  if (!now.values.title_or_options || !planning.mixes) return;
  Mixes& m = *planning.mixes;
  if (m.stack.empty() && m.expansion.empty()) return;
  if (!maker.further_behind()) return;
  std::vector<MixSettings> fresh;
  // A step either looks at one mix or opens the next one of the expansion, so the limit bounds
  // both kinds of work.
  for (int step = 0; step < WALK_STEPS; ++step) {
    if (!m.stack.empty()) {
      auto [reason, mix] = std::move(m.stack.back());
      m.stack.pop_back();
      ++m.looked_at;
      MixSettings settings = settings_of(reason, mix, now.profiles, now.looks, now.profiles ? now.headroom : 1.0f);
      const std::vector<std::uint64_t> keys = maker.sets_of(settings, now.size);
      // A mix whose list of sets was met before is not expanded again, so switches that lead back
      // do not restart the walk.
      if (m.lists_seen.insert(list_hash(keys)).second) m.expansion.emplace_back(m.distance, mix);
      // One unseen key is enough to queue the mix. Its keys are then all marked, so a later mix of
      // the same sets brings nothing.
      if (std::any_of(keys.begin(), keys.end(), [&](std::uint64_t k) { return !m.keys_seen.contains(k); })) {
        m.keys_seen.insert(keys.begin(), keys.end());
        ++m.brought_new;
        if (m.distance > 0) settings.mix.names = {fmt::format("{} away: {}", m.distance, reason)};
        fresh.push_back(std::move(settings));
      }
    } else if (!m.expansion.empty()) {
      // Taken from the front while new mixes join at the back, so the walk goes by distance: the
      // mix in force at 0, its neighbours at 1, theirs at 2.
      auto [distance, mix] = std::move(m.expansion.front());
      m.expansion.pop_front();
      m.stack.clear();
      for (NamedMix& n : one_switch_from(mix, m.height, false, 0)) m.stack.emplace_back(std::move(n.name), n.mix);
      m.distance = distance + 1;
    } else {
      break;
    }
  }
  if (!fresh.empty() && now.up_front == 2 && maker.further_behind()) {
    maker.behind(fresh, now.size, record, false, true);
  }
  if (m.stack.empty() && m.expansion.empty()) {
    engine::log::line("prepared",
                      "every mix of settings the menus reach: {} looked at, {} distinct sets of programs; {} settings "
                      "wait to be made behind the title and the Options",
                      m.looked_at, m.keys_seen.size(), maker.behind_length());
  }
}

void progress(Planning& planning, Maker& maker, Prepared& record, play::FromDrawing& out, const MakingNow& now) {
  if (now.up_front == 0) return;
  Progress& p = planning.progress;
  (void)maker.making();
  // Programs are counted again only when the caches' change counter has moved; counted_at starts
  // empty, so the first call counts.
  if (p.counted_at != maker.cache_changes()) {
    p.counts = maker.programs();
    p.counted_at = maker.cache_changes();
  }
  const std::vector<std::string>& asked = maker.asked();
  // Copies just the names asked since the last call. The min keeps the iterator inside the list
  // should it have become shorter.
  std::vector<std::string> names(asked.begin() + static_cast<std::ptrdiff_t>(std::min(p.asked_seen, asked.size())),
                                 asked.end());
  p.asked_seen = asked.size();
  if (!maker.has_up_front()) {
    out.making = 1;
    out.making_thousandths = 0;
    out.making_scale = 0;
    out.new_programs = record.store_kept;
  } else if (maker.every_setting_under_way()) {
    if (!p.start) {
      p.start = now.now;
      p.made_at_start = p.counts.first;
    }
    for (std::string& name : names) {
      if (!record.lists(name)) p.came_unlisted = true;
      record.pending.push_back(std::move(name));
    }
    // While every name so far is in the record, the first 2 seconds report no making. This return
    // also leaves renderer_busy and pack_state as they were, and the newly made names with the
    // maker until a later refresh.
    if (!p.came_unlisted && now.now - *p.start < QUIET) {
      out.making = 0;
      return;
    }
    if (!std::exchange(p.line_printed, true)) {
      engine::log::line("prepared", "programs being made from {:.2f} s after the window opened: {} of {}{}",
                        seconds(now.since, now.now), p.counts.first, p.counts.second,
                        p.came_unlisted ? "" : " (made before by the record, yet not back from the system's store in time)");
    }
    p.thousandths = progress_of(p.thousandths, p.counts.first, p.counts.second, p.made_at_start);
    out.making = 1;
    out.making_thousandths = p.thousandths;
    out.making_scale = 1000;
    out.new_programs = p.under_way && p.came_unlisted && record.store_kept;
  } else {
    for (std::string& name : names) record.pending.push_back(std::move(name));
    // Pending names are written down only here, once the every-setting making is no longer under
    // way.
    const std::size_t added = record.record(std::exchange(record.pending, {}));
    // Emptying the start makes this block run once per making, and lets a later making take its
    // own start.
    if (auto started = std::exchange(p.start, std::nullopt)) {
      p.under_way = false;
      if (p.line_printed) {
        engine::log::line("prepared", "every program made {:.2f} s after the window opened ({} programs), held {:.2f} s; {} settings new",
                          seconds(now.since, now.now), p.counts.second, seconds(*started, now.now), added);
      }
    }
    out.making = 0;
    out.new_programs = false;
  }
  out.renderer_busy = maker.busy();
  out.pack_state = maker.pack_state();
  (void)record.record(maker.newly_made());
}

}  // namespace quellmoor_vantorel::window

/*
 * Counts, checks, makes or lists the distinct sets of GPU programs needed by the mixes reachable
 * from the one in force. `wanted` turns EVERY_MIX into a walk and `ask` runs it: `walk_all`
 * gathers the set keys and the mixes that first needed a new one, and the chosen mode works from
 * that result. A `Reading` carries the renderer, the looks and the size along, so that the walk
 * and the check derive keys in the same way. One start time is handed through, so the seconds
 * logged by a mode include the walk before it.
 */
#include "app/src/headless/every_mix.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/src/window/screen.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/utf8.hpp"
#include "engine/gpu/src/lay.hpp"
#include "game/src/screens/options/graphics_page.hpp"

namespace quellmoor_vantorel::headless {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// What the walk reads of the run for each mix.
struct Reading {
  // References into the arguments of `ask`: a `Reading` must not outlive that call.
  gpu::renderer::Renderer& renderer;
  const EveryMix& walk;
  const engine::looks::Looks& looks;
  std::uint32_t width, height;

  // Of the room's two numbers only the second is used here: a room of 2 now and 4 at the most
  // hands over 4.
  window::MixSettings settings(std::string name, const window::Mix& mix) const {
    // Without a known room the mixes have no HDR profile.
    const float most = walk.room ? walk.room->second : 1.0f;
    return window::settings_of(std::move(name), mix, walk.room ? std::optional(walk.profiles) : std::nullopt, looks,
                               most);
  }
  // The mix's set keys, a list without repeats.
  std::vector<std::uint64_t> keys(const window::MixSettings& s) const {
    // Keys are asked for the run's own size but in the window's PICTURE_FORMAT, even when the
    // run's target has another format.
    std::vector<std::uint64_t> all = renderer.sets_of(s.mix, width, height, window::PICTURE_FORMAT);
    std::vector<std::uint64_t> once;
    std::set<std::uint64_t> met;
    // Keeps the order in which keys first come: 7, 3, 7 becomes 7, 3. The walk hashes this list to
    // know a mix whose needs it has met before.
    for (std::uint64_t k : all)
      if (met.insert(k).second) once.push_back(k);
    return once;
  }
};

// The app's walk: each mix looked at once per distinct list of sets, and
// the mixes that first needed a set.
struct Walked {
  window::Mixes mixes;
  std::vector<window::MixSettings> first_askers;
};

// Walks outward breadth first. The stack holds mixes still to be looked at, the expansion queue
// those whose neighbours are still to be made; the stack is emptied before the next queue entry is
// taken, so mixes fewer switches away are expanded first. It ends when both are empty.
Walked walk_all(const Reading& r, const window::Mix& in_force, std::uint32_t picture_height) {
  Walked w{window::Mixes::from(in_force, picture_height), {}};
  window::Mixes& m = w.mixes;
  for (;;) {
    if (!m.stack.empty()) {
      // Moved out before the pop destroys the entry. `mix` stays usable below, as only the name is
      // moved on.
      auto [name, mix] = std::move(m.stack.back());
      m.stack.pop_back();
      ++m.looked_at;
      window::MixSettings settings = r.settings(std::move(name), mix);
      const std::vector<std::uint64_t> keys = r.keys(settings);
      // Only a mix with a list of sets not met before is queued for expansion. This bounds the
      // walk: many mixes share a list, and expanding each of them would multiply the work.
      if (m.lists_seen.insert(window::list_hash(keys)).second) m.expansion.emplace_back(m.distance, mix);
      bool added = false;
      // The insert stands left of the `||`: the other way round, the first new key would stop the
      // later ones from being recorded.
      for (std::uint64_t k : keys) added = m.keys_seen.insert(k).second || added;
      if (added) {
        ++m.brought_new;
        // A later mix that needs nothing new is left out, so these mixes together still cover
        // every key seen.
        w.first_askers.push_back(std::move(settings));
      }
    } else if (!m.expansion.empty()) {
      auto [distance, mix] = std::move(m.expansion.front());
      m.expansion.pop_front();
      for (window::NamedMix& n : window::one_switch_from(mix, m.height, false, 0))
        m.stack.emplace_back(std::move(n.name), n.mix);
      // The neighbours just stacked are one switch further out than the mix they came from; the
      // distance is stored with those that get queued in turn.
      m.distance = distance + 1;
    } else {
      return w;
    }
  }
}

// Every picture the Graphics page reaches, with each HDR choice from the
// one in force on: the sets they need and those the walk did not reach.
void check(const Reading& r, const Walked& walked, const window::Mix& in_force, std::uint32_t picture_height,
           Clock::time_point start) {
  namespace page = game::screens::options::graphics_page;
  // This search comes from the page itself and not from the walk, so the two can be compared.
  const std::vector<engine::picture::Picture> pictures = page::every_reachable(in_force.picture, picture_height);
  std::set<std::uint64_t> all, missed;
  for (const engine::picture::Picture& picture : pictures) {
    for (std::uint8_t i = 0; i < 3; ++i) {
      window::Mix mix{picture, in_force.black_level, in_force.hdr};
      // Starts at the mode in force and wraps round: from 2 it gives 2, 0, 1.
      mix.hdr.mode = static_cast<std::uint8_t>((in_force.hdr.mode + i) % 3);
      for (std::uint64_t k : r.keys(r.settings("check", mix))) {
        all.insert(k);
        // `missed` is a set, so a key that several pictures need counts once.
        if (!walked.mixes.keys_seen.contains(k)) missed.insert(k);
      }
    }
  }
  engine::log::line("every-mix",
                    "check: every mix walked whole: {} mixes ({} pictures of the Graphics page), {} distinct sets of "
                    "programs; the app's walk missed {} (in {:.1f} s)",
                    pictures.size() * 3, pictures.size(), all.size(), missed.size(), seconds_since(start));
}

// Asks for every first asker's sets, then waits until nothing is being made
// or the run's deadline passes.
void make(const Reading& r, const Walked& walked, Clock::time_point start) {
  gpu::renderer::Renderer& renderer = r.renderer;
  std::vector<gpu::renderer::Mix> mixes;
  for (const window::MixSettings& s : walked.first_askers) mixes.push_back(s.mix);
  // One first asker per new key is enough: every key of the walk belongs to at least one of these
  // mixes.
  renderer.prepare_also(mixes, r.width, r.height, true);
  for (;;) {
    // Both must hold: no set counted as being made, and the builder no longer busy. This is tested
    // before the deadline, so work that is finished just as time runs out still counts as made.
    if (renderer.up_front_making() == 0 && !renderer.up_front.busy) break;
    if (Clock::now() >= r.walk.deadline) {
      const auto [made, asked] = renderer.programs();
      engine::log::line("every-mix", "NOT every program made by the run's deadline: {} of {} programs after {:.1f} s",
                        made, asked, seconds_since(start));
      // Passing the deadline is only logged; the run goes on with the programs made so far.
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  engine::log::line("every-mix",
                    "every program made: {} distinct sets of programs ({} asked besides the run's own), {} programs, "
                    "in {:.1f} s",
                    walked.mixes.keys_seen.size(), renderer.up_front.besides.size(), renderer.programs().first,
                    seconds_since(start));
}

// Asks for every first asker's sets, so that the program store lists their
// texts, and makes the small pictures' laying for both output formats.
void list(const Reading& r, const Walked& walked, Clock::time_point start) {
  gpu::renderer::Renderer& renderer = r.renderer;
  std::vector<gpu::renderer::Mix> mixes;
  for (const window::MixSettings& s : walked.first_askers) mixes.push_back(s.mix);
  renderer.prepare_also(mixes, r.width, r.height, true);
  // A run's target has one of these two formats, depending on HDR. Both are made here, so that the
  // listing does not depend on which one this run uses.
  gpu::lay::Lay lay = gpu::lay::Lay::make_parts(renderer.gpu.device);
  lay.make(renderer.gpu, gpu_backend::TextureFormat::rgba16float);
  lay.make(renderer.gpu, gpu_backend::TextureFormat::rgba8unorm);
  engine::log::line("every-mix",
                    "every program text listed: {} distinct sets of programs ({} asked besides the run's own) and the "
                    "small pictures' laying, in {:.1f} s",
                    walked.mixes.keys_seen.size(), renderer.up_front.besides.size(), seconds_since(start));
}

}  // namespace

std::optional<EveryMix> EveryMix::wanted(const Options& options, const engine::hdr::Looks& profiles,
                                         Clock::time_point deadline) {
  const char* value = std::getenv("EVERY_MIX");
  // Unset or not valid UTF-8 ends quietly; only a readable but unknown word is logged below.
  if (!value || !engine::utf8::valid(value)) return std::nullopt;
  const std::string_view text = value;
  // Starts as `count`, so that word needs no branch of its own and only has to be let past the
  // last test.
  EveryMix walk{profiles, deadline, options.hdr, Mode::count};
  if (text == "make") {
    walk.mode = Mode::make;
  } else if (text == "check") {
    walk.mode = Mode::check;
  } else if (text == "list") {
    walk.mode = Mode::list;
  } else if (text != "count") {
    engine::log::line("every-mix", "EVERY_MIX={}: not make, count, check or list; left out", text);
    return std::nullopt;
  }
  return walk;
}

void EveryMix::ask(EveryMix walk, gpu::renderer::Renderer& renderer, const window::Mix& in_force,
                   std::uint32_t picture_height, std::uint32_t width, std::uint32_t height,
                   const engine::looks::Looks& looks) {
  const Clock::time_point start = Clock::now();
  const Reading r{renderer, walk, looks, width, height};
  // The walk comes first in every mode; `count` has nothing more to do after the line logged
  // below.
  const Walked walked = walk_all(r, in_force, picture_height);
  const std::string room = walk.room ? fmt::format("HDR's room {} now, {} at the most", walk.room->first,
                                                   walk.room->second)
                                     : std::string("a screen with no room above white");
  engine::log::line("every-mix",
                    "{} mixes looked at, {} distinct sets of programs, first asked by {} mixes ({}x{}, {}; read in "
                    "{:.2f} s)",
                    walked.mixes.looked_at, walked.mixes.keys_seen.size(), walked.first_askers.size(), width, height,
                    room, seconds_since(start));
  if (walk.mode == Mode::check) check(r, walked, in_force, picture_height, start);
  if (walk.mode == Mode::make) make(r, walked, start);
  if (walk.mode == Mode::list) {
    list(r, walked, start);
    // The order matters: the run's writers empty their buffers first, then the C streams are
    // flushed, since `_Exit` runs no destructors or exit handlers that would do either.
    if (walk.before_ending) walk.before_ending();
    std::fflush(nullptr);
    // The renderer's builder threads still run: the process ends without
    // letting go of anything.
    std::_Exit(0);
  }
}

}  // namespace quellmoor_vantorel::headless

/*
 * Lets a test drive the window's drawing without a card. Public fields work in both directions:
 * the test sets the answers before a call, and reads what was handed over afterwards. The calls
 * list keeps the order across methods, so a test can check sequence as well as content. Answers
 * stay as set until the test changes them, except for the drawables and the newly made names,
 * which are used up.
 */
#pragma once
// A renderer double for the window's drawing: it records every call by
// name, answers what the test sets, and draws nothing.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/src/window/window_draw.hpp"

namespace quellmoor_vantorel::window::testing {

struct Recording : Drawer {
  // Holds only calls that pass through note. The const questions, and also waited, sets_of,
  // further_behind and newly_made, answer without leaving an entry.
  std::vector<std::string> calls;
  std::vector<std::optional<std::pair<std::uint32_t, std::uint32_t>>> drawables;  // one a refresh; empty: 64×48
  bool repeat = false;
  std::uint8_t ways = 1;
  std::pair<std::uint64_t, std::uint64_t> counts{};
  std::size_t textures_seen = 0;  // texture changes taken
  std::vector<std::optional<HdrHanded>> hdrs;
  // The making.
  bool up_front = true;
  bool done_before = true;
  bool still_making = false;
  // Answers both every_setting_under_way and busy, so the two cannot differ here.
  bool under_way = false;
  bool further = true;
  std::uint8_t pack = 2;
  std::pair<std::uint64_t, std::uint64_t> made_wanted{};
  std::uint64_t changes = 0;
  std::vector<std::string> asked_texts;
  std::vector<std::string> made_now;
  // Grows by the number of mixes in each behind call. Nothing here lowers it, so a test that wants
  // the queue to drain sets it itself.
  std::size_t queued = 0;
  std::vector<std::vector<std::string>> every_asked;   // the mixes' names of each every-setting ask
  std::vector<std::vector<std::string>> behind_asked;  // of each behind queueing
  // Returned for any settings and size, so all mixes look alike until the test changes the list.
  std::vector<std::uint64_t> keys{1};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;  // the picture's, as handed

  void note(std::string call) { calls.push_back(std::move(call)); }
  std::optional<std::pair<std::uint32_t, std::uint32_t>> next_drawable() override {
    note("next_drawable");
    if (drawables.empty()) return std::pair<std::uint32_t, std::uint32_t>{64, 48};
    // Copied before the erase, which would leave a reference dangling. An entry of nullopt means
    // no drawable for that refresh; once the list runs out, 64×48 is answered again.
    auto d = drawables.front();
    drawables.erase(drawables.begin());
    return d;
  }
  // The size stays 64×48 even when next_drawable has just answered another one.
  Target drawable_view() override { note("drawable_view"); return {{}, 64, 48}; }
  void present() override { note("present"); }
  void sync_textures(engine::draw2d::Textures& t) override {
    note("sync_textures");
    textures_seen += t.changes.size();
    // Clearing takes the changes over, so the next call counts only new ones.
    t.changes.clear();
  }
  void set_flames(const gpu::flames::Flames&) override { note("set_flames"); }
  void set_hdr(std::optional<HdrHanded> hdr) override { note("set_hdr"); hdrs.push_back(std::move(hdr)); }
  bool repeats(const engine::scene::Frames&, const engine::draw2d::Canvas&, std::pair<std::uint32_t, std::uint32_t>,
               float) override {
    note("repeats");
    return repeat;
  }
  std::uint8_t way(bool, std::pair<std::uint32_t, std::uint32_t>) override { note("way"); return ways; }
  Target held_picture() override { note("held_picture"); return {}; }
  void show(const Target&) override { note("show"); }
  void draw_coming(const engine::draw2d::Canvas&, const Target&) override { note("draw_coming"); }
  void ask(const engine::scene::Frame&) override { note("ask"); }
  std::pair<std::uint64_t, std::uint64_t> again_counts() const override { return counts; }
  // Code driven with this double has to cope with a null card and a null renderer.
  const gpu::device::Gpu* gpu() const override { return nullptr; }
  gpu::renderer::Renderer* renderer() override { return nullptr; }
  void set_sizes(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& list) override {
    note("set_sizes");
    // Replaces the earlier list, so only the latest sizes can be checked.
    sizes = list;
  }

  bool has_up_front() const override { return up_front; }
  bool waited() override { return done_before; }
  bool making() override { note("making"); return still_making; }
  void wait() override { note("wait"); }
  void every_setting(const std::vector<MixSettings>& mixes, std::pair<std::uint32_t, std::uint32_t>, bool,
                     const Prepared&) override {
    note("every_setting");
    std::vector<std::string> names;
    // Only the first name is kept. A mix without names throws here, which makes the test fail
    // instead of recording a gap.
    for (const auto& m : mixes) names.push_back(m.mix.names.at(0));
    every_asked.push_back(names);
  }
  void behind(const std::vector<MixSettings>& mixes, std::pair<std::uint32_t, std::uint32_t>, const Prepared&, bool,
              bool) override {
    note("behind");
    std::vector<std::string> names;
    for (const auto& m : mixes) names.push_back(m.mix.names.at(0));
    behind_asked.push_back(names);
    queued += mixes.size();
  }
  std::vector<std::uint64_t> sets_of(const MixSettings&, std::pair<std::uint32_t, std::uint32_t>) override {
    return keys;
  }
  bool further_behind() override { return further; }
  std::size_t behind_length() const override { return queued; }
  std::pair<std::uint64_t, std::uint64_t> programs() override { note("programs"); return made_wanted; }
  std::uint64_t cache_changes() const override { return changes; }
  const std::vector<std::string>& asked() const override { return asked_texts; }
  bool every_setting_under_way() const override { return under_way; }
  bool busy() const override { return under_way; }
  std::uint8_t pack_state() const override { return pack; }
  // Hands the names out once and leaves the list empty, so a second call returns nothing new.
  std::vector<std::string> newly_made() override { return std::exchange(made_now, {}); }
};

}  // namespace quellmoor_vantorel::window::testing

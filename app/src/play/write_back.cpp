/*
 * Brings the settings file into line with what the game changed while running. Each step first
 * handles full screen alone, then decides whether it belongs to an options phase, gathers the host
 * and display keys that differ from the file, and writes them with the game's options as one
 * batch. Inside the Options screen a difference has to outlast a counter; leaving the menus or a
 * raised flag writes at once. Counters, phase and last written options live in State, so the
 * delays are measured in calls of step.
 */
#include "app/src/play/write_back.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/setting_values.hpp"
#include "engine/core/src/window.hpp"
#include "game/src/screens/logos.hpp"

namespace quellmoor_vantorel::play::write_back {

namespace {

using engine::setting_values::trim;

// A key absent from the file reads as `missing`, so a value at its default is no difference:
// without "fullscreen" and with full screen off, "off" meets "off" and nothing is written.
std::string file_value(const engine::settings::Settings& settings, std::string_view key, std::string_view missing) {
  const auto raw = settings.get(key);
  return raw ? std::string(trim(*raw)) : std::string(missing);
}

bool in_menus(game::GameState s) { return s == game::GameState::SaveScreen || s == game::GameState::Options; }

// The texts the file's display keys are read from.
std::string display_text(const engine::settings::Settings& settings) {
  // This text serves only to detect change. Unset keys are left out, so adding or removing one
  // alters it too.
  std::string text;
  const auto add = [&](std::string_view key, const std::string& value) {
    text.append(key).append("=").append(value).append("\n");
  };
  for (const auto& [key, value] : settings.under("black_level")) add(key, value);
  for (const auto* key : {"hdr", "hdr_peak"}) {
    if (const auto value = settings.get(key)) add(key, *value);
  }
  // A default picture is built once, just for its key names.
  static const Pairs picture_keys = engine::picture::Picture{}.keys();
  for (const auto& [key, unused] : picture_keys) {
    if (const auto value = settings.get(key)) add(key, *value);
  }
  return text;
}

}  // namespace

DisplayChanges display_changes(State& s, const engine::settings::Settings& settings) {
  // With no display keys in the file the text equals the initial display_read_from; the still
  // empty file_black_level is what forces the first parse then.
  if (std::string text = display_text(settings); text != s.display_read_from || s.file_black_level.empty()) {
    s.file_black_level = engine::black_level::BlackLevel::from_settings(settings).keys();
    s.file_hdr = engine::hdr::Hdr::from_settings(settings).keys();
    s.file_picture = engine::picture::Picture::from_settings(settings).keys();
    s.display_read_from = std::move(text);
  }
  DisplayChanges out;
  // Black level: its keys vary with the colours set.
  const Pairs ours = s.black_level.keys();
  for (const auto& file_pair : s.file_black_level) {
    const auto& key = file_pair.first;
    if (std::none_of(ours.begin(), ours.end(), [&](const auto& p) { return p.first == key; }))
      out.removals.push_back(key);
  }
  // The whole pair is looked up, so a key new to the file and a key with another value both become
  // sets.
  for (const auto& pair : ours) {
    if (std::find(s.file_black_level.begin(), s.file_black_level.end(), pair) == s.file_black_level.end())
      out.sets.push_back(pair);
  }
  // HDR and picture: the same keys in the same order, compared by position.
  const auto by_position = [&](const Pairs& ours_in_order, const Pairs& theirs) {
    for (std::size_t i = 0; i < ours_in_order.size(); ++i) {
      if (i >= theirs.size() || ours_in_order[i].second != theirs[i].second) out.sets.push_back(ours_in_order[i]);
    }
  };
  by_position(s.hdr.keys(), s.file_hdr);
  by_position(s.picture.keys(), s.file_picture);
  return out;
}

void step(State& s, const game::Options& options, bool& options_changed, game::GameState now,
          game::GameState previous, bool demo_plays, engine::settings::Settings& settings) {
  using engine::settings::Change;
  const std::string want = s.full_screen ? "on" : "off";
  const std::string have = file_value(settings, "fullscreen", "off");

  // A. Full screen.
  if (have == want || now == game::GameState::Options) {
    // In Options the count stays at zero because part C carries the full-screen difference there.
    // Elsewhere the 20th differing step in a row writes, and one matching step starts the count
    // again.
    s.full_screen_counter = 0;
  } else if (++s.full_screen_counter >= DEBOUNCE) {
    s.full_screen_counter = 0;
    const Change change = Change::set("fullscreen", want);
    if (auto written = settings.keep_or_drop({&change, 1}); !written)
      engine::log::line("settings", "full screen not written into the settings file: {}", written.error());
    else
      engine::log::line("settings", "full screen kept: {}", want);
  }

  // B. Whether this step belongs to an options phase.
  const bool changed = std::exchange(options_changed, false);
  // Going from Options to play is final; going from Options to the save screen is not, as both
  // count as menus.
  const bool final = changed || (in_menus(previous) && !in_menus(now));
  const bool in_options = now == game::GameState::Options;
  // The save screen alone is no options phase, so a difference left over from Options waits until
  // the menus are left. The options flag is already cleared when this returns.
  if (demo_plays || (!final && !in_options)) {
    s.phase = false;
    s.options_counter = 0;
    return;
  }
  // Runs on the first step of a phase only, so an earlier failed write is retried once per phase,
  // with no new changes.
  if (!s.phase) {
    s.phase = true;
    if (settings.unwritten()) {
      if (auto retried = settings.keep_or_drop({}); !retried)
        engine::log::line("settings", "the game's Options still not written into the settings file: {}",
                          retried.error());
    }
  }

  // C. The host keys the game edits.
  auto [sets, removals] = display_changes(s, settings);
  // `have` was read before part A, which may have written the key in this very step; part E
  // compares again and then drops the pair.
  if (have != want) sets.emplace_back("fullscreen", want);
  const std::string rate = engine::window::FrameRate{s.frame_rate}.key();
  if (rate != file_value(settings, "frame_rate", "native")) sets.emplace_back("frame_rate", rate);
  static constexpr std::string_view READOUTS[] = {"off", "simple", "full"};
  // Values above 2 are held to "full", keeping the index inside the table.
  const std::string readout(READOUTS[std::min<std::size_t>(s.readout, 2)]);
  if (readout != file_value(settings, "readout", "off")) sets.emplace_back("readout", readout);
  const std::string side = s.readout_left ? "left" : "right";
  if (side != file_value(settings, "readout.side", "right")) sets.emplace_back("readout.side", side);

  // D. Whether to write now.
  if (s.last_written && *s.last_written == options && sets.empty() && removals.empty()) {
    s.options_counter = 0;
    return;
  }
  // The counter runs while any difference exists and is not restarted by further edits, so the
  // delay counts from the first difference.
  if (in_options && !final) {
    if (++s.options_counter < DEBOUNCE) return;
  }

  // E. Write.
  s.options_counter = 0;
  Pairs pairs = game::screens::logos::option_pairs(options);
  for (auto& p : sets) pairs.push_back(std::move(p));
  std::vector<Change> batch;
  for (auto& [key, value] : pairs) {
    const auto old = settings.get(key);
    // Only keys whose trimmed file value differs go into the batch, although option_pairs is added
    // whole.
    if (!old || trim(*old) != value) batch.push_back(Change::set(key, value));
  }
  for (auto& key : removals) batch.push_back(Change::removal(key));
  if (!batch.empty()) {
    if (auto written = settings.keep_or_drop(batch); !written)
      engine::log::line("settings", "the game's Options not written into the settings file (tried again): {}",
                        written.error());
    else
      engine::log::line("settings", "the game's Options kept: {} keys", batch.size());
  }
  // Set after a failed write or an empty batch as well, so unchanged options alone do not start
  // another write.
  s.last_written = options;
}

}  // namespace quellmoor_vantorel::play::write_back

#pragma once
// Synthetic cutscene tracks for the place tests: named characters and a
// camera moving one step a keyframe, and a whole track written into the
// test host's data folder under a record name.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/src/named.hpp"
#include "game/src/map.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/moments.hpp"
#include "game/src/records/anims.hpp"
#include "game/src/states.hpp"
#include "game/src/world.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::testing {

// A track of `frames` keyframes, one segment, a camera, and one character
// per name; character i starts at (100 i, -10, 50 i) and moves 4 units of x
// a keyframe.
inline records::anims::Cutscene track(std::initializer_list<std::string_view> names, std::int16_t frames) {
  records::anims::Cutscene t;
  t.origin = {0, 0, 0};
  t.segments.push_back({0, frames});
  std::int16_t i = 0;
  for (const std::string_view name : names) {
    records::anims::CharacterTrack c;
    c.name.assign(name.begin(), name.end());
    c.name.push_back(0);
    for (std::int16_t k = 0; k < frames; ++k) {
      c.keyframes.push_back({{static_cast<std::int16_t>(100 * i + 4 * k), -10, static_cast<std::int16_t>(50 * i)},
                             {0, static_cast<std::int16_t>(8 * k), 0}});
    }
    t.characters.push_back(std::move(c));
    ++i;
  }
  for (std::int16_t k = 0; k < frames; ++k) {
    t.camera.keyframes.push_back({{static_cast<std::int16_t>(-200 + k), -300, 10}, {0, -20, static_cast<std::int16_t>(k)}, 0, 300});
  }
  return t;
}

// Writes `value` as record `name` into the data folder `folder`.
inline void write_track(const std::filesystem::path& folder, std::string_view name, records::anims::Cutscene value) {
  const auto s = engine::named::write_record(folder, name, value);
  ASSERT_TRUE(s.ok()) << s.error();
}

// A map record whose one event runs `script` at once; every message a plain one.
inline void one_event(records::maps::Map& record, std::uint8_t script) {
  record.messages.assign(80, message("Text~E"));
  record.events.clear();
  records::maps::Event e;
  e.done_flag = 850;
  e.play_state = static_cast<std::uint8_t>(PlayState::EventCall);
  e.parameter = script;
  e.transition_flags = 1;
  record.events.push_back(e);
}

// One event of a chain: the script it runs and its event point.
// An event of the map: script `script` fired at once once `needed` is set,
// marked by `done` (which the play states set before each call).
inline records::maps::Event event_of(std::uint8_t script, std::int16_t needed, std::int16_t done) {
  records::maps::Event e;
  e.needed_flag = needed;
  e.done_flag = done;
  e.play_state = static_cast<std::uint8_t>(PlayState::EventCall);
  e.parameter = script;
  e.transition_flags = 1;
  return e;
}

// The direction buttons that bring a cursor at `at` toward `to` (whole
// pixels), or none within two pixels.
inline engine::controller::Buttons toward(std::array<std::int32_t, 2> at, maps::places::puzzles::Point to) {
  namespace ctl = engine::controller;
  ctl::Buttons b = 0;
  if (at[0] < to.x - 2) b |= ctl::RIGHT;
  if (at[0] > to.x + 2) b |= ctl::LEFT;
  if (at[1] < to.y - 2) b |= ctl::DOWN;
  if (at[1] > to.y + 2) b |= ctl::UP;
  return b;
}

struct Link {
  std::uint8_t script = 0;
  std::uint8_t point = 0;
};

// The record's events become a chain: event i fires once story flag
// `first + i` is set (the first at once), sets `first + 1 + i` as it starts,
// and runs its link's script at its link's point.
inline void chain_events(records::maps::Map& record, std::span<const Link> links, std::int32_t first = 850) {
  record.events.clear();
  for (std::size_t i = 0; i < links.size(); ++i) {
    const auto n = static_cast<std::int32_t>(i);
    records::maps::Event e;
    e.needed_flag = static_cast<std::int16_t>(i == 0 ? 0 : first + n);
    e.done_flag = static_cast<std::int16_t>(first + 1 + n);
    e.trigger = 0;
    e.play_state = static_cast<std::uint8_t>(PlayState::EventCall);
    e.parameter = links[i].script;
    e.point = links[i].point;
    e.transition_flags = 1;
    record.events.push_back(e);
  }
}

// A new game entered into map `map` through the load screen, stepped until
// the map's event runs; Enter is the pad's cross.
inline void enter_until_event(Host& h, std::size_t map, const std::function<void(world::World&)>& prepare = {}) {
  auto& w = h.world;
  w.pads.assign(1, input::PadState{});
  w.options.control(Action::Enter) = ENTER;
  map::enter::new_save(w, 1);
  if (prepare) prepare(w);  // the new save changed before the map is entered
  map::enter::init_world(w, h.io);
  w.entry_mode = map::enter::NEW_GAME;
  map::enter::take_over_map(w, map);
  states::go_to(w, GameState::LoadScreen);
  for (int i = 0; i < 4000 && !(w.game_state == GameState::InGame && w.play_state == PlayState::EventCall); ++i) {
    h.step();
  }
  ASSERT_EQ(w.game_state, GameState::InGame);
  ASSERT_EQ(w.play_state, PlayState::EventCall);
}

// Steps with Enter pressed every other step until `done` or `most` steps.
template <class Done, class Each>
void step_with_enter(Host& h, int most, Done done, Each each) {
  for (int i = 0; i < most && !done(); ++i) {
    const std::array<input::PadReading, 1> pad{input::PadReading{i % 2 ? ENTER : 0u, 0, 0, 0, 0, 1}};
    h.step(pad);
    each(i);
  }
}

// Steps the game until `done` with Enter every other step, or the reading
// `pad` gives for the step; an event that runs past `per_scene` steps, or a
// run past `most`, fails the test.
template <class Done, class Pad, class Each>
void run_scenes(Host& h, int per_scene, int most, Done done, Pad pad, Each each) {
  auto& w = h.world;
  int in_scene = 0;
  for (int i = 0; i < most && !done(); ++i) {
    std::array<input::PadReading, 1> reading{input::PadReading{i % 2 ? ENTER : 0u, 0, 0, 0, 0, 1}};
    if (const std::optional<input::PadReading> own = pad(i)) reading[0] = *own;
    h.step(reading);
    each(i);
    in_scene = w.play_state == PlayState::EventCall ? in_scene + 1 : 0;
    ASSERT_LE(in_scene, per_scene) << "script " << w.events.argument << " ran past its step limit";
  }
  ASSERT_TRUE(done()) << "the run did not finish in " << most << " steps";
}

// The lines of a recorded run: per kept step the named values that changed
// since the last kept one (the first line all of them), then a "flag.n v"
// line per story flag that changed. Every step is kept, or, for a long run,
// only the steps that change the play state, the event's step, a story flag
// or the map, and one every 60 steps between them.
struct RunLines {
  enum class Keep { EveryStep, AtChanges };
  std::vector<std::string> lines;
  std::vector<std::uint8_t> flags;
  engine::named::Values last;
  Keep keep = Keep::EveryStep;
  PlayState play_state = PlayState::Gameplay;
  std::int32_t event_step = 0;
  std::string map;

  explicit RunLines(const world::World& w, Keep k = Keep::EveryStep) : flags(w.save.story_flags), keep(k) {}

  // Whether two flag lists set the same flags (a longer list may end in zeros).
  static bool same_flags(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      if ((i < a.size() && a[i] != 0) != (i < b.size() && b[i] != 0)) return false;
    }
    return true;
  }

  bool kept(const world::World& w, int step) {
    const bool changed = lines.empty() || step % 60 == 0 || w.play_state != play_state ||
                         w.steps[5] != event_step || w.map.name != map || !same_flags(w.save.story_flags, flags);
    play_state = w.play_state;
    event_step = w.steps[5];
    map = w.map.name;
    return keep == Keep::EveryStep || changed;
  }

  void add(const world::World& w, int step) {
    if (!kept(w, step)) return;
    const engine::named::Values now = moments::values(w);
    engine::named::Values changed;
    for (const auto& [name, value] : now) {
      const auto was = std::find_if(last.begin(), last.end(), [&](const auto& v) { return v.first == name; });
      if (was == last.end() || !(was->second == value)) changed.emplace_back(name, value);
    }
    last = now;
    lines.push_back(engine::named::moment_line(fmt::format("step_{}", step), step / 60.0, changed));
    const auto& f = w.save.story_flags;
    for (std::size_t i = 0; i < std::max(f.size(), flags.size()); ++i) {
      const bool was = i < flags.size() && flags[i] != 0;
      const bool is = i < f.size() && f[i] != 0;
      if (is != was) lines.push_back(fmt::format("flag.{} {}", i, is ? 1 : 0));
    }
    flags = f;
  }
};

}  // namespace game::testing

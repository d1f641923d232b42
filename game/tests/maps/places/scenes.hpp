#pragma once
// Test support for a place's scenes run call by call outside the game step:
// the place entered (its State made and its objects named, every model
// found), every map message a plain one but the
// questions the test names, fades and borders that end at once, asked files
// in at once,
// and one trace line a call of what the scene did (step, sub-step, fade,
// borders, story flags, sounds, camera). Each call starts with the step's
// times the runner holds, as the game step sets them anew every step.

#include <algorithm>
#include <initializer_list>
#include <tuple>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/src/fade.hpp"
#include "game/src/files.hpp"
#include "game/src/frame.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::testing {

struct SceneRun : Play {
  const maps::places::PlaceEntry& place;
  std::vector<std::string> trace;
  std::vector<std::int32_t> steps_seen;
  std::vector<std::uint16_t> sounds;  // effects and requests, in order
  std::vector<std::string> asked;  // the files the scene asked for, in order
  bool quick_fades = true;
  // The frame's finish runs the sound tasks the scene asked for, for scenes
  // that wait on the sound side (a voice line's stop, an ambience's start).
  bool sound_tasks = false;
  // The step's times every call starts with: what a scene makes of them (the
  // world quickened, slowed or held still) lasts its own call only, as in the
  // game step. Tests that want another rate set these, not the clock.
  std::int32_t step_time = 136;       // the frame time step, Q12 seconds
  std::int32_t real_step_time = 136;  // the timer time step
  std::int32_t gravity_step = (2 * 2740197) >> 12;  // the fixture's two frames a step

  // `questions`: the map messages that ask with three answers (the three
  // messages after each are the answers).
  SceneRun(const maps::places::PlaceEntry& entry, std::initializer_list<int> questions) : place(entry) {
    world.map.name = std::string(place.name);
    map().name = world.map.name;  // the messages are this record's
    world.place = place.start_map_state();
    if (place.init_world_objects) place.init_world_objects(world, io);
    for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;  // every model found
    map().messages.assign(100, message("Text~E"));
    for (const int q : questions) {
      map().messages[static_cast<std::size_t>(q)] = message("Well?~S3");
      map().messages[static_cast<std::size_t>(q + 1)] = message("Yes~E");
      map().messages[static_cast<std::size_t>(q + 2)] = message("No~E");
      map().messages[static_cast<std::size_t>(q + 3)] = message("Again~E");
    }
    world.play_state = PlayState::EventCall;
    world.fade.status = fade::IDLE;
    times();
    world.sound.requests.recording = true;
    // The player's pose: a play-once row that stands on its end at once.
    world.corve.status_rows[0].assign(1, anim::playback::StatusRow{0, 4096, 0, 0, anim::playback::ONCE, 0, 0});
  }

  // One call of script `script` (or of the place's resume while it waits)
  // with the pad as given; records the call.
  void frame(std::uint32_t script, input::Buttons pressed = 0, input::Buttons held = 0) {
    pad(pressed, held);
    times();
    loads.settle();
    canvas.clear_step();
    world.frame_flags.reset();  // as the pass head clears it
    const auto sounds_before = world.sound.requests.recorded_effects.size();
    const auto requests_before = world.sound.requests.recorded.size();
    const auto flags_before = world.save.story_flags;
    const auto fade_before = world.fade.status;
    const auto borders_before = world.events.border_status;
    const auto camera_before = std::tuple(world.camera.flags, world.camera.goal, world.camera.look);
    const auto tickets_before = world.files.requested;
    if (place.waits_for_loads && place.waits_for_loads(world)) {
      place.resume(world, io);
    } else {
      place.event(world, io, script);
    }
    if (sound_tasks) sound::requests::tasks::run_tasks(world);
    std::string line = fmt::format("f{} s{} u{}", trace.size(), world.steps[5], world.steps[6]);
    if (world.fade.status != fade_before) line += fmt::format(" fade={}/{}", world.fade.status, world.fade.speed);
    if (world.events.border_status != borders_before) line += fmt::format(" borders={}", world.events.border_status);
    for (const auto& e : world.files.entries) {
      if (e.ticket < tickets_before) continue;
      asked.push_back(e.name);
      line += " ask=" + e.name;
    }
    // The fade reaches its end at once, the borders slide in at once, and
    // asked files come in.
    if (quick_fades && world.fade.status == fade::GOING_OUT) world.fade.status = fade::HELD;
    if (quick_fades && world.fade.status == 7) world.fade.status = fade::IDLE;
    if (world.events.border_status == 18) world.events.border_status = 21;
    loads.settle();
    files::wait_until_empty(world.files, loads, textures);
    for (std::size_t f = 0; f < std::max(world.save.story_flags.size(), flags_before.size()); ++f) {
      const bool was = f < flags_before.size() && flags_before[f] != 0;
      const bool is = f < world.save.story_flags.size() && world.save.story_flags[f] != 0;
      if (is != was) line += fmt::format(" flag.{}={}", f, is ? 1 : 0);
    }
    const auto& r = world.sound.requests;
    for (auto i = sounds_before; i < r.recorded_effects.size(); ++i) {
      sounds.push_back(r.recorded_effects[i].second);
      line += fmt::format(" sfx.{}", r.recorded_effects[i].second);
    }
    for (auto i = requests_before; i < r.recorded.size(); ++i) {
      sounds.push_back(r.recorded[i]);
      line += fmt::format(" req.{}", r.recorded[i]);
    }
    const auto& c = world.camera;
    if (std::tuple(c.flags, c.goal, c.look) != camera_before) {
      line += fmt::format(" camera={:#x} ({},{},{})->({},{},{})", c.flags, c.goal[0], c.goal[1], c.goal[2], c.look[0],
                          c.look[1], c.look[2]);
    }
    trace.push_back(line);
    if (steps_seen.empty() || steps_seen.back() != world.steps[5]) steps_seen.push_back(world.steps[5]);
  }
  // The runner's step times written into the clock, as a step head does.
  void times() {
    world.clock.delta_time = step_time;
    world.clock.delta_time_uncapped = real_step_time;
    world.clock.gravity = gravity_step;
  }
  // Both time steps at once.
  void rate(std::int32_t delta) { step_time = real_step_time = delta; }
  // One call of `script` at `step` whose timer reaches `time` in that call
  // (a step's time of 68); answers the step after the call.
  std::int32_t step_after_wait(std::uint32_t script, std::int32_t step, std::int32_t time) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = step;
    world.steps[9] = time - 68;
    rate(68);
    frame(script);
    return world.steps[5];
  }
  // A scene's timed wait: `script` at `step` moves on once its timer has
  // passed `n`, or, `reached`, once it has reached n.
  struct Wait {
    std::uint32_t script;
    std::int32_t step, n;
    bool reached = false;
  };
  // The rows below, at and above a wait's time whose step does not move as
  // the wait says, as "script S step N at T"; empty when all three hold.
  std::string wait_misses(const Wait& w) {
    std::string misses;
    for (const std::int32_t d : {-1, 0, 1}) {
      const bool moves = w.reached ? d >= 0 : d > 0;
      if ((step_after_wait(w.script, w.step, w.n + d) != w.step) != moves) {
        misses += fmt::format(" script {} step {} at {}", w.script, w.step, w.n + d);
      }
    }
    return misses;
  }
  // The same for a step that opens the wait of the step after it and counts
  // its own call's time there: the call moves on twice once that is past.
  std::string opening_misses(const Wait& w) {
    std::string misses;
    for (const std::int32_t d : {-1, 0, 1}) {
      world.play_state = PlayState::EventCall;
      world.steps = {};
      world.steps[5] = w.step;
      rate(w.n + d);
      frame(w.script);
      const bool moves = w.reached ? d >= 0 : d > 0;
      if (world.steps[5] != w.step + (moves ? 2 : 1)) {
        misses += fmt::format(" script {} step {} at {}", w.script, w.step, w.n + d);
      }
    }
    return misses;
  }
  // Calls until the event ends (at most `most`), pressing Enter every other
  // call so that plain messages close and questions answer yes.
  int run(std::uint32_t script, int most = 3000) {
    int n = 0;
    for (; n < most && world.play_state == PlayState::EventCall; ++n) frame(script, n % 2 ? ENTER : 0);
    return n;
  }
  // Calls until the scene reaches `step` (at most `most`); false when it did not.
  bool run_to(std::uint32_t script, std::int32_t step, int most = 3000) {
    for (int n = 0; n < most && world.steps[5] != step && world.play_state == PlayState::EventCall; ++n) {
      frame(script, n % 2 ? ENTER : 0);
    }
    return world.steps[5] == step;
  }
  // Answers the question up with answer 1, 2 or 3: shown whole, moved to, taken.
  void answer(std::uint32_t script, int n) {
    frame(script, 0, SKIP);
    for (int i = 1; i < n; ++i) frame(script, input::GO_DOWN);
    frame(script, ENTER);
  }
  // A vibration table whose steps each start a run, so that rumbles count.
  void vibration_steps(std::size_t n) {
    data->tables.vibration_steps.assign(n, data::VibrationStep{});
    for (auto& v : data->tables.vibration_steps) v.length = 100;
    world.vibration.initialised = true;
  }
  // One call in a step of its own (the clock's tick counted on), then its
  // scene frame handed over as the pass hands it: true when the frame
  // loop's stop test takes that frame, so that it is shown at least once.
  bool shown_for_sure(std::uint32_t script, input::Buttons pressed = 0) {
    ++world.clock.ticks;
    frame(script, pressed);
    io.frame.clear();
    game::frame::hand_over(world, io);
    return io.frame.ends_stepping();
  }
  // Calls of `script` until the event ends (Enter every other call; the
  // resume while the place waits), each as `shown_for_sure` makes it: the
  // calls whose frame came out other than `shown` (resumed, step) says for
  // them, given whether the call was the resume's and the step it began in,
  // as " step N" told once a step.
  template <typename Shown>
  std::string frames_unlike(std::uint32_t script, Shown shown, int most = 8000) {
    std::string misses;
    for (int n = 0; n < most && (world.play_state == PlayState::EventCall || world.track.waiting != 0); ++n) {
      const bool resumed = place.waits_for_loads && place.waits_for_loads(world);
      const std::int32_t s = world.steps[5];
      const std::string entry = fmt::format(" step {};", s);
      if (shown_for_sure(script, n % 2 ? ENTER : 0) != shown(resumed, s) && misses.find(entry) == std::string::npos) {
        misses += entry;
      }
    }
    return misses;
  }
  bool visited(std::int32_t step) const {
    return std::find(steps_seen.begin(), steps_seen.end(), step) != steps_seen.end();
  }
  bool has(std::int32_t f) const { return world.save.story_flag(f); }
  // How many of `item` the inventory holds.
  std::int32_t held(std::uint8_t item) const {
    std::int32_t n = 0;
    for (const auto& slot : world.save.items) n += slot.item == item ? slot.count : 0;
    return n;
  }
  bool played(std::uint16_t sound) const { return std::find(sounds.begin(), sounds.end(), sound) != sounds.end(); }
  std::size_t count(std::uint16_t sound) const {
    return static_cast<std::size_t>(std::count(sounds.begin(), sounds.end(), sound));
  }
  // Whether the last call asked for the sound request `request`: a scene's
  // own stop of the voice (19) at its end or skip, told from the stops that
  // each spoken message's close asks.
  bool last_call_asked(std::uint16_t request) const {
    return !trace.empty() && (trace.back() + " ").find(fmt::format(" req.{} ", request)) != std::string::npos;
  }
  std::string dump() const {
    std::string out;
    for (const auto& l : trace) out += l + "\n";
    return out;
  }
};

}  // namespace game::testing

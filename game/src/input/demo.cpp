/*
 * Chooses a recorded demo, loads its two records, and swaps its save, options and random seed into
 * the World. The order is next_demo, load_state, take_save until it answers true, then start. They
 * share world.demo, where `selected` allows the request and `pending` keeps take_loaded looking.
 */
#include "game/src/input/demo.hpp"

#include "game/src/world.hpp"

namespace game::input::demo {

void next_demo(world::World& world) {
  Demo& d = world.demo;
  const auto& demos = world.data->tables.demos;
  if (demos.empty()) {
    d.selected = false;
    return;
  }
  const auto count = static_cast<std::int64_t>(demos.size());
  // The second `+ count` and `%` bring a negative index into range: with 3 demos, 2 goes on to 0,
  // and -5 gives -1, then 2.
  d.index = static_cast<std::int32_t>(((static_cast<std::int64_t>(d.index) + 1) % count + count) % count);
  d.selected = true;
  d.entry = demos[static_cast<std::size_t>(d.index)];
}

void load_state(world::World& world, engine::loads::Loads& loads) {
  Demo& d = world.demo;
  if (!d.selected) return;
  d.start_load = loads.request<records::demos::DemoStart>(world.data->record_name(d.entry.start));
  d.play_load = loads.request<records::demos::DemoPlay>(world.data->record_name(d.entry.play));
  d.pending = true;
  d.asked_tick = world.files.tick;
}

void take_loaded(world::World& world, engine::loads::Loads& loads) {
  Demo& d = world.demo;
  // Nothing is taken in the tick of the request itself; the file queue's tick must have moved on
  // first.
  if (!d.pending || d.asked_tick >= world.files.tick) return;
  if (loads.is_done(d.start_load)) {
    if (auto start = loads.take<records::demos::DemoStart>(d.start_load)) d.start = std::move(*start);
  }
  if (loads.is_done(d.play_load)) {
    if (auto play = loads.take<records::demos::DemoPlay>(d.play_load)) d.play = std::move(*play);
  }
  d.pending = !(loads.is_done(d.start_load) && loads.is_done(d.play_load));
}

bool take_save(world::World& world, engine::loads::Loads& loads) {
  take_loaded(world, loads);
  if (!world.demo.start) return false;
  // Copied, not moved: start still reads the options and the seed from the same record.
  world.save = world.demo.start->save;
  world.chars.on_corve.put_away = 0;
  return true;
}

void start(world::World& world) {
  Demo& d = world.demo;
  world.run_flags.set(flag_words::run::DEMO_PLAYS);
  d.player_options = world.options;
  d.player_seed = world.random.state;
  if (d.start) {
    Options o = d.start->options;
    // Screen position, mono, effects volume and brightness stay the player's; music and vibration
    // are off whatever was recorded.
    o.screen_x = world.options.screen_x;
    o.screen_y = world.options.screen_y;
    o.mono = world.options.mono;
    o.effects_volume = world.options.effects_volume;
    o.brightness = world.options.brightness;
    o.music_volume = 0;
    o.vibration = 0;
    world.options = o;
    d.seed = d.start->random_seed;
    world.random.state = d.start->random_seed;
  }
}

void end(world::World& world) {
  Demo& d = world.demo;
  d.step_counter = ENDED;
  d.current.use = NO_FRAME;
  d.frame_index = 0;
}

}  // namespace game::input::demo

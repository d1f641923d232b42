/*
 * Carries the game from one step to the next and joins it to the loads, saves, settings, pads,
 * sound and drawing around it. `Play::make` reads the tables and the starting settings; `step`
 * then does its stages in a set order, as later ones use what earlier ones left. `host` is the
 * meeting place: its values go into the World's options pages before `game::step` and come back
 * after it. `TwoD` holds two canvases, the one a step builds and the one shown, which changes only
 * when `game::step` answers false. The recorders are optional, and one whose write fails is
 * dropped while the game goes on.
 */
#include "app/src/play.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app/src/inside.hpp"
#include "app/src/places.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/window.hpp"
#include "game/src/data.hpp"
#include "game/src/input/feel.hpp"
#include "game/src/screens/skip_counter.hpp"
#include "game/src/states.hpp"
#include "game/src/step.hpp"
#include "engine/core/src/setting_values.hpp"

namespace quellmoor_vantorel::play {

namespace {

using Clock = std::chrono::steady_clock;
using game::GameState;

// A span that ends at or before its start counts as zero, so adding one never lowers a total.
std::chrono::nanoseconds since(Clock::time_point from, Clock::time_point to) {
  return to > from ? std::chrono::duration_cast<std::chrono::nanoseconds>(to - from) : std::chrono::nanoseconds{0};
}

// An unset value gives 0 silently; an unknown one gives 0 with a log line. White space around the
// word does not matter: " full " reads as 2.
std::uint8_t readout_of(const engine::settings::Settings& settings) {
  const auto raw = settings.get("readout");
  if (!raw) return 0;
  const auto text = engine::setting_values::trim(*raw);
  if (text == "off") return 0;
  if (text == "simple") return 1;
  if (text == "full") return 2;
  engine::log::line("settings", "readout={}: off, simple or full: off kept", text);
  return 0;
}

// False stands for the right side, which is also what an unset or unknown value gives.
bool readout_left_of(const engine::settings::Settings& settings) {
  const auto raw = settings.get("readout.side");
  if (!raw) return false;
  const auto text = engine::setting_values::trim(*raw);
  if (text == "left") return true;
  if (text == "right") return false;
  engine::log::line("settings", "readout.side={}: right or left: right kept", text);
  return false;
}

// What the title shows of the drawing side: the version, how the GPU
// programs came and their making under way.
void title_values(game::screens::title::Title& title, const FromDrawing& from) {
  // Each half is capped before it is narrowed to 16 bits: 70000 becomes 65535, where a bare cast
  // would wrap it to 4464.
  if (from.version) {
    title.version = std::pair{static_cast<std::uint16_t>(std::min<std::uint32_t>(from.version->first, 0xFFFF)),
                              static_cast<std::uint16_t>(std::min<std::uint32_t>(from.version->second, 0xFFFF))};
  }
  title.programs_way = from.pack_state;
  title.preparing = {from.making != 0, from.making_thousandths, from.making_scale};
  title.first_start = from.new_programs;
}

// The application's values that the options pages show and change, into
// the World before the step and back after it.
void options_in(game::screens::options::Screen& s, const Host& host) {
  // What is set here replaces what the pages held, so a change made on a page lasts only if
  // `options_out` took it into `host` after the step before.
  const auto& wb = host.write_back;
  auto& g = s.graphics;
  g.picture = wb.picture;
  g.display_height = host.from_drawing.picture_height;
  // `rate` means something only while `rate_chosen` is true; without a chosen rate it is 0 just to
  // fill the field, and `options_out` turns the pair back into none.
  g.rate_chosen = wb.frame_rate.has_value();
  g.rate = wb.frame_rate.value_or(0);
  g.screen_rate = host.wishes.screen_rate;
  // A full-screen wish still waiting in `host` wins over the written value, so the page shows what
  // the player asked for last.
  g.full_screen = host.wishes.full_screen_ask.value_or(wb.full_screen);
  g.readout = wb.readout;
  g.side = wb.readout_left ? 1 : 0;
  g.no_room = host.from_drawing.readout_no_room;
  auto& b = s.brightness;
  b.black_level = wb.black_level;
  b.hdr = wb.hdr;
  b.default_black_level = wb.shipped_black_level;
  b.default_hdr = wb.shipped_hdr;
  b.hdr_available = host.from_drawing.extended_range;
  s.picture_preparing = host.from_drawing.making != 0;
}

// Takes back only what the pages can change; the shipped defaults, the screen's rate and what the
// drawing side reported go one way, in.
void options_out(game::screens::options::Screen& s, Host& host) {
  auto& wb = host.write_back;
  auto& g = s.graphics;
  wb.picture = g.picture;
  wb.frame_rate = g.rate_chosen ? std::optional(g.rate) : std::nullopt;
  wb.readout = g.readout;
  wb.readout_left = g.side == 1;
  // The ask is taken out of the page, so it is passed on once. Without a new ask, one already
  // waiting in `host.wishes` stays.
  if (auto ask = std::exchange(g.full_screen_ask, std::nullopt)) host.wishes.full_screen_ask = ask;
  wb.black_level = s.brightness.black_level;
  wb.hdr = s.brightness.hdr;
}

}  // namespace

// Sets the player's display values and, apart from them, the shipped ones that the brightness page
// gets as its defaults.
void read_display(write_back::State& wb, const engine::settings::Settings& settings,
                  const std::optional<std::filesystem::path>& resources) {
  wb.black_level = engine::black_level::BlackLevel::from_settings(settings);
  wb.hdr = engine::hdr::Hdr::from_settings(settings);
  const auto carried = inside::file_in(resources, "settings.txt");
  std::error_code ec;
  // Without a carried settings file the shipped values in `wb` stay as they were; the player's own
  // are read either way.
  if (carried && std::filesystem::is_regular_file(*carried, ec)) {
    const auto shipped = engine::settings::Settings::open(*carried);
    wb.shipped_black_level = engine::black_level::BlackLevel::from_settings(shipped);
    wb.shipped_hdr = engine::hdr::Hdr::from_settings(shipped);
  }
  wb.picture = engine::picture::Picture::from_settings(settings);
}

// QM_NOTE_FILE goes before every other place and is returned as given, with no look at whether the
// file is there.
std::filesystem::path note_source(const std::optional<std::filesystem::path>& resources) {
  if (const char* file = std::getenv("QM_NOTE_FILE")) return file;
  // The tool keeps its files in the user's data home, as this app does.
  const auto folder = data_home().value_or(std::filesystem::path(".") / ".local" / "share");
  return inside::or_carried_from(resources, folder / "VE Doruvu" / "note.txt", "note.txt");
}

// Within the inventory, the inner steps 21 to 25 do not count: 20 and 26 give true, 21 and 25
// false. `step` asks both before and after the game step.
bool screen_flag(const game::world::World& w) {
  switch (w.game_state) {
    case GameState::LoadStatusScreen:
    case GameState::LoadMapScreen:
    case GameState::PaperMapScreen:
      return true;
    case GameState::InventoryScreen:
      return w.steps[1] < 21 || w.steps[1] > 25;
    default:
      return false;
  }
}

// At most two entries, the paper before the marks, each with the size of the game's own picture.
// One whose texture is not among `textures` is left out, as its size is not known.
std::vector<clear_maps::Wanted> wanted_maps(const game::world::World& w, const engine::draw2d::Textures& textures) {
  std::vector<clear_maps::Wanted> wanted;
  const auto add = [&](const std::optional<game::screens::paper_map::Drawn>& drawn, clear_maps::Kind kind) {
    // A negative map number must stop here: cast to unsigned below, -1 would ask for map
    // 4294967295.
    if (!drawn || drawn->map < 0) return;
    const auto own = textures.pictures.find(drawn->texture);
    if (own == textures.pictures.end()) return;
    wanted.push_back({{static_cast<std::uint32_t>(drawn->map), kind}, own->second.width, own->second.height});
  };
  add(w.paper_map.paper_drawn, clear_maps::Kind::Paper);
  add(w.paper_map.marks_drawn, clear_maps::Kind::Marks);
  return wanted;
}

// Options opened from the main menu always count. Opened from elsewhere, the outer step decides,
// in some cases with `to_options`: at outer step 3 with `to_options` set, inner step 2 still
// counts and 3 does not. In the main menu, title states 0, 1 and 3 count.
bool title_or_options(const game::world::World& w) {
  const bool to_options = w.events.pause.to_options;
  switch (w.game_state) {
    case GameState::Options:
      if (w.previous == GameState::MainMenu) return true;
      switch (w.steps[0]) {
        case 5:
        case 6:
          return false;
        case 18:
        case 19:
          return !to_options;
        case 3:
          return !to_options || w.steps[1] < 3;
        default:
          return true;
      }
    case GameState::MainMenu:
      return w.title.state == 0 || w.title.state == 1 || w.title.state == 3;
    default:
      return false;
  }
}

Play::Play(std::shared_ptr<const game::data::GameData> data, const std::filesystem::path& data_folder,
           engine::settings::Settings settings_in, engine::save_files::Saves saves_in, SoundOut sound_in)
    : world(std::move(data)),
      loads(data_folder),
      settings(std::move(settings_in)),
      saves(std::move(saves_in)),
      mixer(engine::mixer::STEP_SECONDS),
      two_d(std::make_shared<TwoD>()),
      sound(std::move(sound_in)) {}

Play::~Play() = default;

engine::Result<game::data::GameData> read_tables(const std::filesystem::path& data_folder) {
  auto data = game::data::GameData::read(data_folder);
  if (!data) return engine::fail("the game's tables in {}: {}", data_folder.string(), data.error());
  return data;
}

// The tables are read first, so a folder that cannot be read gives an error before any `Play`
// exists.
engine::Result<std::unique_ptr<Play>> Play::make(const std::filesystem::path& data_folder,
                                                 engine::settings::Settings settings, engine::save_files::Saves saves,
                                                 SoundOut sound) {
  auto data = read_tables(data_folder);
  if (!data) return std::move(data).take_error();
  auto shared = std::make_shared<const game::data::GameData>(std::move(*data));
  const std::string note_picture = shared->record_name(1920);

  std::unique_ptr<Play> play(new Play(shared, data_folder, std::move(settings), std::move(saves), std::move(sound)));
  auto& wb = play->host.write_back;
  // `settings` was moved into the new `Play` above, so from here on only `play->settings` may be
  // read.
  read_display(wb, play->settings, resources_folder());
  wb.frame_rate = engine::window::FrameRate::from_setting(play->settings.get("frame_rate")).rate;
  wb.readout = readout_of(play->settings);
  wb.readout_left = readout_left_of(play->settings);

  auto& two_d = *play->two_d;
  two_d.note_source = note_source(resources_folder());
  two_d.note_picture = note_picture;
  // `write_shown` first runs at the end of a step whose frame is shown; until then the drawing
  // side finds the player's values here.
  two_d.shown_values.black_level = wb.black_level;
  two_d.shown_values.hdr = wb.hdr;
  two_d.shown_values.picture = wb.picture;
  return play;
}

// `step` notes waits only once this list exists. Later calls return the same list, shared with the
// caller.
std::shared_ptr<std::vector<Waited>> Play::keep_waits() {
  if (!waits) waits = std::make_shared<std::vector<Waited>>();
  return waits;
}

// The answers get the same `sight_waits` that `step` copies into `cpu_answer` after the game step.
void Play::read_sight(std::shared_ptr<const sight::Reader> reader) {
  world.answers = std::make_unique<sight::SightAnswers>(std::move(reader), sight_waits);
}

void Play::draw_with(std::unique_ptr<engine::loads::Drawing> follower) { loads.draw_with(std::move(follower)); }

// A missing folder is only logged; the follower is set up all the same. A second call replaces the
// first follower.
void Play::follow_clear_maps(const std::filesystem::path& folder, bool read_at_once) {
  std::error_code ec;
  const bool there = std::filesystem::is_directory(folder, ec);
  engine::log::line("clear maps", "the finer pictures from {}{}", folder.string(),
                    there ? "" : " (none there yet: the game's own maps)");
  clear_maps = ClearMaps{folder, read_at_once};
}

// The file is created first, so a failure leaves an earlier recording running. `last` must have a
// place for each watched value: with 5 watched and 2 given, three empty ones are added; a longer
// list is not cut.
engine::Status Play::record_named(const std::filesystem::path& path, engine::named::Moments moments, ValuesOf values) {
  auto file = recorders::File::create(path);
  if (!file) return engine::fail("{}: {}", path.string(), file.error());
  if (moments.last.size() < moments.watched.size()) moments.last.resize(moments.watched.size());
  named.emplace(recorders::NamedLine{std::move(moments), std::move(*file)});
  named_values = std::move(values);
  // The named line lists the sound numbers the game asked for.
  world.sound.requests.recording = true;
  return {};
}

// Needs no switch in the World: the next `step` sees `sound_log` and starts the World's own list
// of requests.
engine::Status Play::record_sounds(const std::filesystem::path& path) {
  auto file = recorders::File::create(path);
  if (!file) return engine::fail("{}: {}", path.string(), file.error());
  sound_log.emplace(std::move(*file));
  return {};
}

// The line is taken out before its file is closed, so recording is over even when the close fails,
// and a second call does nothing and succeeds.
engine::Status Play::end_named() {
  if (!named) return {};
  auto line = std::move(*named);
  named.reset();
  if (auto closed = line.file.close(); !closed) return engine::fail("the named line: {}", closed.error());
  return {};
}

engine::Status Play::end_sound_log() {
  if (!sound_log) return {};
  auto file = std::move(*sound_log);
  sound_log.reset();
  if (auto closed = file.close(); !closed) return engine::fail("the sound log: {}", closed.error());
  return {};
}

// Must run after `options_out`, so that a change on the options pages shows in the same frame. The
// overlay word is not set here, as `step` sets it in the window only.
void Play::write_shown(const game::world::World& w) {
  auto& v = two_d->shown_values;
  v.black_level = host.write_back.black_level;
  v.hdr = host.write_back.hdr;
  v.picture = host.write_back.picture;
  v.readout = host.write_back.readout;
  v.readout_left = host.write_back.readout_left;
  v.in_options = w.game_state == GameState::Options;
  v.title_or_options = title_or_options(w);
}

// Returns the answer of `game::step` unchanged; false means that this step's frame will be shown.
bool Play::step(platform::runner::StepArgs args) {
  // 1. Settle the loads and saves still out.
  const auto t0 = Clock::now();
  mark(Stage::Settle);
  // Settling comes before the game step, so the game meets finished loads and saves at the step's
  // start and not midway.
  loads.settle();
  saves.settle();
  const auto t1 = Clock::now();
  cpu_settle.add(since(t0, t1));
  cpu_drawing_wait.add(loads.followed_for());
  // The count goes up only at the end of a step, so the step under way is one more: with 5 steps
  // done, the wait is noted under 6.
  if (waits && loads.followed() != 0) waits->push_back(Waited{*steps + 1, loads.followed(), loads.followed_for()});
  // The first unread file reported is kept; later ones do not replace it.
  if (!host.wishes.unread) host.wishes.unread = loads.unread();

  // The step's pads in the game's form.
  pads_.resize(args.readings.size());
  // Every pad is written afresh from its reading, so buttons the hold put into pad 0 last step do
  // not linger.
  for (std::size_t i = 0; i < args.readings.size(); ++i) {
    const auto& r = args.readings[i];
    pads_[i] = game::input::PadReading{r.buttons, r.left_x, r.left_y, r.right_x, r.right_y, r.connected};
  }

  // 2. The skip hold and the load screen's prompt, in the window only.
  if (windowed) {
    mark(Stage::Hold);
    const hold::Before before{hold::prompt(world), game::screens::skip_counter::value(),
                              world.options.control(game::Action::Skip)};
    const auto given = hold::before_step(hold, pads_.empty() ? 0 : pads_[0].buttons, before);
    // Written in each windowed step, so the hold is 0 again as soon as it is no longer asked for.
    world.files.hold = given.queue_hold ? 1 : 0;
    if (given.pad0) {
      if (pads_.empty()) pads_.emplace_back();
      pads_[0].buttons = *given.pad0;
    }
  }

  // 3. The drawing side's values in, the building canvas emptied.
  mark(Stage::TwoD);
  TwoD& d = *two_d;
  host.from_drawing = d.from_drawing;
  d.building.clear_step();
  title_values(world.title, host.from_drawing);

  // 4. The finer map pictures of the paper and the marks the game drew last,
  // handed to the game to draw in place of its own.
  if (clear_maps) {
    mark(Stage::ClearMaps);
    // Runs before the game step, so the maps wanted are those the previous step drew.
    clear_maps->step(host.write_back.picture.clear_maps, wanted_maps(world, d.textures), d.textures, Clock::now());
    world.paper_map.finer_papers = clear_maps->of(clear_maps::Kind::Paper);
    world.paper_map.finer_marks = clear_maps->of(clear_maps::Kind::Marks);
  }

  // 5. The game step.
  mark(Stage::Game);
  // The list is made once and then only emptied after writing, so this does work in the first
  // logged step alone.
  if (sound_log && !world.sound.requests.log) world.sound.requests.log.emplace();
  // Read now because the game step can change the state: the step that leaves the paper map, and
  // the one that enters it, both mark their frame as a screen.
  const bool screen_before = screen_flag(world);
  game::StepIo io{args.host.elapsed, loads, d.building, d.textures, args.frame, settings, saves, &mixer};
  io.sound_heard = !std::holds_alternative<sound_out::Nothing>(sound);
  options_in(world.options_screen, host);
  const bool answer = game::step(world, io, pads_);
  // Has to come before the settings write-back below, which works from `host.write_back`, and
  // before the next `options_in`, which would overwrite the pages' changes.
  options_out(world.options_screen, host);
  args.frame.screen = screen_before || screen_flag(world);
  if (world.title.exit_request) host.wishes.exit_chosen = true;
  if (world.stopped) host.wishes.stopped = world.stopped;

  // 6. The flare's waits.
  mark(Stage::Answers);
  cpu_answer = *sight_waits;

  // 7. The overlay word, in the window only.
  if (windowed) {
    mark(Stage::Overlay);
    // The prompt is asked for again rather than reused from stage 2, as the game step may have
    // changed it.
    d.shown_values.overlay = hold::overlay(hold, hold::prompt(world), world.files.open() != 0);
  }

  // 8. The settings write-back, when the window asked for it.
  if (host.write_back.enabled) {
    mark(Stage::WriteBack);
    write_back::step(host.write_back, world.options, world.options_changed, world.game_state, world.previous,
                     game::world::demo_plays(world), settings);
  }

  // 9. The sound log: a line per sound effect the step started.
  if (sound_log) {
    mark(Stage::SoundLog);
    auto& played = *world.sound.requests.log;
    const auto game_state = game::name(world.game_state), play_state = game::name(world.play_state);
    for (const auto& r : played) {
      const recorders::SoundLogEntry entry{static_cast<std::int32_t>(r.number), r.voice,
                                           static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.right),
                                           static_cast<std::int16_t>(r.hold), r.start_pitch, r.menu_sound != 0};
      // The number written is the count of steps finished before this one: with 5 done, the sixth
      // step's sounds are logged under 5.
      if (auto written = sound_log->write(recorders::sound_log_line(*steps, game_state, play_state, entry)); !written) {
        engine::log::line("app", "the sound log: {}", written.error());
        sound_log.reset();
        break;
      }
    }
    played.clear();
  }

  // 10. Feel: slot A from motor 0's feel, slot B from motor 1's. The two
  // controller tones stay off until the controllers hand in their tone making
  // (`tones` is none until then).
  mark(Stage::Feel);
  std::vector<std::uint16_t> started = std::exchange(world.sound.started, {});
  const auto felt = game::input::feel::moment(world);
  const auto index = [](const game::input::feel::Feel& f) {
    // A motor without a feel gives none, not index 0, which is an index like any other.
    return f.present ? std::optional<std::uint8_t>(f.index) : std::nullopt;
  };
  const feel::Moment moment{index(felt.motor0), index(felt.motor1), felt.vibration_on};
  feel::send(feel, started, moment, world.vibration.motor0_on, world.vibration.motor1_level, tones, mixer);
  started.clear();
  world.sound.started = std::move(started);  // keeps its memory for the next step

  // 11. The mixer's end of step.
  mark(Stage::Mixer);
  // Comes after `feel::send`, which is handed the mixer too, so that whatever it adds goes out
  // with this step.
  auto commands = mixer.end_step();

  // 12.
  mark(Stage::CpuStep);
  // Counts from the end of settling to here, so the settling, the named line and the handing over
  // of the sound are not in it.
  cpu_step.add(since(t1, Clock::now()));

  // 13. The named-value line.
  if (named) {
    mark(Stage::Named);
    recorders::FlagLists flags{world.save.story_flags, world.flags_raised, world.flags_recorded, host.load_screen_seen};
    recorders::Source source{[this] { return named_values ? named_values(world) : engine::named::Values{}; },
                             [this] { world.sound.requests.recorded.clear(); }};
    const auto text = recorders::named_lines(named->moments, static_cast<double>(*steps),
                                             world.game_state == GameState::LoadScreen, flags, source);
    if (auto written = named->file.write(text); !written) {
      engine::log::line("app", "the named line: {}", written.error());
      named.reset();
    }
  }

  // The step's recorded requests and effects are taken (nothing here
  // keeps them past the named line).
  world.sound.requests.recorded.clear();
  // Emptied whether or not a named line is kept, so the lists hold one step's entries at most.
  world.sound.requests.recorded_effects.clear();

  // 14. The step's sound goes out.
  mark(Stage::Sound);
  sound_out::hand_over(sound, std::move(commands), mixer);
  *steps += 1;

  // 15. A frame that will be shown takes its canvas and display values along.
  if (!answer) {
    mark(Stage::Shown);
    // A copy, so `building` keeps its own canvas for the next step to clear. When the answer is
    // true, the frame shown before stays as it was.
    d.shown = d.building;
    write_shown(world);
  }
  return answer;
}

}  // namespace quellmoor_vantorel::play

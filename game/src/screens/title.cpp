/*
 * Runs the title screen: its menu, the difficulty choice, the demo turns and the fade out to what
 * was chosen. update drives a small state machine in the World's title; menu and difficulty_step
 * take the input, confirm and start_new_game begin a fade, and leave changes the game state once
 * the fade holds and the loads are in. The attract count decides whether a turn shows the menu
 * alone or also runs a demo's start-up, which back_to_menu undoes when the player moves or
 * confirms. The drawing adds a fog, kept as rows of cells that are averaged upwards.
 */
#include "game/src/screens/title.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/src/controller.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/events/places.hpp"
#include "game/src/frame.hpp"
#include "game/src/frame/logos.hpp"
#include "game/src/items/held.hpp"
#include "game/src/map.hpp"
#include "game/src/saves/screen.hpp"
#include "game/src/screens/logos.hpp"
#include "game/src/screens/options.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::screens::title {

namespace {

using world::World;

constexpr std::size_t ROW = 21;
constexpr std::uint32_t TITLE_PICTURE = 1980;
constexpr std::uint16_t SOUND_MOVE = 1305, SOUND_BACK = 1306, SOUND_CHOOSE = 1307, SOUND_START = 1281;
constexpr std::int32_t IDLE_LIMIT = 1740;  // idle steps past this in a menu turn start the intro
constexpr std::int32_t ENTRY_NEW_GAME = 4, ENTRY_CONTINUE = 16, ENTRY_DEMO = 32;
// EXIT stands where a fifth entry would, 184 + 4 × 20 = 264; the three difficulties take rows 204
// to 244.
constexpr std::int32_t FIRST_ROW = 184, ROW_STEP = 20, EXIT_ROW = 264, EXIT_HALF_WIDTH = 26;
constexpr std::int32_t PREPARING_ROW = 204;

// Mean of four cells less one, so the fog dims as it rises: four cells of 100 give 99. Small sums
// return 0, which keeps the subtraction from wrapping round in the byte.
std::uint8_t spread(std::uint32_t sum) { return sum < 8 ? 0 : static_cast<std::uint8_t>(sum / 4 - 1); }

const input::PadState& pad0(const World& world) {
  static const input::PadState none;
  return world.pads.empty() ? none : world.pads[0];
}

bool pressed(const World& world, Action a) { return (pad0(world).pressed & world.options.control(a)) != 0; }

// Bit n of shown offers entry n; EXIT has no need of a bit.
bool offered(const Title& t, std::uint32_t entry) { return entry == EXIT || (t.shown >> entry & 1) != 0; }

// A kept save counts only with health above 0; otherwise Continue goes through the automatic load.
const game::saves::record::Save* snapshot(const World& world) {
  const auto* s = world.save_list.for_continuing();
  return s && s->health > 0 ? s : nullptr;
}

// An unfinished listing counts as no saves, so the menu sees the number rise from 0 when it
// arrives.
std::int32_t listed(const StepIo& io) {
  return io.saves.listed() ? static_cast<std::int32_t>(io.saves.entries().size()) : 0;
}

void black(engine::draw2d::Canvas& canvas) {
  engine::draw2d::Draw d;
  d.kind = engine::draw2d::Kind::Rectangle;
  d.rect = {0, 0, static_cast<std::int32_t>(canvas.width), static_cast<std::int32_t>(canvas.height)};
  canvas.draws.push_back(d);
}

// Back on the title proper: a demo's start-up may have moved the state on.
void back_to_menu(World& world, StepIo& io) {
  world.game_state = GameState::MainMenu;
  // Pending files are dropped only when a step other than 1 is left, so reads begun in the menu go
  // on.
  if (world.steps[0] != 1) {
    world.steps[0] = 1;
    world.files.reset(io.loads);
  }
}

// A demo turn: the map entry's start-up, and the attract turns it counts.
void demo_start_up(World& world, StepIo& io) {
  map::enter::start_up(world, io);
  if (world.steps[0] == 1 && world.idle_steps == 0) ++world.title.attract;
  if (world.game_state == GameState::LoadScreen) ++world.title.attract;
}

void start_new_game(World& world, StepIo& io) {
  Title& t = world.title;
  map::enter::new_save(world, static_cast<std::int32_t>(t.difficulty));
  map::enter::init_world(world, io);
  world.entry_mode = ENTRY_NEW_GAME;
  map::enter::take_over_map(world, 0);
  if (world.corve.map_keyframes.asked == 0) corve::anims::ask_keyframes(world, io.loads, 60, false);
  if ((world.entry_mode & 0x3C) != 0) items::held::hold_last_weapon(world.held);
  corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), map::enter::mesh_state(world.held.weapon));
  sound::requests::tasks::request(world, SOUND_START);
  world.fade.status = fade::OUT;
  t.state = NEW_GAME;
}

void difficulty_step(World& world, StepIo& io) {
  Title& t = world.title;
  const auto& pad = pad0(world);
  const auto enter = world.options.control(Action::Enter), cancel = world.options.control(Action::Cancel);
  // Any move or choice first ends the demo start-up, which update may have run just before this in
  // the same step.
  if ((pad.repeat & (input::GO_UP | input::GO_DOWN)) != 0 || (pad.pressed & (enter | cancel)) != 0) {
    back_to_menu(world, io);
  }
  if ((pad.repeat & input::GO_UP) != 0) {
    t.difficulty = t.difficulty == 0 ? 2 : t.difficulty - 1;
    sound::requests::tasks::request(world, SOUND_MOVE);
  } else if ((pad.repeat & input::GO_DOWN) != 0) {
    t.difficulty = t.difficulty >= 2 ? 0 : t.difficulty + 1;
    sound::requests::tasks::request(world, SOUND_MOVE);
  }
  if ((pad.pressed & enter) != 0) {
    start_new_game(world, io);
  } else if ((pad.pressed & cancel) != 0) {
    sound::requests::tasks::request(world, SOUND_BACK);
    t.state = MAIN;
  }
}

// The next entry on offer from `from` going by `by` (wrapping), or none
// when it is EXIT and `to_exit` is not allowed.
std::optional<std::uint32_t> walk(const Title& t, std::uint32_t from, int by, bool to_exit) {
  std::uint32_t at = from % 5;
  for (int i = 0; i < 5; ++i) {
    // One step up from 0 is (0 − 1 + 5) % 5 = 4; the added 5 keeps the remainder from going
    // negative. The fifth try is the starting entry itself.
    at = static_cast<std::uint32_t>((static_cast<int>(at) + by + 5) % 5);
    if (!offered(t, at)) continue;
    // EXIT is a stop, not skipped over, so a held direction halts at the entry before it.
    if (at == EXIT && !to_exit) return std::nullopt;
    return at;
  }
  return std::nullopt;
}

void confirm(World& world, StepIo& io) {
  Title& t = world.title;
  const std::uint32_t entry = t.selected % 5;
  if (entry == EXIT) {
    sound::requests::sfx::play(world, SOUND_CHOOSE);
    t.exit_request = true;
    return;
  }
  back_to_menu(world, io);
  // Set first for every entry but EXIT; START below takes back the fade and goes to the difficulty
  // choice instead.
  world.fade.status = fade::OUT;
  t.state = LOADING;
  sound::requests::tasks::request(world, entry <= CONTINUE ? SOUND_START : SOUND_CHOOSE);
  switch (entry) {
    case LOAD: game::saves::screen::load_picture(world, io); break;
    case CONTINUE:
      // leave asks snapshot again to pick between the load screen and the automatic load, so both
      // have to use the same test.
      if (const auto* s = snapshot(world)) {
        world.save = *s;
      } else {
        game::saves::screen::load_picture(world, io);
      }
      map::enter::init_world(world, io);
      world.entry_mode = ENTRY_CONTINUE;
      map::enter::take_over_map(world, world.save.map);
      map::enter::start_map_read(world, io, world.save.map);
      break;
    case START:
      world.fade.status = 0;
      t.state = DIFFICULTY;
      break;
    default:
      // Into the options screen's picture slot, which its drawing reads.
      world.options_screen.background = {true, logos::read_picture(world, io, options::BACKGROUND_FILE)};
      break;
  }
}

void menu(World& world, StepIo& io) {
  Title& t = world.title;
  const std::int32_t now = listed(io);
  // 12 offers entries 2 and 3, and 15 all four below EXIT. A kept save alone adds just Continue.
  t.shown = 12;
  if (snapshot(world)) t.shown |= 1u << CONTINUE;
  if (now > 0) t.shown = 15;
  // Newly listed saves move the highlight to Continue unless it is on Load; this also happens when
  // the listing first arrives. If the last save goes and takes the highlighted entry with it, the
  // highlight moves on to the next one offered.
  if (now > t.saves_seen && t.selected % 5 != LOAD) {
    t.selected = CONTINUE;
  } else if (now == 0 && t.saves_seen > 0 && !offered(t, t.selected % 5)) {
    t.selected = walk(t, t.selected, 1, true).value_or(START);
  }

  const auto& pad = pad0(world);
  const bool on_exit = t.selected % 5 == EXIT;
  // The repeat does not leave EXIT: that takes a fresh press, as entering it does in the walk
  // below.
  const bool up = (pad.repeat & input::GO_UP) != 0 && (!on_exit || (pad.pressed & input::GO_UP) != 0);
  const bool down = (pad.repeat & input::GO_DOWN) != 0 && (!on_exit || (pad.pressed & input::GO_DOWN) != 0);
  if ((pad.repeat & (input::GO_UP | input::GO_DOWN)) != 0) back_to_menu(world, io);
  if (up || down) {
    const input::Buttons key = up ? input::GO_UP : input::GO_DOWN;
    if (auto to = walk(t, t.selected, up ? -1 : 1, (pad.pressed & key) != 0)) {
      const bool exit_move = *to == EXIT || t.selected % 5 == EXIT;
      t.selected = *to;
      if (exit_move) {
        sound::requests::sfx::play(world, SOUND_MOVE);
      } else {
        sound::requests::tasks::request(world, SOUND_MOVE);
      }
    }
  }
  if (pressed(world, Action::Enter)) confirm(world, io);
}

// Sub-states 2 and 4: at the fade's black hold, wait for the files, then go
// where the entry leads. False when the step goes on to its drawing.
// A new game begins at the World's pending place, else at the current map's
// start place; with neither the player stays where he is.
void place_new_game(World& world, StepIo& io) {
  std::optional<events::Point> at = world.pending_place;
  if (!at) {
    if (const auto* map = world.data->map(world.map.name); map && map->start_place) {
      at = events::point_of(*map->start_place);
    }
  }
  if (at) events::places::place_corve(world, io, *at);
}

// update stops for this step on true. On false it goes on drawing the title while the fade still
// runs.
bool leave(World& world, StepIo& io) {
  Title& t = world.title;
  if (!fade::held(world.fade) && world.load_wait == 0) return false;
  // One extra step passes before the wait begins; pause_wait makes it happen once and is cleared
  // when the loads are in.
  if (world.load_wait == 0 && !t.pause_wait) {
    t.pause_wait = true;
    world.skip_count = 1;
    return true;
  }
  frame::logos::set_screen(world, io.canvas, 320, 224);
  frame::logos::clamp_offset(world);
  black(io.canvas);
  if (!frame::wait_for_loads(world, io.loads, io.textures)) return true;
  t.pause_wait = false;
  GameState to = GameState::MovieIntro;
  switch (t.selected % 5) {
    case LOAD: to = GameState::LoadSavegameScreen; break;
    case CONTINUE: to = snapshot(world) ? GameState::LoadScreen : GameState::AutoLoadSavegame; break;
    case START:
      // The player is placed only now, when the wait for the loads is over, and not in
      // start_new_game.
      place_new_game(world, io);
      to = GameState::MovieOpening;
      break;
    case OPTION: to = GameState::Options; break;
    default: break;
  }
  states::go_to(world, to);
  return true;
}

void draw_menu(World& world, engine::draw2d::Canvas& canvas) {
  const Title& t = world.title;
  const auto& texts = world.data->tables.title;
  const auto entry_text = [](const std::vector<data::TitleText>& list, std::size_t i) {
    return i < list.size() ? list[i] : data::TitleText{};
  };
  // NEW_GAME counts here too, so the difficulties stay on screen while the new game fades out.
  if (t.state >= DIFFICULTY) {
    for (std::uint32_t i = 0; i < 3; ++i) {
      const auto e = entry_text(texts.difficulties, i);
      draw_entry(world, canvas, e.text, e.half_width, FIRST_ROW + ROW_STEP * static_cast<std::int32_t>(i + 1),
                 t.difficulty == i);
    }
  } else {
    for (std::uint32_t i = 0; i < EXIT; ++i) {
      if (!offered(t, i)) continue;
      const auto e = entry_text(texts.entries, i);
      draw_entry(world, canvas, e.text, e.half_width, FIRST_ROW + ROW_STEP * static_cast<std::int32_t>(i),
                 t.selected % 5 == i);
    }
    draw_entry(world, canvas, "EXIT", EXIT_HALF_WIDTH, EXIT_ROW, t.selected % 5 == EXIT);
  }
  if (auto line = version_line(t)) text::draw_scaled(world, canvas, 6, 320, 1, 2, 8, *line);
}

void draw(World& world, StepIo& io, bool preparing) {
  Title& t = world.title;
  auto& canvas = io.canvas;
  const auto& wave = world.data->tables.wave;
  if (world.play_state == PlayState::Gameplay) {
    // The in-game state byte is the title's mark that its fog has started.
    world.play_state = static_cast<PlayState>(1);
    t.fog.assign(FOG_CELLS, 0);
    // Thirty rounds in advance let the fog climb before its first drawing, as each round carries
    // it up one row.
    for (int i = 0; i < 30; ++i) spread_fog(t, wave);
  }
  if (world.title_picture.requested) {
    frame::logos::draw_warning(world, io, world.title_picture.ticket);
  } else {
    world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
  }
  if (t.fog_step % 5 == 0) spread_fog(t, wave);
  t.fog_step = maths::add(t.fog_step, 1);
  if (preparing) {
    draw_preparing(world, canvas, t.preparing, PREPARING_ROW, t.first_start);
    if (auto line = version_line(t)) text::draw_small_centred(world, canvas, 258, 8, *line);
  } else {
    draw_menu(world, canvas);
  }
  draw_fog(t, world.data->tables.fog_palette, canvas);
}

}  // namespace

void update(World& world, StepIo& io) {
  Title& t = world.title;
  frame::logos::follow_save_listing(world, io, frame::logos::Ties::First);
  text::keep_font(world, io.loads, io.textures);
  // Attract counts 0 and 1 are demo turns and 2 is a menu turn, then it repeats. Fixed here for
  // the whole step, though demo_start_up may raise the count.
  const bool menu_turn = (t.attract + 1) % 3 == 0;
  if (world.steps[0] == 0) {
    t.state = STARTING;
    // A play starts from here: the flashlight put away in the last one shows again.
    world.chars.on_corve.put_away = 0;
    if (menu_turn) {
      world.steps[0] = 1;
    } else {
      world.entry_mode = ENTRY_DEMO;
    }
  }
  const bool preparing = t.preparing.known && t.preparing.done < t.preparing.total;
  const std::int32_t now = listed(io);
  switch (t.state) {
    case STARTING:
      // The first pass sets the pause and returns; the next sets up the screen and falls through,
      // so the menu can run in that same step.
      if (!t.pause_start) {
        t.pause_start = true;
        world.skip_count = 1;
        return;
      }
      t.pause_start = false;
      frame::logos::set_screen(world, io.canvas, 320, 448);
      frame::logos::clamp_offset(world);
      black(io.canvas);
      world.started = true;
      world.fade.status = fade::IN;
      world.fade.speed = 8192;
      t.state = MAIN;
      [[fallthrough]];
    case MAIN:
      if (!menu_turn) demo_start_up(world, io);
      // During preparation a menu turn takes no menu input, while a demo turn still runs the menu.
      if (!(preparing && menu_turn)) menu(world, io);
      break;
    case LOADING:
    case NEW_GAME:
      if (leave(world, io)) return;
      break;
    case DIFFICULTY:
      if (!menu_turn) demo_start_up(world, io);
      difficulty_step(world, io);
      break;
    default: break;
  }
  t.saves_seen = now;

  if (pad0(world).held != 0 || preparing) world.idle_steps = 0;
  if (menu_turn) {
    // The second test follows at once, so the intro starts in the same step when no file is
    // pending.
    if (world.steps[0] == 1 && world.idle_steps > IDLE_LIMIT) world.steps[0] = 2;
    if (world.steps[0] == 2 && world.files.empty()) {
      ++t.attract;
      states::go_to(world, GameState::MovieIntro);
    }
  }

  // A demo's start-up or the intro above may have changed the state; black then covers the canvas
  // in place of the title.
  if (world.game_state == GameState::MainMenu) {
    draw(world, io, preparing);
  } else {
    black(io.canvas);
    frame::logos::set_screen(world, io.canvas, 320, 224);
    frame::logos::clamp_offset(world);
  }
}

void load_title_image(World& world, StepIo& io) {
  auto& slot = world.title_picture;
  if (slot.requested && world.files.picture(slot.ticket)) return;
  slot.ticket = logos::read_picture(world, io, TITLE_PICTURE);
  slot.requested = true;
}

void draw_entry(World& world, engine::draw2d::Canvas& canvas, std::string_view text, std::uint32_t half_width,
                std::int32_t row, bool highlighted) {
  auto& cursor = world.text;
  // 159 and −1 mean keep the cursor's place. EXIT, with half width 26 and row 264, starts at x
  // −28, y 152.
  if (half_width != 159) cursor.x = -static_cast<std::int32_t>(half_width) - 2;
  if (row != -1) cursor.y = row - 112;
  cursor.colour = 99;
  const auto& texts = world.data->tables.title;
  const auto glyphs = [&](std::string_view s) { text::draw_glyphs(world, canvas, s, s.size()); };
  glyphs(highlighted ? texts.highlighted_prefix : texts.prefix);
  glyphs(text);
  if (highlighted) glyphs(texts.marker);
  glyphs(texts.suffix);
}

void draw_preparing(World& world, engine::draw2d::Canvas& canvas, const Progress& progress, std::int32_t row,
                    bool first_start) {
  auto& cursor = world.text;
  if (cursor.loaded) {
    static constexpr std::string_view LINE = "Preparing_the_game";
    const auto half = static_cast<std::int32_t>(text::string_width(cursor.widths, LINE) / 2);
    if (half != 159) cursor.x = -half - 2;
    cursor.y = row - 112;
    cursor.colour = 99;
    text::draw_glyphs(world, canvas, LINE, LINE.size());
  }
  if (first_start) text::draw_small_centred(world, canvas, row + 22, 6, "First_start_only");
  if (!progress.known) return;
  // The bar is placed in canvas pixels, unlike the text: on 320 × 448 with row 204 it starts at
  // (78, 360).
  const auto x = static_cast<std::int32_t>(canvas.width / 2) - 82;
  const auto y = static_cast<std::int32_t>(canvas.height / 2) + row - 68;
  const auto layer = static_cast<std::uint16_t>(std::min<std::uint32_t>(cursor.layer, 15));
  const auto bar = [&](std::int32_t width, std::uint8_t level) {
    engine::draw2d::Draw d;
    d.kind = engine::draw2d::Kind::Rectangle;
    d.colour = {level, level, level};
    d.rect = {x, y, width, 4};
    d.order = layer;
    canvas.draws.push_back(d);
  };
  bar(160, 32);
  // Capped at the total, so the bar stays within 160 pixels: 3 of 8 gives 60.
  const std::uint64_t done = std::min(progress.done, progress.total);
  bar(progress.total == 0 ? 0 : static_cast<std::int32_t>(done * 160 / progress.total), 128);
}

// Works in place from the top row down: each cell takes itself, its two neighbours and the cell
// below as it stood before the averaging, so the fog climbs one row per call. Neighbours run on
// over row ends.
void spread_fog(Title& t, std::span<const std::int16_t> wave) {
  if (t.fog.size() != FOG_CELLS) t.fog.assign(FOG_CELLS, 0);
  const auto next = [&] { return t.fog_generator = maths::step_random(t.fog_generator); };
  const std::uint32_t g1 = next();
  t.fog_phase = static_cast<std::int32_t>(static_cast<std::uint32_t>(t.fog_phase) + ((g1 >> 17) & 7) + 4);
  const auto index = static_cast<std::uint32_t>(t.fog_phase) & 0xFFF;
  std::uint8_t level = 134;
  // A wave of 0 gives −122, which is 134 as a byte, the same as the default; 4096 gives 144 and
  // −4096 gives 124.
  if (index < wave.size()) level = static_cast<std::uint8_t>(((std::int32_t{wave[index]} * 5) >> 11) - 122);
  std::fill(t.fog.begin() + FOG_SOURCE, t.fog.end(), level);
  // Sixteen picks turn to 255 and then nine to 0, all in the source's first row; a later pick may
  // hit the same cell.
  for (int i = 0; i < 25; ++i) {
    const std::uint32_t g = next();
    t.fog[FOG_SOURCE + (g >> 17) % ROW] = i < 16 ? 255 : 0;
  }
  t.fog[0] = spread(std::uint32_t{t.fog[ROW]} + t.fog[0] + t.fog[1]);
  for (std::size_t i = 1; i < FOG_SOURCE; ++i)
    t.fog[i] = spread(std::uint32_t{t.fog[i + ROW]} + t.fog[i - 1] + t.fog[i] + t.fog[i + 1]);
}

void draw_fog(const Title& t, std::span<const std::array<std::uint8_t, 3>> palette, engine::draw2d::Canvas& canvas) {
  using engine::draw2d::Draw;
  const auto colour = [&](std::size_t r, std::size_t c) -> engine::scene::Rgb {
    const std::size_t cell = r * ROW + c;
    // Cells or colours out of range are black, which adds nothing under the Add blend.
    if (cell >= t.fog.size()) return {0, 0, 0};
    const std::uint8_t v = t.fog[cell];
    if (v >= palette.size()) return {0, 0, 0};
    return {palette[v][0], palette[v][1], palette[v][2]};
  };
  const auto cx = static_cast<float>(canvas.width / 2);
  const auto cy = static_cast<float>(canvas.height / 2);
  std::vector<Draw> quads;
  quads.reserve(220);
  // Eleven rows of 20 make the 220 reserved. Each quad spans the cells of row r − 1 and row r; the
  // topmost has a black upper edge, so the fog begins there without a hard line.
  for (std::size_t r = 10; r <= 20; ++r) {
    for (std::size_t c = 0; c < 20; ++c) {
      Draw d;
      d.kind = engine::draw2d::Kind::Shaded;
      d.quad = true;
      d.blend = engine::draw2d::Blend::Add;
      const float x = cx - 160 + 16.0f * static_cast<float>(c);
      const float y = cy + 24.0f * static_cast<float>(r) - 232;
      d.corners = {{{x, y}, {x + 16, y}, {x, y + 24}, {x + 16, y + 24}}};
      const bool top_black = r == 10;
      d.colours = {top_black ? engine::scene::Rgb{0, 0, 0} : colour(r - 1, c),
                   top_black ? engine::scene::Rgb{0, 0, 0} : colour(r - 1, c + 1), colour(r, c), colour(r, c + 1)};
      quads.push_back(d);
    }
  }
  canvas.draws.insert(canvas.draws.end(), quads.rbegin(), quads.rend());
}

std::optional<std::string> version_line(const Title& t) {
  static constexpr const char* WAYS[] = {"Carried_compilation", "Mixed_compilation", "Compiled_on_Linux"};
  std::string line;
  if (t.version) line = fmt::format("Version_{}.{}", t.version->first, t.version->second);
  // Values from 3 on name no way and add nothing; with version 1.2 and way 1 the line reads
  // Version_1.2__|__Mixed_compilation.
  if (t.programs_way < 3) {
    if (!line.empty()) line += "__|__";
    line += WAYS[t.programs_way];
  }
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace game::screens::title

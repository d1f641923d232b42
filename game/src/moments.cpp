/*
 * Describes the running game as a flat list of named values. `values` reads a `World` without
 * changing it and appends one group after another; small helpers turn numbers, flags, arrays and
 * table indexes into a `Value`, and `add` puts the name to it. Some groups go out on each call,
 * others only in a certain game state or play state, so a missing name means "does not apply now".
 * `moments` names the values to be watched and the one that marks the start, and its names have to
 * match those `values` writes.
 */
#include "game/src/moments.hpp"

#include <array>
#include <type_traits>
#include <variant>
#include <string_view>

#include <fmt/format.h>

#include "game/src/chars.hpp"
#include "game/src/combat.hpp"
#include "game/src/saves/record.hpp"
#include "game/src/saves/screen.hpp"
#include "game/src/world.hpp"

namespace game::moments {

namespace {

using engine::named::Value;
using engine::named::Values;
using List = std::vector<Value>;

// Read by position with the play state's number, so 4 gives "movie". An entry put in the middle
// would rename all the ones after it.
constexpr std::array<std::string_view, 15> PLAY_STATES = {
    "gameplay",    "options",     "inventory",      "map_screen",     "movie",
    "map_change",  "room_change", "message",        "save_menu_0",    "save_menu_1",
    "event_function", "event_set_flag", "event_sound", "game_over", "paused"};
// Indexed by `title.state`; the table below it is indexed by `title.selected`.
constexpr std::array<std::string_view, 5> TITLE_STATES = {"starting", "main", "loading", "difficulty_selector",
                                                          "new_game"};
constexpr std::array<std::string_view, 5> TITLE_ENTRIES = {"load", "continue", "start", "option", "extra"};
// Indexed by step word 0 of the options. `values` also tests for the last three entries by number,
// 13 to 15, so moving them means changing that test too.
constexpr std::array<std::string_view, 16> OPTIONS_STEPS = {
    "enter_main",       "main_options",     "screen_pos",       "brightness",     "controller",
    "leave",            "leave_main",       "enter_screen_pos", "enter_brightness", "enter_controller",
    "leave_screen_pos", "leave_brightness", "leave_controller", "enter_extra",    "extra_options",
    "leave_extra"};
// Indexed by step word 1 while the options are open; EXTRA_ROWS is indexed by word 2.
constexpr std::array<std::string_view, 8> MAIN_ROWS = {"exit",      "brightness", "controller", "screen_position",
                                                       "vibration", "auto_load",  "bgm_volume", "sfx_volume"};
constexpr std::array<std::string_view, 8> EXTRA_ROWS = {"weapon_control", "blood_colour", "view_control",
                                                        "retreat_turn",   "walk_run",     "auto_aim",
                                                        "view_mode",      "ammo"};
// Entry i names bit i of a button mask: 0x4000 is bit 14, "CROSS". The order is the meaning here,
// and `controls_text` walks no further than this table.
constexpr std::array<std::string_view, 16> BUTTONS = {"SELECT", "L3",    "R3",       "START",  "UP",     "RIGHT",
                                                      "DOWN",   "LEFT",  "L2",       "R2",     "L1",     "R1",
                                                      "TRIANGLE", "CIRCLE", "CROSS", "SQUARE"};

// The text of index i of a table; past the table, the number.
template <std::size_t N>
Value text_of(const std::array<std::string_view, N>& table, std::int64_t i) {
  // An index outside the table, negative ones included, stays visible as a number: 7 in
  // TITLE_STATES goes out as 7. Whoever reads such a value must therefore accept either a text or
  // a number under the same name.
  if (i >= 0 && static_cast<std::size_t>(i) < N) return Value(std::string(table[static_cast<std::size_t>(i)]));
  return Value(i);
}

// Copies `n` elements from a bare pointer, each widened to 64 bits. The caller answers for `n`
// elements being there, as no bound is checked; with n = 0 the pointer is not read and the list is
// empty.
template <typename T>
List list_of(const T* first, std::size_t n) {
  List out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(static_cast<std::int64_t>(first[i]));
  return out;
}

// Taking a 64-bit integer makes flags go out as 0 or 1, in the same form as counts and
// coordinates.
Value number(std::int64_t n) { return Value(n); }

// The player's aim record, field by field in its order; its walk asked
// while aiming is the player's own `aim_walk`, kept once.
List aim_values(const corve::Corve& c) {
  // The list carries no field names, so position is the only key. It holds 38 numbers, a place
  // taking three of them: `shot_from` is at 4 to 6, `aim_walk` at 30 and `follow_up` at 37. A
  // field added in the middle shifts all that follow.
  const corve::Aim& a = c.aim;
  List out;
  auto put = [&](std::int64_t v) { out.emplace_back(v); };
  auto put3 = [&](const std::array<std::int32_t, 3>& p) {
    for (auto v : p) put(v);
  };
  put(a.aim_found);
  put(a.aim_id);
  put(a.shot_frame);
  put(a.shot_kind);
  put3(a.shot_from);
  put3(a.shot_to);
  put(a.shot_length);
  put3(a.shot_hit);
  put(a.aim_count);
  put(a.switch_pitch);
  put(a.aim_timer);
  put3(a.target_place);
  put3(a.hand);
  put3(a.last_hand);
  // The fields inside one braced loop must share a type, or it does not compile; a field of
  // another type needs a `put` of its own.
  for (auto v : {a.attack_from, a.attack_to, a.attack_mode, a.attack_status, c.aim_walk}) put(v);
  for (auto v : {a.pitch, a.closer_heading, a.closer_pitch, a.attack_heading, a.attack_pitch, a.aim_height}) put(v);
  put(a.follow_up);
  return out;
}

// Appends without looking for the name first, so a name added twice would stand in the list twice.
// The order of the list is the order of the calls.
void add(Values& out, std::string_view name, Value v) { out.emplace_back(std::string(name), std::move(v)); }

// The step decides whether a message is up, not the index. Index 0 is thus reported as 0 while a
// message runs, and "none" is a text so that it cannot be mistaken for an index.
Value message_value(const world::World& world) {
  if (world.events.message_step == 0) return Value("none");
  return number(world.events.message.index);
}

// Every name added here also stands in the watched list of `moments`, so renaming one has to be
// done in both places.
void options_values(Values& out, const Options& o) {
  add(out, "options.screen_x", number(o.screen_x));
  add(out, "options.screen_y", number(o.screen_y));
  add(out, "options.mono", number(o.mono));
  add(out, "options.music_volume", number(o.music_volume));
  add(out, "options.effects_volume", number(o.effects_volume));
  add(out, "options.vibration", number(o.vibration));
  add(out, "options.brightness", number(o.brightness));
  add(out, "options.weapon_control", number(o.weapon_control));
  add(out, "options.blood_colour", number(o.blood_colour));
  add(out, "options.auto_load", number(o.auto_load));
  add(out, "options.extras_unlocked", number(o.extras_unlocked));
  add(out, "options.view_reversed", number(o.view_reversed));
  add(out, "options.self_view", number(o.self_view));
  add(out, "options.retreat_turn", number(o.retreat_turn));
  add(out, "options.walk_run", number(o.walk_run));
  add(out, "options.auto_aim", number(o.auto_aim));
  add(out, "options.more_ammo", number(o.more_ammo));
  add(out, "options.tips_seen", number(o.tips_seen));
  List controls;
  // One text for each mask, in the order of `controls`. The position in the list tells which
  // control it is, and a mask without a named button still takes its place as "none".
  for (auto mask : o.controls) controls.emplace_back(controls_text(mask));
  add(out, "options.controls", Value(std::move(controls)));
}

void save_values(Values& out, const saves::record::Save& s) {
  // The lookup uses the low 8 bits of the location. When it finds no name, the number goes out
  // instead, so this value too can be a text or a number.
  const auto location = saves::record::location_name(static_cast<std::uint8_t>(s.location));
  add(out, "save.location", location ? Value(std::string(*location)) : number(s.location));
  add(out, "save.health", number(s.health));
  List items;
  // The slots are laid end to end, four numbers each, so slot i starts at position 4 x i: the
  // count of slot 2 is at position 9. Empty slots are not skipped, which keeps this sum true.
  for (const auto& slot : s.items) {
    items.emplace_back(std::int64_t{slot.item});
    items.emplace_back(std::int64_t{slot.count});
    items.emplace_back(std::int64_t{slot.command});
    items.emplace_back(std::int64_t{slot.sort_key});
  }
  add(out, "save.items", Value(std::move(items)));
  add(out, "save.slots_used", number(s.slots_used));
  add(out, "save.equipped_weapon", number(s.equipped_weapon));
  add(out, "save.inventory_flags", number(s.inventory_flags));
  add(out, "save.item_toggles", number(s.item_toggles));
  add(out, "save.enemy_states", Value(list_of(s.enemy_states.data(), s.enemy_states.size())));
  add(out, "save.paper_map", number(s.paper_map));
  add(out, "save.paper_maps", number(s.paper_maps));
  add(out, "save.health_saturation", number(s.health_saturation));
  add(out, "save.walk_distance", number(s.walk_distance));
  add(out, "save.run_distance", number(s.run_distance));
  add(out, "save.play_time", number(s.play_time));
  add(out, "save.play_time_laps", number(s.play_time_laps));
  add(out, "save.difficulty", number(s.difficulty));
  add(out, "save.renfold", number(s.renfold));
  add(out, "save.special_items", number(s.special_items));
  const auto& t = s.stats;
  add(out, "save.stats.saves_made", number(t.saves_made));
  add(out, "save.stats.continues", number(t.continues));
  add(out, "save.stats.fight_kills", number(t.fight_kills));
  add(out, "save.stats.shot_kills", number(t.shot_kills));
  add(out, "save.stats.items_picked_up", number(t.items_picked_up));
  add(out, "save.stats.games_cleared", number(t.games_cleared));
  add(out, "save.stats.endings_cleared", number(t.endings_cleared));
  add(out, "save.stats.ending_reached", number(t.ending_reached));
  add(out, "save.stats.aim_time", number(t.aim_time));
  add(out, "save.stats.shots", number(t.shots));
  add(out, "save.stats.close_shots", number(t.close_shots));
  add(out, "save.stats.middle_shots", number(t.middle_shots));
  add(out, "save.stats.far_shots", number(t.far_shots));
  add(out, "save.stats.dark_shots", number(t.dark_shots));
  add(out, "save.stats.middle_hits", number(t.middle_hits));
  add(out, "save.stats.far_hits", number(t.far_hits));
  add(out, "save.stats.dark_hits", number(t.dark_hits));
  add(out, "save.stats.blows", number(t.blows));
  add(out, "save.stats.blow_hits", number(t.blow_hits));
  add(out, "save.stats.strong_attacks", number(t.strong_attacks));
}

// Tells whether `movie.frame` belongs in the list during play and on the load screen; the opening
// movie is tested another way.
bool movie_plays(const world::World& world) { return world.play_state == PlayState::Movie; }

}  // namespace

// These texts are compared from outside: `moments` starts on "torvan_logo", so a changed spelling
// here must be changed there. A state without a case of its own, such as `PaperMapScreen`, comes
// out as "state_" and its number.
std::string game_state(GameState state) {
  switch (state) {
    case GameState::Init: return "init";
    case GameState::TorvanLogo: return "torvan_logo";
    case GameState::BrylLogo: return "bryl_logo";
    case GameState::AutoLoadSavegame: return "autoload";
    case GameState::MovieIntroAlternate: return "movie_intro_alternate";
    case GameState::MovieIntro: return "movie_intro";
    case GameState::MainMenu: return "main_menu";
    case GameState::LoadSavegameScreen: return "load_save_screen";
    case GameState::MovieOpening: return "movie_opening";
    case GameState::LoadScreen: return "main_load_screen";
    case GameState::InGame: return "in_game";
    case GameState::InventoryScreen: return "inventory";
    case GameState::SaveScreen: return "save_screen";
    case GameState::Options: return "options";
    default: return fmt::format("state_{}", static_cast<unsigned>(state));
  }
}

// Joins the names of the set bits from the lowest up: 0x1008 has bits 3 and 12 and gives
// "START+TRIANGLE". Bits from 16 up have no name and are passed over, so a mask with nothing but
// those reads "none", just as 0 does.
std::string controls_text(std::uint32_t mask) {
  std::string out;
  for (std::size_t bit = 0; bit < BUTTONS.size(); ++bit) {
    if ((mask >> bit & 1u) == 0) continue;
    if (!out.empty()) out += '+';
    out += BUTTONS[bit];
  }
  return out.empty() ? "none" : out;
}

Values values(const world::World& world) {
  Values out;
  // Room taken in advance to spare regrowth; it is no limit, and the list may grow longer.
  out.reserve(256);
  const GameState gs = world.game_state;

  // 1. the states and the title
  add(out, "game_state", Value(game_state(gs)));
  add(out, "states.previous", Value(game_state(world.previous)));
  // Only words 0 to 2 go out here. Word 5 is reported as `event.step`, and only in game.
  add(out, "states.steps", Value(list_of(world.steps.data(), 3)));
  add(out, "states.play_state", number(static_cast<std::int64_t>(world.play_state)));
  add(out, "title.state", text_of(TITLE_STATES, world.title.state));
  add(out, "title.selected", text_of(TITLE_ENTRIES, world.title.selected));
  add(out, "title.shown", number(world.title.shown));
  add(out, "title.difficulty_chosen", number(world.title.difficulty));

  // 2. the options screens: the page is step word 0, its chosen rows words 1 and 2
  if (gs == GameState::Options) {
    const std::int32_t step = world.steps[0];
    add(out, "options.step", text_of(OPTIONS_STEPS, step));
    // On step 0, "enter_main", the chosen row is left out. The extra row is added only for steps
    // 13 to 15, the three that belong to the extra options, because word 2 is not read as an extra
    // row elsewhere.
    if (step != 0) add(out, "options.main_chosen", text_of(MAIN_ROWS, world.steps[1]));
    if (step >= 13 && step <= 15) add(out, "options.extra_chosen", text_of(EXTRA_ROWS, world.steps[2]));
  }

  // 3. the game options
  options_values(out, world.options);

  // 4. fade, files, sound, clock
  add(out, "fade.status", number(world.fade.status));
  add(out, "fade.progress", number(world.fade.progress));
  add(out, "files.queue_length", number(world.files.open()));
  add(out, "song", number(world.sound.requests.current_song));
  // The volumes are read through a bare pointer, so the 9 has to stay within the size of that
  // array.
  add(out, "song.layer_volumes", Value(list_of(world.song_player.layer_volumes, 9)));
  const auto& asked = world.sound.requests.recorded;
  add(out, "sound.requests", Value(list_of(asked.data(), asked.size())));
  add(out, "clock.ticks", number(world.clock.ticks));
  add(out, "clock.frames", number(world.clock.frames));
  add(out, "clock.uncapped_frames", number(world.clock.uncapped_frames));
  add(out, "clock.delta_time", number(world.clock.delta_time));
  add(out, "clock.gravity", number(world.clock.gravity));

  // 5. play, the load screen, the opening movie
  const auto& ev = world.events;
  if (gs == GameState::InGame) {
    // The same play state also goes out as a number under `states.play_state`, in every game
    // state. This one is its name and is there only in game.
    add(out, "event.play_state", text_of(PLAY_STATES, static_cast<std::int64_t>(world.play_state)));
    add(out, "event.step", number(world.steps[5]));
    add(out, "event.running", number(ev.running));
    add(out, "event.point", number(ev.point));
    add(out, "message", message_value(world));
    if (movie_plays(world)) add(out, "movie.frame", number(world.movie.last_number));
  } else if (gs == GameState::LoadScreen) {
    add(out, "map", number(world.save.map));
    // The name the map's record is found by, as the load took it over.
    add(out, "map.name", Value(world.map.name));
    add(out, "room", number(world.save.room));
    const auto& flags = world.save.story_flags;
    const auto& kept = world.flags_recorded;
    // The longer of the two lists sets the range, so a flag that stands in only one of them is
    // still looked at; each side checks its own size before reading.
    const std::size_t n = std::max(flags.size(), kept.size());
    for (std::size_t i = 0; i < n; ++i) {
      const bool set = i < flags.size() && (flags[i] & 1) != 0;
      // A flag has three outcomes. Set now, it goes out as 1; not set now but recorded as 1, it
      // goes out as 0, which makes the clearing visible; neither, and it gets no entry, which
      // keeps the list short. Being set is judged by the lowest bit alone, while the record must
      // be exactly 1.
      const bool was = i < kept.size() && kept[i] == 1;
      if (set) {
        add(out, fmt::format("flag.{}", i), number(1));
      } else if (was) {
        add(out, fmt::format("flag.{}", i), number(0));
      }
    }
    add(out, "event.running", number(ev.current.index));
    add(out, "event.point", number(ev.point));
    add(out, "message", message_value(world));
    if (movie_plays(world)) add(out, "movie.frame", number(world.movie.last_number));
  } else if (gs == GameState::MovieOpening) {
    // The movie itself is asked here, not the play state. With none playing, `movie.frame` is
    // absent rather than 0.
    if (world.movie.playing) add(out, "movie.frame", number(world.movie.last_number));
  }

  // 7. the player character and the camera
  const auto& c = world.corve;
  add(out, "corve.x", number(c.x));
  add(out, "corve.y", number(c.y));
  add(out, "corve.z", number(c.z));
  add(out, "corve.heading", number(c.angles[1]));
  add(out, "camera.x", number(world.camera.eye[0]));
  add(out, "camera.y", number(world.camera.eye[1]));
  add(out, "camera.z", number(world.camera.eye[2]));
  add(out, "camera.heading", number(world.camera.view_angles[1]));
  // Bolts, and further down combat and the characters, name their own values, which are spliced in
  // at this point of the order. Nothing checks that those names differ from the ones added here.
  for (auto& v : effects::bolts::named(world)) out.push_back(std::move(v));

  // 8. the save
  save_values(out, world.save);

  // 9. the save screens
  if (gs == GameState::AutoLoadSavegame || gs == GameState::LoadSavegameScreen || gs == GameState::SaveScreen) {
    // The step words are shared between screens: word 0 is also the options page and the inventory
    // step. A step can therefore only be read together with `game_state`.
    add(out, "save_screen.step", number(world.steps[0]));
    add(out, "save_screen.sub_step", number(world.steps[1]));
    const auto& screen = world.save_screen;
    // The new-save row reads -1, a listed save its index.
    add(out, "save_screen.chosen", number(screen.new_row ? -1 : std::int64_t{world.save_choice.cursor}));
    add(out, "save_screen.yes", number(screen.yes));
    // The text is the task's name, and for any task but `None` the outcome's name follows after a
    // dot. With `None` the outcome is not looked at.
    std::string message(saves::screen::name(screen.task));
    if (screen.task != saves::screen::Task::None) message += fmt::format(".{}", saves::screen::name(screen.outcome));
    add(out, "save_screen.message", Value(std::move(message)));
    add(out, "save_screen.message_time", number(screen.message_time));
  }

  // 10. the player's body, items and combat, the characters
  add(out, "corve.upper_state", number(c.upper_state));
  add(out, "corve.lower_state", number(c.lower_state));
  add(out, "corve.aiming", number(c.aiming));
  // The first number says whether there is a target; the id after it means something only when
  // that is not 0.
  add(out, "corve.target", Value(List{number(c.target.present), number(c.target.id)}));
  add(out, "corve.aim", Value(aim_values(c)));
  List slots;
  // Only the item numbers, one for each slot, so position i is slot i. They are the same numbers
  // that stand at every fourth position of `save.items`.
  for (const auto& slot : world.save.items) slots.emplace_back(std::int64_t{slot.item});
  add(out, "items.slots", Value(std::move(slots)));
  add(out, "items.slots_used", number(world.save.slots_used));
  add(out, "items.equipped", number(world.save.equipped_weapon));
  const auto& held = world.held;
  add(out, "items.weapon", Value(List{number(held.weapon), number(held.slot)}));
  add(out, "items.ammo", Value(List{number(held.count), number(held.loaded)}));
  // Three numbers of the save gathered into one value, so that a pickup shows in one place. Each
  // of them also goes out on its own under its `save.` name.
  add(out, "items.picked_up", Value(List{number(world.save.stats.items_picked_up), number(world.save.inventory_flags),
                                         number(world.save.special_items)}));
  add(out, "items.held", Value(List{number(held.held), number(held.held_file), number(held.hidden)}));
  for (auto& v : combat::named(world)) out.push_back(std::move(v));
  for (auto& v : chars::named(world)) out.push_back(std::move(v));

  // 11. the paper map screen
  if (gs == GameState::PaperMapScreen) {
    const auto& p = world.paper_map;
    add(out, "paper_map.floor", number(p.floor));
    add(out, "paper_map.next_floor", number(p.next_floor));
    add(out, "paper_map.markings", number(p.markings));
    add(out, "paper_map.zoom", number(p.zoom));
    add(out, "paper_map.zoomed_in", number(p.zoomed_in));
    add(out, "paper_map.scroll", Value(list_of(p.scroll, 2)));
    // The arrow is left out when the player is not on the map shown, so a missing arrow is not to
    // be read as position 0, 0.
    if (p.corve_on_map) add(out, "paper_map.arrow", Value(list_of(p.arrow, 2)));
  }

  // 12. the pause menu and the game over
  if (world.play_state == PlayState::Paused) add(out, "pause.blink", number(ev.pause.blink));
  if (world.play_state == PlayState::GameOver) {
    add(out, "game_over.tip", number(ev.game_over.tip));
    add(out, "game_over.continues", number(ev.game_over.continues));
  }

  // 13. glass and acid
  const auto& fx = world.effects;
  // Collects the positions of the effect slots that pass a test, in rising order. Some callers
  // below report the positions themselves, others only how many there are. An effect's number is
  // its slot, so it can be followed from one list to the next as long as it keeps that slot.
  const auto slots_of = [&fx](auto wanted) {
    List out;
    for (std::size_t i = 0; i < fx.slots.size(); ++i) {
      if (wanted(fx.slots[i])) out.push_back(Value(static_cast<std::int64_t>(i)));
    }
    return out;
  };
  // Builds the test for one effect type. A lambda cannot be handed a bare type as an argument, so
  // the type travels inside an empty `type_identity` object and is taken out again through
  // `decltype`.
  const auto holds = [](auto tag) {
    return [](const effects::EffectSlot& s) { return std::holds_alternative<typename decltype(tag)::type>(s); };
  };
  List glass_places;
  for (const auto& g : fx.glass_places) {
    // Three numbers for each place, laid end to end: place i starts at position 3 x i with x, then
    // z, then size.
    for (std::int64_t v : {std::int64_t{g.x}, std::int64_t{g.z}, std::int64_t{g.size}}) glass_places.push_back(Value(v));
  }
  add(out, "effects.glass.count",
      number(static_cast<std::int64_t>(slots_of(holds(std::type_identity<effects::GlassPiece>{})).size())));
  add(out, "effects.glass.places", Value(std::move(glass_places)));
  add(out, "acid.streams", Value(slots_of(holds(std::type_identity<effects::AcidBlob>{}))));
  add(out, "acid.drops",
      number(static_cast<std::int64_t>(slots_of(holds(std::type_identity<effects::AcidSplash>{})).size())));

  // 14. the inventory and results screens
  if (gs == GameState::InventoryScreen) {
    add(out, "inventory.step", number(world.steps[0]));
    const auto& inv = world.inventory;
    const auto numbers = [](const auto& values) {
      List l;
      for (const auto v : values) l.push_back(number(v));
      return Value(std::move(l));
    };
    add(out, "inventory.selection", number(inv.selection));
    add(out, "inventory.command", number(inv.command));
    add(out, "inventory.frame", numbers(inv.frame));
    add(out, "ring.selected", Value(List{number(world.ring_selected), number(inv.shown)}));
    add(out, "ring.scroll", number(inv.scroll));
    List slots, scales;
    // Both lists are filled in the same pass, so entry i of `ring.slots` and entry i of
    // `ring.scales` describe the same ring place. Each entry of the scales is itself a list of
    // five numbers: scale, x, height, z and angle.
    for (const auto& p : inv.ring) {
      slots.push_back(number(p.slot));
      scales.push_back(Value(List{number(p.scale), number(p.x), number(p.height), number(p.z), number(p.angle)}));
    }
    add(out, "ring.slots", Value(std::move(slots)));
    add(out, "ring.scales", Value(std::move(scales)));
    add(out, "inventory.opening", number(inv.opening));
    add(out, "inventory.text", numbers(inv.text));
    add(out, "inventory.health", numbers(inv.health));
    // The rank goes out only on inventory steps 21 to 25, both ends included; on other steps the
    // name is absent.
    if (world.steps[0] >= 21 && world.steps[0] <= 25) add(out, "results.rank", number(world.results.rank));
  }

  // 15. the map's effect systems
  add(out, "effects.map.systems", number(fx.systems));
  add(out, "effects.fire.mode", number(fx.fire.mode));
  add(out, "effects.fire.strength", number(fx.fire.strength));
  add(out, "effects.steam.delay", number(fx.steam.delay));
  add(out, "effects.steam.thickness", number(fx.steam.thickness));
  add(out, "effects.water.flow", number(fx.water.flow));
  add(out, "effects.fire.slots", Value(slots_of(holds(std::type_identity<effects::FireBit>{}))));
  add(out, "effects.steam.slots", Value(slots_of(holds(std::type_identity<effects::SteamPuff>{}))));
  // Two slot types count as water, so the test is written out instead of using `holds`; the
  // gunfire list below joins two types in the same way.
  add(out, "effects.water.slots", Value(slots_of([](const effects::EffectSlot& s) {
        return std::holds_alternative<effects::WaterRun>(s) || std::holds_alternative<effects::WaterSplash>(s);
      })));
  add(out, "effects.shine.slots", Value(slots_of(holds(std::type_identity<effects::ShimmerLight>{}))));
  add(out, "effects.gunfire.slots", Value(slots_of([](const effects::EffectSlot& s) {
        return std::holds_alternative<effects::GunfireFlame>(s) || std::holds_alternative<effects::GunSmoke>(s);
      })));
  // A narrower view of `effects.fire.slots`: the same `FireBit` slots, but only those of kind 8 or
  // 10, so such a slot stands in both lists. `get_if` answers null for another type, which is why
  // the pointer is tested before the kind.
  add(out, "effects.flame.slots", Value(slots_of([](const effects::EffectSlot& s) {
        const auto* b = std::get_if<effects::FireBit>(&s);
        return b != nullptr && (b->kind == 8 || b->kind == 10);
      })));
  return out;
}

engine::named::Moments moments() {
  engine::named::Moments m;
  // The pair must be one that `values` can produce, spelled as `game_state` spells it, or the
  // start would never be matched.
  m.start_name = "game_state";
  m.start_value = Value("torvan_logo");
  // Each entry must be spelled exactly as in `values`. Several are there only at times: `map` and
  // `room` on the load screen, `options.step` while the options are open, `event.step` in game. A
  // reader has to allow for a watched name that is missing from a list.
  m.watched = {"game_state",
               "title.state",
               "title.selected",
               "title.difficulty_chosen",
               "options.step",
               "options.main_chosen",
               "options.extra_chosen",
               "options.screen_x",
               "options.screen_y",
               "options.mono",
               "options.music_volume",
               "options.effects_volume",
               "options.vibration",
               "options.brightness",
               "options.weapon_control",
               "options.blood_colour",
               "options.auto_load",
               "options.extras_unlocked",
               "options.view_reversed",
               "options.self_view",
               "options.retreat_turn",
               "options.walk_run",
               "options.auto_aim",
               "options.more_ammo",
               "options.tips_seen",
               "options.controls",
               "song",
               "map",
               "room",
               "event.play_state",
               "event.step",
               "event.running",
               "event.point",
               "message",
               "movie.frame"};
  // One empty entry for each watched name, at the same index, meaning that no value has been seen
  // yet. It takes its length from `watched`, so it has to come after that list is filled.
  m.last.assign(m.watched.size(), std::nullopt);
  return m;
}

}  // namespace game::moments

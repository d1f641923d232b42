#pragma once
// The game's whole state: one record that owns every part of the running
// game and holds the shared, read-only game data. Built once, then passed by
// exclusive reference to every game function; no game state lives anywhere
// else, and a World is never shared between threads.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/src/camera.hpp"
#include "game/src/chars.hpp"
#include "game/src/chars/routines.hpp"
#include "game/src/combat.hpp"
#include "game/src/corve.hpp"
#include "game/src/data.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/flare.hpp"
#include "game/src/environment.hpp"
#include "game/src/events.hpp"
#include "game/src/fade.hpp"
#include "game/src/files.hpp"
#include "game/src/flag_words.hpp"
#include "game/src/frame/marks.hpp"
#include "game/src/input.hpp"
#include "game/src/input/demo.hpp"
#include "game/src/input/vibration.hpp"
#include "game/src/items/held.hpp"
#include "game/src/map.hpp"
#include "game/src/maps/closing.hpp"
#include "game/src/maps/music.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maps/places/last_fight.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maths.hpp"
#include "game/src/options.hpp"
#include "game/src/saves.hpp"
#include "game/src/saves/record.hpp"
#include "game/src/screens/credits.hpp"
#include "game/src/screens/inventory/flow.hpp"
#include "game/src/screens/movie.hpp"
#include "game/src/screens/options.hpp"
#include "game/src/screens/saves.hpp"
#include "game/src/screens/options/show_game.hpp"
#include "game/src/screens/paper_map.hpp"
#include "game/src/screens/results.hpp"
#include "game/src/screens/title.hpp"
#include "game/src/sound.hpp"

#include "game/src/states.hpp"
#include "game/src/text.hpp"

namespace game::world {

// The clock, all counts in console frames.
struct Clock {
  std::uint64_t frame_sum = 0;  // every frame the host reported, saturating
  std::uint64_t last_frame_sum = 0;  // when the last pass was let through
  std::uint64_t previous_call_sum = 0;  // at the previous pass head
  std::int32_t ticks = 0;  // passes run since the world was built
  std::int32_t frames = 0;  // frames this step stands for (at most 4, or forced)
  std::int32_t uncapped_frames = 0;
  std::int32_t minimum_frames = 1;  // least frames between two passes
  std::uint32_t waiting = 0;  // a pass is held back for the minimum
  std::int32_t waited = 0;
  std::uint32_t forced = 0;  // the next pass counts `forced_frames`
  std::int32_t forced_frames = 0;
  std::int32_t delta_time = 0;  // Q12 seconds
  std::int32_t delta_time_uncapped = 0;
  std::int32_t gravity = 0;
  std::uint32_t music_phase_step = 0;  // what the music's waves advance by each step
};

// The boot warning's stage, picture and fade levels.
struct BootWarning {
  std::uint8_t stage = 0;  // 0 … 3
  bool requested = false;
  std::uint32_t ticket = 0;
  std::int32_t level = 255;
  std::int32_t previous = 255;
};

// A picture slot: requested flag and the file queue's ticket.
struct PictureSlot {
  bool requested = false;
  std::uint32_t ticket = 0;
};

// The flare's visibility question and its glow.
struct Flare {
  std::uint8_t asked = 0;
  std::uint32_t id = 0;
  std::uint8_t previous_asked = 0;
  std::uint32_t previous_id = 0;
  std::uint8_t answer_state = 2;  // 2: nothing pending
  std::uint32_t copied_id = 0;
  std::uint8_t seen = 0;
  std::uint8_t placed = 0;
  std::int32_t x = 0, y = 0;
  std::int32_t a = 0, b = 0, g = 0;
  bool dim = false;  // not seen, or the glow forced off
  std::int16_t target = 0;
  std::int16_t level = 0;
  std::vector<effects::flare::Piece> pieces;
  bool fresh = false;
  std::int32_t step = 0;
};

// The save the automatic load would take.
struct SaveChoice {
  bool present = false;  // a slot was chosen earlier
  std::uint32_t number = 0;
  std::uint32_t cursor = 0;  // the save screen's cursor
  std::uint64_t seen_changes = 0;  // the listing's change counter last seen
  bool chosen = false;  // a save was chosen: the listing no longer picks
  std::uint8_t continue_game = 0;  // the save screens' "continue" byte (theirs to set)
};

struct World {
  // Builds the whole state over the shared game data.
  explicit World(std::shared_ptr<const data::GameData> game_data);
  // Made and ended in world.cpp: inline, every file that holds a World would
  // compile the whole state's construction and destruction again.
  World(World&&);
  World& operator=(World&&);
  ~World();

  // ---- the owned parts, in declaration order ----
  text::Text text;
  screens::title::Title title;
  std::optional<screens::options::show_game::ShowGame> show_game;
  screens::paper_map::PaperMap paper_map;
  screens::credits::Roll credits;
  screens::results::Record results;  // the results page after an ending
  screens::inventory::Screen inventory;  // the inventory screen's ring, selection and panels
  std::vector<input::PadState> pads;
  input::demo::Demo demo;
  input::vibration::Vibration vibration;
  sound::Sound sound;
  sound::SongPlayer song_player;
  files::Queue files;
  std::shared_ptr<const data::GameData> data;
  // The tables the world runs its places and characters by; tests hand in their own.
  std::span<const maps::places::PlaceEntry> places = maps::places::table();
  std::span<const chars::Routine> routines = chars::routine_table();
  saves::record::Save save;
  saves::SaveList save_list;
  map::Map map;
  corve::Corve corve;
  items::held::HeldWeapon held;  // the weapon in the player's hand
  std::uint8_t ring_selected = 0;  // the inventory ring's selected slot, below the shown slots
  std::uint8_t item_pictures = 0;  // which item pictures were asked for (items::files)
  std::uint8_t shown_item = 0;  // the item a scene shows; read when the player is drawn
  chars::Chars chars;
  combat::Combat combat;
  camera::Camera camera;
  camera::View view;  // published by the camera each step
  std::int32_t projection_distance = 0;  // the picture's, from the camera
  std::uint8_t camera_mode = 0;  // bit 1: characters are seen from the player, not the camera
  environment::presets::Environment environment;  // the place's light presets and their blend
  environment::fog::Fog fog;
  environment::Scene scene_light;  // the step's light, handed to the frame
  events::Events events;
  effects::Effects effects;
  std::unique_ptr<effects::flare::Answers> answers;
  screens::movie::Movie movie;
  maps::places::MapState place;  // none until the first map take-over
  maps::script::Track track;
  maps::closing::Closing closing;  // the closing's still pictures
  maps::music::State map_music;  // the music functions' values, wave and wobble
  std::vector<std::uint8_t> flags_raised;  // the sound log's: ever raised
  std::vector<std::uint8_t> flags_recorded;  // the sound log's: last recorded

  // ---- the state machines ----
  PlayState play_state = PlayState::Gameplay;
  GameState game_state = GameState::Init;
  GameState previous = GameState::Init;
  std::array<std::int32_t, 11> steps{};
  std::uint8_t reset_request = 0;  // the pause menu's quit to the title; the warm reset takes it
  std::int32_t held_reset = 0;
  std::uint8_t warm_boot_stage = 0;
  std::uint8_t title_movie = 0;

  // ---- the clock and the step machinery ----
  Clock clock;
  bool top_done = false;
  bool finish_half = false;
  bool run_again = false;
  bool skip_head = false;
  std::uint8_t load_wait = 0;  // 0 none, 1 or 2 waiting, 3 emptied
  std::int32_t skip_count = 0;
  std::int32_t idle_steps = 0;  // counted up each step; the title and the save screen zero it
  bool started = false;  // the title's start or the map entry's start-up has run
  std::int32_t entry_mode = 0;  // the map entry's road: 4 new game, 8 continue, 16 load, 32 demo
  // Where the next new game places the player, ahead of the map's own start.
  std::optional<events::Point> pending_place;

  // Why the game stopped: the step ends at once and play ends with this message.
  std::optional<std::string> stopped;

  BootWarning warning;
  frame::marks::Marks frame_marks;  // the places' asks that a step's scene frame be marked
  std::uint64_t look_request = 0;  // a place's ask for the frame look of one step (frame::looks)
  std::uint64_t kept_request = 0;  // a place's ask to keep or lay the kept 3D picture in one step (frame::looks)

  // ---- the screen ----
  std::int32_t screen_width = 0, screen_height = 0;  // kept equal to the canvas's
  std::int32_t offset_x = 0, offset_y = 0;
  PictureSlot title_picture;
  PictureSlot logo;  // the logo state's picture
  PictureSlot save_picture;  // the save screen's background
  std::uint8_t logo_files_in = 0;  // the logo's files were found answered
  std::uint8_t bryl_done = 0;  // the last logo step's first time through is done
  GameState next_state = GameState::MovieIntro;  // where the last logo goes

  fade::Fade fade;

  Options options;
  bool options_changed = false;  // the play driver writes the options back
  // Cleared at the head of every pass (its bits: flag_words::frame).
  flag_words::FrameFlags frame_flags;
  // The last fight's: set while its fight is on (routine 24 runs the
  // fighting Broodel, not its scene's figure), and the boss camera's height,
  // from the Vexarch's bone 2.
  std::uint8_t last_fight = 0;
  std::int32_t boss_view_height = 0;
  maps::places::map7_s03::LastFight fight;  // the last place's record (it keeps no State)
  std::uint32_t drawing_mode = 0;  // the renderer's drawing mode word; the places set it
  bool full_resolution_2d = false;  // this pass's 2D layer shows a full-resolution picture (a paper map)

  maths::Random random;
  std::uint32_t kept_random = 0;  // while a demo plays

  // The two flags words that live until cleared (their bits: flag_words::play
  // and flag_words::run).
  flag_words::PlayFlags play_flags;
  flag_words::RunFlags run_flags;

  Flare flare;
  SaveChoice save_choice;

  // ---- the options and save screens ----
  screens::options::Screen options_screen;
  screens::saves::Screen save_screen;
};

inline bool demo_plays(const World& world) { return world.run_flags.has(flag_words::run::DEMO_PLAYS); }

// Stops the game with a message; the first message is kept.
inline void stop(World& world, std::string message) {
  if (!world.stopped) world.stopped = std::move(message);
}

}  // namespace game::world

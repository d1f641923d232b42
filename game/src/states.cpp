/*
 * Holds the game's two nested state bytes and the soft reset that leads back to the title. go_to()
 * changes the game state and clears the step words, while pair() and set_pair() treat both bytes
 * as one word. warm_reset_step() decides whether a reset fires, and warm_boot() then carries it
 * out in stages over as many calls as its waits need. The stage is kept in the World, so a call
 * resumes where the last one stopped.
 */
#include "game/src/states.hpp"

#include <array>

#include "engine/core/src/controller.hpp"
#include "engine/core/src/log.hpp"
#include "game/src/input/demo.hpp"
#include "game/src/screens/title.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game {

namespace {

// Indexed by the enum's value, so the order here must follow GameState exactly.
constexpr std::array<std::string_view, 22> GAME_STATES = {
    "Init", "TorvanLogo", "BrylLogo", "MovieIntroFadeIn", "AutoLoadSavegame", "MovieIntroAlternate",
    "MovieIntro", "MainMenu", "LoadSavegameScreen", "MovieOpening", "LoadScreen", "InGame",
    "MapEvent", "ExitMovie", "InventoryScreen", "PaperMapScreen", "SaveScreen", "DebugMoviePlayer",
    "Options", "LoadStatusScreen", "LoadMapScreen", "Credits"};
constexpr std::array<std::string_view, 15> PLAY_STATES = {
    "Gameplay", "OptionsMenu", "StatusMenu", "MapScreen", "Movie", "LoadArea", "LoadAreaNext", "ReadMessage",
    "SaveMenuOpen", "SaveMenu", "EventCall", "EventSetFlag", "EventPlaySound", "GameOver", "Paused"};

}  // namespace

std::string name(GameState state) {
  const auto n = static_cast<std::size_t>(state);
  return n < GAME_STATES.size() ? std::string(GAME_STATES[n]) : fmt::format("GameState({})", n);
}

std::string name(PlayState state) {
  const auto n = static_cast<std::size_t>(state);
  return n < PLAY_STATES.size() ? std::string(PLAY_STATES[n]) : fmt::format("PlayState({})", n);
}

}  // namespace game

namespace game::states {

namespace ctl = engine::controller;

// InGame (11) with ReadMessage (7) gives 0x0B07.
std::uint16_t pair(const world::World& world) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(world.game_state) << 8 |
                                    static_cast<std::uint16_t>(world.play_state));
}

void set_pair(world::World& world, std::uint16_t word) {
  world.play_state = static_cast<PlayState>(word & 0xFF);
  world.game_state = static_cast<GameState>(word >> 8);
}

void go_to(world::World& world, GameState to) {
  // Saved first, since set_pair() overwrites the state being left.
  world.previous = world.game_state;
  set_pair(world, static_cast<std::uint16_t>(static_cast<std::uint16_t>(to) << 8 |
                                             static_cast<std::uint16_t>(PlayState::Gameplay)));
  // Callers must be done with their step words by now, and must set up the new state's words after
  // this call.
  world.steps.fill(0);
}

void clear_play_words(world::World& world) {
  for (std::size_t i = 5; i <= 10; ++i) world.steps[i] = 0;
}

void never_reached(world::World& world) {
  engine::log::line("game", "the game state {}, which the retail game never reaches: back to the title",
                    world.game_state);
  go_to(world, GameState::MainMenu);
}

bool warm_reset_step(world::World& world) {
  const GameState s = world.game_state;
  // Relies on the enum's order: the logo and autoload states, values 0 to 4, cannot be reset.
  if (s < GameState::MovieIntroAlternate) return false;
  // Checked before the request is taken, so a reset asked for during a save or load stays pending
  // and fires afterwards.
  if ((s == GameState::SaveScreen && (world.steps[0] == 2 || world.steps[0] == 3)) ||
      (s == GameState::LoadSavegameScreen && world.steps[0] == 4)) {
    return false;  // a save being written or read
  }
  if (std::exchange(world.reset_request, 0) != 0) return true;
  if (!world::demo_plays(world)) {
    // Kept at 0 outside a demo, so the limit of 1800 counts demo steps alone.
    world.demo.step_counter = 0;
  } else if (world.demo.step_counter > 1800) {
    return true;
  }
  if (s == GameState::MainMenu) return false;
  const bool any = !world.pads.empty();
  constexpr ctl::Buttons both = ctl::SELECT | ctl::START;
  if (!any || (world.pads[0].held & both) != both) {
    // The game step adds 1 to this count, and zeroing it here whenever the pair is not held makes
    // it measure one unbroken hold.
    world.held_reset = 0;
  } else if (world.held_reset > 120) {
    return true;
  }
  if (!any) return false;
  // The chords compare the pad's own buttons: the stick and direction bits
  // the game derives are left out, so a drifting stick does not defeat them.
  const ctl::Buttons held = world.pads[0].held & ctl::GAME_MASK;
  const ctl::Buttons pressed = world.pads[0].pressed;
  // The held buttons must match exactly, with no extra one down. Asking for a new press as well
  // keeps a chord that is merely held from firing again.
  if (held == 0x9008) return (pressed & ctl::START) != 0;
  if (held == 0x0F09) return (pressed & 0x0F09) != 0;
  return false;
}

// The loop lets one call pass through several stages and leaves only at a wait or at the end.
// While sound is busy, the waiting call runs the sound tasks itself before it returns, so that the
// wait can end.
void warm_boot(world::World& world, StepIo& io) {
  namespace tasks = sound::requests::tasks;
  for (;;) {
    switch (world.warm_boot_stage) {
      case 0:
        input::start_pattern_at(world, 4, 128);
        input::update_vibration(world);
        tasks::request(world, 19);
        world.warm_boot_stage = 1;
        break;
      case 1:
        if (world.sound.busy_now()) {
          sound::requests::run_tasks(world);
          return;
        }
        tasks::request(world, 20);
        world.warm_boot_stage = 2;
        break;
      case 2:
        if (world.sound.busy_now()) {
          sound::requests::run_tasks(world);
          return;
        }
        // Done once the sound tasks have finished; the next stage then waits for the file side to
        // empty before the sound tasks are reset.
        world.files.reset(io.loads);
        world.warm_boot_stage = 3;
        break;
      case 3: {
        if (!files::wait_until_empty(world.files, io.loads, io.textures)) return;
        tasks::reset(world);
        const auto& sounds = world.data->tables.startup_sounds;
        // Falls back to request 0 when the table has fewer than two entries.
        tasks::request(world, sounds.size() >= 2 ? sounds[1] : 0);
        world.warm_boot_stage = 4;
        break;
      }
      case 4: {
        if (world.sound.busy_now()) {
          sound::requests::run_tasks(world);
          return;
        }
        // Must come before run_flags.reset() below, which would wipe the demo flag. The demo ran
        // on its own options and random state, so the player's are put back.
        if (world::demo_plays(world)) {
          world.run_flags.clear(flag_words::run::DEMO_PLAYS);
          world.options = world.demo.player_options;
          world.sound.master = 128;
          world.sound.music = world.options.music_volume;
          world.sound.effects = world.options.effects_volume;
          if (world.song_player.playing()) {
            // The song's level is scaled by the restored option: level 40 at volume 64 gives 40 *
            // 64 >> 7 = 20.
            const auto v = static_cast<std::uint8_t>((world.sound.requests.music_level * world.options.music_volume) >> 7);
            world.song_player.songs.set_volume(v, v);
          }
          world.random.state = world.demo.player_seed;
        }
        world.play_flags.reset();
        world.run_flags.reset();
        // The start-of-play fields other parts own, back to nothing in progress.
        events::warm_reset(world);
        world.play_state = PlayState::Gameplay;
        // Words 0 to 2 keep their values until go_to() clears the whole set in the last stage.
        for (std::size_t i = 3; i <= 10; ++i) world.steps[i] = 0;
        input::demo::next_demo(world);
        input::demo::load_state(world, io.loads);
        screens::title::load_title_image(world, io);
        world.warm_boot_stage = 5;
        break;
      }
      default: {
        if (!files::wait_until_empty(world.files, io.loads, io.textures)) return;
        // The exchange uses up the request, so the intro movie is chosen for one boot and the next
        // goes to the menu unless it is set again.
        const bool movie = std::exchange(world.title_movie, 0) == 1;
        go_to(world, movie ? GameState::MovieIntro : GameState::MainMenu);
        world.fade.status = fade::IN;
        world.fade.speed = 0;
        // Stage 0 tells the game step that the boot is over and normal frames may run again.
        world.warm_boot_stage = 0;
        return;
      }
    }
  }
}

}  // namespace game::states

#pragma once
// The play driver: the one value that joins the game's whole state to the
// host's services for as long as a game runs. Its step (the platform's game
// step) runs one game step and everything the host owes the game around it:
// settling loads and saves, the skip hold, writing changed options back, the
// sound log, feel, the mixer's end of step, the named-value line and the
// hand-over of the step's sound. Nothing here needs a window, an audio
// device or a graphics card: those arrive through its seams.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/src/clear_maps.hpp"
#include "app/src/play/feel.hpp"
#include "app/src/play/hold.hpp"
#include "app/src/play/recorders.hpp"
#include "app/src/play/sight.hpp"
#include "app/src/play/sound_out.hpp"
#include "app/src/play/write_back.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/hdr.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/mixer.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/settings.hpp"
#include "engine/gpu/src/flames.hpp"
#include "engine/platform/src/counters.hpp"
#include "engine/platform/src/runner.hpp"
#include "game/src/input.hpp"
#include "game/src/world.hpp"

namespace quellmoor_vantorel::play {

using sound_out::SoundOut;
using Spread = platform::counters::Spread;

// The values the drawing side writes for the game, copied into the game at
// every step.
struct FromDrawing {
  std::uint32_t making = 0;  // programs being made
  std::uint32_t making_thousandths = 0;
  std::uint32_t making_scale = 0;
  bool new_programs = false;
  bool renderer_busy = false;
  std::uint8_t pack_state = 255;
  std::uint32_t picture_height = 0;                                // for 2D
  std::optional<std::pair<std::uint32_t, std::uint32_t>> version;  // major, minor
  bool extended_range = false;  // the screen can show HDR
  bool readout_running = false;
  bool readout_no_room = false;  // the readout found no room beside the picture
};

// The values the play driver writes for the drawing side at every shown step.
struct ForDrawing {
  engine::black_level::BlackLevel black_level;
  engine::hdr::Hdr hdr;  // mode and peak
  engine::picture::Picture picture;
  std::uint8_t readout = 0;     // 0 off, 1 simple, 2 full
  bool readout_left = false;
  bool in_options = false;
  bool title_or_options = false;
  std::uint32_t overlay = hold::NOTHING_SHOWN;
};

// The play driver's 2D record, shared with the window's drawing object.
struct TwoD {
  engine::draw2d::Canvas building;    // the canvas the game draws into
  engine::draw2d::Canvas shown;       // a copy taken at every step whose frame is shown
  engine::draw2d::Textures textures;  // with the finer pictures' factors
  std::filesystem::path note_source;
  std::string note_picture;  // the record name of disc file 1920
  ForDrawing shown_values;
  FromDrawing from_drawing;
  // Looks changed from outside the game, taken by the drawing at its next refresh.
  std::optional<engine::looks::Looks> new_looks;
  std::optional<gpu::flames::Flames> new_flames;
  std::optional<engine::hdr::Looks> new_hdr_profiles;
};

// A step that waited for the loader's follower.
struct Waited {
  std::uint64_t step = 0;    // the step count plus one
  std::uint64_t number = 0;  // what the follower's settle answered
  std::chrono::nanoseconds waited{0};
};

// The stages of one step, in order; a test may follow them.
enum class Stage : std::uint8_t {
  Settle = 1,
  Hold,
  TwoD,
  ClearMaps,
  Game,
  Answers,
  Overlay,
  WriteBack,
  SoundLog,
  Feel,
  Mixer,
  CpuStep,
  Named,
  Sound,
  Shown,
};

// The game's wishes about its window besides the frame-rate ceiling and the
// full-screen flag (the write-back's): its screens write them, and the
// window's game object carries them to the shell around each step.
struct WindowWishes {
  std::uint32_t screen_rate = 0;        // the window's screen, 0 when it gives none
  bool exit_chosen = false;             // the title's EXIT: the program ends
  std::optional<bool> full_screen_ask;  // a change of full screen asked for
  bool side_bars = false;               // bars around the 4:3 picture
  std::optional<std::string> stopped;   // the game stopped: play ends with this message
  // A record the game asked for is there but would not read (its file and
  // why): play ends, and the player is told the prepared game is damaged.
  std::optional<std::string> unread;
};

// The host's own values beside the World: the drawing side's values, the
// write-back's state, the window wishes and the named line's mark.
struct Host {
  FromDrawing from_drawing;
  write_back::State write_back;
  WindowWishes wishes;
  bool load_screen_seen = false;
};

// The follower of the companion tool's finer map pictures.
using ClearMaps = clear_maps::ClearMaps;

// Where the named-value line takes the game's named values from.
using ValuesOf = std::function<engine::named::Values(const game::world::World&)>;

// The game data of `data_folder`, as the game reads it at its start: a
// failure says the game cannot open on it ("the game's tables in {}: {}").
engine::Result<game::data::GameData> read_tables(const std::filesystem::path& data_folder);

class Play final : public platform::runner::Game {
 public:
  // Reads the game data of `data_folder` and builds the game around it,
  // with the settings, the saves and the sound output to start with.
  static engine::Result<std::unique_ptr<Play>> make(const std::filesystem::path& data_folder,
                                                    engine::settings::Settings settings,
                                                    engine::save_files::Saves saves, SoundOut sound);
  ~Play() override;

  // One game step and the host's work around it (the game's answer: true
  // when there is nothing to hand over).
  bool step(platform::runner::StepArgs args) override;
  // Steps may always be taken; the window's game object adds its own waits.
  bool ready() override { return true; }

  // A list of the steps that waited for the loader's follower; every call
  // answers the same list.
  std::shared_ptr<std::vector<Waited>> keep_waits();
  // Installs the flare's sight answers over `reader`.
  void read_sight(std::shared_ptr<const sight::Reader> reader);
  // Lets the loader's follower (the renderer's resource reader) see every load.
  void draw_with(std::unique_ptr<engine::loads::Drawing> follower);

  // Follows the finer map pictures of `folder` (said on the log, with a note
  // when the folder is not there yet), replacing any earlier follower.
  void follow_clear_maps(const std::filesystem::path& folder, bool read_at_once);

  // Starts the named-value line into `path`; the run's failure text names the path.
  engine::Status record_named(const std::filesystem::path& path, engine::named::Moments moments, ValuesOf values);
  // Starts the sound log into `path`.
  engine::Status record_sounds(const std::filesystem::path& path);
  // Flush and close them; an error reads "the named line: {}" / "the sound log: {}".
  engine::Status end_named();
  engine::Status end_sound_log();

  // ---- the parts, in order ----
  game::world::World world;
  engine::loads::Loads loads;
  engine::settings::Settings settings;
  engine::save_files::Saves saves;
  engine::mixer::Mixer mixer;
  std::shared_ptr<TwoD> two_d;
  SoundOut sound;
  std::shared_ptr<std::uint64_t> steps = std::make_shared<std::uint64_t>(0);
  std::shared_ptr<std::vector<Waited>> waits;
  std::optional<recorders::NamedLine> named;
  ValuesOf named_values;
  std::optional<recorders::File> sound_log;
  std::shared_ptr<Spread> sight_waits = std::make_shared<Spread>();
  std::optional<ClearMaps> clear_maps;
  Spread cpu_step;
  Spread cpu_settle;
  Spread cpu_drawing_wait;
  Spread cpu_answer;
  bool windowed = false;
  hold::Hold hold;
  feel::State feel;
  feel::Tones tones = feel::tones;  // the controllers' tone making; none: tones stay off
  Host host;
  // Followed stages of each step, when set.
  std::vector<Stage>* trace = nullptr;

 private:
  Play(std::shared_ptr<const game::data::GameData> data, const std::filesystem::path& data_folder,
       engine::settings::Settings settings, engine::save_files::Saves saves, SoundOut sound);
  void mark(Stage stage) {
    if (trace) trace->push_back(stage);
  }
  void write_shown(const game::world::World& w);

  std::vector<game::input::PadReading> pads_;  // the step's pads, reused
};

// The companion tool's note file: QM_NOTE_FILE when set, as named (the tool
// may write it later); else "note.txt" in the tool's folder in the user's
// data home, or the note carried in the bundle of `resources` while that
// is missing.
std::filesystem::path note_source(const std::optional<std::filesystem::path>& resources);

// The display settings in force from the player's settings, and the shipped
// ones (the settings file carried in the bundle of `resources`, else the
// defaults) that the Options' "Default" restores.
void read_display(write_back::State& state, const engine::settings::Settings& settings,
                  const std::optional<std::filesystem::path>& resources);

// Whether the frame of a step in this state leaves the scene passes out on a
// frame with no rooms and no models: the load, paper-map and inventory
// screens other than sub-steps 21 to 25.
bool screen_flag(const game::world::World& world);

// Whether the drawing side shows the title or the Options screen.
bool title_or_options(const game::world::World& world);
// The finer pictures the game's last drawing wants: the paper and the marks
// of the maps it drew, each with its own picture's size.
std::vector<clear_maps::Wanted> wanted_maps(const game::world::World& world, const engine::draw2d::Textures& textures);

}  // namespace quellmoor_vantorel::play

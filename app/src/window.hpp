#pragma once
// The game window: the last step of the start-up roads that lead to play.
// The opening reads what shapes the window and builds the play driver before
// the window exists; once the shell has made the window, the on-open action
// starts the settings writer and the outputs, opens the GPU on the window's
// surface and answers the controllers, the game object and the drawing
// object the frame loop drives.

#include <chrono>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <map>
#include <vector>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/src/feel.hpp"
#include "app/src/live.hpp"
#include "app/src/play.hpp"
#include "app/src/window/screen.hpp"
#include "engine/core/src/result.hpp"
#include "engine/core/src/settings.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/resources/loader.hpp"
#include "engine/platform/src/asks.hpp"
#include "engine/platform/src/controllers/rumble.hpp"
#include "engine/platform/src/runner.hpp"
#include "engine/platform/src/shell.hpp"
#include "engine/sound/src/device.hpp"

namespace quellmoor_vantorel::window {

// Opens the game window on the data folder and runs the application until it
// quits.
engine::Status open(const std::filesystem::path& data, const std::optional<std::string>& app_dir,
                    std::optional<std::uint64_t> deadline_secs, bool plain);

// Whether the game window is running (set just before its event loop starts).
bool game_window_running();

// Why play ended before the player quit: the game's own stop, or a record it
// needs that would not read (its file and why).
struct Stopped {
  std::string message;
  bool unread = false;
};
// Takes what ended the last play (none when the player quit); the game object
// records it as it asks the window to close.
std::optional<Stopped> take_stopped();
void stop_play(Stopped stopped);
// What follows a game window's end: nothing when the player quit; for a
// record that would not read, with `panel`, the first-open panel that
// prepares the game again with that reason; otherwise the failure.
engine::Status after_play(const std::filesystem::path& data, const std::filesystem::path& app_folder,
                          std::optional<std::uint64_t> deadline_secs, bool panel);

// The version text of "[app] version {}": "major.minor" for two whole 16-bit
// numbers separated by one point, else the quoted value and why it is not shown.
std::string app_version(std::string_view value);
// The major and minor numbers of a version text, when it is two whole
// 16-bit numbers separated by one point.
std::optional<std::pair<std::uint32_t, std::uint32_t>> version_numbers(std::string_view value);
// The version compiled into this build.
inline constexpr std::string_view VERSION = "1.0";

// The window's size in points and full screen, from the settings (said on the
// log, with a line for each refused value).
struct Shape {
  double width = 896;
  double height = 672;
  bool full_screen = false;
};
Shape shape_of(const engine::settings::Settings& settings);

// The folder of the finer map pictures: QM_MAPS_FINISHED when set, else the
// companion tool's folder in the user's data home.
std::filesystem::path maps_finished();

// The drawing object while nothing draws: with a screen, each refresh
// presents an opaque black picture (an unpresented window shows what lay
// under it); without one it does nothing. Frames are always taken.
class NoDraw final : public platform::runner::Draw {
 public:
  explicit NoDraw(std::unique_ptr<Screen> screen = nullptr) : screen_(std::move(screen)) {}
  void draw(const platform::runner::DrawArgs& args) override;
  void handed_over(const engine::scene::Frame&) override {}
  bool ready_for(const platform::runner::Runner&) override { return true; }

  // The screen drawn on, if any (tests follow its pictures).
  Screen* screen() { return screen_.get(); }

 private:
  std::unique_ptr<Screen> screen_;
};

// The game object the window drives: the play driver and the exchange of
// window wishes with the shell around each step.
using Keys = std::map<std::string, std::string>;

// The keys a save from outside changed, in order: those the file after the
// save changed or added and the game holds otherwise, then those it removed
// that the game still holds.
std::vector<std::string> changed_keys(const Keys& before, const Keys& after, const Keys& game);

// Keys the game reads at its next start only: the window's size, its full
// screen and the game's Options. A save from outside leaves them out of the
// settings in force: taken in there, the game's write-back would write its
// own values over the player's before the next start reads them.
bool read_at_next_start(std::string_view key);

// The longest a step waits for the loads on their way.
inline constexpr std::chrono::seconds LOADS_WAIT{20};

class Rumbling final : public platform::runner::Game {
 public:
  Rumbling(std::unique_ptr<play::Play> play, std::shared_ptr<platform::asks::WindowAsks> asks,
           std::shared_ptr<platform::controllers::rumble::PadWishes> pad_wishes = nullptr, bool rumble_on = false);
  bool step(platform::runner::StepArgs args) override;
  bool ready() override;
  // The window is closing: the sound's end is asked now; with
  // `sound_left_behind` the sound device is left behind (leaving.hpp) and
  // never waited for.
  void ending() override;

  // A settings file saved from outside the game (before and after the save).
  void settings_saved(const Keys& before, const Keys& after);

  std::unique_ptr<play::Play> play;
  std::shared_ptr<platform::asks::WindowAsks> asks;
  std::shared_ptr<platform::controllers::rumble::PadWishes> pad_wishes;  // none without controllers
  bool rumble_on = false;
  // The renderer's resource reader; none while the window has no drawing.
  std::optional<gpu::resources::Reader> reader;
  // Since when the steps wait for loads still on their way.
  std::optional<std::chrono::steady_clock::time_point> wait_started;
  // The clock of that wait (tests give their own).
  std::function<std::chrono::steady_clock::time_point()> now;
  // The companion tool's saves, the feel file's last text and the feel.
  engine::channel::Receiver<live::Saved> link;
  std::optional<std::string> feel_text;
  feel::Steps steps;
  std::optional<feel::Feel> feel;  // none: the motors alone
  // The program's own window: at its end the sound device keeps nothing.
  bool sound_left_behind = false;

  // Builds the feel again from the feel text and the settings and puts it
  // into effect when it differs.
  void new_feel();

};

// The play driver's sound on the computer's output: the opening form, which
// becomes the device form with the controller sound's feed and the window's
// off-screen cell once the device answers (the window serves its events
// meanwhile), or the nothing form when the device side cannot start (said).
play::SoundOut sound_output(engine_sound::device::Feed feed, engine_sound::device::WindowOff window_off,
                            std::shared_ptr<engine_sound::device::Backend> backend,
                            engine_sound::device::Timing timing = {});

// The program's own window's parts for its end: the drawing object is left
// behind as the window goes (its end asked first with the other parts', its
// counters said), since its end would wait for the card (a compile in hand,
// the device's own end); the game object leaves its sound device behind.
// The window's end then waits only for what the game keeps: the saves and
// the settings its writers still hold.
platform::looping::Parts left_at_the_end(platform::looping::Parts parts);

// What the opening answers: the window options and the on-open action.
struct Opened {
  platform::shell::WindowOptions options;
  platform::shell::Opening on_open;
};

// The half of the opening that runs before the window exists; fails only
// when the play driver cannot be built. The sound goes through `sound` (the
// computer's audio library; tests stand one in).
engine::Result<Opened> opening(
    const std::filesystem::path& data, const std::filesystem::path& app_folder,
    std::optional<std::chrono::nanoseconds> close_after,
    std::shared_ptr<engine_sound::device::Backend> sound = engine_sound::device::sdl_backend());

}  // namespace quellmoor_vantorel::window

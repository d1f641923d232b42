/*
 * Opens the game's window, runs play in it and decides what follows once the window has closed.
 * `open` has `opening` read the settings, saves and play, then gives the shell an on-open action
 * that builds the drawing, the controllers and the game object when a window exists. From then on
 * `Rumbling::step` carries saves from the companion tool into the settings in force, and wishes
 * between the play and the window's asks, around each play step. A reason to end is kept in
 * `stopped_play` during a step, and `after_play` takes it after the shell has returned.
 */
#include "app/src/window.hpp"

#include "engine/core/src/setting_values.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <SDL_vulkan.h>
#include <fmt/format.h>

#include "app/src/feel.hpp"
#include "app/src/first_open.hpp"
#include "app/src/inside.hpp"
#include "app/src/leaving.hpp"
#include "app/src/live.hpp"
#include "app/src/on_corve.hpp"
#include "app/src/opening_deadline.hpp"
#include "app/src/places.hpp"
#include "app/src/uninstall.hpp"
#include "app/src/window/drawing.hpp"
#include "app/src/window/prepared.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/gpu/src/renderer/hdr.hpp"
#include "engine/platform/src/controllers.hpp"
#include "engine/platform/src/menu.hpp"
#include "game/src/chars/on_back.hpp"

namespace quellmoor_vantorel::window {
namespace {

namespace fs = std::filesystem;
using namespace gpu_backend;

// Set by `open` just before the shell runs, and not set back when the window closes.
bool running = false;
// Why play ended: the window closes, then `after_play` says what follows.
std::optional<Stopped> stopped_play;

// The possessed companion's back after its "vessa." numbers changed: the
// revision goes up (no made record is ever replaced under its own name), the
// numbers are read again and every back and the parasite are made again at
// their next use.
void make_back_anew(game::chars::on_back::OnBack& back) {
  back.revision += 1;  // unsigned: wraps
  back.settings.reset();
  back.parasite_made = false;
  // The entries themselves stay in `hers`; only what was made for them is dropped.
  for (auto& her : back.hers) her.made.clear();
}

// Six decimals without the zeros at the end: 896 is first "896.000000", then "896.", then "896",
// while 0.5 stays "0.5". The point stops the loop, so the zeros of a whole number such as 100 are
// kept.
std::string plain_number(double value) {
  std::string text = fmt::format("{:.6f}", value);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// The value in the debug form: double quotes, with escapes.
std::string quoted(std::string_view value) {
  std::string out = "\"";
  // Read as unsigned, so the bytes of UTF-8 letters (0x80 and up) reach the last branch and go out
  // unchanged; as negative values they would count as below 0x20 and be escaped.
  for (unsigned char c : value) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A size from the settings, or the fallback. A missing key falls back quietly; a value that is
// there but no size is logged first.
double size_of(const engine::settings::Settings& settings, std::string_view key, double fallback) {
  const auto value = settings.get(key);
  if (!value) return fallback;
  char* end = nullptr;
  const std::string text(*value);
  const double parsed = text.empty() ? NAN : std::strtod(text.c_str(), &end);
  // The whole text must be one number: "800px" stops strtod before the end and is refused. The
  // words "inf" and "nan" do parse, so the finite test is what refuses them, and 0.5 fails as less
  // than one point. There is no upper bound.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(parsed) || parsed < 1.0) {
    engine::log::line("settings", "{}={}: not a size in points: {} kept", key, *value, plain_number(fallback));
    return fallback;
  }
  return parsed;
}

// The sizes of the picture: the screen's whole size when it is known, then
// the window's own, in pixels.
std::vector<std::pair<std::uint32_t, std::uint32_t>> picture_sizes(SDL_Window* window) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
  SDL_GetWindowSize(window, &points_w, &points_h);
  SDL_Vulkan_GetDrawableSize(window, &pixels_w, &pixels_h);
  // Pixels to a point, taken from the width and used for both sides. A window 896 points wide with
  // 1792 pixels gives 2, so a screen of 1440x900 counts as 2880x1800. A width of zero gives 1
  // instead of a division by zero.
  const double scale = points_w > 0 ? static_cast<double>(pixels_w) / points_w : 1.0;
  SDL_DisplayMode mode;
  if (const int display = SDL_GetWindowDisplayIndex(window); display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0) {
    sizes.emplace_back(static_cast<std::uint32_t>(std::lround(mode.w * scale)),
                       static_cast<std::uint32_t>(std::lround(mode.h * scale)));
  }
  // The window's own size is always the last entry, also when the screen is not known. The lower
  // bound of 0 keeps a negative number from turning into a huge unsigned one.
  sizes.emplace_back(static_cast<std::uint32_t>(std::max(pixels_w, 0)), static_cast<std::uint32_t>(std::max(pixels_h, 0)));
  return sizes;
}

}  // namespace

bool game_window_running() { return running; }

// Taking empties the slot: a second call gives nothing, and a later stop can be recorded again.
std::optional<Stopped> take_stopped() { return std::exchange(stopped_play, std::nullopt); }

// The first reason wins; one that comes before it is taken is dropped.
void stop_play(Stopped stopped) {
  if (!stopped_play) stopped_play = std::move(stopped);
}

// What the run ends with after the window. No recorded stop is a plain success. A record that
// could not be read leads to the first open's window when `panel` allows it, with the message
// handed on; any other stop, or the same one without `panel`, comes back as the run's failure.
engine::Status after_play(const fs::path& data, const fs::path& app_folder, std::optional<std::uint64_t> deadline_secs,
                          bool panel) {
  // Uninstall answered in the window: the window has ended, so everything goes now.
  uninstall::after_window();
  const std::optional<Stopped> stopped = take_stopped();
  if (!stopped) return {};
  if (stopped->unread && panel) {
    engine::log::line("app", "{}: the first open's window prepares the game again", stopped->message);
    return first_open::mac::run(data, app_folder, deadline_secs, stopped->message);
  }
  return engine::fail("{}", stopped->message);
}

// Exactly one point is asked for, with a 16-bit number on each side: "1.0" gives 1 and 0, while
// "7" and "1.2.3" give nothing.
std::optional<std::pair<std::uint32_t, std::uint32_t>> version_numbers(std::string_view value) {
  const std::string text(engine::setting_values::trim(value));
  const auto point = text.find('.');
  if (point == std::string::npos || text.find('.', point + 1) != std::string::npos) return std::nullopt;
  const auto major = engine::setting_values::unsigned_16(std::string_view(text).substr(0, point));
  const auto minor = engine::setting_values::unsigned_16(std::string_view(text).substr(point + 1));
  if (!major || !minor) return std::nullopt;
  return std::pair<std::uint32_t, std::uint32_t>(*major, *minor);
}

// Built again from the numbers read, so the text shown and the pair given to the 2D record agree.
// A value that does not read is shown in its quoted form, where control characters cannot break
// the log line.
std::string app_version(std::string_view value) {
  if (auto numbers = version_numbers(value)) return fmt::format("{}.{}", numbers->first, numbers->second);
  return fmt::format("{}: not a number like 1.0, not shown", quoted(value));
}

// The window's shape at the start, with 896x672 points where the settings name no usable size.
// Only the exact words "on" and "off" count for the full screen; another word is logged and
// changes nothing.
Shape shape_of(const engine::settings::Settings& settings) {
  Shape shape;
  shape.width = size_of(settings, "window.width", 896);
  shape.height = size_of(settings, "window.height", 672);
  if (const auto full = settings.get("fullscreen")) {
    if (*full == "on") {
      shape.full_screen = true;
    } else if (*full != "off") {
      engine::log::line("settings", "fullscreen={}: on or off: off kept", *full);
    }
  }
  engine::log::line("settings", "window {}x{} points, full screen {} ({})", plain_number(shape.width),
                    plain_number(shape.height), shape.full_screen ? "on" : "off",
                    settings.had_file() ? settings.path().string() : "defaults: no settings file yet");
  return shape;
}

// The environment variable wins whenever it is set, and its folder is not checked here.
fs::path maps_finished() {
  if (const char* named = std::getenv("QM_MAPS_FINISHED")) return named;
  return live::tool_folder() / "maps" / "finished";
}

// ---- the picture while nothing draws ----

void NoDraw::draw(const platform::runner::DrawArgs&) {
  // There is no screen when opening it failed, and then nothing is drawn. When the screen opened
  // but the drawing could not start, it is kept here and shown black.
  if (screen_) black_picture(*screen_);
}

// ---- the game object ----

std::vector<std::string> changed_keys(const Keys& before, const Keys& after, const Keys& game) {
  // Compares three states: the file before, the file after and the settings in force. A key counts
  // only if the file's value moved and the game does not hold the new one yet. With rumble on
  // before, off after and off in the game, it is left out, so the game's own write coming back is
  // no change. A key whose value in the file stayed the same is left out even when the game holds
  // another.
  std::vector<std::string> keys;
  for (const auto& [key, value] : after) {
    const auto was = before.find(key);
    const auto held = game.find(key);
    if ((was == before.end() || was->second != value) && (held == game.end() || held->second != value)) keys.push_back(key);
  }
  // A removed key counts only while the game still holds it. It is missing from `after`, so the
  // first loop cannot have listed it too.
  for (const auto& [key, value] : before) {
    if (!after.contains(key) && game.contains(key)) keys.push_back(key);
  }
  return keys;
}

bool read_at_next_start(std::string_view key) {
  return key.starts_with("window.") || key.starts_with("fullscreen") || key.starts_with("game.");
}

// Takes a save made outside the game into the running one. The changed keys are parted into those
// for the next start, which are only logged, and those taken now, which go into the settings first
// because everything after reads from there.
void Rumbling::settings_saved(const Keys& before, const Keys& after) {
  auto& settings = play->settings;
  const std::vector<std::string> changed = changed_keys(before, after, settings.keys());
  if (changed.empty()) return;
  // Keys read at the next start stay out of the settings in force: set here,
  // the game's write-back would write its own values over the player's.
  std::vector<std::string> taken;
  bool next_start = false;
  for (const std::string& key : changed) {
    if (read_at_next_start(key)) {
      next_start = true;
    } else {
      taken.push_back(key);
    }
  }
  if (!taken.empty()) {
    // The copy must be made before the loop writes: the black level, the HDR and the picture are
    // read from both states below and compared. Only a part whose read value differs is replaced,
    // so a save of nothing but "fire." keys leaves all three in force as they are.
    const engine::settings::Settings old = settings.clone();
    for (const std::string& key : taken) {
      if (const auto value = after.find(key); value != after.end()) {
        settings.set(key, value->second);
      } else {
        settings.remove(key);
      }
    }
    const auto any = [&taken](std::string_view prefix) {
      return std::any_of(taken.begin(), taken.end(), [prefix](const std::string& k) { return k.starts_with(prefix); });
    };
    // What the drawing reads changes in the settings in force and in the 2D
    // record at once, before the next shown step copies them.
    auto& in_force = play->host.write_back;
    auto& shown = play->two_d->shown_values;
    if (auto level = engine::black_level::BlackLevel::from_settings(settings);
        !(level == engine::black_level::BlackLevel::from_settings(old)))
      in_force.black_level = shown.black_level = level;
    if (auto hdr = engine::hdr::Hdr::from_settings(settings); !(hdr == engine::hdr::Hdr::from_settings(old)))
      in_force.hdr = shown.hdr = hdr;
    if (auto picture = engine::picture::Picture::from_settings(settings);
        !(picture == engine::picture::Picture::from_settings(old)))
      in_force.picture = shown.picture = picture;
    if (any("vessa.")) make_back_anew(play->world.chars.on_back);
    std::string list;
    for (const std::string& key : taken) list += (list.empty() ? "" : ", ") + key;
    engine::log::line("settings", "a new save from outside the game: {} taken from now", list);
    // Looks changed from outside: the drawing takes them at its next refresh.
    play::TwoD& two_d = *play->two_d;
    if (any("fire.")) two_d.new_flames = gpu::flames::Flames::from_settings(settings);
    if (any("hdr.")) two_d.new_hdr_profiles = engine::hdr::Looks::from_settings(settings);
    if (any("looks.")) two_d.new_looks = engine::looks::Looks::from_settings(settings);
    // New values reach the controllers through their wishes while the rumble runs. Turning it off
    // is only logged, and a run that began without rumble takes nothing here.
    if (any("rumble") && rumble_on) {
      const auto tuning = platform::controllers::rumble::RumbleTuning::from_settings(settings);
      if (!tuning.on) {
        engine::log::line("settings", "rumble=off: taken at the next start");
      } else if (pad_wishes) {
        pad_wishes->tuning_update = tuning.values();
      }
    }
  }
  // Comes after the keys are in the settings, because the feel is worked out from the feel text
  // and the settings together.
  if (std::any_of(taken.begin(), taken.end(), [](const std::string& k) { return k.starts_with("feel"); })) new_feel();
  if (next_start) {
    engine::log::line("settings",
                      "the window's size, its full screen and the game's Options in the file: read at the next start, as "
                      "the game reads them");
  }
}

Rumbling::Rumbling(std::unique_ptr<play::Play> p, std::shared_ptr<platform::asks::WindowAsks> a,
                   std::shared_ptr<platform::controllers::rumble::PadWishes> wishes, bool on)
    : play(std::move(p)), asks(std::move(a)), pad_wishes(std::move(wishes)), rumble_on(on) {}

// One step of the game, in a fixed order: saves from outside, wishes in, the play's own step,
// wishes out, the feel. Saves come first so that this very step plays with them. They are all
// taken off the link before the first is applied, so one that arrives meanwhile waits for the next
// step.
bool Rumbling::step(platform::runner::StepArgs args) {
  // The companion tool's saves, in the order they arrived.
  std::vector<live::Saved> arrived;
  while (auto saved = link.try_recv()) arrived.push_back(std::move(*saved));
  for (live::Saved& saved : arrived) {
    if (auto* feel_saved = std::get_if<live::FeelSaved>(&saved)) {
      engine::log::line("feel", "VE Doruvu's feel file {}", feel_saved->text ? "saved again" : "gone: the owner's built in");
      // Kept also for later: a change of the "feel" settings makes the feel again from this text.
      // With the file gone it is empty.
      feel_text = std::move(feel_saved->text);
      new_feel();
    } else if (auto* designs = std::get_if<live::DesignsSaved>(&saved)) {
      game::chars::on_corve::reload(play->world.chars.on_corve, std::move(designs->designs));
    } else {
      auto& changed = std::get<live::SettingsSaved>(saved);
      settings_saved(changed.before, changed.after);
    }
  }
  auto& written = play->host.write_back;
  auto& wishes = play->host.wishes;
  // Wishes in: the window's full screen as it is or as last asked, unless
  // the game asks for a change itself; the screen's rate.
  if (!wishes.full_screen_ask) written.full_screen = asks->full_screen_ask.value_or(asks->full_screen_now);
  wishes.screen_rate = asks->screen_hz;
  const bool result = play->step(args);
  // Wishes out.
  if (written.frame_rate != asks->frame_rate) {
    asks->frame_rate = written.frame_rate;
    asks->rate_changed = true;
  }
  asks->side_bars = wishes.side_bars;
  // Taken out of the wishes, so one choice in the game is one ask. It stays in the window's asks,
  // where the next step's write-back reads it ahead of the window's present state.
  if (auto ask = std::exchange(wishes.full_screen_ask, std::nullopt)) asks->full_screen_ask = ask;
  if (std::exchange(wishes.exit_chosen, false)) {
    engine::log::line("title", "EXIT chosen: the app ends");
    asks->quit = true;
  }
  // If both `stopped` and `unread` are set in one step, this one is kept: it fills `stopped_play`,
  // and the test below then fails. The same test keeps a wish that stays set from being logged at
  // each further step.
  if (wishes.stopped && !stopped_play) {
    stop_play({*wishes.stopped, false});
    asks->quit = true;
  }
  if (wishes.unread && !stopped_play) {
    engine::log::line("app", "{}: a record the game needs: play ends", *wishes.unread);
    stop_play({*wishes.unread, true});
    asks->quit = true;
  }
  // After the play's step, so the feel follows what has just happened. Without controllers there
  // are no pad wishes to write to.
  if (pad_wishes) feel::Steps::after_step(steps, *play, *pad_wishes);
  return result;
}

// Makes the feel again from the kept text and the settings, and does nothing without rumble or
// controllers. An equal result returns early, so a save that changes nothing does not replace the
// steps being played.
void Rumbling::new_feel() {
  if (!rumble_on || !pad_wishes) return;
  std::optional<feel::Feel> next = feel::Feel::from_studio(feel_text, play->settings);
  if (next == feel) return;
  // The copy comes before the move below: this one is what the next call compares with and what
  // the log line asks about.
  feel = next;
  steps.replace(std::move(next));
  engine::log::line("feel", "{}", feel ? "a new feel saved: played from now" : "off: the motors alone from now");
}

void Rumbling::ending() {
  play::sound_out::ending(play->sound);
  if (sound_left_behind) {
    // Ownership goes to the leaving part instead of ending with the play. The play then gets
    // Nothing, so that it does not keep a moved-from output.
    leaving::leave_behind(std::make_unique<play::SoundOut>(std::move(play->sound)));
    play->sound = play::sound_out::Nothing{};
  }
}

// Whether play may go on: the saves, the play's loads and the drawing's loads must all be in. The
// first refusal starts a clock, and after LOADS_WAIT the answer is yes even with loads still out,
// so a load that never ends cannot hold the game for good.
bool Rumbling::ready() {
  // With no drawing there are no renderer loads to wait for.
  if (!reader) return true;
  if (play->saves.in_now() && play->loads.in_now() && reader->loads_in()) {
    wait_started.reset();
    return true;
  }
  // `now` stands in for the steady source of time when it is set.
  const Clock::time_point at = now ? now() : Clock::now();
  if (!wait_started) wait_started = at;
  if (at - *wait_started >= LOADS_WAIT) {
    // Cleared here as well as on success, so the next wait gets its full length.
    wait_started.reset();
    return true;
  }
  return false;
}

// ---- the sound ----

play::SoundOut sound_output(engine_sound::device::Feed feed, engine_sound::device::WindowOff window_off,
                            std::shared_ptr<engine_sound::device::Backend> backend,
                            engine_sound::device::Timing timing) {
  // QM_SILENT mutes the device side itself: it still keeps the game's clock.
  auto opening =
      engine_sound::device::Opening::begin(std::move(feed), std::move(window_off), std::move(backend), timing);
  // A failed opening is logged and goes no further: the play gets Nothing as its output and runs
  // without sound.
  if (!opening) {
    engine::log::line("app", "no sound: {}", opening.error());
    return play::sound_out::Nothing{};
  }
  return play::sound_out::Opening{std::move(*opening)};
}

// ---- the program's own end ----

namespace {

// The drawing object, asked to end with the other parts and then left
// behind instead of let go.
class LeftBehind final : public platform::runner::Draw {
 public:
  explicit LeftBehind(std::unique_ptr<platform::runner::Draw> inner) : inner_(std::move(inner)) {}
  // Hands the inner drawing over instead of letting the member's own destructor end it.
  ~LeftBehind() override { leaving::leave_behind(std::move(inner_)); }
  LeftBehind(const LeftBehind&) = delete;
  LeftBehind& operator=(const LeftBehind&) = delete;

  // Each call goes straight to the inner drawing. A virtual of Draw that is not passed on here
  // would stop at this wrapper.
  void draw(const platform::runner::DrawArgs& args) override { inner_->draw(args); }
  void handed_over(const engine::scene::Frame& current) override { inner_->handed_over(current); }
  bool ready_for(const platform::runner::Runner& runner) override { return inner_->ready_for(runner); }
  void ending() override { inner_->ending(); }

 private:
  std::unique_ptr<platform::runner::Draw> inner_;
};

}  // namespace

// Marks the parts so that the drawing and the sound are left behind at the end. Only `open`
// applies it; the action that `opening` returns gives its parts unwrapped, and they are let go in
// the usual way. A game object of another type passes through unchanged.
platform::looping::Parts left_at_the_end(platform::looping::Parts parts) {
  if (parts.draw) parts.draw = std::make_unique<LeftBehind>(std::move(parts.draw));
  if (auto* game = dynamic_cast<Rumbling*>(parts.game.get())) game->sound_left_behind = true;
  return parts;
}

// ---- opening ----

namespace {

// What the opening keeps for the game object until the window opens.
struct Linked {
  engine::channel::Receiver<live::Saved> link;
  std::optional<std::string> feel_text;
  std::optional<feel::Feel> feel;
};

}  // namespace

// Reads everything that can be read without a window and puts the rest into `on_open`. The flames,
// profiles, looks, rumble tuning, feel and shape must be read before `Play::make`, which takes the
// settings over.
engine::Result<Opened> opening(const fs::path& data, const fs::path& app_folder,
                               std::optional<std::chrono::nanoseconds> close_after,
                               std::shared_ptr<engine_sound::device::Backend> sound) {
  engine::settings::Settings settings = inside::settings(app_folder / "settings.txt");
  gpu::flames::Flames flames = gpu::flames::Flames::from_settings(settings);
  engine::hdr::Looks profiles = engine::hdr::Looks::from_settings(settings);
  engine::looks::Looks looks = engine::looks::Looks::from_settings(settings);
  const auto tuning = platform::controllers::rumble::RumbleTuning::from_settings(settings);

  // The companion tool's feel; off with the rumble.
  const fs::path settings_path = settings.path();
  std::optional<std::string> feel_text;
  const fs::path feel_path = live::feel_file();
  if (auto text = engine::files::read_text(feel_path, engine::files::TEXT_BOUND)) feel_text = std::move(*text);
  std::optional<feel::Feel> feel = feel::Feel::from_studio(feel_text, settings);
  // Only the feel is dropped; its text still goes to the game object.
  if (!tuning.on) feel.reset();

  // The link that follows the companion tool's saves.
  auto [link_sender, link] = engine::channel::make<live::Saved>();
  auto followed = live::Live::with(settings_path, feel_path, app_folder / "on-corve", settings.keys(),
                                   std::move(link_sender));
  // Not fatal: without this thread no save arrives on the link, and the game plays with what was
  // read here.
  if (engine::Status started = live::Live::start(std::move(followed)); !started) {
    engine::log::line("settings", "the thread that follows VE Doruvu's saves: {}: a save shows at the next start",
                      started.error());
  }
  if (!feel) {
    engine::log::line("settings", "controller feel off");
  } else {
    engine::log::line("settings", "controller feel on ({}; the settings' feel.* keys over it)",
                      feel_text ? "VE Doruvu's copy of the feel as it plays" : "the owner's built in: no feel-playing.txt");
  }

  const Shape shape = shape_of(settings);
  engine::save_files::Saves saves = engine::save_files::Saves::open(app_folder / "saves");
  auto made = play::Play::make(data, std::move(settings), std::move(saves), play::sound_out::Kept{});
  if (!made) return std::move(made).take_error();
  // Held until the on-open action takes it: the action is copyable, the driver is not.
  auto held = std::make_shared<std::unique_ptr<play::Play>>(std::move(*made));
  // Stays valid while the shared holder changes hands, since the play lies on the heap and only
  // its owning pointer is moved.
  play::Play* play = held->get();
  play->world.chars.on_corve.designs = on_corve::read(play->settings, app_folder / "on-corve");
  play->follow_clear_maps(inside::or_carried(maps_finished(), "maps"), false);
  // The link's receiving end and the feel, held for the game object.
  auto linked = std::make_shared<Linked>(Linked{std::move(link), std::move(feel_text), std::move(feel)});

  Opened opened;
  opened.options.title = std::string(platform::menu::DISPLAY_NAME);
  opened.options.frame_rate = play->host.write_back.frame_rate;
  opened.options.close_after = close_after;
  opened.options.width = shape.width;
  opened.options.height = shape.height;
  opened.options.frame_latency = 1.0f;
  opened.options.full_screen = shape.full_screen;
  opened.options.side_bars = play->host.wishes.side_bars;
  // Must run only once: it moves the play, the link and the feel out of their shared holders. The
  // data path is captured as a copy because the action outlives this call.
  opened.on_open = [held, linked, tuning, data, flames, profiles, looks, sound = std::move(sound)](
                       SDL_Window* window, std::shared_ptr<platform::asks::WindowAsks> asks) mutable {
    std::unique_ptr<play::Play> owned = std::move(*held);
    play::Play* play = owned.get();
    play->windowed = true;
    play->host.write_back.enabled = true;
    if (!play->settings.has_writer()) {
      if (engine::Status started = play->settings.start_writer(); !started) {
        engine::log::line("settings", "the thread that writes the settings file: {}: written at once", started.error());
      }
    }
    // The controller sound's feed goes to the device side always, to the
    // controllers only with the rumble on.
    auto feed = std::make_shared<engine::controller_sound::Feed>();
    play->sound = sound_output(feed, asks->off_screen, sound);

    // The store of made programs, before any program is made this run.
    if (auto folder = store_folder()) {
      std::optional<fs::path> pack;
      if (auto resources = resources_folder()) pack = *resources / "programs.pack";
      guard_store(*folder, build_stamp(), pack);
    }

    platform::looping::Parts parts;
    std::optional<gpu::resources::Reader> reader;
    auto screen = Screen::open(window);
    if (!screen) {
      engine::log::line("app", "no drawing: {}", screen.error());
      // `reader` stays empty on this path, so the game object's `ready` answers yes at once.
      parts.draw = std::make_unique<NoDraw>();
    } else {
      const Clock::time_point card_opened = Clock::now();
      gpu::device::Gpu& gpu = (*screen)->gpu;
      auto [resources, sight] = gpu::renderer::Renderer::parts(gpu.device, gpu.queue, data);
      play->two_d->from_drawing.version = version_numbers(VERSION);
      engine::log::line("app", "version {}", app_version(VERSION));
      const auto& in_force = play->host.write_back;
      const auto& picture = in_force.picture;
      Preparation preparation{gpu, std::move(resources), sight,
                              looks.in_game(picture.lighting, picture.light_way,
                                            picture.grounding ? std::optional(picture.ground_way) : std::nullopt),
                              in_force.hdr.mode != engine::hdr::OFF && in_force.black_level.on};
      // The window's end, over every renderer and making its drawing starts.
      const engine::stop::Stop end;
      preparation.stop = end;
      // Copied out before the preparation is moved into the drawing's start below.
      const gpu::resources::Reader loads = preparation.resources.loader.reader;
      auto [sender, receiver] = engine::channel::make<Made>();
      if (engine::Status started = start_drawing(std::move(preparation), std::move(sender)); !started) {
        engine::log::line("app", "no drawing: {}", started.error());
        // The screen was not given away yet, so it can still serve for black pictures.
        parts.draw = std::make_unique<NoDraw>(std::move(*screen));
      } else {
        play->draw_with(std::make_unique<gpu::resources::Reader>(loads));
        play->read_sight(std::make_shared<play::sight::OfSight>(sight));
        reader = loads;
        // The hand-over: what the opening read, given to the drawing once it exists.
        auto ready = [flames, profiles, looks, sizes = picture_sizes(window), asks](WindowDraw& drawing) {
          drawing.drawer->set_flames(flames);
          drawing.looks = looks;
          drawing.profiles = profiles;
          drawing.looks_cache.reset();
          drawing.hdr = HdrRecord{};
          drawing.take_sizes(sizes);
          drawing.asks = asks;
        };
        parts.draw = std::make_unique<Window>(
            std::move(*screen), Window::Waiting{std::move(receiver), data, card_opened, play->two_d, ready, end});
      }
    }

    auto wishes = std::make_shared<platform::controllers::rumble::PadWishes>();
    // Lets go of this handle only, after the sound side was given its own: the sound still has its
    // feed, while the controllers get none.
    if (!tuning.on) feed.reset();
    if (auto controllers = platform::controllers::GameControllers::open(tuning, wishes, feed)) {
      parts.controllers = std::move(controllers);
    } else {
      engine::log::line("app", "no Game Controller framework: no controllers, no keyboard");
      parts.controllers = std::make_unique<platform::runner::NoControllers>();
      // An empty pointer is how the game object learns that there are no controllers; its feel and
      // pad wishes then stay out of use.
      wishes.reset();
    }

    // Asked before the next line, which moves the wishes away and would leave the pointer empty.
    const bool controllers = wishes != nullptr;
    auto game = std::make_unique<Rumbling>(std::move(owned), asks, std::move(wishes), tuning.on);
    game->reader = std::move(reader);
    game->link = std::move(linked->link);
    game->feel_text = std::move(linked->feel_text);
    game->feel = std::move(linked->feel);
    if (!controllers) game->feel.reset();
    // Last, once it is settled whether a feel remains: a replaced feel starts the steps, an empty
    // one leaves the motors alone.
    game->steps.replace(game->feel);
    parts.game = std::move(game);
    return parts;
  };
  return opened;
}

// Runs the game in its window from start to end. With `plain`, a failure to open the game, or a
// record found unread during play, leads to the first open's window; without it, both come back as
// failures.
engine::Status open(const fs::path& data, const std::optional<std::string>& app_dir,
                    std::optional<std::uint64_t> deadline_secs, bool plain) {
  auto folder = app_folder(app_dir);
  if (!folder) return std::move(folder).take_error();
  platform::menu::name_app();
  std::optional<std::chrono::nanoseconds> close_after;
  if (deadline_secs) close_after = std::chrono::seconds(*deadline_secs);
  auto opened = opening(data, *folder, close_after);
  if (!opened) {
    if (plain) {
      engine::log::line("app", "{}: the first open's window prepares the game again", opened.error());
      return first_open::mac::run(data, *folder, deadline_secs, opened.error());
    }
    return std::move(opened).take_error();
  }
  // A display that never answers holds the window's opening: the watch
  // bounds it (the deadline, when that comes first).
  auto watch = opening_deadline::Watch::of_display("window", deadline_secs);
  // A window no one could see would run on for ever, holding the lock: the
  // run ends here, before anything is written.
  if (engine::Status shown = platform::menu::video_for("window"); !shown) return shown;
  running = true;
  // The menu's items of the application once the window exists, then the opening's own work.
  auto on_open = [app_folder = *folder, next = std::move(opened->on_open), watch = &watch](
                     SDL_Window* window, std::shared_ptr<platform::asks::WindowAsks> asks) mutable {
    // First of all, so that the menu and the opening's own work do not count as waiting for the
    // display. The watch lives in `open`, so this pointer holds only until `open` returns.
    watch->opened();
    first_open::add_to_menu(app_folder);
    uninstall::add_to_menu(app_folder);
    return left_at_the_end(next(window, std::move(asks)));
  };
  // A failure of the shell itself is returned as it is, before `after_play` looks at the recorded
  // stop.
  engine::Status ran = platform::shell::run_app(std::move(opened->options), std::move(on_open));
  if (!ran) return ran;
  return after_play(data, *folder, deadline_secs, plain);
}

}  // namespace quellmoor_vantorel::window

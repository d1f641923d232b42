#pragma once
// The few desktop services the application needs outside the game window:
// the process's name, a modal alert that asks a question with buttons, file
// URLs, and the application menu. There is no menu bar here, so the
// application menu is a model of our own, shown as a small pop-up window over
// our focused window when the menu key (F10) is pressed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "engine/core/src/result.hpp"
#include "engine/platform/src/text.hpp"

namespace platform::menu {

// The application's display name.
inline constexpr std::string_view DISPLAY_NAME = "Quellmoor Tavik Vantorel";

// Whether a display is named (DISPLAY or WAYLAND_DISPLAY) to show windows on.
bool has_display();

// The displays named, as the environment names them ("DISPLAY=:1 nor
// WAYLAND_DISPLAY=wayland-0").
std::string named_displays();

// Brings SDL's video up to show the `what` (the window, the panel) on a
// display, or fails with "no display to show the {what} on": when no
// display is named; followed by SDL's words when its video will not come
// up; followed by "{DISPLAY=...} would not open" when SDL came up only on a
// driver that shows nothing (the named display refused us, as one does to
// a program without its authority). Left up when it serves.
engine::Status video_for(std::string_view what);

// Makes the software renderer the panel and the pop-ups draw `window` with;
// null, with SDL's error, when it will not come.
SDL_Renderer* software_renderer(SDL_Window* window);

// Gives the process the application's display name: the name SDL hands the
// desktop, and the process name the system shows (cut to its 15 bytes).
void name_app();

// Shows a modal alert with `message`, `details` and the buttons in order (the
// first is the default), and answers the index of the pressed button, 0 for
// the first. Return presses the default; Escape answers as the alert's close
// button does (never below 0: the first). `second_destructive` marks the
// second button as the dangerous one; SDL has no such mark, so it only keeps
// the first as the default.
// With no display (no DISPLAY nor WAYLAND_DISPLAY, or SDL unable to show the
// box) the alert's text goes to standard error instead and the answer is the
// failure "no display to ask on".
engine::Result<std::size_t> ask(std::string_view message, std::string_view details,
                                const std::vector<std::string>& buttons, bool second_destructive);

// Whether an alert of `ask` is up now: its thread waits for the desktop's
// answer and serves nothing else meanwhile.
bool question_open();

// `text` broken at its spaces into lines of at most `columns` code points
// (a longer word across lines), its own line breaks kept: the desktop's alert
// lays each line out whole, however wide.
std::string alert_lines(std::string_view text, std::size_t columns);

// The text written in place of an alert that cannot be shown.
std::string alert_text(std::string_view message, std::string_view details, const std::vector<std::string>& buttons);

// The tag of the application's own items.
inline constexpr int APP_ITEM_TAG = 20813;

// One row of the application menu: an item with its action, or a separator.
struct Item {
  std::string title;
  // Called each time the item is chosen; empty for a separator.
  std::function<void()> action;
  int tag = 0;
  bool separator = false;
  // The Quit item: it ends the application unless a panel has taken it over.
  bool quit = false;

  static Item separator_line();
};

// The application menu's rows, top to bottom.
struct AppMenu {
  std::vector<Item> items;

  // A menu holding only the Quit item, whose action ends the application.
  static AppMenu standard();
  // The index of the Quit item, none without one.
  std::optional<std::size_t> quit_index() const;
  // Adds an item of the application: below the application's earlier items
  // when they sit above a separator above Quit, else just above Quit (at the
  // end without Quit) with a new separator between it and Quit.
  void place(std::string title, std::function<void()> action);
};

// The process's application menu (main thread only).
AppMenu& app_menu();

// Whether the caller is the process's main thread.
bool on_main_thread();

// Adds an item to the application menu; off the main thread it fails with
// "the app menu is changed on the main thread".
engine::Status add_to_app_menu(std::string title, std::function<void()> action);

// Asks the application to end: SDL's quit event.
void quit_application();

// The "file://" URL of `path` (made absolute, bytes outside the URL's plain
// characters percent-encoded, a trailing "/" for a folder); the failure "a
// path that is not text" when the path is not UTF-8.
engine::Result<std::string> url(std::string_view path);

// The pop-up window that shows the application menu over one of our windows
// and lets the player choose an item: arrows move, Return chooses, a click on
// an item chooses, Escape or a click elsewhere closes it.
class PopUp {
 public:
  // Opens it over `over` (its top left corner), showing `menu`.
  static engine::Result<PopUp> open(SDL_Window* over, AppMenu& menu);
  PopUp(PopUp&& other) noexcept;
  PopUp& operator=(PopUp&& other) noexcept;
  ~PopUp();

  std::uint32_t window_id() const;
  // Where row `index` lies in the pop-up's window.
  SDL_Rect row_rect(std::size_t index) const;
  // Waits for the player; when an item is chosen the pop-up closes first and
  // then runs its action once. Answers the chosen row, none when closed.
  // SDL's quit event closes it and stays in the queue for the caller.
  std::optional<std::size_t> run();

 private:
  PopUp() = default;
  void draw();
  void close();

  AppMenu* menu_ = nullptr;
  std::optional<text::Font> font_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::optional<std::size_t> selected_;
  std::vector<SDL_Rect> rows_;
  int width_ = 0;
};

// The menu key: F10 pressed in one of our windows opens the pop-up over the
// focused window and runs it. Answers whether the event was the menu key.
bool handle(const SDL_Event& event);

}  // namespace platform::menu

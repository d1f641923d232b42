#pragma once
// The modal panel: the small window of our own the application shows when
// there is no game window yet or when it talks to the player outside the
// game. It shows a bold message, a wrapping text of details, an optional
// progress bar and a row of buttons, waits for an answer, and can turn into a
// file chooser. While it is up, the application menu's Quit item and the
// window's close button end its wait instead of the application.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "engine/core/src/result.hpp"
#include "engine/platform/src/menu.hpp"
#include "engine/platform/src/text.hpp"

namespace platform::panel {

// What the bar shows.
struct Progress {
  enum class Kind { Hidden, Busy, Part };
  Kind kind = Kind::Hidden;
  double part = 0;  // for Part: a fraction of the whole, shown clamped to 0 … 1

  static Progress hidden() { return {}; }
  // Moving without a value.
  static Progress busy() { return {Kind::Busy, 0}; }
  static Progress fraction(double part) { return {Kind::Part, part}; }
};

struct Answer {
  enum class Kind { Pressed, Closed, Done };
  Kind kind = Kind::Closed;
  std::size_t index = 0;  // for Pressed: the button's index, 0 for the first

  static Answer pressed(std::size_t index) { return {Kind::Pressed, index}; }
  // The window or Quit closed it, or its time ran out.
  static Answer closed() { return {Kind::Closed, 0}; }
  // The owner's work ended (the owner's own waiting loop answers it).
  static Answer done() { return {Kind::Done, 0}; }
  bool operator==(const Answer&) const = default;
  // "Pressed(1)", "Closed" or "Done".
  std::string debug() const;
};

// The panel's size in pixels, which it grows from for a long text.
inline constexpr int WIDTH = 560;
inline constexpr int HEIGHT = 250;
// Its size while it chooses files.
inline constexpr int CHOOSING_HEIGHT = 440;

// The buttons' rectangles for `titles` on a window `width` by `height`: the
// first with its right edge 20 inside the window's, each next one 4 to the
// left of the previous, all 32 high with their bottom 14 above the window's;
// each as wide as its title plus the bezel and 16, at least 100.
std::vector<SDL_Rect> button_rects(const text::Font& font, const std::vector<std::string>& titles, int height,
                                   int width = WIDTH);

// Where one message's parts lie. The message and the details wrap at the
// text's width; the panel grows taller, then wider, but never past `room`
// (the screen's usable size), so that every word shows.
struct Layout {
  int width = WIDTH, height = HEIGHT;
  std::vector<std::string> message;  // the bold message's lines
  std::vector<std::string> details;  // the details' lines
  int details_y = 50;
  int bar_y = 168;
};
Layout lay_out(const text::Font& bold, const text::Font& regular, std::string_view message, std::string_view details,
               bool bar, SDL_Point room);

// Where the chooser's parts lie: its heading and its note (what a typed path
// came to) wrap, and the window grows taller for them, never past `room`;
// the list gives up rows first.
struct ChooserLayout {
  int height = CHOOSING_HEIGHT;
  std::vector<std::string> heading;
  std::vector<std::string> note;
  SDL_Rect field{20, 44, 520, 26};
  int note_y = 76;
  SDL_Rect list{20, 78, 520, 302};
};
ChooserLayout lay_out_chooser(const text::Font& bold, const text::Font& regular, std::string_view heading,
                              std::string_view note, SDL_Point room);

// The application menu's Quit item, none when the menu has none.
menu::Item* quit_item();

struct Button {
  std::string title;
  SDL_Rect rect{};
  std::uint64_t serial = 0;  // a new number for every button made
};

class Panel {
 public:
  // Opens the panel, centred, in front, and takes over the Quit item. With
  // `answer_within` its waits end at that time from now. `icon` is a BMP
  // picture shown at the left when it can be read. No display: a failure.
  static engine::Result<Panel> make(std::optional<std::chrono::nanoseconds> answer_within,
                                    const std::optional<std::filesystem::path>& icon = std::nullopt);
  Panel(Panel&&) noexcept;
  Panel& operator=(Panel&&) noexcept;
  // Gives the Quit item back and closes the window.
  ~Panel();

  // Shows this message, details, bar and buttons. The buttons stay the same
  // when `default_first` is set and the titles are those shown already.
  void shown(std::string_view message, std::string_view details, Progress progress,
             const std::vector<std::string>& buttons, bool default_first);
  // Waits (polling SDL's events at most 0.1 s at a time) until a button is
  // pressed, Return presses the first button (with `default_first`), the
  // window is closed (its close button or Escape), Quit is chosen or the
  // time runs out.
  Answer ask();
  // One pass of the same wait, at most `most` long: the answer, or none when
  // nothing answered within it.
  std::optional<Answer> ask_within(std::chrono::milliseconds most);
  // Whether the panel's time has run out.
  bool past_deadline() const;
  // A file chooser in the panel's window: the message, a path field, the
  // listed folder (starting at the home folder), files dropped on the window,
  // `prompt` as the OK button and Cancel. Answers the chosen paths with their
  // links resolved, none when cancelled, closed or out of time.
  std::optional<std::vector<std::string>> choose(std::string_view message, std::string_view prompt, bool folders,
                                                 bool several);

  std::uint32_t window_id() const;
  const std::vector<Button>& buttons() const;
  // Draws the panel and reads its pixels back (ARGB, row by row).
  engine::Result<std::vector<std::uint32_t>> pixels();

 private:
  struct State;
  explicit Panel(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform::panel

/*
 * Shows alerts and the application's pop-up menu through SDL. A question goes to a message box
 * when the environment names a display, and otherwise, or when the box fails, to the log. The
 * application menu is one shared object, changed through add_to_app_menu on the main thread. F10
 * reaches handle(), which opens a PopUp and runs its event loop until a row is chosen or the menu
 * is dismissed. Quitting is posted as an SDL event, left to the loop that reads it.
 */
#include "engine/platform/src/menu.hpp"

#include <SDL.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "engine/core/src/log.hpp"
#include "engine/core/src/thread_checked.hpp"
#include "engine/platform/src/text.hpp"

namespace platform::menu {

namespace {
// Short enough for any font the desktop's alert takes to stay on a small screen.
constexpr std::size_t ALERT_COLUMNS = 64;

// SDL's video drivers that show nothing on any screen: SDL falls back to
// one of them when no display lets it in.
constexpr std::string_view UNSEEN[] = {"offscreen", "dummy", "evdev"};

// The alerts up now.
std::atomic<int> questions{0};

}  // namespace

// Leaves out variables that are unset or empty. With both set it gives, for example, "DISPLAY=:0
// nor WAYLAND_DISPLAY=wayland-0".
std::string named_displays() {
  std::string named;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    if (!named.empty()) named += " nor ";
    named += fmt::format("{}={}", name, value);
  }
  return named;
}

// Looks at the environment only and connects to nothing, so opening the display can still fail
// after a true answer.
bool has_display() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// Leaves SDL's video up on success. A good start alone proves nothing, as SDL may have taken a
// driver without a screen, so the driver's name is checked too.
engine::Status video_for(std::string_view what) {
  if (!has_display()) return engine::fail("no display to show the {} on", what);
  const bool was_up = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!was_up && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return engine::fail("no display to show the {} on: {}", what, SDL_GetError());
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::find(std::begin(UNSEEN), std::end(UNSEEN), std::string_view(driver)) == std::end(UNSEEN)) {
    return {};
  }
  // Undoes only the start made here; video that was already up stays up for its user.
  if (!was_up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return engine::fail("no display to show the {} on: {} would not open", what, named_displays());
}

SDL_Renderer* software_renderer(SDL_Window* window) {
#if QM_THREAD_CHECKED
  // The renderer shows its pixels through the window's surface, which SDL
  // otherwise hands to its OpenGL renderer: on the software GL driver, whose
  // raster threads the checker cannot see ordered, a lock the driver
  // destroys while its own thread takes it was reported in every panel.
  // Under the checker the surface goes to the display as it is; the pixels
  // drawn are the same. SDL reads it when its video makes its first surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#endif
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

void name_app() {
  std::string name(DISPLAY_NAME);
  SDL_SetHint(SDL_HINT_APP_NAME, name.c_str());
  prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
}

// Gives one line for the log, such as "Cannot start: no data (Quit, Retry)".
std::string alert_text(std::string_view message, std::string_view details, const std::vector<std::string>& buttons) {
  std::string text = fmt::format("{}: {}", message, details);
  if (!buttons.empty()) {
    text += " (";
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (i > 0) text += ", ";
      text += buttons[i];
    }
    text += ")";
  }
  return text;
}

// Breaks the text into lines of at most `columns` code points and keeps its own line breaks. With
// 5 columns "aa bb cc" becomes "aa bb" and "cc"; "abcdefg" has no space and is cut into "abcde"
// and "fg".
std::string alert_lines(std::string_view text, std::size_t columns) {
  // With 0 columns the cut would never move forward and the loop would not end.
  const std::size_t most = std::max<std::size_t>(columns, 1);
  std::string out;
  std::size_t start = 0;
  // Less or equal, so that a text ending in a line break still gets its last, empty line.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::vector<char32_t> points = text::decode(text.substr(start, end - start));
    if (start > 0) out += '\n';
    std::size_t line_start = 0;  // the points of the line being made
    while (points.size() - line_start > most) {
      // The last space that leaves the line within the columns, else a cut.
      std::size_t cut = line_start + most, next = cut;
      // Starts one past the full line, since a space there is dropped and costs no column. Stops
      // before the line's first point, so no cut leaves an empty line.
      for (std::size_t i = line_start + most; i > line_start; --i) {
        if (points[i] == U' ') {
          cut = i;
          next = i + 1;
          break;
        }
      }
      out += text::encode(std::u32string_view(points.data() + line_start, cut - line_start));
      out += '\n';
      line_start = next;
    }
    out += text::encode(std::u32string_view(points.data() + line_start, points.size() - line_start));
    start = end + 1;
  }
  return out;
}

// Blocks until the box is closed and answers the index of the pressed button. SDL gets bare
// pointers, so title, body and buttons must live until then.
engine::Result<std::size_t> ask(std::string_view message, std::string_view details,
                                const std::vector<std::string>& buttons, bool second_destructive) {
  (void)second_destructive;
  if (has_display()) {
    std::string title(message);
    std::string body = alert_lines(details, ALERT_COLUMNS);
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      SDL_MessageBoxButtonData button{};
      // Closed, the box answers no button, which counts as the first: Escape
      // answers the same.
      button.flags = i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0;
      button.buttonid = static_cast<int>(i);
      button.text = buttons[i].c_str();
      data.push_back(button);
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.title = title.c_str();
    box.message = body.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    // SDL brings its own video up for the box when nothing else has; it
    // shows the box from a copy of the process (forked_copies.hpp).
    questions.fetch_add(1);
    const int shown = SDL_ShowMessageBox(&box, &pressed);
    questions.fetch_sub(1);
    if (shown == 0) return static_cast<std::size_t>(pressed < 0 ? 0 : pressed);
  }
  engine::log::write("alert", alert_text(message, details, buttons));
  return engine::fail("no display to ask on");
}

// An atomic count, so a thread other than the one blocked in ask() can look.
bool question_open() { return questions.load() > 0; }

Item Item::separator_line() {
  Item item;
  item.separator = true;
  return item;
}

AppMenu AppMenu::standard() {
  AppMenu menu;
  Item quit;
  quit.title = fmt::format("Quit {}", DISPLAY_NAME);
  quit.action = quit_application;
  // quit_index() looks for this flag and not for the title; place() puts new items before it.
  quit.quit = true;
  menu.items.push_back(std::move(quit));
  return menu;
}

std::optional<std::size_t> AppMenu::quit_index() const {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].quit) return i;
  }
  return std::nullopt;
}

// Puts the item above Quit, in a group closed by one separator. From [Quit], A gives [A, line,
// Quit]; Quit is then at 2, so B goes in at 1 and gives [A, B, line, Quit]. Without a Quit item
// the end of the list takes its place.
void AppMenu::place(std::string title, std::function<void()> action) {
  Item item;
  item.title = std::move(title);
  item.action = std::move(action);
  item.tag = APP_ITEM_TAG;
  const std::size_t q = quit_index().value_or(items.size());
  // Counted from begin() at each use, because an insert makes earlier iterators invalid.
  const auto at = [this](std::size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
  if (q >= 2 && items[q - 1].separator && items[q - 2].tag == APP_ITEM_TAG) {
    items.insert(at(q - 1), std::move(item));
  } else {
    items.insert(at(q), std::move(item));
    items.insert(at(q + 1), Item::separator_line());
  }
}

// Built at first use. It has no lock, hence the thread check in add_to_app_menu().
AppMenu& app_menu() {
  static AppMenu menu = AppMenu::standard();
  return menu;
}

bool on_main_thread() { return ::gettid() == ::getpid(); }

engine::Status add_to_app_menu(std::string title, std::function<void()> action) {
  if (!on_main_thread()) return engine::fail("the app menu is changed on the main thread");
  app_menu().place(std::move(title), std::move(action));
  return {};
}

void quit_application() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  event.quit.timestamp = SDL_GetTicks();
  SDL_PushEvent(&event);
}

engine::Result<std::string> url(std::string_view path) {
  if (!text::is_utf8(path)) return engine::fail("a path that is not text");
  std::error_code error;
  std::filesystem::path whole = std::filesystem::absolute(std::filesystem::path(std::string(path)), error);
  if (error) whole = std::filesystem::path(std::string(path));
  std::string plain = whole.lexically_normal().string();
  std::error_code kind_error;
  if (std::filesystem::is_directory(whole, kind_error) && (plain.empty() || plain.back() != '/')) plain += '/';
  std::string out = "file://";
  static constexpr std::string_view kept = "-._~/!$&'()*+,;=:@";
  for (char c : plain) {
    auto byte = static_cast<unsigned char>(c);
    // The range check keeps a locale's own letters out, so é in UTF-8 is written %C3%A9. The signs
    // %, ? and # are encoded too, as they have a meaning in URLs.
    if (std::isalnum(byte) != 0 && byte < 0x80) {
      out += c;
    } else if (kept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += fmt::format("%{:02X}", byte);
    }
  }
  return out;
}

namespace {

constexpr int ROW_HEIGHT = 24;
constexpr int SEPARATOR_HEIGHT = 9;
constexpr int MARGIN = 4;
constexpr int FONT_PIXELS = 14;

}  // namespace

// Lays out the menu as it stands: [A, line, Quit] gives rows at y 4, 28 and 37 and a window 65
// high. The menu is held by pointer and must outlive the pop-up, and it must not lose items
// meanwhile, because draw() uses one index for rows and items.
engine::Result<PopUp> PopUp::open(SDL_Window* over, AppMenu& menu) {
  auto font = text::Font::open(text::REGULAR_FONT, FONT_PIXELS);
  if (!font) return std::move(font).take_error();
  PopUp pop;
  pop.menu_ = &menu;
  pop.font_ = *font;
  int width = 200;
  int y = MARGIN;
  for (const Item& item : menu.items) {
    // draw() starts the title 16 pixels into the row; the rest of the 48 is margin, so a title of
    // 180 gives a width of 228.
    if (!item.separator) width = std::max(width, font->width(item.title) + 48);
  }
  for (const Item& item : menu.items) {
    int height = item.separator ? SEPARATOR_HEIGHT : ROW_HEIGHT;
    pop.rows_.push_back(SDL_Rect{MARGIN, y, 0, height});
    y += height;
  }
  for (SDL_Rect& row : pop.rows_) row.w = width - 2 * MARGIN;
  pop.width_ = width;
  int x0 = 0, y0 = 0;
  if (over) SDL_GetWindowPosition(over, &x0, &y0);
  pop.window_ = SDL_CreateWindow("", x0 + 8, y0 + 8, width, y + MARGIN,
                                 SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_ALWAYS_ON_TOP |
                                     SDL_WINDOW_SKIP_TASKBAR);
  if (!pop.window_) return engine::fail("no window for the menu: {}", SDL_GetError());
  pop.renderer_ = software_renderer(pop.window_);
  if (!pop.renderer_) return engine::fail("no renderer for the menu: {}", SDL_GetError());
  SDL_RaiseWindow(pop.window_);
  return pop;
}

PopUp::PopUp(PopUp&& other) noexcept { *this = std::move(other); }

// Closes its own window first, then leaves null in the other, so that the other's destructor frees
// nothing.
PopUp& PopUp::operator=(PopUp&& other) noexcept {
  if (this != &other) {
    close();
    menu_ = other.menu_;
    font_ = std::move(other.font_);
    window_ = std::exchange(other.window_, nullptr);
    renderer_ = std::exchange(other.renderer_, nullptr);
    selected_ = other.selected_;
    rows_ = std::move(other.rows_);
    width_ = other.width_;
  }
  return *this;
}

PopUp::~PopUp() { close(); }

// May run twice, from run() and from the destructor; the exchange makes the second call do
// nothing. The renderer goes first because it draws into the window.
void PopUp::close() {
  if (renderer_) SDL_DestroyRenderer(std::exchange(renderer_, nullptr));
  if (window_) SDL_DestroyWindow(std::exchange(window_, nullptr));
}

std::uint32_t PopUp::window_id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

SDL_Rect PopUp::row_rect(std::size_t index) const { return index < rows_.size() ? rows_[index] : SDL_Rect{}; }

void PopUp::draw() {
  if (!renderer_) return;
  const auto& font = font_;
  SDL_SetRenderDrawColor(renderer_, 246, 246, 246, 255);
  SDL_RenderClear(renderer_);
  int h = 0;
  SDL_GetRendererOutputSize(renderer_, nullptr, &h);
  SDL_SetRenderDrawColor(renderer_, 160, 160, 160, 255);
  SDL_Rect frame{0, 0, width_, h};
  SDL_RenderDrawRect(renderer_, &frame);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Item& item = menu_->items[i];
    const SDL_Rect& row = rows_[i];
    if (item.separator) {
      SDL_SetRenderDrawColor(renderer_, 200, 200, 200, 255);
      SDL_RenderDrawLine(renderer_, row.x + 6, row.y + row.h / 2, row.x + row.w - 6, row.y + row.h / 2);
      continue;
    }
    SDL_Color ink{20, 20, 20, 255};
    if (selected_ == i) {
      SDL_SetRenderDrawColor(renderer_, 48, 110, 220, 255);
      SDL_RenderFillRect(renderer_, &row);
      ink = SDL_Color{255, 255, 255, 255};
    }
    if (font) font->draw(renderer_, row.x + 16, row.y + (row.h - font->line_height()) / 2, item.title, ink, row);
  }
  SDL_RenderPresent(renderer_);
}

std::optional<std::size_t> PopUp::run() {
  const auto choosable = [this](std::size_t i) { return i < menu_->items.size() && !menu_->items[i].separator; };
  // Goes past separators and round the ends: Down from row 0 of [A, line, Quit] passes 1 and stops
  // at 2. The tries are bounded, so a menu of separators alone ends the search too.
  const auto step = [&](int direction) {
    const std::size_t count = rows_.size();
    if (count == 0) return;
    // With nothing selected, Down starts from the last row and Up from the first, so the wrap
    // lands on the first and the last.
    std::size_t at = selected_ ? *selected_ : (direction > 0 ? count - 1 : 0);
    for (std::size_t tries = 0; tries < count; ++tries) {
      at = direction > 0 ? (at + 1) % count : (at + count - 1) % count;
      if (choosable(at)) {
        selected_ = at;
        return;
      }
    }
  };
  const auto row_at = [this](int x, int y) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      SDL_Point point{x, y};
      if (SDL_PointInRect(&point, &rows_[i])) return i;
    }
    return std::nullopt;
  };
  const std::uint32_t id = window_id();
  std::optional<std::size_t> chosen;
  bool open = true;
  draw();
  while (open) {
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, 100)) continue;
    switch (event.type) {
      case SDL_QUIT:
        // The caller's loop decides what Quit means.
        SDL_PushEvent(&event);
        open = false;
        break;
      case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
          case SDLK_ESCAPE:
          case SDLK_F10:
            open = false;
            break;
          case SDLK_UP:
            step(-1);
            break;
          case SDLK_DOWN:
            step(1);
            break;
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
          case SDLK_SPACE:
            if (selected_ && choosable(*selected_)) {
              chosen = selected_;
              open = false;
            }
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEMOTION:
        if (event.motion.windowID == id) {
          auto row = row_at(event.motion.x, event.motion.y);
          if (row && choosable(*row)) selected_ = row;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        // A press outside the rows dismisses the menu. A press on a row waits for the release,
        // which chooses by where it happens.
        if (event.button.windowID != id || !row_at(event.button.x, event.button.y)) open = false;
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.windowID == id) {
          auto row = row_at(event.button.x, event.button.y);
          if (row && choosable(*row)) {
            chosen = row;
            open = false;
          }
        }
        break;
      default:
        break;
    }
    if (open) draw();
  }
  // Closed before the action runs, so the pop-up is gone even if the action blocks or opens a
  // window.
  close();
  if (chosen) {
    // A copy: the action may change the menu.
    std::function<void()> action = menu_->items[*chosen].action;
    if (action) action();
  }
  return chosen;
}

// Answers true when the key was the menu's, even if the menu could not open. Repeats of a held key
// don't open it again.
bool handle(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN || event.key.keysym.sym != SDLK_F10 || event.key.repeat != 0) return false;
  SDL_Window* over = SDL_GetKeyboardFocus();
  if (!over) over = SDL_GetWindowFromID(event.key.windowID);
  auto pop = PopUp::open(over, app_menu());
  if (!pop) {
    engine::log::line("menu", "the application menu cannot open: {}", pop.error());
    return true;
  }
  (void)pop->run();
  return true;
}

}  // namespace platform::menu

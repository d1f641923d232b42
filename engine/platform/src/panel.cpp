/*
 * Runs one SDL window in two roles: a message panel with wrapped text, a progress bar and a row of
 * buttons, and a file chooser that takes the same window over for a time. The layout functions
 * turn font measures into stored places, which the drawing code and the mouse handling both read,
 * so what is clicked is what was drawn. Asking and choosing share a single event loop,
 * State::wait, and differ in the handler they pass to it. While a panel lives it holds the
 * application menu's Quit item and SDL's quit-on-last-window hint, and its State gives both back
 * when destroyed.
 */
#include "engine/platform/src/panel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "engine/platform/src/chooser.hpp"
#include "engine/platform/src/menu.hpp"
#include "engine/platform/src/x_errors.hpp"

namespace platform::panel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int MESSAGE_PIXELS = 15;
constexpr int TEXT_PIXELS = 13;
// What a button adds around its title before the 16 of the layout.
constexpr int BEZEL = 24;
// The right edge of the first button in a window WIDTH wide; a wider window moves it right by the
// difference.
constexpr int BUTTON_RIGHT = 540;
constexpr int BUTTON_GAP = 4;
constexpr int BUTTON_LEAST = 100;
constexpr int BUTTON_HEIGHT = 32;
constexpr int BUTTON_BOTTOM = 14;
// The layout's places, top-down in the window (x, y, w, h); the text's
// width and the panel's height grow with the text (`lay_out`).
constexpr SDL_Rect ICON{20, 20, 64, 64};
// The height here is the least the message takes, so a one-line message in a small font still
// pushes the details down by 22.
constexpr SDL_Rect MESSAGE{104, 20, 436, 22};
constexpr int TEXT_RIGHT = 20;   // the margin right of the text
constexpr int GAP = 8;           // between the message, the details and the bar
// The y here is the highest place the bar may take; longer details push it down.
constexpr SDL_Rect BAR{104, 168, 436, 20};
constexpr int ABOVE_BUTTONS = 10;
// The chooser's places.
constexpr SDL_Rect CHOOSER_MESSAGE{20, 14, 520, 22};
// The top and height add up to 380, which the chooser's layout uses to learn how much room to keep
// below the list; the list's real top follows the heading and the note.
constexpr int LIST_TOP = 78;  // under a heading of one line and no note
constexpr int LIST_HEIGHT = 302;
constexpr int ROW = 22;
constexpr int FEWEST_ROWS = 3;
// What a window's frame takes on a desktop beside the panel's own pixels.
constexpr SDL_Point FRAME{24, 48};

constexpr SDL_Color NOTE_INK{170, 30, 30, 255};

constexpr SDL_Color INK{24, 24, 24, 255};
constexpr SDL_Color WHITE{255, 255, 255, 255};
constexpr SDL_Color BLUE{48, 110, 220, 255};
constexpr SDL_Color FOCUS{110, 160, 240, 255};

void fill(SDL_Renderer* renderer, const SDL_Rect& rect, SDL_Color colour) {
  SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
  SDL_RenderFillRect(renderer, &rect);
}

void outline(SDL_Renderer* renderer, const SDL_Rect& rect, SDL_Color colour) {
  SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
  SDL_RenderDrawRect(renderer, &rect);
}

// The first rectangle that holds the point wins. The index answered is the index in `rects`, so
// callers must pass the rectangles in the order of their buttons.
std::optional<std::size_t> hit(const std::vector<SDL_Rect>& rects, int x, int y) {
  SDL_Point point{x, y};
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (SDL_PointInRect(&point, &rects[i])) return i;
  }
  return std::nullopt;
}

// An unset or empty HOME gives the root folder, so the chooser has a place to start.
std::filesystem::path home_folder() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::filesystem::path(home) : std::filesystem::path("/");
}

}  // namespace

std::string Answer::debug() const {
  switch (kind) {
    case Kind::Pressed:
      return fmt::format("Pressed({})", index);
    case Kind::Closed:
      return "Closed";
    case Kind::Done:
      return "Done";
  }
  return "Closed";
}

// The pointer leads into the menu's vector and goes stale once items are added, so callers look
// the item up each time instead of keeping it. Null when the menu has no Quit item.
menu::Item* quit_item() {
  auto& menu = menu::app_menu();
  auto q = menu.quit_index();
  return q ? &menu.items[*q] : nullptr;
}

// Places the buttons from right to left, so the first title stands rightmost. In a window WIDTH
// wide a title of 40 pixels needs 40 + 24 + 16 = 80, is raised to 100 and starts at x 440; the
// next button then ends at 540 - 104 = 436.
std::vector<SDL_Rect> button_rects(const text::Font& font, const std::vector<std::string>& titles, int height,
                                   int width) {
  std::vector<SDL_Rect> rects;
  int right = BUTTON_RIGHT + width - WIDTH;
  for (const std::string& title : titles) {
    const int width = std::max(font.width(title) + BEZEL + 16, BUTTON_LEAST);
    rects.push_back(SDL_Rect{right - width, height - BUTTON_BOTTOM - BUTTON_HEIGHT, width, BUTTON_HEIGHT});
    right -= width + BUTTON_GAP;
  }
  return rects;
}

// Tries widths in steps of 40 and wraps the text anew for each, because the wrapping decides the
// height and the height decides whether a wider try is needed.
Layout lay_out(const text::Font& bold, const text::Font& regular, std::string_view message, std::string_view details,
               bool bar, SDL_Point room) {
  // Neither limit falls below the panel's standard size, so on a very small display the panel may
  // be larger than the room.
  const int most_width = std::max(WIDTH, room.x - FRAME.x), most_height = std::max(HEIGHT, room.y - FRAME.y);
  Layout l;
  // Wider only when taller would pass the screen: the narrowest width that fits.
  for (int width = WIDTH;; width = std::min(width + 40, most_width)) {
    const int text_width = width - MESSAGE.x - TEXT_RIGHT;
    l.width = width;
    l.message = bold.wrap(message, text_width);
    l.details = details.empty() ? std::vector<std::string>{} : regular.wrap(details, text_width);
    const int message_height = std::max(MESSAGE.h, static_cast<int>(l.message.size()) * bold.line_height());
    l.details_y = MESSAGE.y + message_height + GAP;
    const int details_end = l.details_y + static_cast<int>(l.details.size()) * regular.line_height();
    // With a one-line message the details start at 20 + 22 + 8 = 50. Five lines of 16 end at 130
    // and leave the bar at 168; eight lines end at 178 and move it to 186.
    l.bar_y = std::max(BAR.y, details_end + GAP);
    // Without a bar the details set the bottom, but never above the icon's lower edge at 84.
    const int bottom = std::max({bar ? l.bar_y + BAR.h : details_end, ICON.y + ICON.h});
    l.height = std::max(HEIGHT, bottom + ABOVE_BUTTONS + BUTTON_HEIGHT + BUTTON_BOTTOM);
    // The step is capped at `most_width`, so the last try has exactly that width and the loop ends
    // even when the text is still too tall.
    if (l.height <= most_height || width >= most_width) break;
  }
  // Text too tall even at the greatest width is cut here; drawing then clips it above the buttons,
  // which stay in view.
  l.height = std::min(l.height, most_height);
  return l;
}

// The chooser keeps its width and changes only in height. Each part starts where the one above it
// ends, so a longer heading or note pushes the list down.
ChooserLayout lay_out_chooser(const text::Font& bold, const text::Font& regular, std::string_view heading,
                              std::string_view note, SDL_Point room) {
  ChooserLayout c;
  c.heading = bold.wrap(heading, CHOOSER_MESSAGE.w);
  c.note = note.empty() ? std::vector<std::string>{} : regular.wrap(note, CHOOSER_MESSAGE.w);
  const int heading_height = std::max(CHOOSER_MESSAGE.h, static_cast<int>(c.heading.size()) * bold.line_height());
  c.field.y = CHOOSER_MESSAGE.y + heading_height + GAP;
  c.note_y = c.field.y + c.field.h + 6;
  const int note_height = static_cast<int>(c.note.size()) * regular.line_height();
  c.list.y = c.note_y + 2 + (note_height > 0 ? note_height + 6 : 0);
  const int below_list = CHOOSING_HEIGHT - (LIST_TOP + LIST_HEIGHT);
  const int most_height = std::max(CHOOSING_HEIGHT, room.y - FRAME.y);
  // The list keeps its full 302 while the window fits the room and shrinks after that. It stops at
  // 3 * 22 + 2 = 68, even if the window then passes the room, so at least three rows can be shown.
  c.list.h = std::max(FEWEST_ROWS * ROW + 2, std::min(LIST_HEIGHT, most_height - below_list - c.list.y));
  c.height = c.list.y + c.list.h + below_list;
  return c;
}

// The room a window may take on its display: its usable size, or a large
// one when the display cannot tell.
SDL_Point room_of(SDL_Window* window) {
  SDL_Rect usable{0, 0, 4 * WIDTH, 4 * CHOOSING_HEIGHT};
  const int display = SDL_GetWindowDisplayIndex(window);
  // A negative display index keeps the large size set above, and a failed query puts it back.
  if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {0, 0, 4 * WIDTH, 4 * CHOOSING_HEIGHT};
  return {usable.w, usable.h};
}

// Gives the window a new size, centred again, when its size changes.
void fit(SDL_Window* window, int width, int height) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  // Without this return each new showing would pull a window the player has moved back to the
  // centre.
  if (w == width && h == height) return;
  SDL_SetWindowSize(window, width, height);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// What the chooser keeps while it runs.
struct Choosing {
  chooser::Chooser model;
  std::string message;
  std::vector<Button> buttons;  // the prompt, then Cancel
  std::size_t top = 0;          // the first row shown
  ChooserLayout layout;
  std::string laid_note;        // the note the layout was made for
};

// Lives on the heap behind the Panel's unique_ptr, so its address stays the same when the Panel
// moves. The Quit item's action relies on that, as it keeps a raw pointer to it.
struct Panel::State {
  std::vector<Button> buttons;
  std::vector<std::string> titles;
  // The limit for the panel's whole life, not for one question; with none the panel waits without
  // end.
  std::optional<Clock::time_point> deadline;
  // The window, the renderer and the icon are owned here and freed by the destructor; each may be
  // null when `make` fails midway or finds no icon.
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* icon = nullptr;
  std::string message;
  std::string details;
  Progress progress;
  Layout layout;
  std::optional<text::Font> bold;
  std::optional<text::Font> regular;
  // The Quit item's action from before the panel took it over.
  bool quit_taken = false;
  std::function<void()> quit_item_target;
  // Empty stands for a hint that was not set, and is restored as null.
  std::string quit_on_last_close;
  bool default_first = true;
  // Set by the taken-over Quit item while the menu pop-up runs inside `wait`, which reads it right
  // after.
  bool quit_asked = false;
  // Stamps each button as it is made and only counts up, so a new button can be told from an
  // earlier one with the same title.
  std::uint64_t next_serial = 1;
  // The button the left mouse button went down on, as an index into whichever row is showing, the
  // panel's or the chooser's.
  std::optional<std::size_t> pressing;
  // The button Tab has moved to (the first with `default_first`, else none
  // until Tab is pressed); Return and Space press it.
  std::optional<std::size_t> focus;
  // Present only while `choose` runs; drawing, fitting the window and the busy repaint all switch
  // on it.
  std::optional<Choosing> choosing;
  Clock::time_point made = Clock::now();
  // One pass's end: a wait that reaches it answers nothing.
  std::optional<Clock::time_point> pass_until;
  // Lets `ask_within` tell a pass that ran out from an answer or a close.
  bool passed = false;

  ~State();
  void draw();
  void draw_choosing();
  // Lays the chooser out for its note, growing or shrinking the window.
  void lay_out_choosing();
  void draw_buttons(const std::vector<Button>& shown, bool first_default, std::optional<std::size_t> focused);
  // Moves the focus to the next button on the right (on the left with
  // `back`), round from the last to the first.
  void tab(bool back);
  // Waits for the player until `on_event` answers true (false back) or the
  // panel is closed by its window, Quit or its time (true back).
  bool wait(const std::function<bool(const SDL_Event&)>& on_event);
};

Panel::State::~State() {
  // The replaced action points at this State, so it must go before the State does. The item is
  // looked up again, as the menu may have changed or lost it meanwhile.
  if (quit_taken) {
    if (menu::Item* quit = quit_item()) quit->action = quit_item_target ? quit_item_target : menu::quit_application;
  }
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, quit_on_last_close.empty() ? nullptr : quit_on_last_close.c_str());
  // The texture goes before its renderer, because SDL frees a renderer's textures along with it
  // and the handle would then be dead.
  if (icon) SDL_DestroyTexture(icon);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) {
    SDL_HideWindow(window);
    SDL_DestroyWindow(window);
  }
}

// The steps run so that each has what it needs: video before the window, the window before its
// renderer, the renderer before the icon's texture. On a failure the State's destructor frees the
// window and renderer made so far.
engine::Result<Panel> Panel::make(std::optional<std::chrono::nanoseconds> answer_within,
                                  const std::optional<std::filesystem::path>& icon) {
  if (engine::Status shown = menu::video_for("panel"); !shown) return std::move(shown).take_error();
  x_errors::quiet_lost_window_sends();
  auto state = std::make_unique<State>();
  auto bold = text::Font::open(text::BOLD_FONT, MESSAGE_PIXELS);
  if (!bold) return std::move(bold).take_error();
  auto regular = text::Font::open(text::REGULAR_FONT, TEXT_PIXELS);
  if (!regular) return std::move(regular).take_error();
  state->bold = std::move(*bold);
  state->regular = std::move(*regular);
  // Closing the panel must not end the application as its last window.
  if (const char* hint = SDL_GetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE)) state->quit_on_last_close = hint;
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A string_view promises no closing zero, which SDL needs, so the name is copied first.
  std::string title(menu::DISPLAY_NAME);
  state->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WIDTH, HEIGHT,
                                   SDL_WINDOW_SHOWN);
  if (!state->window) return engine::fail("no window for the panel: {}", SDL_GetError());
  state->renderer = menu::software_renderer(state->window);
  if (!state->renderer) return engine::fail("no renderer for the panel: {}", SDL_GetError());
  // The icon is optional to the end: a missing file, a folder or a picture that does not load
  // leaves the panel without one rather than failing. The error code keeps the file check from
  // throwing.
  if (icon) {
    std::error_code error;
    if (std::filesystem::is_regular_file(*icon, error)) {
      if (SDL_Surface* picture = SDL_LoadBMP(icon->string().c_str())) {
        state->icon = SDL_CreateTextureFromSurface(state->renderer, picture);
        // The texture holds its own copy of the pixels.
        SDL_FreeSurface(picture);
      }
    }
  }
  SDL_RaiseWindow(state->window);
  // Taken over last, after every step that can fail. Choosing Quit now only sets a flag, which
  // makes the running wait answer as closed instead of ending the application.
  if (menu::Item* quit = quit_item()) {
    state->quit_item_target = quit->action;
    State* raw = state.get();
    quit->action = [raw] { raw->quit_asked = true; };
    state->quit_taken = true;
  }
  // Counted from when the window is up, so the time spent opening it is not taken from the player.
  if (answer_within) state->deadline = Clock::now() + *answer_within;
  return Panel(std::move(state));
}

Panel::Panel(std::unique_ptr<State> state) : state_(std::move(state)) {}
// A moved-from panel has no State, so it may only be destroyed or assigned to; its other methods
// would follow a null pointer.
Panel::Panel(Panel&&) noexcept = default;
Panel& Panel::operator=(Panel&&) noexcept = default;
Panel::~Panel() = default;

std::uint32_t Panel::window_id() const { return SDL_GetWindowID(state_->window); }
const std::vector<Button>& Panel::buttons() const { return state_->buttons; }

// Replaces what the panel shows but draws nothing itself; the next `wait` or `pixels` does. The
// layout comes first because the buttons hang from its height and width.
void Panel::shown(std::string_view message, std::string_view details, Progress progress,
                  const std::vector<std::string>& buttons, bool default_first) {
  State& s = *state_;
  s.message = std::string(message);
  s.details = std::string(details);
  s.progress = progress;
  s.layout = lay_out(*s.bold, *s.regular, message, details, progress.kind != Progress::Kind::Hidden, room_of(s.window));
  // While the chooser is up the window has the chooser's size; `choose` applies this layout when
  // it ends.
  if (!s.choosing) fit(s.window, s.layout.width, s.layout.height);
  std::vector<SDL_Rect> rects = button_rects(*s.regular, buttons, s.layout.height, s.layout.width);
  // Equal titles mean equal counts, so `rects` can be indexed alongside the buttons. Keeping them
  // also keeps their serials and the focus.
  if (default_first && s.default_first && buttons == s.titles) {
    // The same buttons, moved with the panel's edges.
    for (std::size_t i = 0; i < s.buttons.size(); ++i) s.buttons[i].rect = rects[i];
    return;
  }
  // The same row shown again (a progress pass) keeps where Tab moved to.
  const bool same_row = buttons == s.titles && default_first == s.default_first;
  s.buttons.clear();
  // The old index might name another button, or none, in the new row.
  s.pressing.reset();
  for (std::size_t i = 0; i < buttons.size(); ++i) s.buttons.push_back(Button{buttons[i], rects[i], s.next_serial++});
  s.titles = buttons;
  s.default_first = default_first;
  if (!same_row) {
    // Without a default nothing has the focus, so Return and Space press nothing until Tab has
    // been used.
    s.focus.reset();
    if (default_first && !buttons.empty()) s.focus = 0;
  }
}

void Panel::State::tab(bool back) {
  if (buttons.empty()) return;
  // In the order they stand, left to right, whatever their list order.
  std::vector<std::size_t> order(buttons.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buttons[a].rect.x < buttons[b].rect.x; });
  const std::size_t n = order.size();
  if (!focus) {
    focus = back ? order[n - 1] : order[0];
    return;
  }
  // Three buttons stand as 2, 1, 0 from left to right. From button 0, at place 2, Tab goes to (2 +
  // 1) % 3 = 0, which is button 2; backwards it goes to (2 + 2) % 3 = 1, which is button 1. Adding
  // n - 1 rather than taking 1 away keeps the unsigned place from wrapping below zero.
  const std::size_t at = static_cast<std::size_t>(std::find(order.begin(), order.end(), *focus) - order.begin());
  focus = order[back ? (at + n - 1) % n : (at + 1) % n];
}

// Serves both rows. The panel passes its focus, while the chooser passes none, as its keys go to
// its model.
void Panel::State::draw_buttons(const std::vector<Button>& shown, bool first_default,
                                std::optional<std::size_t> focused) {
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Button& button = shown[i];
    const bool main = i == 0 && first_default;
    SDL_Color face = main ? BLUE : WHITE;
    if (pressing == i) face = main ? SDL_Color{30, 80, 170, 255} : SDL_Color{215, 215, 215, 255};
    fill(renderer, button.rect, face);
    outline(renderer, button.rect, SDL_Color{150, 150, 150, 255});
    if (focused == i) {
      // The focus ring: two lines just outside the button.
      for (int ring = 1; ring <= 2; ++ring) {
        outline(renderer, SDL_Rect{button.rect.x - ring, button.rect.y - ring, button.rect.w + 2 * ring,
                                   button.rect.h + 2 * ring},
                FOCUS);
      }
    }
    const int w = regular->width(button.title);
    // Centred both ways, with the button itself as the clip so that a title cannot spill over its
    // edge.
    regular->draw(renderer, button.rect.x + (button.rect.w - w) / 2,
                  button.rect.y + (button.rect.h - regular->line_height()) / 2, button.title, main ? WHITE : INK,
                  button.rect);
  }
}

void Panel::State::draw() {
  SDL_SetRenderDrawColor(renderer, 236, 236, 236, 255);
  SDL_RenderClear(renderer);
  if (choosing) {
    draw_choosing();
    return;
  }
  if (icon) SDL_RenderCopy(renderer, icon, nullptr, &ICON);
  const int text_width = layout.width - MESSAGE.x - TEXT_RIGHT;
  // Text stops above the buttons (only a panel at the screen's height cuts it).
  const int text_end = layout.height - BUTTON_BOTTOM - BUTTON_HEIGHT - ABOVE_BUTTONS;
  const SDL_Rect text_clip{MESSAGE.x, 0, text_width, text_end};
  int y = MESSAGE.y;
  for (const std::string& line : layout.message) {
    bold->draw(renderer, MESSAGE.x, y, line, INK, text_clip);
    y += bold->line_height();
  }
  y = layout.details_y;
  for (const std::string& line : layout.details) {
    // Lines that would start below the text's end are skipped; one that straddles it is cut by the
    // clip.
    if (y >= text_end) break;
    regular->draw(renderer, MESSAGE.x, y, line, INK, text_clip);
    y += regular->line_height();
  }
  if (progress.kind != Progress::Kind::Hidden) {
    const SDL_Rect bar{BAR.x, layout.bar_y, text_width, BAR.h};
    fill(renderer, bar, SDL_Color{210, 210, 210, 255});
    if (progress.kind == Progress::Kind::Part) {
      // A clamp lets NaN through, and rounding NaN gives no usable width, so it counts as nothing
      // done.
      const double part = std::isnan(progress.part) ? 0.0 : std::clamp(progress.part, 0.0, 1.0);
      SDL_Rect done = bar;
      done.w = static_cast<int>(std::lround(part * bar.w));
      if (done.w > 0) fill(renderer, done, BLUE);
    } else {
      // A block sweeping along the bar, a pass every 1.2 s.
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - made).count();
      const int block = bar.w / 4;
      // The block travels from just left of the bar to just past its right end. On a bar of 436
      // the block is 109: at 600 ms it stands at 600 * 545 / 1200 - 109 = 163, and at 1100 ms at
      // 390, where only 46 pixels still show. At 0 ms it lies wholly outside and nothing is drawn.
      const int at = static_cast<int>(ms % 1200 * (bar.w + block) / 1200) - block;
      SDL_Rect moving{bar.x + std::max(at, 0), bar.y, std::min(at + block, bar.w) - std::max(at, 0), bar.h};
      if (moving.w > 0) fill(renderer, moving, BLUE);
    }
  }
  draw_buttons(buttons, default_first, focus);
}

// Needs `choosing` to be set. The buttons are placed last, as they hang from the new height.
void Panel::State::lay_out_choosing() {
  Choosing& c = *choosing;
  c.layout = lay_out_chooser(*bold, *regular, c.message, c.model.note, room_of(window));
  c.laid_note = c.model.note;
  fit(window, WIDTH, c.layout.height);
  std::vector<std::string> titles;
  for (const Button& button : c.buttons) titles.push_back(button.title);
  const std::vector<SDL_Rect> rects = button_rects(*regular, titles, c.layout.height);
  for (std::size_t i = 0; i < c.buttons.size(); ++i) c.buttons[i].rect = rects[i];
}

void Panel::State::draw_choosing() {
  Choosing& c = *choosing;
  const chooser::Chooser& model = c.model;
  // Comparing notes here means that no event handler has to ask for a new layout after a model
  // call changes the note.
  if (model.note != c.laid_note) lay_out_choosing();
  const ChooserLayout& l = c.layout;
  const SDL_Rect text_clip{CHOOSER_MESSAGE.x, 0, CHOOSER_MESSAGE.w, l.height};
  int y = CHOOSER_MESSAGE.y;
  for (const std::string& line : l.heading) {
    bold->draw(renderer, CHOOSER_MESSAGE.x, y, line, INK, text_clip);
    y += bold->line_height();
  }
  const SDL_Rect& box = l.field;
  fill(renderer, box, WHITE);
  outline(renderer, box, c.model.edited ? BLUE : SDL_Color{150, 150, 150, 255});
  // A long path shows its end.
  const std::string field = text::shown(model.field) + (model.edited ? "|" : "");
  const int field_width = regular->width(field);
  // In a box 520 wide at x 20, a path of 600 starts at 20 + 520 - 6 - 600 = -66; the clip hides
  // its beginning and the typing mark stays in view.
  const int field_x = field_width > box.w - 12 ? box.x + box.w - 6 - field_width : box.x + 6;
  regular->draw(renderer, field_x, box.y + (box.h - regular->line_height()) / 2, field, INK, box);
  y = l.note_y;
  for (const std::string& line : l.note) {
    regular->draw(renderer, CHOOSER_MESSAGE.x, y, line, NOTE_INK, text_clip);
    y += regular->line_height();
  }
  const SDL_Rect& list = l.list;
  fill(renderer, list, WHITE);
  outline(renderer, list, SDL_Color{150, 150, 150, 255});
  const std::size_t rows = static_cast<std::size_t>(list.h / ROW);
  // The view follows the cursor, scrolling just enough. A list of 302 has 13 rows, so a cursor on
  // row 13 moves the top from 0 to 1. Clicks are turned into rows with this same `top`, so they
  // match the rows last drawn.
  if (model.cursor < c.top) c.top = model.cursor;
  if (model.cursor >= c.top + rows) c.top = model.cursor + 1 - rows;
  for (std::size_t i = c.top; i < model.entries.size() && i < c.top + rows; ++i) {
    const chooser::Entry& entry = model.entries[i];
    SDL_Rect row{list.x + 1, list.y + 1 + static_cast<int>(i - c.top) * ROW, list.w - 2, ROW};
    SDL_Color ink = entry.text ? INK : SDL_Color{140, 140, 140, 255};
    if (model.marks[i]) fill(renderer, row, SDL_Color{200, 220, 250, 255});
    // The cursor's colour covers the tint of a marked row; the tick before the name still tells
    // that it is marked.
    if (i == model.cursor) {
      fill(renderer, row, BLUE);
      ink = WHITE;
    }
    const std::string name = (model.marks[i] ? "\u2713 " : "   ") + text::shown(entry.name) + (entry.folder ? "/" : "");
    regular->draw(renderer, row.x + 6, row.y + (ROW - regular->line_height()) / 2, name, ink, row);
  }
  draw_buttons(c.buttons, true, std::nullopt);
}

// Each round draws if needed, checks the clocks, then waits for one event. The deadline is checked
// before the pass, so when both have run out the panel counts as closed.
bool Panel::State::wait(const std::function<bool(const SDL_Event&)>& on_event) {
  const std::uint32_t id = SDL_GetWindowID(window);
  // A Quit chosen during an earlier wait must not end this one.
  quit_asked = false;
  bool dirty = true;
  while (true) {
    // A busy bar moves without events, so it is drawn again each round; otherwise only an event
    // calls for drawing.
    if (dirty || (progress.kind == Progress::Kind::Busy && !choosing)) {
      draw();
      SDL_RenderPresent(renderer);
      dirty = false;
    }
    const auto now = Clock::now();
    if (deadline && now >= *deadline) return true;
    if (pass_until && now >= *pass_until) {
      passed = true;
      return false;
    }
    auto wait_for = std::chrono::milliseconds(100);
    if (deadline) {
      // Rounded up: with 0.4 ms left the wait is 1 ms, where rounding down would give 0 and spin
      // until the deadline.
      wait_for = std::min(wait_for, std::chrono::ceil<std::chrono::milliseconds>(*deadline - now));
    }
    if (pass_until) {
      wait_for = std::min(wait_for, std::chrono::ceil<std::chrono::milliseconds>(*pass_until - now));
    }
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, static_cast<int>(wait_for.count()))) continue;
    // Set for every event, even one not handled below, since window events such as an uncovering
    // need a repaint too.
    dirty = true;
    // The quit event has been taken from the queue by now, so the caller learns of it only as a
    // closed panel.
    if (event.type == SDL_QUIT) return true;
    if (event.type == SDL_WINDOWEVENT) {
      if (event.window.windowID == id && event.window.event == SDL_WINDOWEVENT_CLOSE) return true;
      continue;
    }
    // The menu key runs the whole pop-up inside this call, so a chosen Quit has already set the
    // flag when it returns.
    if (menu::handle(event)) {
      if (quit_asked) return true;
      continue;
    }
    const bool answered = on_event(event);
    // SDL leaves the dropped string to the receiver. It is freed only after the handler has run,
    // so a handler that wants it must copy it.
    if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) SDL_free(event.drop.file);
    if (answered) return false;
  }
}

Answer Panel::ask() {
  State& s = *state_;
  const std::uint32_t id = SDL_GetWindowID(s.window);
  std::optional<Answer> answer;
  const bool closed = s.wait([&](const SDL_Event& event) {
    std::vector<SDL_Rect> rects;
    for (const Button& button : s.buttons) rects.push_back(button.rect);
    switch (event.type) {
      case SDL_KEYDOWN:
        // Keys that SDL ties to no window carry the id 0 and are accepted as well.
        if (event.key.windowID != id && event.key.windowID != 0) break;
        if (event.key.keysym.sym == SDLK_TAB) {
          s.tab((event.key.keysym.mod & KMOD_SHIFT) != 0);
        } else if (s.focus && (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER ||
                               event.key.keysym.sym == SDLK_SPACE)) {
          // The focused button: the first, until Tab moves on.
          answer = Answer::pressed(*s.focus);
        } else if (event.key.keysym.sym == SDLK_ESCAPE) {
          // Escape answers as the window's close button does.
          answer = Answer::closed();
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT) {
          s.pressing = hit(rects, event.button.x, event.button.y);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT) {
          auto over = hit(rects, event.button.x, event.button.y);
          // A click counts only when press and release meet on the same button, so sliding off
          // takes it back. `over` is checked first because two empty optionals compare equal, and
          // a click beside the buttons would pass.
          if (over && over == s.pressing) answer = Answer::pressed(*over);
          s.pressing.reset();
        }
        break;
      default:
        break;
    }
    return answer.has_value();
  });
  // The wait may end between press and release, and the button must not stay drawn as pressed.
  s.pressing.reset();
  if (closed || !answer) return Answer::closed();
  return *answer;
}

// None means that the time ran out with no answer, so the caller can show new progress and ask
// again. With a time of zero the panel is drawn but no event is read.
std::optional<Answer> Panel::ask_within(std::chrono::milliseconds most) {
  State& s = *state_;
  s.pass_until = Clock::now() + most;
  s.passed = false;
  const Answer answer = ask();
  // Cleared so that a later plain `ask` or `choose` is not cut short.
  s.pass_until.reset();
  if (s.passed) return std::nullopt;
  return answer;
}

// A passed deadline makes `ask` answer Closed just as the player's closing does; this tells the
// two apart.
bool Panel::past_deadline() const { return state_->deadline && Clock::now() >= *state_->deadline; }

// Answers none alike for Cancel, Escape, a closed window, Quit, a passed deadline or an empty
// choice.
std::optional<std::vector<std::string>> Panel::choose(std::string_view message, std::string_view prompt,
                                                      bool folders, bool several) {
  State& s = *state_;
  const std::uint32_t id = SDL_GetWindowID(s.window);
  Choosing c;
  c.model = chooser::Chooser::at(home_folder(), folders, several);
  c.message = std::string(message);
  // The order matters: the mouse handling takes index 0 as the prompt and the other as Cancel. The
  // rectangles stay empty until the layout below fills them.
  for (const std::string& title : {std::string(prompt), std::string("Cancel")}) {
    c.buttons.push_back(Button{title, SDL_Rect{}, s.next_serial++});
  }
  s.choosing = std::move(c);
  s.lay_out_choosing();
  bool cancelled = false;
  bool dropping = false;
  std::vector<std::string> drops;
  const bool closed = s.wait([&](const SDL_Event& event) {
    Choosing& now = *s.choosing;
    chooser::Chooser& model = now.model;
    chooser::Outcome outcome = chooser::Outcome::Stay;
    const SDL_Rect list = now.layout.list;
    const std::size_t rows = static_cast<std::size_t>(list.h / ROW);
    switch (event.type) {
      case SDL_TEXTINPUT:
        model.type(event.text.text);
        break;
      case SDL_KEYDOWN: {
        const bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
        switch (event.key.keysym.sym) {
          case SDLK_ESCAPE:
            cancelled = true;
            break;
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
            outcome = model.enter_key();
            break;
          case SDLK_BACKSPACE:
            model.erase();
            break;
          case SDLK_UP:
            model.move(-1);
            break;
          case SDLK_DOWN:
            model.move(1);
            break;
          case SDLK_PAGEUP:
            model.move(-static_cast<long>(rows));
            break;
          case SDLK_PAGEDOWN:
            model.move(static_cast<long>(rows));
            break;
          case SDLK_HOME:
            model.put_cursor(0);
            break;
          case SDLK_END:
            model.put_cursor(model.entries.size());
            break;
          case SDLK_LEFT:
            model.up();
            break;
          case SDLK_RIGHT:
            // The cursor is checked against the count first, as an empty folder has no entry to
            // look at.
            if (model.cursor < model.entries.size() && model.entries[model.cursor].folder &&
                model.entries[model.cursor].text) {
              model.enter(model.path_of(model.cursor));
            }
            break;
          case SDLK_INSERT:
            model.toggle_mark();
            break;
          case SDLK_SPACE:
            // A plain space arrives as text input and is typed into the field; only with Ctrl does
            // it mark.
            if (ctrl) model.toggle_mark();
            break;
          case SDLK_v:
            if (ctrl) {
              if (char* pasted = SDL_GetClipboardText()) {
                if (*pasted) model.type(pasted);
                SDL_free(pasted);
              }
            }
            break;
          default:
            break;
        }
        break;
      }
      case SDL_MOUSEBUTTONDOWN: {
        if (event.button.windowID != id || event.button.button != SDL_BUTTON_LEFT) break;
        std::vector<SDL_Rect> button_places;
        for (const Button& button : now.buttons) button_places.push_back(button.rect);
        s.pressing = hit(button_places, event.button.x, event.button.y);
        SDL_Point point{event.button.x, event.button.y};
        if (!s.pressing && SDL_PointInRect(&point, &list)) {
          // The 1 taken off is the list's border. A click 50 below the list's top gives 49 / 22 =
          // 2, the third row shown; one on the border gives -1 / 22, which truncates to 0 rather
          // than going negative.
          const std::size_t row = now.top + static_cast<std::size_t>((event.button.y - list.y - 1) / ROW);
          if (row >= model.entries.size()) break;
          model.put_cursor(row);
          if ((SDL_GetModState() & KMOD_CTRL) != 0) model.toggle_mark();
          // The first click of a double click has already put the cursor on the row, so the second
          // acts on it as Return would.
          if (event.button.clicks >= 2) outcome = model.enter_key();
        }
        break;
      }
      case SDL_MOUSEBUTTONUP: {
        if (event.button.windowID != id || event.button.button != SDL_BUTTON_LEFT) break;
        std::vector<SDL_Rect> button_places;
        for (const Button& button : now.buttons) button_places.push_back(button.rect);
        auto over = hit(button_places, event.button.x, event.button.y);
        if (over && over == s.pressing) {
          if (*over == 0) {
            outcome = model.ok();
          } else {
            cancelled = true;
          }
        }
        s.pressing.reset();
        break;
      }
      case SDL_MOUSEWHEEL:
        // One notch moves the cursor three rows, upwards for a positive y; the view scrolls only
        // as it follows the cursor.
        if (event.wheel.windowID == id) model.move(-3L * event.wheel.y);
        break;
      case SDL_DROPBEGIN:
        // Files dropped together arrive one by one between a begin and a complete event. They are
        // gathered so that the model gets them as one list; a file without a begin is handed over
        // at once.
        dropping = true;
        drops.clear();
        break;
      case SDL_DROPFILE:
        if (event.drop.file) drops.emplace_back(event.drop.file);
        if (!dropping) {
          outcome = model.dropped(drops);
          drops.clear();
        }
        break;
      case SDL_DROPCOMPLETE:
        dropping = false;
        outcome = model.dropped(drops);
        drops.clear();
        break;
      default:
        break;
    }
    return cancelled || outcome == chooser::Outcome::Chosen;
  });
  // Taken out before the reset below destroys the model that holds it.
  std::vector<std::string> chosen = std::move(s.choosing->model.chosen);
  s.choosing.reset();
  s.pressing.reset();
  fit(s.window, s.layout.width, s.layout.height);
  if (closed || cancelled || chosen.empty()) return std::nullopt;
  return chosen;
}

// Draws afresh and reads before presenting, because SDL does not promise what the drawing buffer
// holds afterwards. The pixels come row by row from the top without padding, four bytes each,
// hence the pitch of w * 4.
engine::Result<std::vector<std::uint32_t>> Panel::pixels() {
  State& s = *state_;
  s.draw();
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(s.renderer, &w, &h) != 0) return engine::fail("no panel to read: {}", SDL_GetError());
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  if (SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4) != 0) {
    return engine::fail("the panel's pixels cannot be read: {}", SDL_GetError());
  }
  SDL_RenderPresent(s.renderer);
  return out;
}

}  // namespace platform::panel

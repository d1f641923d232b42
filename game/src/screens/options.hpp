#pragma once
// The options screen: one state machine over the options step (step word 0)
// that runs the main and extra pages, the screen position page and the
// hand-overs to and from the other pages, changing the player's Options on
// the spot and playing the menu sounds. Its drawing is in options/draw.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/src/black_level.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/hdr.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/picture.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; struct Options; }

namespace game::screens::options {

// The options steps (step word 0).
enum Step : std::int32_t {
  ENTER_MAIN = 0,
  MAIN_OPTIONS = 1,
  SCREEN_POS = 2,
  BRIGHTNESS = 3,
  CONTROLLER = 4,
  LEAVE = 5,
  LEAVE_MAIN = 6,
  ENTER_SCREEN_POS = 7,
  ENTER_BRIGHTNESS = 8,
  ENTER_CONTROLLER = 9,
  LEAVE_SCREEN_POS = 10,
  LEAVE_BRIGHTNESS = 11,
  LEAVE_CONTROLLER = 12,
  ENTER_EXTRA = 13,
  EXTRA_OPTIONS = 14,
  LEAVE_EXTRA = 15,
  ENTER_GRAPHICS = 16,
  GRAPHICS_OPTIONS = 17,
  LEAVE_GRAPHICS = 18,
  HOLD_GRAPHICS = 19,
};

// The step words the screen uses besides the options step.
inline constexpr std::size_t MAIN_ROW = 1;
inline constexpr std::size_t EXTRA_ROW = 2;
inline constexpr std::size_t STEP_COUNTER = 3;  // raised by the game step
inline constexpr std::size_t FRAMES_IN_STEP = 4;  // raised by the game step
inline constexpr std::size_t PAGE_STEP = 5;
inline constexpr std::size_t ANIMATION = 10;  // raised by the game step

// The show-the-game token while the game is hidden behind the menu.
inline constexpr std::uint8_t HIDDEN = 255;

// Menu sounds.
inline constexpr std::uint32_t SOUND_END = 1304;
inline constexpr std::uint32_t SOUND_MOVE = 1305;
inline constexpr std::uint32_t SOUND_BACK = 1306;
inline constexpr std::uint32_t SOUND_CHOOSE = 1307;

// The disc files of the screen's pictures.
inline constexpr std::uint32_t BACKGROUND_FILE = 1919;
inline constexpr std::uint32_t ICONS_FILE = 1920;
inline constexpr std::uint32_t BRIGHTNESS_FILE = 1922;

// Where the highlight glides from and to on one page.
struct Glide {
  std::int32_t from_x = 0, from_y = 0, to_x = 0, to_y = 0;
  bool operator==(const Glide&) const = default;
};

// A picture asked through the file queue.
struct Asked {
  bool asked = false;
  std::uint32_t ticket = 0;
  bool operator==(const Asked&) const = default;
};

// The button icons' picture (kept by brightness_rows::keep_icon).
struct Icons {
  std::uint8_t state = 2;  // 0 none, 1 kept, 2 wanted
  bool asked = false;
  engine::loads::LoadId load = 0;
  engine::draw2d::TexId texture = 0;
  std::array<std::pair<std::int32_t, std::int32_t>, 2> offsets{};  // (column, row) of each cell's first texel
  bool operator==(const Icons&) const = default;
};

// The small 8-pixel font (kept by keep_small_font).
struct SmallFont {
  bool asked = false;
  bool settled = false;  // the load was taken: present or never asked again
  engine::loads::LoadId load = 0;
  bool present = false;
  engine::draw2d::TexId texture = 0;
  bool operator==(const SmallFont&) const = default;
};

// The screen position page's own values.
struct Position {
  std::int16_t shown_x = 0, shown_y = 0;  // last copied to the picture offset
  std::int32_t mode = 0;  // 0 black backdrop, 1 white backdrop
  std::int32_t cross_fade = 255;  // 0 … 255
  std::uint8_t backdrop = 0;  // the grey drawn over the canvas at the step's end; 0 none
  bool operator==(const Position&) const = default;
};

// The World's copies of the display's brightness settings, which the
// brightness page shows and changes (the application applies them).
struct Brightness {
  engine::black_level::BlackLevel black_level;
  engine::hdr::Hdr hdr;
  std::uint32_t adjusted = 0;  // countdown after an automatic adjustment
  bool hdr_available = false;  // the display shows more than full white (the application's)
  // What "Default" restores (the application's).
  engine::black_level::BlackLevel default_black_level;
  engine::hdr::Hdr default_hdr;
  // The page's own state.
  std::int32_t row = 0;
  std::uint32_t swallowed = 0;  // buttons a row used, ignored until released
  std::uint8_t slide = 2;       // 2 none, 0 waiting, 1 a level step issued
  std::uint8_t slide_level = 0;  // the level when the last step was issued
  std::uint32_t slide_count = 0;
  std::uint32_t slide_step = 0;  // the direction bit issued
  std::uint32_t slide_tries = 0;
  bool operator==(const Brightness&) const = default;
};

// The World's copies of the application's graphics settings, which the
// graphics page shows and changes (the application applies them), and the
// display facts it writes each step.
struct Graphics {
  engine::picture::Picture picture;
  std::uint32_t display_height = 0;  // the application's; 0 unknown
  bool rate_chosen = false;          // else the screen's own rate
  std::uint32_t rate = 0;
  std::uint32_t screen_rate = 0;  // the application's; 0 when the display gives none
  bool full_screen = false;
  std::optional<bool> full_screen_ask;  // a display mode for the application to apply
  std::uint8_t readout = 0;  // 0 off, 1 frame rate, 2 full
  std::uint8_t side = 0;     // 1 left of the picture, else right
  bool no_room = false;      // the application's: no bar beside the picture
  bool operator==(const Graphics&) const = default;
};

// One piece of the controller picture in its atlas: where it lies in the
// atlas, where on the 320 × 240 canvas, and the pad parts it lights.
struct Placement {
  std::int32_t atlas_x = 0, atlas_y = 0, width = 0, height = 0;
  std::int32_t x = 0, y = 0;
  std::uint16_t parts = 0;
  bool operator==(const Placement&) const = default;
};

// The controller page's state.
struct Controller {
  bool picking = false;  // a button is being chosen for the highlighted action
  std::uint32_t offered = 0;  // the part on offer while picking
  std::uint32_t type_row = 0;  // 0 "Exit", 1 … 3 the presets
  std::uint32_t action_row = 0;
  std::uint32_t first_shown = 0;  // the first of the action rows shown
  bool actions_column = false;
  std::optional<std::vector<Placement>> placements;  // none: the picture list did not read
  Placement base;
  engine::draw2d::TexId atlas = 0;
  bool icons_asked = false;
  engine::loads::LoadId icons_load = 0;
  std::optional<engine::draw2d::TexId> strip;  // the 13 icon cells, once built
  bool flash = false;  // the refused action blinks until the end step
  std::uint32_t flash_action = 0, flash_end = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> canvas_kept;
  std::uint32_t count = 0;  // steps of the page
  bool leaving = false;
  bool operator==(const Controller&) const = default;
};

// The options screen's state in the World.
struct Screen {
  std::int32_t main_previous = 0;
  std::int32_t extra_previous = 0;
  std::int32_t highlight = 0;  // 0 … 8: steps since the highlight last moved
  std::int32_t ammo_choices = 1;
  std::int32_t blood_index = 0;  // 0 … 3
  std::int32_t extra_rows = 6;
  std::int32_t graphics_row = 0, graphics_previous = 0, graphics_first = 0;
  std::int32_t once = 0;  // 8 while the screen has held the game loop once on entry
  std::uint8_t token = HIDDEN;  // the page the game is shown for
  Asked background;  // disc file 1919, asked by whoever opens the screen
  Asked brightness_picture;  // disc file 1922, asked on the way to the brightness page
  std::uint32_t waiting = 0;  // steps spent waiting for the application's picture
  std::array<Glide, 3> glides{};  // main, extra, graphics
  SmallFont small_font;
  Icons icons;
  Position position;
  Brightness brightness;
  Graphics graphics;
  Controller controller;
  // Written by the application each step: the picture for the current
  // settings is still being prepared (how far is the title's `preparing`).
  bool picture_preparing = false;
  // The look of the game behind the menu: a 16-bit fade word and a flash
  // (the brightness page drives them).
  std::uint16_t fade_word = 4096;
  bool flash = false;
  std::size_t canvas_start = 0;  // the canvas's length when the step began
  bool operator==(const Screen&) const = default;
};

// What an options page shows behind it: its backdrop byte (the
// show-the-game token), its 16-bit fade word and whether it flashes.
struct Backdrop {
  std::uint8_t byte = 0;
  std::uint16_t fade = 0;
  bool flash = false;
};
// The page's backdrop, or nothing while no page is up.
std::optional<Backdrop> backdrop(const world::World& world);

// Opens the options screen from `from` (the title, play or the inventory):
// asks the background picture, keeps where to hand back to, switches state.
void open(world::World& world, StepIo& io);

// One step of the options screen.
void update(world::World& world, StepIo& io);

// Plays a menu sound as the menus do: the effect with the menu mark set.
void menu_sound(world::World& world, std::uint32_t sound);

// Opens a page straight away (1 the brightness page, else the graphics page).
void start_trip(world::World& world, StepIo& io, std::int32_t page);

// The game data's main entry of a main page row: rows 6 and up skip entry 6.
constexpr std::int32_t game_row(std::int32_t row) { return row > 5 ? row + 1 : row; }

// One press of a volume row: the volume 0 … 128 after this step's pad.
std::int32_t change_volume(world::World& world, std::int32_t volume);
// Hands both volumes to the sound state and the playing song.
void set_volumes(world::World& world, std::int32_t music, std::int32_t effects);

// The page token of an options step: 0 main, 1 extra, 2 brightness, 3
// graphics; nothing for the steps that never show the game.
std::optional<std::uint8_t> page_token(std::int32_t step);

// Whether a kept game picture exists and the screen came from play.
bool from_play_with_scene(const world::World& world);

// A boolean field of the Options, named by a row's selector.
using Field = bool& (*)(Options&);
// Flips the field when left or right is pressed, with sound 1305.
void toggle(world::World& world, bool pressed, Field field);

namespace extra_options {
bool& view_reversed(Options& o);
bool& self_view(Options& o);
bool& retreat_turn(Options& o);
bool& walk_run(Options& o);
bool& auto_aim(Options& o);
}  // namespace extra_options

namespace show_game {
// The show-the-game switch, called by a page with its token.
void control(world::World& world, std::uint8_t token);
}  // namespace show_game

}  // namespace game::screens::options

#pragma once
// Events of the current map: each play step walks the map's event list,
// tests the story flags, the trigger shape against the player character and
// the activation, and makes the first event that fires the current event,
// whose play state the play states then run. The World's event record also
// holds what the event services keep between steps: the message shown, the
// event picture, the pause and game-over menus, the item view and the
// scripted walks.

#include <cstdint>
#include <utility>
#include <vector>

#include "game/src/events/screen.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }
namespace game::records::maps { struct MapPoint; }

namespace game::events {

// Moves the running event's script on: by the services step (step word 6,
// clearing words 7 and 8), or by event.step (word 5, clearing words 6 to 9).
void advance(world::World& world, bool by_services_step);

// An area point as the current event keeps it; the spare point also gives
// the 16-bit value and the extra byte, the map's list gives 0 for both.
struct Point {
  std::int32_t x = 0, z = 0;
  std::uint8_t paper_map = 0;
  std::uint8_t room_music = 0;
  std::uint8_t loading_screen = 0;
  std::uint8_t parameter_0 = 0;
  std::uint8_t parameter_1 = 0;
  std::int16_t value = 0;
  std::uint8_t extra = 0;
  bool operator==(const Point&) const = default;
};

// A point of a map's record as an area point (value and extra byte 0).
Point point_of(const records::maps::MapPoint& p);

// The event chosen last.
struct Current {
  Point start;
  Point end;
  std::int32_t index = 0;
  std::int32_t start_index = 0;
  std::int16_t done_flag = 0;
  std::uint8_t flags = 0;  // bit 0 a message keeps time, bit 1 a movie restarts play at step 1
  std::uint8_t map = 0;
  std::uint8_t sound_pair = 0;
  std::uint8_t loading_screen = 0;  // kept by the player's placement
  bool operator==(const Current&) const = default;
};

// A point that place scripts may put in place of one area point.
struct Spare {
  std::uint32_t flag = 0;  // bit 0: in use
  std::int32_t index = 0;
  Point point;
};

// The message being shown.
struct Message {
  std::int32_t index = 0;  // the page shown
  // The number the caller shows it by: a later page keeps its first page's
  // number, so that the caller's next call does not start it again.
  std::int32_t asked = 0;
  std::int32_t reveal = 0;  // 0 … 400
  std::int32_t speed = 2;
  std::int32_t wait = -1;  // Q12 seconds, −1 none
  std::uint8_t wait_kind = 0;  // ~J's digit + 1
  bool wait_reached = false;
  std::int32_t lines = 1;
  std::int32_t widths[9] = {};
  std::uint8_t result = 0;  // 255 answered
  std::int32_t chosen = 0;
  std::int32_t default_answer = 255;
  std::int32_t answers = 1;
  std::uint16_t blink = 0;  // 0 … 2047
  std::int32_t layout = 0;
  bool double_height = false;
  bool quiet_confirm = false;  // no 1307 on the next confirm
};

// The full-screen event picture.
struct Picture {
  std::int32_t requested = 0;
  std::uint32_t ticket = 0;
  std::uint8_t dim = 0;  // used up by one draw
  std::uint8_t brightness = 128;
};

// The pause menu.
struct Pause {
  std::int32_t row = 0;  // 0 … 3
  std::int32_t previous = 0;
  std::int32_t moves = 0;  // 0 … 8
  std::int32_t previous_width = 0;
  std::int32_t width = 0;
  std::uint8_t mode = 2;  // 2 the four rows, 0 the question with No, 1 with Yes
  std::int32_t kept_row = 0;
  bool keep = false;
  bool to_options = false;
  std::int32_t options_row = 0;
  std::int32_t blink = 0;
};

// The game over and its tip.
struct GameOver {
  std::uint8_t tip = 0;
  std::uint8_t continues = 0;
  std::int32_t requested = 0;
  std::uint32_t ticket = 0;
};

// The turning item view of an item being taken.
struct ItemView {
  bool shown = false;
  std::int32_t tick = 0;
  std::int32_t zoom = 0;  // 0 … 2
  std::int32_t progress = 0;  // 0 … 2048
  std::int32_t scale = 4096;
  std::uint16_t spin = 0;
  std::uint16_t previous_spin = 0;
  std::uint8_t flag = 0;
  std::int32_t item = 0;
};

// A point of a scripted walk.
struct WalkPoint {
  std::int32_t x = 0, y = 0, z = 0;
  bool operator==(const WalkPoint&) const = default;
};

// A scripted walk's progress (the player keeps his in his own record).
struct Walk {
  std::uint8_t sub = 0;
  std::int32_t counter = 0;
  std::int32_t target = 0;
  std::int32_t next = 0;
  std::int32_t distance = 0;
  std::int32_t turn_speed = 0;
};

struct Events {
  std::uint8_t requested_play_state = 255;  // none
  std::uint8_t running = 2;  // the event's camera_rail; 2 when no event was chosen
  std::uint8_t point = 0;
  std::int32_t argument = 0;
  Current current;
  std::vector<std::pair<std::int32_t, std::uint8_t>> asked;  // (event, item) of item-use events
  std::uint8_t pending_item = 0;  // set by the inventory when an item is used
  std::uint8_t last_item = 0;
  Spare spare;
  std::int32_t facing_x = 0, facing_z = 0;  // the facing test's reference point
  std::int32_t facing_tick = -1;
  std::int32_t border_status = 0;
  std::int32_t border_progress = 0;  // 0 … 4095
  std::int32_t border_named = 0;  // the progress as the named values read it
  std::uint8_t gate = 0;  // the menus' and the movie's way on
  std::int32_t kept_delta = 0;
  std::int32_t message_step = 0;  // the message state: 0 not started
  Message message;
  Picture picture;
  Picture second_picture;  // the one a scene cross-fades to
  Pause pause;
  GameOver game_over;
  ItemView item_view;
  std::vector<WalkPoint> walk;
  std::uint16_t walk_heading = 0;
  std::vector<WalkPoint> path;
  std::uint16_t path_heading = 0;
  Walk path_walk;
  std::int32_t target_x = 0, target_z = 0;  // where the area change places the player
  std::uint8_t pair_7_byte = 0;  // cleared by an area change with sound pair 7
  std::uint8_t load_kind = 0;
  std::int32_t next_area = 0;
  std::int32_t loading_screen = -1;  // none
  std::int32_t save_point = 0;
  std::uint32_t save_seen_changes = 0;  // the save listing's change counter last seen
  std::uint32_t highlighted_save = 0;
  std::int32_t load_screen_tick = 0;  // the load screen's wait: the tick and level it was armed with
  std::int32_t load_screen_level = 0;
  // A door's change of the room's weather: bit 0 of the flags asks for it.
  std::uint8_t door_weather_flags = 0;
  std::uint8_t door_weather = 0;
};

// One pass over the current map's events. `busy` (the player character has
// an interaction target) keeps the action-button events from firing.
void run_triggers(world::World& world, StepIo& io, bool busy);

// Makes event `index` of the current map the current event; answers the
// start point's extra byte.
std::uint8_t choose(world::World& world, std::int32_t index);

// The shape tests 2 (facing a point) and 4 (a turned box) against the
// player character.
bool facing_point(world::World& world, std::int32_t x, std::int32_t z);
bool facing_in_turned_box(const world::World& world, const Point& area);
// Shape 3: the player's reach crosses the area's segment.
bool facing_line(const world::World& world, const Point& area);
// Shape 1: the player inside the area's box.
bool in_box(const world::World& world, const Point& area);

// Whether a character of kinds 1 … 24 with health above 0 exists.
bool creatures_alive(const world::World& world);
// Whether the message and item scenes stop the game's time: a creature lives
// and the place has not asked for time to keep running.
bool scene_time_stands(const world::World& world);

// Puts back what a warm boot finds in progress: the pause menu, the
// borders, the pending item and the requested play state.
void warm_reset(world::World& world);

// Whether the player is in the dark: he carries the light, it is off, and
// one of the place's darkness flags is set.
bool too_dark(const world::World& world);

}  // namespace game::events

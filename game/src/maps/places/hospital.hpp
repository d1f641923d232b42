#pragma once
// What the two floors of the other-world hospital share (the last area's
// second and third places): the fields their scenes keep between frames, the
// pieces that play a scene on the place's own cutscene track, Teyl's two
// talks, the drive, the keypad, the switch panel, the picture squares and the
// pictures whose steps are the same on both floors, and the common pickups,
// which lie in the same rooms on both.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "game/src/maps/objects.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/records/anims.hpp"

namespace engine::loads { class Loads; }
namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::places::hospital {

using Point = std::array<std::int32_t, 3>;

// A place and angles an object of the place stands at.
struct Placed {
  Point at{};
  std::array<std::int16_t, 3> angles{};
  friend bool operator==(const Placed&, const Placed&) = default;
};

inline constexpr std::uint8_t NOT_WAITING = 255;

// What the scenes of a floor keep between frames: a base of both States.
struct Scenes {
  std::optional<script::Requested> track_request;  // a cutscene record asked for, not yet taken
  std::optional<records::anims::Cutscene> track;
  std::optional<std::uint32_t> cursor_picture;  // the panel cursor's ticket once asked
  std::array<std::int32_t, 2> cursor{};  // Q12 pixels from the picture's centre
  std::array<std::int32_t, 2> door_cursor{};  // the switch panel's cursor
  std::uint64_t message_index = 0;  // the picture's run of messages
  std::int32_t track_time = 0;  // Q12 frames; below 0 no track runs
  Placed door_place;  // DOOR_HID's
  std::int32_t chosen_square = 0;  // 1 to 9, 0 none
  std::int32_t panel = 0;  // the picture panel in use
  std::uint32_t door_marks = 0;  // the switch panel's 27 lamps
  std::uint16_t sound_1653_countdown = 0;
  std::uint16_t sound_1656_countdown = 0;
  std::uint8_t door_follows_track = 0;
  std::uint8_t waiting_step = NOT_WAITING;  // the resume step of a load wait
  std::uint8_t voice_count = 0;  // the next voice line of `say`
  std::array<std::uint8_t, 5> keypad_keys{};  // the keypad's history, oldest first
};

// A floor as the shared scenes reach it: its State's variant and its scene
// fields, the order words of its panel cursor and of the pieces drawn over
// an event picture, and whether its panels ask for the cursor picture (the
// other floor asks for it on entry).
struct Floor {
  std::uint8_t variant = 0;
  Scenes& (*scenes)(world::World&) = nullptr;
  std::uint32_t cursor_word = 0;
  std::uint32_t piece_word = 0;
  bool asks_cursor = false;
};

// The floor's scene fields (its State made current first).
inline Scenes& of(world::World& world, const Floor& floor) { return floor.scenes(world); }
// Whether the World still holds the floor's State.
bool here(const world::World& world, const Floor& floor);

// Sets the resume step and polls the loads; true (the step cleared again)
// once they are in.
bool wait_for_loads(world::World& world, StepIo& io, const Floor& floor, std::uint8_t step);

// ---- the track pieces ----

// Asks for cutscene record `name` as the floor's track.
void ask_track(world::World& world, StepIo& io, const Floor& floor, std::string_view name);
// Takes a requested cutscene into the track; nothing when none was asked.
void take_track(world::World& world, engine::loads::Loads& loads, const Floor& floor);
// The player, or the first character, at the track's "HERO" or `name` at a
// time; at the origin with zero angles without a track or such a character.
void place_corve(world::World& world, const Floor& floor, std::int32_t time);
void place_first(world::World& world, const Floor& floor, std::string_view name, std::int32_t time);
void camera_along_track(world::World& world, const Floor& floor, std::int32_t time);
// The track runs on, ten frames a second of the frame's time step; a time
// below 0 starts at 0.
void run_on(world::World& world, const Floor& floor);

// Teyl's voice lines, in order of request: both floors' talks speak them.
inline constexpr std::uint32_t TEYL_VOICES[] = {4690, 4677, 4686, 4670, 4669, 4685,
                                                4679, 4689, 4672, 4673, 4682, 4671};
// A spoken message with the voice lines of `voices` by the floor's counter.
void say(world::World& world, StepIo& io, const Floor& floor, std::int32_t message,
         std::span<const std::uint32_t> voices = TEYL_VOICES);

// ---- Teyl's talk on "cutscenes/NURSE1" ----

// Where the floors' talks differ: the four messages, and the closing's two
// load waits (their resume steps) on the floor whose closing waits, which
// places on the track only up to step 20; the other floor places on every
// call and closes at once.
struct Talk {
  std::array<std::int32_t, 4> messages{};
  std::optional<std::array<std::uint8_t, 2>> closing_waits;
};

// The talk's track taken in and its scene set up; the event step moves on
// and the song's crossfade starts.
void teyl_tracks_in(world::World& world, StepIo& io, const Floor& floor);
// Teyl in her first place once her model is in, message `message` and the
// first stretch of the track.
void teyl_arrives(world::World& world, StepIo& io, const Floor& floor, std::int32_t message);
// The player, Teyl and the camera at the track time, while it runs.
void teyl_rest(world::World& world, const Floor& floor);
// Teyl's scene closed: play goes on (the player still frozen for the next
// scene), Teyl is taken out, the voices stop.
void teyl_end_after(world::World& world, StepIo& io, const Floor& floor);
// One frame of the talk.
void nurse_talk(world::World& world, StepIo& io, const Floor& floor, const Talk& talk);

// ---- the bloody Teyl on "cutscenes/NURSE2" ----

// Where the floors' scenes differ: the resume steps of its two load waits,
// and whether its last wait holds while a voice line plays (else only while
// a sound task is pending).
struct Bloody {
  std::uint8_t begins = 0, finish = 0;
  bool holds_while_playing = false;
};

// The scene's start once its track is in: bloody Teyl beside the player;
// the event step moves on.
void bloody_begins(world::World& world, StepIo& io, const Floor& floor);
// One frame of the scene on the track, and its end.
void bloody_rest(world::World& world, const Floor& floor);
void bloody_end(world::World& world, const Floor& floor);
void bloody_talk(world::World& world, StepIo& io, const Floor& floor, const Bloody& bloody);

// ---- the drive on "cutscenes/DRIVR" ----

// The drive's start once its track is in: the player posed on it, the
// screen fading in; the event step moves on.
void drive_begins(world::World& world, StepIo& io, const Floor& floor);
// The same from the resume routine, with the drive's first frame.
void drive_starts(world::World& world, StepIo& io, const Floor& floor);
// One frame of the drive; its load wait resumes at step `marker`.
void drive_track(world::World& world, StepIo& io, const Floor& floor, std::uint8_t marker);

// ---- the panels ----

void ask_cursor_picture(world::World& world, engine::loads::Loads& loads, const Floor& floor);
// Moves the picture cursor by pad 0 within `range` pixels, counts the play
// time and draws the cursor.
void move_and_draw_cursor(world::World& world, StepIo& io, const Floor& floor, std::int32_t range);
// A piece of the event picture's texels at (320, 0), `texels` wide and high,
// laid at `rect` (from the canvas centre) while the picture is held.
void event_picture_piece(world::World& world, StepIo& io, const Floor& floor, std::int32_t x, std::int32_t y,
                         std::int32_t w, std::int32_t h, std::int32_t texels);
// The chosen square marked over the picture, while one is chosen.
void square_mark(world::World& world, StepIo& io, const Floor& floor);
// The confirm at a picture panel: the square under the cursor is chosen
// (with sound `sound`) and kept in the panel's flags; the scene goes to
// step 10 once the three panels hold `solution`.
void choose_square(world::World& world, StepIo& io, const Floor& floor, std::uint16_t sound,
                   const std::array<std::int32_t, 3>& solution);
// Step 9 of a picture panel: the cursor moved and drawn; cancel leaves (step
// 15), confirm chooses a square.
void squares_step(world::World& world, StepIo& io, const Floor& floor, std::uint16_t sound,
                  const std::array<std::int32_t, 3>& solution);
// The panel the trigger names: the first set of story flags 500 to 506.
std::optional<std::int32_t> panel_found(const world::World& world);
// The picture of panel m (0 to 6).
std::uint32_t panel_picture(std::int32_t m);
// The panel's scene ends after the roll into the hollow (story flag 487), or
// left without it.
void rolled_in(world::World& world, const Floor& floor);
void panel_left(world::World& world, const Floor& floor);

// Something that rolls out of a wall, drops, rocks back and falls into its
// hollow on the service step: its place (its turn in angles[2]) and its fall
// speed, how its three sounds play (rolling out, settling, landing), what
// happens once it is out, and whether the counter starts again at each later
// stage. The scene goes to step 14 at the end.
struct Roll {
  Placed& (*thing)(world::World&) = nullptr;
  std::uint16_t& (*speed)(world::World&) = nullptr;
  void (*sound)(world::World&, std::uint32_t, const Point&) = nullptr;
  std::array<std::uint32_t, 3> sounds{};
  void (*rolled_out)(world::World&) = nullptr;
  bool counts_again = false;
};
void roll(world::World& world, const Roll& roll);

// The keypad: the floors differ in whether the picture is asked for in the
// scene's first call and whether it stays drawn while the opening sounds.
struct Keypad {
  bool asks_at_once = false;
  bool drawn_throughout = false;
};
void keypad(world::World& world, StepIo& io, const Floor& floor, const Keypad& keypad);

// The switch panel of 27 lamps: its load wait's resume step, where its lamps
// are drawn from the switch point (top and height), and whether a cancel
// sounds also when it leaves.
struct Switches {
  std::uint8_t marker = 0;
  std::int32_t lamp_top = 0, lamp_height = 0;
  bool leaving_sounds = false;
};
// The panel once its picture is in: dark, the cursor centred, fading in.
void switches_in(world::World& world, StepIo& io, const Floor& floor);
void switch_panel(world::World& world, StepIo& io, const Floor& floor, const Switches& switches);

// A picture with a run of messages: `first` before it, then `run` one by
// one, each after a sound and a short wait.
void message_run(world::World& world, StepIo& io, const Floor& floor, std::int32_t first,
                 std::span<const std::int32_t> run);
// A picture with four messages, the last three over it dimmed.
void four_messages(world::World& world, StepIo& io, const Floor& floor, const std::array<std::int32_t, 4>& texts);
// The picture of one of two triggers and an item given: `texts` for the
// trigger of flag 496 and for the other.
void picture_and_item(world::World& world, StepIo& io, const std::array<std::int32_t, 2>& texts);
// The two pictures looked at by the flags their triggers set.
void pictures(world::World& world, StepIo& io, const std::array<std::int32_t, 2>& texts);
// The lid: with story flag 486 its picture and `texts`[0] while the stone
// room's sound repeats, else the dimmed picture and `texts`[1].
void lid(world::World& world, StepIo& io, const Floor& floor, const std::array<std::int32_t, 2>& texts);

// ---- the one-step scripts ----

// The running event's place number; 0 for an event started without a place.
std::int32_t place_of(const world::World& world);
void message(world::World& world, StepIo& io, std::int32_t text, std::uint32_t sound);
void take(world::World& world, StepIo& io, std::int32_t item, std::int32_t flag, std::int32_t text);
void inspect(world::World& world, StepIo& io, std::uint32_t picture, std::int32_t text);
// An item given up: one taken from the inventory each call (none when none
// is held), its message, then its story flag.
void give_up(world::World& world, StepIo& io, std::uint8_t item, std::int32_t text, std::int32_t flag);

// The box room's sound 1653, at random times while the lid is open.
void box_room_sound(world::World& world, const Floor& floor);

// The eight common pickups, in the same rooms on both floors.
extern const std::array<objects::PickupPlace, 8> PICKUPS;
// The common pickup of row `row` of the list (the fallback outside it).
pickups::Common common_pickup(const world::World& world, std::int32_t row);

}  // namespace game::maps::places::hospital

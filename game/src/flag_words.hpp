#pragma once
// The World's flag words and every bit of them, in one table. Each word has a
// type of its own and each bit is typed by its word, so a bit can only be set
// in, or read from, the word its readers look at: setting a scene's bit in the
// per-pass word, where nothing reads it and the next pass clears it, does not
// compile. A bit with several readers is one constant; its comment names them.

#include <cstdint>

namespace game::flag_words {

// One bit (or several, joined with |) of the word `Word`.
// Made from a number only by name (the table below), never on the way into
// a call.
template <class Word>
struct Bit {
  std::uint32_t mask = 0;
  constexpr Bit() = default;
  constexpr explicit Bit(std::uint32_t bits) : mask(bits) {}
  constexpr Bit operator|(Bit other) const { return Bit{mask | other.mask}; }
};

// A flag word: its bits are changed and read only through bits of its own
// kind, never as a bare number.
template <class Word>
class Flags {
 public:
  // Any of the given bits is set.
  constexpr bool has(Bit<Word> bit) const { return (bits_ & bit.mask) != 0; }
  constexpr void set(Bit<Word> bit) { bits_ |= bit.mask; }
  constexpr void clear(Bit<Word> bit) { bits_ &= ~bit.mask; }
  constexpr void put(Bit<Word> bit, bool on) { on ? set(bit) : clear(bit); }
  constexpr void reset() { bits_ = 0; }
  // The whole word, for the readouts.
  constexpr std::uint32_t value() const { return bits_; }

 private:
  std::uint32_t bits_ = 0;
};

struct PlayWord;
struct RunWord;
struct FrameWord;

// The play flags word: set by the play states and the place scenes, it lives
// until something clears it (a warm boot and a new game clear it whole).
using PlayFlags = Flags<PlayWord>;
namespace play {
// Set by scenes that bring the letterbox borders in with a view of their own;
// cleared by the borders' reset. While set, the borders leave the camera's
// projection alone.
inline constexpr Bit<PlayWord> BORDERS_KEEP_CAMERA{1u << 3};
// Set by place scripts (the old town before its water works): the spawning
// around the player is held back.
inline constexpr Bit<PlayWord> HOLD_SPAWNS{1u << 4};
// Set by the cafe while its flying creature lives. Read by the item and
// message scenes and the event's time: with it set, game time keeps running
// while a creature lives; and by the camera, which then skips the creatures.
inline constexpr Bit<PlayWord> KEEPS_TIME{1u << 5};
// The running area change's camera rail: read, and cleared, by the camera's
// placement behind the player as a turn request.
inline constexpr Bit<PlayWord> CAMERA_TURN{1u << 6};
// Set while a menu opens from play (the status, map and options screens),
// cleared once the fade is idle again. Read by the alley daughter's view test
// (she counts as in view) and by the Dimmets (no hastening off screen).
inline constexpr Bit<PlayWord> MENU_OPENING{1u << 7};
// Set and cleared by the cafe for its scenes; nothing of this game reads it.
inline constexpr Bit<PlayWord> CAFE_SCENES{1u << 9};
// The delayed door sounds of sound pair 7 are pending: the map's door sound
// plays them and clears it.
inline constexpr Bit<PlayWord> DOOR_SOUNDS_PENDING{1u << 10};
}  // namespace play

// The second flags word. Where a reading of the scenes lists "bit 1, a demo"
// among the play bits, it is this word's bit: `world::demo_plays` reads it.
using RunFlags = Flags<RunWord>;
namespace run {
inline constexpr Bit<RunWord> DEMO_PLAYS{1u << 1};
}  // namespace run

// The frame flags word: cleared at the head of every pass, so each bit says
// something of this pass only.
using FrameFlags = Flags<FrameWord>;
namespace frame {
// A full-screen 2D picture covers the world (set by every code that draws
// one: event pictures, locks and panels, the game over's pictures, the area
// change's last frame, the screens). The main pass then updates no world
// objects and ends its in-game work after the music, the borders are not
// drawn, and the frame handed over shows only its 2D layer.
inline constexpr Bit<FrameWord> FULL_SCREEN_2D{1u << 0};
// The music's layer 0 is silenced (a scene's picture, the steam and keyboard
// scenes; the layers also set it for a song change).
inline constexpr Bit<FrameWord> DUCK_WHOLLY{1u << 1};
// The music's layer 0 at a quarter (the radio's noise).
inline constexpr Bit<FrameWord> DUCK_QUARTER{1u << 2};
// The music's layer 0 at half: a menu is over the game.
inline constexpr Bit<FrameWord> DUCK_HALF{1u << 3};
// The Dimmets' shared prediction of the player's place is made this step.
inline constexpr Bit<FrameWord> DIMMETS_PREDICTED{1u << 4};
// A spoken message is shown: its close sends the voice's stop, and it waits
// for the voice line.
inline constexpr Bit<FrameWord> SPOKEN{1u << 5};
// The first in-game pass after entering play (after a load).
inline constexpr Bit<FrameWord> FIRST_PLAY_PASS{1u << 6};
// A song change is under way: every music layer falls.
inline constexpr Bit<FrameWord> SONG_CHANGING{1u << 7};
}  // namespace frame

}  // namespace game::flag_words

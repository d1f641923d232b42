#pragma once
// Map messages: a text of the current map's message list shown in the game
// font, revealed a few glyphs a frame, with waits, pages and choices of two
// or three answers; and the event service that freezes the player, plays a
// sound and then shows a message.

#include <array>
#include <cstdint>
#include <span>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::events::messages {

// The reveal counter's most: a longer text never shows its tail.
inline constexpr std::int32_t MOST_REVEALED = 400;

// Draws and runs map message `message`. The first call for a message (none
// up, or another number than the one shown) sets it up and answers −1;
// later calls answer 0 while it is up, −1 when it turned to a following
// page, and 1 + the chosen answer once it has closed (1 for a plain one).
std::int32_t draw_map_message(world::World& world, StepIo& io, std::int32_t message);

// Draws answer `answer` of the current choice: map message `text_index` at
// x −128, y = y_base + 16·answer − 112; the chosen answer blinks.
void draw_choice(world::World& world, StepIo& io, std::int32_t answer, std::int32_t y_base,
                 std::int32_t text_index);

// The event service: freezes the player, plays `sound` at `place`, waits
// 0.2 s and shows `message`; answers the message's result while it is up.
std::int32_t show_message_with_sound(world::World& world, StepIo& io, std::int32_t message, std::uint32_t sound,
                                     std::int32_t place);
// The same with the sound at a place in the world (volume 128, pitch 0).
std::int32_t show_message_with_sound(world::World& world, StepIo& io, std::int32_t message, std::uint32_t sound,
                                     const std::array<std::int32_t, 3>& at);

// The bytes of map message `index` of the current map; empty when the map
// or the message is missing.
std::span<const std::uint8_t> text_of(const world::World& world, std::int32_t index);

// Freezes the player character for a message: control state 52, motion,
// attack and aim cleared, flag bits 0x30, the held weapon to its units digit.
void freeze_corve(world::World& world);

}  // namespace game::events::messages

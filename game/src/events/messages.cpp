/*
 * Draws a map message and runs its codes, and steers the event service around it. A call to
 * draw_map_message first sets up the Message in world.events, where lay_out_message measures the
 * lines; later calls advance the timers, rerun the whole text from its top through draw_text, and
 * then read the keys if the text reached its end. The Message carries reveal, wait and choice from
 * call to call, while world.text is only a pen that each drawing routine sets again.
 * message_with_sound wraps this in steps kept in world.steps: freeze, pause, message, release.
 */
#include "game/src/events/messages.hpp"

#include <algorithm>
#include <string_view>

#include "game/src/combat.hpp"
#include "game/src/corve.hpp"
#include "game/src/options.hpp"
#include "game/src/play/play_states.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::events::messages {

namespace {

constexpr std::int32_t LEFT_EDGE = -120;
constexpr std::int32_t ANSWER_X = -128;
constexpr std::uint32_t TEXT_COLOUR = 7;
constexpr std::uint32_t MESSAGE_LAYER = 6;
constexpr std::uint32_t SOUND_MOVE = 1305;
constexpr std::uint32_t SOUND_DEFAULT = 1306;
constexpr std::uint32_t SOUND_OTHER = 1307;

// Reads past the end as 0, the same byte that ends a text, so a code cut short by the end of the
// data finds a terminator instead of reading out of bounds.
std::uint8_t at(std::span<const std::uint8_t> t, std::size_t i) { return i < t.size() ? t[i] : 0; }

// The y of the top line by the layout mode.
std::int32_t top_of(std::int32_t layout, std::int32_t lines) {
  switch (layout) {
    case 0: return -92;
    case 1: return 92 - 16 * lines;
    case 2: return -60;
    case 3: return 60 - 16 * lines;
    default: return -8 * lines - 4;
  }
}

// Skips a ~J's digit and "(s)" from i (just past the 'J'); answers where
// the text goes on, and the digit and the time in Q12 seconds.
std::size_t wait_code(std::span<const std::uint8_t> t, std::size_t i, std::int32_t& digit, std::int32_t& time) {
  digit = at(t, i) >= '0' && at(t, i) <= '9' ? at(t, i) - '0' : 0;
  // The digit's place is skipped even when it holds no digit, in which case the digit counts as 0.
  ++i;
  time = 0;
  if (at(t, i) != '(') return i;
  ++i;
  std::int64_t whole = 0, fraction = 0, scale = 1;
  bool after_point = false;
  while (i < t.size() && t[i] != ')' && t[i] != 0) {
    const std::uint8_t c = t[i++];
    if (c == '.') {
      after_point = true;
    } else if (c >= '0' && c <= '9') {
      if (after_point) {
        // Keeps at most five decimals, so scale stops at 100000; further digits are read past but
        // dropped.
        if (scale < 100000) {
          fraction = fraction * 10 + (c - '0');
          scale *= 10;
        }
      } else {
        // The cap keeps the Q12 result within 32 bits: 100000 * 4096 is 409600000.
        whole = std::min<std::int64_t>(whole * 10 + (c - '0'), 100000);
      }
    }
  }
  if (at(t, i) == ')') ++i;
  // For "(1.5)" whole is 1, fraction 5 and scale 10, which gives 4096 + 2048 = 6144. Without
  // brackets the time stays 0 and the code does not wait.
  time = static_cast<std::int32_t>(whole * 4096 + fraction * 4096 / scale);
  return i;
}

// How the text ended as drawn.
enum class End : std::uint8_t { NotReached, Zero, E, Choice };

// The choice means something only when end is Choice. NotReached covers both a text still being
// revealed and one held by a wait.
struct Drawn {
  End end = End::NotReached;
  std::int32_t choice = 0;  // ~S's digit
};

void pad_state(const world::World& world, input::PadState& pad) {
  // With no pad the state is blank, so no key counts as pressed, yet the message still reveals and
  // waits.
  pad = world.pads.empty() ? input::PadState{} : world.pads[0];
}

// Draws the text from the top and runs its codes as far as the reveal
// counter and a running wait let it.
Drawn draw_text(world::World& world, StepIo& io, std::span<const std::uint8_t> t) {
  Message& m = world.events.message;
  auto& tx = world.text;
  // The pen is shared with draw_choice and other text, and the last call may have left it changed,
  // so every run starts by setting it.
  tx.colour = TEXT_COLOUR;
  tx.layer = MESSAGE_LAYER;
  tx.double_height = m.double_height ? 1 : 0;
  bool centre = false;
  std::int32_t line = 0;
  std::int32_t widest = 0;
  for (std::int32_t i = 0; i < std::min(m.lines, 9); ++i) widest = std::max(widest, m.widths[i]);
  // Without ~M all lines share one left edge that centres the widest: a widest line of 200 starts
  // each at -100.
  std::int32_t line_start = -widest / 2;
  tx.x = line_start;
  tx.y = top_of(m.layout, m.lines);
  std::int32_t used = 0;
  Drawn out;
  for (std::size_t i = 0; i < t.size();) {
    const std::uint8_t c = t[i];
    if (c == 0) {
      out.end = End::Zero;
      return out;
    }
    if (c == '~') {
      const std::uint8_t code = at(t, i + 1);
      const std::uint8_t digit = at(t, i + 2);
      switch (code) {
        case 'C':
          // A ~C without a digit selects colour 9 and still takes three bytes.
          tx.colour = digit >= '0' && digit <= '9' ? static_cast<std::uint32_t>(digit - '0') : 9;
          i += 3;
          continue;
        case 'D':
          // The new count is stored in the message, so the glyphs after this code appear at once,
          // in this call and in later ones.
          m.reveal = MOST_REVEALED;
          i += 2;
          continue;
        case 'E': out.end = End::E; return out;
        case 'H':
          m.double_height = true;
          tx.double_height = 1;
          i += 2;
          continue;
        case 'J': {
          std::int32_t d = 0, time = 0;
          const std::size_t next = wait_code(t, i + 2, d, time);
          // The text is rerun from the top on each call, so without this latch the code would
          // start its wait afresh every time and never let the text pass.
          if (!m.wait_reached) {
            m.wait_reached = true;
            m.wait = time;
            // Stored as digit + 1, which leaves 0 for no wait met; the self-closing test in
            // draw_map_message relies on this.
            m.wait_kind = static_cast<std::uint8_t>(d + 1);
          }
          if (m.wait > 0) return out;  // the text waits here
          i = next;
          continue;
        }
        // The layout was already read by lay_out_message, since the top line must be placed before
        // the first glyph is drawn; here the code is only stepped over.
        case 'L': i += 3; continue;
        case 'M':
          centre = true;
          // From here on each line is centred by its own width. The index stops at 8 because only
          // nine lines are measured.
          line_start = -m.widths[std::min(line, 8)] / 2;
          tx.x = line_start;
          i += 2;
          continue;
        case 'N':
          ++line;
          tx.y += 16;
          if (centre) line_start = -m.widths[std::min(line, 8)] / 2;
          tx.x = line_start;
          i += 2;
          continue;
        case 'S':
          out.end = End::Choice;
          out.choice = digit >= '0' && digit <= '9' ? digit - '0' : 0;
          return out;
        case 'T':
          line_start = LEFT_EDGE;
          tx.x = line_start;
          i += 2;
          continue;
        default: i += 2; continue;
      }
    }
    ++i;
    // Plain whitespace takes no room; an underscore is what makes a space, and its 6 units must
    // match those in lay_out_message.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '_') {
      tx.x += 6;
      continue;
    }
    if (c < 39 || c > 122) {
      if (c != '!' && c != '&') continue;
    }
    // Only drawn glyphs count against the reveal; codes and spaces are free. With ten glyphs and a
    // reveal of ten, the codes after the last glyph still run and the end is reached in the same
    // call.
    if (used >= m.reveal) return out;  // the rest is not yet shown
    ++used;
    const char s[1] = {static_cast<char>(c)};
    text::draw_glyphs(world, io.canvas, std::string_view(s, 1), 1);
  }
  // Data that runs out without a terminator ends just like a zero byte, so it too may go on to a
  // following page.
  out.end = End::Zero;
  return out;
}

// `asked` stays the number the caller passes while `index` moves through the pages;
// draw_map_message compares the former, so turning a page is not taken for a new message.
void set_up(world::World& world, std::int32_t message, std::int32_t asked) {
  Message& m = world.events.message;
  m = Message{};
  m.index = message;
  m.asked = asked;
  m.result = 0;
  world.text.line_start = LEFT_EDGE;
  world.text.colour = TEXT_COLOUR;
  world.text.double_height = 0;
  // Must follow the reset above, since the layout writes lines, widths, layout and double height
  // into the same Message.
  text::lay_out_message(world, message);
  world.events.message_step = 1;
}

void close(world::World& world) {
  Message& m = world.events.message;
  // Step 0 marks that no message is up, so another call to draw_map_message with the same number
  // would start it again.
  world.events.message_step = 0;
  m.double_height = false;
  world.text.double_height = 0;
  m.reveal = 0;
  m.result = 255;
}

void speech_request(world::World& world, StepIo& io) {
  // A spoken message's close also stops its voice line.
  if (world.frame_flags.has(flag_words::frame::SPOKEN)) sound::requests::tasks::request(world, 19);
}

}  // namespace

std::span<const std::uint8_t> text_of(const world::World& world, std::int32_t index) {
  const records::maps::Map* map = world.data->map(world.map.name);
  // An index past the list gives an empty span, which is how draw_map_message finds that no page
  // follows. The span views the map's own bytes, so it must not outlive them.
  if (map == nullptr || index < 0 || static_cast<std::size_t>(index) >= map->messages.size()) return {};
  return map->messages[static_cast<std::size_t>(index)].text;
}

void freeze_corve(world::World& world) {
  auto& c = world.corve;
  c.control_state = 52;
  c.speed = 0;
  c.turn_speed = 0;
  c.aiming = false;
  c.attack_resolved = 0;
  c.aim_word = 0;
  c.aim_byte = 0;
  std::fill(std::begin(c.attack_aim), std::end(c.attack_aim), 0);
  c.flags |= 0x30;
  auto& weapon = world.held.weapon;
  // Weapon 23 becomes 3; negative values and those above 31 are left as they are.
  if (weapon >= 0 && weapon <= 31) weapon = static_cast<std::int8_t>(weapon % 10);
}

std::int32_t draw_map_message(world::World& world, StepIo& io, std::int32_t message) {
  combat::WorldSound sound(world);
  combat::weapons::step_motor_sounds(world, &sound, world.held.weapon, 2);
  Message& m = world.events.message;
  // The setup call draws nothing and answers -1, so the text first appears on the next call.
  if (world.events.message_step == 0 || m.asked != message) {
    set_up(world, message, message);
    return -1;
  }
  input::PadState pad;
  pad_state(world, pad);
  const auto enter = world.options.control(Action::Enter);
  const auto cancel = world.options.control(Action::Cancel);
  const auto skip = world.options.control(Action::Skip);
  const std::int32_t delta = world.clock.delta_time;

  // Wraps every 2048, half a second in Q12; draw_choice reads the upper half as the second colour.
  m.blink = static_cast<std::uint16_t>((m.blink + delta) & 2047);
  m.reveal = std::clamp(m.reveal + m.speed * std::max(world.clock.frames, 0), 0, MOST_REVEALED);
  // Whether the text was fully shown before this call's keys.
  if ((pad.pressed & (enter | cancel)) != 0 || (pad.held & skip) != 0) m.reveal = MOST_REVEALED;
  // The wait is armed while drawing, so it starts to run down on the call after the code was met.
  if (m.wait_reached && m.wait > 0) m.wait = std::max(m.wait - delta, 0);

  const std::int32_t page = m.index;
  const std::span<const std::uint8_t> t = text_of(world, page);
  const Drawn drawn = draw_text(world, io, t);
  // Until the end is reached neither the choice keys nor the closing keys below are looked at.
  if (drawn.end == End::NotReached) return 0;

  if (drawn.end == End::Choice && (drawn.choice == 2 || drawn.choice == 3 || drawn.choice == 4)) {
    // ~S2 and ~S3 take their answers from the messages right after this page: page 5 with two
    // answers uses 6 and 7. ~S4 also has two answers but takes messages 0 and 1 of the map. Any
    // other digit falls through and is handled as a plain message.
    const std::int32_t answers = drawn.choice == 4 ? 2 : drawn.choice;
    m.answers = answers;
    // The default is the last answer in both cases, and cancelling picks it.
    m.default_answer = answers == 3 ? 2 : 1;
    const std::int32_t base = drawn.choice == 4 ? 98 : 96;
    for (std::int32_t a = 0; a < answers; ++a) {
      draw_choice(world, io, a, base, drawn.choice == 4 ? a : page + 1 + a);
    }
    const auto move = [&](std::int32_t by) {
      const std::int32_t to = std::clamp(m.chosen + by, 0, answers - 1);
      // The ends do not wrap, and a press against one makes no sound and leaves the blink alone.
      if (to == m.chosen) return;
      m.chosen = to;
      m.blink = 0;
      sound::requests::sfx::play(world, SOUND_MOVE);
    };
    if ((pad.pressed & input::GO_UP) != 0) {
      move(-1);
    } else if ((pad.pressed & input::GO_DOWN) != 0) {
      move(1);
    }
    if ((pad.pressed & cancel) != 0) {
      m.chosen = m.default_answer;
      sound::requests::sfx::play(world, SOUND_DEFAULT);
    } else if ((pad.pressed & enter) != 0) {
      if (m.chosen == m.default_answer) {
        sound::requests::sfx::play(world, SOUND_DEFAULT);
      } else if (!std::exchange(m.quiet_confirm, false)) {
        sound::requests::sfx::play(world, SOUND_OTHER);
      }
    } else {
      return 0;
    }
    const std::int32_t chosen = m.chosen;
    speech_request(world, io);
    close(world);
    // The first answer gives 1, so no choice can be confused with the 0 of a message still up.
    return 1 + chosen;
  }

  // A plain message.
  const bool by_itself = m.wait_kind == 3 && m.wait_reached && m.wait == 0;
  if (!by_itself && (pad.pressed & (enter | cancel)) == 0) return 0;
  // Only a page that ended on a zero byte goes on; ~E closes the message even when the next entry
  // has text.
  if (drawn.end == End::Zero && !by_itself && !text_of(world, page + 1).empty()) {
    // The text goes on on the following page.
    speech_request(world, io);
    set_up(world, page + 1, message);
    m.reveal = 0;
    return -1;
  }
  speech_request(world, io);
  close(world);
  return 1;
}

void draw_choice(world::World& world, StepIo& io, std::int32_t answer, std::int32_t y_base,
                 std::int32_t text_index) {
  const Message& m = world.events.message;
  auto& tx = world.text;
  tx.x = ANSWER_X;
  tx.y = y_base + 16 * answer - 112;
  tx.line_start = ANSWER_X;
  // The chosen answer alternates between colour 4 for blink 0 to 1023 and colour 7, the plain one,
  // for 1024 to 2047.
  tx.colour = answer == m.chosen ? static_cast<std::uint32_t>((m.blink >> 10) * 3 + 4) : TEXT_COLOUR;
  for (std::uint8_t c : text_of(world, text_index)) {
    // Codes are not run inside an answer; the first one ends it.
    if (c == 0 || c == '~') break;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    const char s[1] = {static_cast<char>(c)};
    text::draw_glyphs(world, io.canvas, std::string_view(s, 1), 1);
  }
}

namespace {

// The service's steps, with its sound played by `sound_now`.
template <class Sound>
std::int32_t message_with_sound(world::World& world, StepIo& io, std::int32_t message, Sound&& sound_now) {
  auto& s = world.steps;
  if (scene_time_stands(world)) world.clock.delta_time = 0;
  // The world may stand still; the service's own waits still run.
  const std::int32_t delta = play::play_states::delta(world);
  switch (s[6]) {
    case 0:
      freeze_corve(world);
      sound_now();
      s[6] = 1;
      s[7] = delta;
      return 0;
    case 1:
      s[7] += delta;
      // 819 is 0.2 of a second in Q12.
      if (s[7] > 819) {
        s[6] = 2;
        s[7] = 0;
        s[8] = 0;
      }
      return 0;
    case 2: {
      const std::int32_t r = draw_map_message(world, io, message);
      // The answer is returned before the player is released: unfreezing and the return to
      // gameplay happen only on the following call, which itself answers 0.
      if (r > 0) s[6] = 3;
      return r;
    }
    default:
      corve::map_side::unfreeze(world);
      world.play_state = PlayState::Gameplay;
      s[5] = s[6] = s[7] = s[8] = s[9] = 0;
      return 0;
  }
}

}  // namespace

std::int32_t show_message_with_sound(world::World& world, StepIo& io, std::int32_t message, std::uint32_t sound,
                                     std::int32_t place) {
  // The sound is passed on every call but the lambda runs only in step 0, so it is heard once.
  return message_with_sound(world, io, message,
                            [&] { sound::requests::sfx::play_at_with_pitch(world, sound, place, 128, 128); });
}

std::int32_t show_message_with_sound(world::World& world, StepIo& io, std::int32_t message, std::uint32_t sound,
                                     const std::array<std::int32_t, 3>& at) {
  return message_with_sound(world, io, message,
                            [&] { sound::requests::sfx::play_at_with_pitch(world, sound, at, 128, 0); });
}

}  // namespace game::events::messages

namespace game::text {

// Steps over the codes by the same lengths as draw_text; a code changed in one must be changed in
// the other, or the measured widths no longer fit the drawn lines.
void lay_out_message(world::World& world, std::int32_t message) {
  auto& m = world.events.message;
  m.lines = 1;
  std::fill(std::begin(m.widths), std::end(m.widths), 0);
  const std::span<const std::uint8_t> t = events::messages::text_of(world, message);
  std::int32_t line = 0;
  for (std::size_t i = 0; i < t.size();) {
    const std::uint8_t c = t[i];
    if (c == 0) break;
    if (c == '~') {
      const std::uint8_t code = i + 1 < t.size() ? t[i + 1] : 0;
      const std::uint8_t digit = i + 2 < t.size() ? t[i + 2] : 0;
      if (code == 'E') break;
      if (code == 'N') {
        // Stopping here keeps line within 0 to 8, the indices used for the widths.
        if (line + 1 >= 9) break;  // at most nine lines are measured
        ++line;
        m.lines = line + 1;
        i += 2;
      } else if (code == 'L') {
        m.layout = digit >= '0' && digit <= '9' ? digit - '0' : 0;
        i += 3;
      } else if (code == 'H') {
        // Found before any drawing, so the whole page is double height from its first glyph, even
        // where ~H stands further on.
        m.double_height = true;
        i += 2;
      } else if (code == 'J') {
        std::int32_t d = 0, time = 0;
        i = events::messages::wait_code(t, i + 2, d, time);
      } else if (code == 'C' || code == 'S') {
        i += 3;
      } else {
        i += 2;
      }
      continue;
    }
    ++i;
    if (c == '_') {
      m.widths[line] += 6;
    } else if (c >= 39 && c <= 122) {
      const char s[1] = {static_cast<char>(c)};
      m.widths[line] += static_cast<std::int32_t>(text::string_width(world.text.widths, std::string_view(s, 1)));
    } else if (c == '!' || c == '&') {
      const char s[1] = {static_cast<char>(c)};
      m.widths[line] += static_cast<std::int32_t>(text::string_width(world.text.widths, std::string_view(s, 1)));
    }
  }
}

}  // namespace game::text
